// What resident programs ask DOS about drives and the network: absolute disk access (INT 25h
// and 26h), redirected drives, the NetWare shell's queries, and functions DOS does not have.

#include "tests/dos/dos_fixture.h"

namespace platform::dos {
namespace {

// INT n as real code calls INT 25h and 26h: the handler returns far and leaves the flags it
// was called with on the stack, which the caller then takes off itself.
Registers absoluteDisk(Process& p, std::uint8_t interrupt, std::uint8_t drive,
                       std::uint16_t& flagsLeft) {
    Machine& m = p.machine();
    Registers r = p.registers();
    r.setAl(drive);
    r.cx = 1;
    r.dx = 0;
    r.ds = p.imageSegment();
    r.bx = 0;
    r.setCarry(false);
    const std::uint16_t sp = r.sp;
    m.push16(r, r.flags);
    m.callFar(m.vector(interrupt), r);
    EXPECT_EQ(r.sp, static_cast<std::uint16_t>(sp - 2)) << "the flags word stays on the stack";
    flagsLeft = m.pop16(r);
    return r;
}

class DriveServices : public DosTest {
  protected:
    DriveServices() {
        std::filesystem::create_directory(directory.path() / "net");
        adjust = [this](DosConfig& c) {
            DriveConfig a;
            a.letter = 'A';
            a.floppy = true;
            a.ready = false;
            c.drives.push_back(a);
            DriveConfig f;
            f.letter = 'F';
            f.root = directory.path() / "net";
            f.remote = true;
            c.drives.push_back(f);
            if (netWare) {
                c.netWare = *netWare;
            }
        };
    }
    std::optional<NetWareShell> netWare;
};

TEST_F(DriveServices, AbsoluteDiskAccessIsRefusedWithTheFlagsLeftOnTheStack) {
    struct Case {
        const char* name;
        std::uint8_t interrupt;
        std::uint8_t drive;
        std::uint16_t error;
    };
    const Case cases[] = {
        {"read a drive of host files", 0x25, 2, 0x0103},
        {"write a drive of host files", 0x26, 2, 0x0103},
        {"read a drive that is not ready", 0x25, 0, 0x8002},
        {"read a drive that does not exist", 0x25, 7, 0x0101},
        {"write a redirected drive", 0x26, 5, 0x0103},
    };
    run([&](Process& p) {
        for (const auto& c : cases) {
            std::uint16_t flags = 0;
            const Registers r = absoluteDisk(p, c.interrupt, c.drive, flags);
            EXPECT_TRUE(r.carry()) << c.name;
            EXPECT_EQ(r.ax, c.error) << c.name;
            EXPECT_EQ(flags & flag::kCarry, 0) << c.name << ": the caller's own flags";
        }
        return 0;
    });
}

TEST_F(DriveServices, RedirectedDrivesHaveNoParameterBlockAndSayRemote) {
    writeHostFile("net/SHARED.TXT", "x");
    writeHostFile("LOCAL.TXT", "y");
    run([&](Process& p) {
        Caller dos(p);
        EXPECT_EQ(dos.call(0x3200, [](Registers& r) { r.setDl(3); }).al(), 0x00) << "C:";
        EXPECT_EQ(dos.call(0x3200, [](Registers& r) { r.setDl(6); }).al(), 0xFF) << "F:";
        EXPECT_EQ(dos.call(0x4409, [](Registers& r) { r.setBl(3); }).dx & 0x1000, 0) << "C:";
        EXPECT_EQ(dos.call(0x4409, [](Registers& r) { r.setBl(6); }).dx & 0x1000, 0x1000) << "F:";
        for (const auto& [name, remote] :
             {std::pair{"F:\\SHARED.TXT", true}, std::pair{"C:\\LOCAL.TXT", false}}) {
            const Registers opened = dos.withName(0x3D00, name);
            EXPECT_FALSE(opened.carry()) << name;
            const Registers r = dos.call(0x440A, [&](Registers& x) { x.bx = opened.ax; });
            EXPECT_EQ((r.dx & 0x8000) != 0, remote) << name;
            dos.call(0x3E00, [&](Registers& x) { x.bx = opened.ax; });
        }
        return 0;
    });
}

// The NetWare queries as a resident program makes them: the bindery access level with a
// request buffer at DS:SI and a reply buffer at ES:DI, and the drive flag table.
struct NetWareAnswers {
    std::uint8_t accessLevelResult = 0xAA;
    std::uint32_t objectId = 0xFFFFFFFF;
    FarPtr driveFlags;
    std::array<std::uint8_t, 7> flags{};
};

NetWareAnswers askNetWare(Process& p) {
    Caller dos(p);
    Memory& m = p.machine().memory();
    const FarPtr request = dos.buffer(0x1000);
    const FarPtr reply = dos.buffer(0x1010);
    m.write16(request, 1);
    m.write8(request + 2, 0x46);
    m.write16(reply, 5);
    m.write8(reply + 2, 0);
    m.write32(reply + 3, 0);
    NetWareAnswers a;
    a.accessLevelResult = dos.call(0xE300,
                                   [&](Registers& r) {
                                       r.ds = request.segment;
                                       r.si = request.offset;
                                       r.es = reply.segment;
                                       r.di = reply.offset;
                                   })
                              .al();
    a.objectId = m.read32(reply + 3);
    const Registers table = dos.call(0xEF01, [](Registers& r) {
        r.es = 0;
        r.si = 0;
    });
    a.driveFlags = FarPtr{table.es, table.si};
    if (!a.driveFlags.isNull()) {
        for (std::uint16_t i = 0; i < a.flags.size(); ++i) {
            a.flags[i] = m.read8(a.driveFlags + i);
        }
    }
    return a;
}

TEST_F(DriveServices, WithoutANetWareShell) {
    run([&](Process& p) {
        const NetWareAnswers a = askNetWare(p);
        EXPECT_EQ(a.accessLevelResult, 0) << "DOS clears AL for a function it does not have";
        EXPECT_EQ(a.objectId, 0u);
        EXPECT_TRUE(a.driveFlags.isNull()) << "no table";
        EXPECT_EQ(Caller(p).call(0xF123).ax, 0xF100) << "beyond DOS's last function";
        return 0;
    });
}

TEST_F(DriveServices, ANetWareShellLoggedInLater) {
    netWare = NetWareShell{false, "F"};
    run([&](Process& p) {
        NetWareAnswers a = askNetWare(p);
        EXPECT_EQ(a.accessLevelResult, 0);
        EXPECT_EQ(a.objectId, 0u) << "nobody logged in";
        EXPECT_FALSE(a.driveFlags.isNull());
        EXPECT_EQ(a.flags[0], 0x80) << "A: is local";
        EXPECT_EQ(a.flags[1], 0x00) << "there is no B:";
        EXPECT_EQ(a.flags[2], 0x80) << "C: is local";
        EXPECT_EQ(a.flags[5], 0x01) << "F: is a network drive";

        dos().netWare()->loggedIn = true;
        a = askNetWare(p);
        EXPECT_EQ(a.accessLevelResult, 0);
        EXPECT_NE(a.objectId, 0u) << "logged in";
        return 0;
    });
}

} // namespace
} // namespace platform::dos
