// How programs find the drivers on a whole computer with DOS: expanded memory through its
// device "EMMXXXX0", the XMS driver and the CD-ROM extensions through INT 2Fh.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>

#include "platform/host/harness.h"
#include "tests/support/program_calls.h"

namespace platform::host {
namespace {

using platform::testing::call;

// The test a program makes before it trusts expanded memory: a vector that leads somewhere,
// a device of that name that is a local character device and is ready.
bool expandedMemoryPresent(dos::Process& p) {
    // A null INT 67h vector, or one pointing at a byte 0xCF (IRET), means there is no manager.
    const FarPtr vector = p.machine().vector(0x67);
    if (vector.isNull() || p.machine().memory().read8(vector) == 0xCF) {
        return false;
    }
    // Writes the device name at offset 0 of the image and opens it with function 3Dh, access 2
    // (read/write), with DS:DX pointing at the name.
    const FarPtr name{p.imageSegment(), 0};
    dos::writeAsciiz(p.machine().memory(), name, "EMMXXXX0");
    const Registers open = call(p, 0x21, 0x3D02, [&](Registers& r) {
        r.ds = name.segment;
        r.dx = name.offset;
    });
    // A set carry means the open failed, because there is no device or file of that name.
    if (open.carry()) {
        return false;
    }
    const std::uint16_t handle = open.ax;
    // Each IOCTL call passes the handle in BX. AX chooses device information (4400h), output
    // status (4407h) or whether the handle is remote (440Ah).
    auto ioctl = [&](std::uint16_t ax) {
        return call(p, 0x21, ax, [&](Registers& r) { r.bx = handle; });
    };
    const Registers info = ioctl(0x4400);
    const Registers ready = ioctl(0x4407);
    const Registers remote = ioctl(0x440A);
    // The handle is closed before the answers are judged, so every path after a successful open
    // closes it.
    call(p, 0x21, 0x3E00, [&](Registers& r) { r.bx = handle; });
    // Present only if device information succeeds with bit 0x80 (a character device), the status
    // call succeeds with a nonzero AL, and the remote call either fails or leaves bit 0x8000
    // clear. A plain file fails the first test.
    return !info.carry() && (info.dx & 0x80) != 0 && !ready.carry() && ready.al() != 0 &&
           !(!remote.carry() && (remote.dx & 0x8000) != 0);
}

// Builds a fresh harness for each call and lets prepare change it before DETECT.EXE is installed.
// It returns what that program found and expects it to exit with 0.
bool detect(HarnessOptions options, const std::function<void(Harness&)>& prepare = {}) {
    Harness pc(options);
    if (prepare) {
        prepare(pc);
    }
    bool present = false;
    pc.install("DETECT.EXE", [&](dos::Process& p) {
        present = expandedMemoryPresent(p);
        return 0;
    });
    pc.start("DETECT.EXE");
    EXPECT_EQ(pc.exitCode(), 0);
    return present;
}

// Options that change only the amount of expanded memory; 0 gives a machine without a manager, as
// the tests below show.
HarnessOptions withExpandedKb(std::uint32_t kb) {
    HarnessOptions o;
    o.machine.expandedKb = kb;
    return o;
}

// The default options include expanded memory, so the whole test passes.
TEST(ExpandedMemoryDetection, TheDeviceAnswersAsADriver) {
    EXPECT_TRUE(detect({}));
}

TEST(ExpandedMemoryDetection, WithoutAManagerTheVectorIsEmpty) {
    EXPECT_FALSE(detect(withExpandedKb(0)));
}

TEST(ExpandedMemoryDetection, AVectorAtABareIretIsNoManager) {
    EXPECT_FALSE(detect(withExpandedKb(0),
                        [](Harness& pc) { pc.machine().setVector(0x67, Machine::kBareIret); }));
}

TEST(ExpandedMemoryDetection, AFileOfThatNameIsNoDevice) {
    // A vector that leads to code, but the name is only a file in the current directory.
    EXPECT_FALSE(detect(withExpandedKb(0), [](Harness& pc) {
        pc.writeFile("EMMXXXX0", "not a driver");
        // The vector points at a ROM routine, so it is neither null nor a bare IRET, and only the
        // device checks can reject it.
        pc.machine().setVector(0x67,
                               pc.machine().addRomRoutine("other", [](Machine&, Registers&) {}));
    }));
}

TEST(ExpandedMemoryDetection, TheDeviceIsInDosDeviceChain) {
    Harness pc;
    dos::ListOfLists lol = pc.dos().listOfLists();
    std::vector<std::string> names;
    // Walks the device chain from NUL, following next pointers until an offset of FFFFh ends the
    // chain.
    for (FarPtr at = lol.nulDevice(); at.offset != 0xFFFF;) {
        dos::DeviceHeader header(pc.memory(), at);
        names.push_back(header.name());
        at = header.next();
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "EMMXXXX0"), names.end());
    // NUL comes first, its name padded with spaces to eight bytes.
    EXPECT_EQ(names.front(), "NUL     ");
}

// One field for each question ASK.EXE puts to INT 2Fh. drive2 and drive4 keep the whole register
// sets returned by function 150Bh.
struct MultiplexAnswers {
    std::uint8_t xmsInstalled = 0;
    FarPtr xmsEntry;
    std::uint16_t xmsVersion = 0;
    std::uint16_t cdRomCount = 0, cdRomFirst = 0;
    Registers drive2, drive4;
    std::uint16_t unknown = 0;
};

MultiplexAnswers askMultiplex(HarnessOptions options) {
    Harness pc(options);
    MultiplexAnswers a;
    pc.install("ASK.EXE", [&](dos::Process& p) {
        // AL 80h from 4300h means an XMS driver is present. Only then is its entry point fetched
        // from ES:BX with 4310h and called far with AH 0, which returns the version in AX.
        a.xmsInstalled = call(p, 0x2F, 0x4300).al();
        if (a.xmsInstalled == 0x80) {
            a.xmsEntry = call(p, 0x2F, 0x4310).esbx();
            Registers r = p.registers();
            r.ax = 0x0000;
            p.machine().callFar(a.xmsEntry, r);
            a.xmsVersion = r.ax;
        }
        // BX is cleared before 1500h, so it stays 0 when no CD-ROM extensions answer. CX gives the
        // first CD-ROM drive, counted from 0 = A.
        const Registers cd = call(p, 0x2F, 0x1500, [](Registers& r) { r.bx = 0; });
        a.cdRomCount = cd.bx;
        a.cdRomFirst = cd.cx;
        // 150Bh takes the drive in CX counted from 0, so 2 is C: and 4 is E:.
        a.drive2 = call(p, 0x2F, 0x150B, [](Registers& r) { r.cx = 2; });
        a.drive4 = call(p, 0x2F, 0x150B, [](Registers& r) { r.cx = 4; });
        // 7A00h is a function that no handler in this harness answers.
        a.unknown = call(p, 0x2F, 0x7A00).ax;
        return 0;
    });
    pc.start("ASK.EXE");
    EXPECT_EQ(pc.exitCode(), 0);
    return a;
}

TEST(MultiplexDetection, XmsDriverThroughDos) {
    const MultiplexAnswers with = askMultiplex({});
    EXPECT_EQ(with.xmsInstalled, 0x80);
    // The XMS entry reports version 0300h in AX.
    EXPECT_EQ(with.xmsVersion, 0x0300);
    EXPECT_EQ(with.unknown, 0x7A00) << "a call nobody answers comes back as it went";

    HarnessOptions none;
    // With no extended memory there is no XMS driver to answer 4300h.
    none.machine.extendedKb = 0;
    const MultiplexAnswers without = askMultiplex(none);
    EXPECT_NE(without.xmsInstalled, 0x80);
    EXPECT_EQ(without.unknown, 0x7A00);
}

TEST(MultiplexDetection, CdRomDrivesAsConfigured) {
    const MultiplexAnswers none = askMultiplex({});
    EXPECT_EQ(none.cdRomCount, 0) << "no extensions: BX stays as the caller set it";
    EXPECT_NE(none.drive4.bx, 0xADAD);

    HarnessOptions options;
    // A lowercase letter is accepted; E: becomes first drive 4.
    options.machine.cdromDrives = "e";
    const MultiplexAnswers one = askMultiplex(options);
    EXPECT_EQ(one.cdRomCount, 1);
    EXPECT_EQ(one.cdRomFirst, 4);
    EXPECT_EQ(one.drive4.bx, 0xADAD);
    EXPECT_NE(one.drive4.ax, 0) << "E: is a CD-ROM drive";
    EXPECT_EQ(one.drive2.bx, 0xADAD);
    EXPECT_EQ(one.drive2.ax, 0) << "C: is not";
}

// PRINT.EXE prints "A" through the BIOS and "B" through DOS's PRN.
void installPrinting(Harness& pc) {
    // INT 17h with AH 0 prints the character in AL (0x41, "A") to the printer in DX, here 0. PRN
    // is then opened for writing (3D01h), and one byte, "B", is written from offset 0x10 of the
    // image with function 40h.
    pc.install("PRINT.EXE", [](dos::Process& p) {
        call(p, 0x17, 0x0041, [](Registers& r) { r.dx = 0; });
        const FarPtr name{p.imageSegment(), 0};
        dos::writeAsciiz(p.machine().memory(), name, "PRN");
        const Registers opened = call(p, 0x21, 0x3D01, [&](Registers& r) {
            r.ds = name.segment;
            r.dx = name.offset;
        });
        p.machine().memory().write8(FarPtr{p.imageSegment(), 0x10}, 'B');
        call(p, 0x21, 0x4000, [&](Registers& r) {
            r.bx = opened.ax;
            r.cx = 1;
            r.ds = p.imageSegment();
            r.dx = 0x10;
        });
        return 0;
    });
}

TEST(PrinterPort, BiosPrintingGoesWhereDosPrints) {
    Harness pc;
    installPrinting(pc);
    pc.start("PRINT.EXE");
    EXPECT_EQ(pc.exitCode(), 0);
    // Both characters land in one host file on drive C, in the order they were printed.
    EXPECT_EQ(pc.readFile("printer-lpt1.txt"), "AB");
}

// The printer file is opened as the drive opens its files: a link planted in its place does
// not lead the output out of the drive, and a FIFO does not stop the machine.
TEST(PrinterPort, APrinterFileThatIsNoPlainFileOfTheDriveTakesNothing) {
    namespace fs = std::filesystem;
    // mkdtemp makes a fresh directory outside the drive, used to see whether anything escapes to
    // it; it is removed at the end.
    std::string pattern = (fs::temp_directory_path() / "outside-XXXXXX").string();
    const fs::path outside = ::mkdtemp(pattern.data());
    struct Case {
        const char* what;
        std::function<void(const fs::path& printerFile)> plant;
    };
    const Case cases[] = {
        {"a link to a file outside",
         [&](const fs::path& f) {
             std::ofstream(outside / "TARGET.TXT") << "kept";
             fs::create_symlink(outside / "TARGET.TXT", f);
         }},
        {"a link to nothing outside",
         [&](const fs::path& f) { fs::create_symlink(outside / "MADE.TXT", f); }},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness pc;
        installPrinting(pc);
        // The entry is planted on drive C before the program starts, in the place of the printer
        // file.
        c.plant(pc.driveC() / "printer-lpt1.txt");
        pc.start("PRINT.EXE");
        EXPECT_EQ(pc.exitCode(), 0);
        // Output must neither create the link's missing target nor change the existing one, which
        // still holds "kept".
        EXPECT_FALSE(fs::exists(outside / "MADE.TXT"));
        if (fs::exists(outside / "TARGET.TXT")) {
            std::ifstream in(outside / "TARGET.TXT");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
        }
        // Each case runs on its own Harness; the planted entry is removed before the next case.
        fs::remove(pc.driveC() / "printer-lpt1.txt");
    }
    fs::remove_all(outside);
}

TEST(CdRomDrive, ItsDosDriveIsRedirected) {
    // A fresh temporary directory serves as the root of drive E.
    std::string pattern = (std::filesystem::temp_directory_path() / "cv-cdrom-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path disc = pattern;
    {
        HarnessOptions options;
        options.machine.cdromDrives = "E";
        dos::DriveConfig e;
        e.letter = 'E';
        e.root = disc;
        options.dos.drives.push_back(e);
        Harness pc(options);
        std::uint8_t parameterBlock = 0;
        Registers isCdRom;
        pc.install("ASK.EXE", [&](dos::Process& p) {
            // Function 32h counts drives from 1 = A, so DL 5 is E:. AL FFh means there is no drive
            // parameter block.
            parameterBlock = call(p, 0x21, 0x3200, [](Registers& r) { r.setDl(5); }).al();
            // 150Bh counts from 0, so CX 4 is the same drive E:.
            isCdRom = call(p, 0x2F, 0x150B, [](Registers& r) { r.cx = 4; });
            return 0;
        });
        pc.start("ASK.EXE");
        EXPECT_EQ(pc.exitCode(), 0);
        EXPECT_EQ(parameterBlock, 0xFF) << "a CD-ROM drive has no drive parameter block";
        EXPECT_NE(isCdRom.ax, 0);
        EXPECT_EQ(isCdRom.bx, 0xADAD);
    }
    std::filesystem::remove_all(disc);
}

} // namespace
} // namespace platform::host
