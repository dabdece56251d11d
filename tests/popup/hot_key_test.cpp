// When the hot key pops up and when it does not: the exact key and shift state, a busy DOS, a
// request that times out while BIOS services stay busy, the screen and the mouse around the
// pop-up, and a failing command processor.

#include <memory>
#include <vector>

#include "tests/popup/popup_fixture.h"

namespace popup::testing {
namespace {

using platform::Machine;
using platform::Return;
using namespace std::chrono_literals;

class HotKeyTest : public PopupTest {
  protected:
    explicit HotKeyTest(platform::host::HarnessOptions options = Options())
        : PopupTest(std::move(options)) {}
};

TEST_F(HotKeyTest, OnlyTheExactKeyAndShiftStatePopUp) {
    hopout(" /D");
    const auto m = mark();
    pc().start("FRONT.EXE");
    pc().press(Key::F10, modifier::kAlt | modifier::kShift);
    EXPECT_EQ(pc().exitCode(), 0); // Alt+Shift+F10 reached the program
    pc().start("FRONT.EXE");
    pc().press(Key::F10);
    EXPECT_EQ(pc().exitCode(), 0);
    EXPECT_EQ(since(m).find("shell["), std::string::npos);
}

TEST_F(HotKeyTest, AnotherHotKeyFromTheCommandLine) {
    hopout(" /D /H 3b");
    const auto m = mark();
    pc().start("FRONT.EXE");
    pc().press(Key::F1);
    EXPECT_EQ(since(m), "shell[]\n");
    pc().press(Key::Enter);
    popUp(); // Alt+F10 is just a key now
    EXPECT_EQ(pc().exitCode(), 0);
}

TEST_F(HotKeyTest, InAGraphicsModeTheHotKeyOnlyBeeps) {
    hopout(" /D");
    pc().install("PICTURE.EXE", {[](Process& p) {
                                     call(p, 0x10, 0x0012);
                                     const std::uint8_t key = call(p, 0x16, 0x0000).al();
                                     const std::uint8_t mode = call(p, 0x10, 0x0F00).al();
                                     call(p, 0x10, 0x0003);
                                     return mode == 0x12 ? key : 0;
                                 },
                                 0x0100, 0x0800, 0, 0x1000});
    pc().start("PICTURE.EXE");
    const auto m = mark();
    popUp();
    EXPECT_EQ(since(m), "\x07");
    pc().type("q");
    EXPECT_EQ(pc().exitCode(), 'q');
    EXPECT_EQ(since(m), "\x07");
}

// A program whose critical-error handler asks the person what to do (it waits for a key), and
// which then waits for a key itself.
platform::dos::Program AskingProgram(std::shared_ptr<std::vector<std::string>> log) {
    return {[log](Process& p) {
                Machine& m = p.machine();
                const FarPtr handler{p.imageSegment(), 0x800};
                m.placeStub(handler, m.addRoutine(
                                         "asks",
                                         [log](Machine& mm, Registers& r) {
                                             log->push_back("asked");
                                             Registers k = r;
                                             k.ax = 0;
                                             mm.interrupt(0x16, k);
                                             r.setAl(3); // fail
                                         },
                                         Return::Iret, 0, p.psp()));
                m.setVector(0x24, handler);
                const FarPtr name{p.imageSegment(), 0x900};
                platform::dos::writeAsciiz(m.memory(), name, "A:\\ROBOT.CV");
                call(p, 0x21, 0x4300, [&](Registers& r) {
                    r.ds = name.segment;
                    r.dx = name.offset;
                });
                log->push_back("failed");
                return call(p, 0x16, 0x0000).al();
            },
            0x0100, 0x0800, 0, 0x1000};
}

platform::host::HarnessOptions WithDriveA() {
    return Options([](auto& o) {
        platform::dos::DriveConfig a;
        a.letter = 'A';
        a.floppy = true;
        a.ready = false;
        o.dos.drives.push_back(a);
    });
}

class BusyDosTest : public HotKeyTest {
  protected:
    BusyDosTest() : HotKeyTest(WithDriveA()) {}
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

TEST_F(BusyDosTest, TheHotKeyDuringACriticalErrorWaitsUntilDosIsIdleHoweverLong) {
    hopout(" /D");
    pc().install("ASKING.EXE", AskingProgram(log_));
    pc().start("ASKING.EXE");
    ASSERT_EQ(*log_, std::vector<std::string>{"asked"});
    const auto m = mark();
    popUp();
    popUp(); // a second press while the request is open changes nothing
    pc().advance(30s);
    EXPECT_EQ(since(m), "");
    pc().type("f"); // the person fails the call; the program goes on to wait for a key
    EXPECT_EQ(since(m), "shell[]\n");
    EXPECT_EQ((*log_)[1], "failed");
    pc().press(Key::Enter);
    pc().type("q");
    EXPECT_EQ(pc().exitCode(), 'q');
    EXPECT_EQ(since(m), "shell[]\n");
}

TEST_F(BusyDosTest, APopUpFailsItsOwnDosCallsOnANotReadyDriveWithoutAskingThePerson) {
    hopout(" /D");
    pc().writeFile("CMDLINE.BAT", "X\r\n");
    pc().install("ONA.EXE", {[this](Process& p) {
                                 Machine& m = p.machine();
                                 const FarPtr handler{p.imageSegment(), 0x800};
                                 m.placeStub(handler, m.addRoutine(
                                                          "asks",
                                                          [this](Machine&, Registers& r) {
                                                              log_->push_back("asked");
                                                              r.setAl(3);
                                                          },
                                                          Return::Iret, 0, p.psp()));
                                 m.setVector(0x24, handler);
                                 call(p, 0x21, 0x0E00, [](Registers& r) { r.setDl(0); }); // A:
                                 return call(p, 0x16, 0x0000).al();
                             },
                             0x0100, 0x0800, 0, 0x1000});
    pc().start("ONA.EXE");
    const auto m = mark();
    popUp();
    // CMDLINE.BAT was looked for on A:, which failed quietly: the command processor runs
    // interactive, and the program's own handler was never asked.
    EXPECT_EQ(since(m), "shell[]\n");
    EXPECT_TRUE(log_->empty());
    pc().press(Key::Enter);
    pc().type("q");
    EXPECT_EQ(pc().exitCode(), 'q');
}

// An INT 13h that waits for a key, as a long run of disk calls keeps the BIOS busy.
class BusyDiskTest : public HotKeyTest {
  protected:
    void SetUp() override {
        Machine& m = pc().machine();
        m.setVector(0x13, m.addRomRoutine("slow disk", [](Machine& mm, Registers& r) {
            Registers k = r;
            k.ax = 0;
            mm.interrupt(0x16, k);
        }));
        hopout(" /D");
        pc().install("DISK.EXE", {[](Process& p) {
                                      call(p, 0x13, 0x0000);
                                      return call(p, 0x16, 0x0000).al();
                                  },
                                  0x0100, 0x0800, 0, 0x1000});
        pc().start("DISK.EXE");
    }
};

TEST_F(BusyDiskTest, ARequestThatFindsTheBiosBusyOn36TicksIsDropped) {
    const auto m = mark();
    popUp();
    pc().advance(3s); // 54 ticks with INT 13h in service
    pc().press(Key::Enter);
    EXPECT_EQ(since(m), "");
    pc().type("q");
    EXPECT_EQ(pc().exitCode(), 'q');
    EXPECT_EQ(since(m), "");
}

TEST_F(BusyDiskTest, ARequestWaitsForTheBiosToFinishWithinItsTime) {
    const auto m = mark();
    popUp();
    pc().advance(1s); // 18 ticks
    pc().press(Key::Enter);
    EXPECT_EQ(since(m), "shell[]\n");
    pc().press(Key::Enter);
    pc().type("q");
    EXPECT_EQ(pc().exitCode(), 'q');
}

class MissingShellTest : public HotKeyTest {
  protected:
    MissingShellTest()
        : HotKeyTest(Options([](auto& o) { o.dos.environment = {"COMSPEC=C:\\NOSUCH.COM"}; })) {}
};

TEST_F(MissingShellTest, AFailingCommandProcessorShowsItsErrorAndWaitsForAKey) {
    hopout(" /D");
    pc().start("FRONT.EXE");
    const std::string screen = pc().screenText();
    const auto m = mark();
    popUp();
    ASSERT_TRUE(pc().running());
    EXPECT_EQ(since(m), "\x07"
                        "Exec error 2");
    EXPECT_TRUE(pc().shows("Type EXIT to return to application"));
    pc().press(Key::Enter);
    EXPECT_EQ(pc().screenText(), screen);
    pc().type("q");
    EXPECT_EQ(pc().exitCode(), 'q');
    EXPECT_EQ(since(m), "\x07"
                        "Exec error 2got q, memory intact\n");
}

class NoComspecTest : public HotKeyTest {
  protected:
    NoComspecTest() : HotKeyTest(Options([](auto& o) { o.dos.environment = {"PATH=C:\\"}; })) {}
};

TEST_F(NoComspecTest, WithoutComspecDosCannotRunTheCommandProcessor) {
    hopout(" /D");
    pc().start("FRONT.EXE");
    const auto m = mark();
    popUp();
    EXPECT_EQ(since(m), "\x07"
                        "Exec error 3");
    EXPECT_FALSE(pc().fileExists("!HOPOUT3.SWP"));
    pc().press(Key::Enter);
    pc().type("q");
    EXPECT_EQ(pc().exitCode(), 'q');
}

// A host directory for the diskette in drive A:, made before the PC that uses it.
struct FloppyDirectory {
    FloppyDirectory() {
        char name[] = "/tmp/hopout-floppy-XXXXXX";
        floppy = mkdtemp(name);
    }
    ~FloppyDirectory() { std::filesystem::remove_all(floppy); }
    std::filesystem::path floppy;
};

class FloppySwapTest : private FloppyDirectory, public HotKeyTest {
  protected:
    FloppySwapTest()
        : HotKeyTest(Options([this](auto& o) {
              platform::dos::DriveConfig a;
              a.letter = 'A';
              a.floppy = true;
              a.root = floppy;
              o.dos.drives.push_back(a);
          })) {}
    const std::filesystem::path& floppyPath() const { return floppy; }
};

TEST_F(FloppySwapTest, TheCommandProcessorIsNeverSwappedToADiskette) {
    // The resident swap may live on the diskette; the shell's swap may not.
    EXPECT_EQ(hopout(" /D /S A:\\"), std::string(kSignOn) + kGoingResident);
    EXPECT_TRUE(std::filesystem::exists(floppyPath() / "!HOPOUT1.SWP"));
    pc().start("FRONT.EXE");
    const auto m = mark();
    popUp();
    EXPECT_EQ(since(m), "\x07"
                        "Exec error -5");
    pc().press(Key::Enter);
    pc().type("q");
    EXPECT_EQ(since(m), "\x07"
                        "Exec error -5got q, memory intact\n");
}

} // namespace
} // namespace popup::testing
