// The resident copy among other programs: two copies of programs built on the resident manager
// find each other, the hooks under a DOS that hooks more, the compatibility patch of a marked
// timer handler, the swap modes' round trips, the fatal stop, the screen and the mouse.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "popup/kernel/swap_exchange.h"
#include "tests/popup/popup_fixture.h"

namespace popup::testing {
namespace {

namespace kernel_data = kernel::kernel_data;
namespace resident_record = kernel::resident_record;
namespace kernel_segment = kernel::kernel_segment;
using platform::Machine;
using platform::Return;

// Reads a host file whole in binary mode, so swap file bytes come back untranslated.
std::string readHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ResidentTest : public PopupTest {
  protected:
    explicit ResidentTest(platform::host::HarnessOptions options = Options())
        : PopupTest(std::move(options)) {}

    // A copy's resident record sits in its kernel segment, psp + image::kKernel, at the record's
    // offset in the kernel data, so records can be compared as far pointers.
    FarPtr recordOf(std::uint16_t psp) {
        return {static_cast<std::uint16_t>(psp + image::kKernel),
                kernel_data::residentRecord.offset};
    }
    // A block that owns itself is a program's PSP block. The last one with the name wins, and 0
    // means none.
    std::uint16_t pspNamed(std::string_view name) {
        std::uint16_t psp = 0;
        pc().dos().arena().forEachBlock([&](platform::dos::Mcb mcb) {
            if (mcb.owner() == mcb.block() && mcb.name() == name) {
                psp = mcb.block();
            }
        });
        return psp;
    }
};

// A second program built from HopoutProgram under the name OTHER goes resident after hopout, with
// its own swap directory and hot key. Its record is linked after hopout's, which stays the head,
// and the two must be unloaded in reverse order.
TEST_F(ResidentTest, TwoProgramsOnTheManagerLinkTheirRecordsAndUnloadInTurn) {
    pc().install("OTHER.EXE", HopoutProgram("OTHER"));
    std::filesystem::create_directory(pc().driveC() / "OTHER");
    hopout(" /D");
    pc().start("OTHER.EXE", " /D /S C:\\OTHER /H 3B");
    // The last 44 characters are exactly the going-resident message, so OTHER did not fail after
    // printing it.
    ASSERT_EQ(pc().output().substr(pc().output().size() - 44),
              "Going resident, <Alt><F10> to pop to DOS...\n");
    const std::uint16_t a = residentPsp();
    const std::uint16_t b = pspNamed("OTHER");
    ASSERT_NE(b, 0);
    const View recordA(pc().memory(), recordOf(a));
    const View recordB(pc().memory(), recordOf(b));
    // The records form a doubly linked list: B's Previous is A, A's Next is B, and A's Previous is
    // null.
    EXPECT_EQ(recordB.get(resident_record::Previous), recordOf(a));
    EXPECT_EQ(recordA.get(resident_record::Next), recordOf(b));
    EXPECT_TRUE(recordA.get(resident_record::Previous).isNull());
    EXPECT_EQ(readCounted(pc().memory(), recordB.get(resident_record::Name)), "OTHER");
    EXPECT_EQ(recordB.get(resident_record::Format), 0x0400);
    EXPECT_EQ(recordB.get(resident_record::Kernel),
              (FarPtr{static_cast<std::uint16_t>(b + image::kKernel), 0}));

    // OTHER hooks INT 09h on top of HOPOUT: HOPOUT cannot go first.
    EXPECT_EQ(hopout(" /U"), std::string(kSignOn) + "Unable to unload HOPOUT\n");
    pc().start("OTHER.EXE", " /U");
    EXPECT_NE(pc().output().find("OTHER unloaded\n"), std::string::npos);
    EXPECT_EQ(pspNamed("OTHER"), 0);
    // Unloading OTHER unlinks its record from A, after which hopout itself can unload.
    EXPECT_TRUE(recordA.get(resident_record::Next).isNull());
    EXPECT_EQ(hopout(" /U"), std::string(kSignOn) + "HOPOUT unloaded\n");
}

// 0040:00F0 is the BIOS inter-application communication area. Searching for a resident copy, both
// when none is present and when one is, must leave its four bytes unchanged.
TEST_F(ResidentTest, LookingForACopyLeavesTheInterApplicationAreaAsItWas) {
    const FarPtr area{0x40, 0xF0};
    pc().memory().write32(area, 0x12345678);
    hopout(" /U");
    EXPECT_EQ(pc().memory().read32(area), 0x12345678u);
    hopout(" /D");
    hopout(" /D");
    EXPECT_EQ(pc().memory().read32(area), 0x12345678u);
}

// ASK calls INT 16h with AX=F0F0h and counts 0F0Fh as a reply from a resident copy. Before hopout
// is loaded only the BIOS handles the call, and no reply comes.
TEST_F(ResidentTest, BeforeItsRecordIsPublishedTheKeyboardQueriesGoToTheBios) {
    bool answered = true;
    pc().install("ASK.EXE", {[&](Process& p) {
                                 answered = call(p, 0x16, 0xF0F0).ax == 0x0F0F;
                                 return 0;
                             },
                             0x0100, 0x0800, 0, 0x1000});
    pc().start("ASK.EXE");
    EXPECT_FALSE(answered);
    hopout(" /D");
    pc().start("ASK.EXE");
    EXPECT_TRUE(answered);
}

// The harness reports DOS major version 10 to every program.
class Dos10Test : public ResidentTest {
  protected:
    Dos10Test() : ResidentTest(Options([](auto& o) { o.dos.versionMajor = 10; })) {}
};

// Under this DOS, eleven of the fifteen hook slots are installed, among them INT 10h, 14h and 17h,
// whose vectors point into the kernel segment. A full pop-up round trip must still leave the
// foreground's memory intact.
TEST_F(Dos10Test, ElevenVectorsAreHookedAndThePopUpStillWorks) {
    hopout(" /D");
    const std::uint16_t kernel = static_cast<std::uint16_t>(residentPsp() + image::kKernel);
    int installed = 0;
    for (int n = 1; n <= 15; ++n) {
        installed += kernel::SlotView(pc().memory(), kernel, n).flag(kernel::slot::installed);
    }
    EXPECT_EQ(installed, 11);
    for (const std::uint8_t v : {0x10, 0x14, 0x17}) {
        EXPECT_EQ(pc().machine().vector(v).segment, kernel) << int(v);
    }
    pc().start("FRONT.EXE");
    const auto m = mark();
    popUp();
    pc().press(Key::Enter);
    pc().type("q");
    EXPECT_EQ(since(m), "shell[]\ngot q, memory intact\n");
}

// A timer handler marked "SKBI" in the four bytes before its entry.
class MarkedTimerTest : public ResidentTest {
  protected:
    // Writes five bytes at F000:E000, so the four bytes before the entry at F000:E005 are the
    // mark. The stub at the entry passes each tick on to the previous handler. With withJump it
    // also writes five bytes at entry + 40 to entry + 44 and returns the address of the last of
    // them, where the test looks for the patch.
    FarPtr placeMarkedTimer(bool withJump) {
        Machine& m = pc().machine();
        const FarPtr entry{0xF000, 0xE005};
        const FarPtr previous = m.vector(0x08);
        const std::uint8_t mark[] = {0x90, 'S', 'K', 'B', 'I'};
        for (std::uint16_t i = 0; i < 5; ++i) {
            m.memory().write8(FarPtr{0xF000, static_cast<std::uint16_t>(0xE000 + i)}, mark[i]);
        }
        m.placeStub(entry, m.addRoutine(
                               "marked timer",
                               [previous](Machine& mm, Registers& r) { mm.jumpFar(previous, r); },
                               Return::Iret));
        if (withJump) {
            const std::uint8_t code[] = {0x8C, 0xCB, 0x3B, 0xC3, 0x74};
            for (std::uint16_t i = 0; i < 5; ++i) {
                m.memory().write8(entry + static_cast<std::uint16_t>(40 + i), code[i]);
            }
        }
        m.setVector(0x08, entry);
        return entry + 44;
    }
};

// Going resident rewrites the byte at the returned address to 0xEB and succeeds.
TEST_F(MarkedTimerTest, ItsConditionalJumpIsMadeUnconditional) {
    const FarPtr jump = placeMarkedTimer(true);
    EXPECT_EQ(hopout(" /D"), std::string(kSignOn) + kGoingResident);
    EXPECT_EQ(pc().memory().read8(jump), 0xEB);
    EXPECT_NE(residentPsp(), 0);
}

// Without those bytes the patch cannot be made: the going-resident message is followed by an
// error, and no resident block remains.
TEST_F(MarkedTimerTest, WithoutTheJumpTheProgramCannotGoResident) {
    placeMarkedTimer(false);
    EXPECT_EQ(hopout(" /D"), std::string(kSignOn) + kGoingResident + "Error going resident\n");
    EXPECT_EQ(residentPsp(), 0);
}

// With /1 a single file, !HOPOUT1.SWP, holds SwapBytes bytes, and no second file is made. A byte
// at linear address a in the exchanged region lies at file offset a − regionStart. So FRONT's
// pattern, written from its PSP + 0x110, starts at filled − regionStart while popped up. After
// returning, the file holds the image's data segment, which begins with the length-prefixed name.
TEST_F(ResidentTest, SingleFileModeExchangesTheImageInPlace) {
    hopout(" /D /1");
    pc().start("FRONT.EXE");
    const std::uint16_t psp = residentPsp();
    const std::uint16_t front = pspNamed("FRONT");
    const platform::Linear regionStart = FarPtr{static_cast<std::uint16_t>(psp + image::kKernel),
                                                kernel_segment::kSingleFileRegionStart}
                                             .linear();
    const platform::Linear filled = FarPtr{static_cast<std::uint16_t>(front + 0x110), 0}.linear();
    const platform::Linear data =
        FarPtr{static_cast<std::uint16_t>(psp + image::kData), 0}.linear();
    const auto file = pc().driveC() / "!HOPOUT1.SWP";
    const std::size_t size = std::filesystem::file_size(file);
    EXPECT_EQ(size, kernelData().get(kernel_data::SwapBytes));
    popUp();
    const std::string out = readHostFile(file);
    ASSERT_EQ(out.size(), size);
    for (std::uint32_t i = 0; i < 0x1000; ++i) {
        ASSERT_EQ(static_cast<std::uint8_t>(out[filled - regionStart + i]), pattern(i)) << i;
    }
    EXPECT_FALSE(pc().fileExists("!HOPOUT2.SWP"));
    pc().press(Key::Enter);
    EXPECT_EQ(readHostFile(file).substr(data - regionStart, 7), "\x06HOPOUT");
    pc().type("q");
    EXPECT_EQ(pc().output().substr(pc().output().size() - 21), "got q, memory intact\n");
}

// With only 1000 bytes free on drive C, the swap write fails. The machine keeps running with the
// fatal message on row 24 in attribute 70h and SwapErrorCode 5, and typed keys no longer reach any
// program.
TEST_F(ResidentTest, ADiskThatFillsUpDuringTheExchangeStopsTheMachineWithTheFatalMessage) {
    hopout(" /D");
    pc().start("FRONT.EXE");
    pc().dos().drive('C')->config().freeBytes = 1000;
    popUp();
    ASSERT_TRUE(pc().running());
    EXPECT_EQ(pc().text(24, 0, 79),
              "  Fatal error swapping between file and memory. Restart with <Ctrl>,<Alt><Del>.");
    EXPECT_EQ(pc().attribute(24, 2), 0x70);
    EXPECT_EQ(kernelData().get(kernel_data::SwapErrorCode), 5);
    pc().type("q"); // nothing gets through any more
    EXPECT_TRUE(pc().running());
    EXPECT_TRUE(pc().shows("Fatal error swapping"));
}

TEST_F(ResidentTest, AProgramIn50RowsFindsItsRowsAndScreenBack) {
    pc().install("TESTSHEL.COM", TestShell([](Process& p) { call(p, 0x10, 0x0003); }));
    pc().install("TALL.EXE", {[](Process& p) {
                                  call(p, 0x10, 0x0003);
                                  call(p, 0x10, 0x1112, [](Registers& r) { r.bx = 0; });
                                  show(p, 45, 10, "ROW 45", 0x2F);
                                  return call(p, 0x16, 0x0000).al();
                              },
                              0x0100, 0x0800, 0, 0x1000});
    hopout(" /D");
    pc().start("TALL.EXE");
    ASSERT_EQ(pc().rows(), 50);
    const std::string screen = pc().screenText();
    popUp();
    EXPECT_EQ(pc().rows(), 25); // the command processor set 25 rows
    pc().press(Key::Enter);
    EXPECT_EQ(pc().rows(), 50);
    EXPECT_EQ(pc().text(45, 10, 6), "ROW 45");
    EXPECT_EQ(pc().screenText(), screen);
    pc().type("q");
    EXPECT_EQ(pc().exitCode(), 'q');
}

// Records the functions of every INT 33h call, installed before hopout.
class MouseTest : public ResidentTest {
  protected:
    // MOUSELOG stays resident in 20h paragraphs and is started before any test runs hopout, so
    // every mouse call hopout makes passes through its hook first.
    void SetUp() override {
        // The hook keeps a copy of the shared pointer, so each INT 33h function it sees lands in
        // the vector the test reads.
        auto calls = calls_;
        pc().install("MOUSELOG.COM",
                     {[calls](Process& p) {
                          Machine& m = p.machine();
                          const FarPtr hook{p.imageSegment(), 0};
                          const FarPtr previous = m.vector(0x33);
                          m.placeStub(hook, m.addRoutine(
                                                "mouse log",
                                                [calls, previous](Machine& mm, Registers& r) {
                                                    calls->push_back(r.ax);
                                                    mm.jumpFar(previous, r);
                                                },
                                                Return::IretResultFlags, 0, p.psp()));
                          m.setVector(0x33, hook);
                          call(p, 0x21, 0x3100, [](Registers& r) { r.dx = 0x20; });
                          return 1;
                      },
                      0x0010, 0x0100});
        pc().start("MOUSELOG.COM");
    }
    // Clears the log once FRONT is waiting, so only the calls of one pop-up and return are kept,
    // in order.
    std::vector<std::uint16_t> duringPopUp(std::string_view options) {
        hopout(options);
        pc().start("FRONT.EXE");
        calls_->clear();
        popUp();
        pc().press(Key::Enter);
        pc().type("q");
        return *calls_;
    }
    std::shared_ptr<std::vector<std::uint16_t>> calls_ =
        std::make_shared<std::vector<std::uint16_t>>();
};

TEST_F(MouseTest, ThePopUpSavesResetsAndRestoresTheMouseDriver) {
    // The kernel takes the foreground's event handler out (14h) and hides the cursor (02h); the
    // pop-up saves the state (16h) and resets the driver (00h); then back in reverse.
    EXPECT_EQ(duringPopUp(" /D"),
              (std::vector<std::uint16_t>{0x14, 0x02, 0x16, 0x00, 0x17, 0x14, 0x01}));
}

TEST_F(MouseTest, WithoutMouseManagementThePopUpLeavesTheDriverAlone) {
    // With /K only the kernel's own calls remain; the save, reset and restore (16h, 00h, 17h) are
    // gone.
    EXPECT_EQ(duringPopUp(" /D /K"), (std::vector<std::uint16_t>{0x14, 0x02, 0x14, 0x01}));
}

// The message row, shown and put back by the kernel of the resident copy.
TEST_F(ResidentTest, TheMessageRowShowsTheMessageAndComesBackAsItWas) {
    hopout(" /D");
    const std::uint16_t kernelSegment = static_cast<std::uint16_t>(residentPsp() + image::kKernel);
    int step = 0;
    pc().install("ROW.EXE", {[&](Process& p) {
                                 show(p, 24, 0, "bottom line of the program", 0x1E);
                                 call(p, 0x10, 0x0200, [](Registers& r) { r.dx = 0x0305; });
                                 kernel::Kernel k(p.machine(), kernelSegment);
                                 const Client dos(p.machine(), p.registers());
                                 kernel::ShowMessageRow(k, dos, kernel_data::swappingInMessage);
                                 step = 1;
                                 call(p, 0x16, 0x0000);
                                 kernel::RestoreMessageRow(k, dos);
                                 step = 2;
                                 call(p, 0x16, 0x0000);
                                 return 0;
                             },
                             0x0100, 0x0800, 0, 0x1000});
    pc().start("ROW.EXE");
    ASSERT_EQ(step, 1);
    EXPECT_EQ(pc().text(24, 0, 20), "  Swapping in...    ");
    EXPECT_EQ(pc().attribute(24, 0), 0x70);
    EXPECT_EQ(pc().attribute(24, 79), 0x70);
    EXPECT_EQ(pc().cursor().row, 3);
    EXPECT_EQ(pc().cursor().column, 5);
    pc().press(Key::Enter);
    ASSERT_EQ(step, 2);
    EXPECT_EQ(pc().text(24, 0, 26), "bottom line of the program");
    EXPECT_EQ(pc().attribute(24, 0), 0x1E);
    EXPECT_EQ(pc().cursor().row, 3);
    EXPECT_EQ(pc().cursor().column, 5);
    pc().press(Key::Enter);
}

// TestCommandInterpreter sets kOverCommandProcessor only for the innermost program that is its own
// parent. PRIMARY is not at first, but is after setParent; once PRIMARY is that program, the root
// PSP no longer qualifies.
TEST_F(ResidentTest, TheCommandInterpreterIsTheInnermostProgramThatIsItsOwnParent) {
    hopout(" /D");
    const std::uint16_t kernelSegment = static_cast<std::uint16_t>(residentPsp() + image::kKernel);
    std::vector<bool> seen;
    pc().install("PRIMARY.COM",
                 {[&](Process& p) {
                      kernel::Kernel k(p.machine(), kernelSegment);
                      kernel::TestCommandInterpreter(k, p.psp());
                      seen.push_back(k.swapFlag(kernel::swap_flag::kOverCommandProcessor));
                      platform::dos::Psp(p.machine().memory(), p.psp()).setParent(p.psp());
                      kernel::TestCommandInterpreter(k, p.psp());
                      seen.push_back(k.swapFlag(kernel::swap_flag::kOverCommandProcessor));
                      kernel::TestCommandInterpreter(k, pc().dos().rootPsp());
                      seen.push_back(k.swapFlag(kernel::swap_flag::kOverCommandProcessor));
                      return 0;
                  },
                  0x0100, 0x0800, 0, 0x1000});
    pc().start("PRIMARY.COM");
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}

// What is swapped out or freed is no code any more: reaching it is a machine fault.
TEST_F(ResidentTest, TheSwappedOutImageAndAFreedKernelCannotRun) {
    // JUMP makes a far call to target, and the harness throws with a fault that names no code at.
    // Both the image's pop-up procedure while resident and the kernel's INT 16h handler after /U
    // lead there.
    hopout(" /D");
    const std::uint16_t psp = residentPsp();
    const Segments segments{psp};
    const FarPtr popupProcedure = segments.routine(image::kPopupProcedure);
    const FarPtr keyboardHandler{segments.kernel(), kernel_segment::kInt16};
    FarPtr target;
    pc().install("JUMP.EXE", {[&](Process& p) {
                                  Registers r = p.registers();
                                  p.machine().callFar(target, r);
                                  return 0;
                              },
                              0x0100, 0x0800, 0, 0x1000});
    target = popupProcedure; // resident: the foreground's bytes are there
    EXPECT_THROW(pc().start("JUMP.EXE"), std::runtime_error);
    EXPECT_NE(pc().result().fault.find("no code at"), std::string::npos) << pc().result().fault;

    EXPECT_EQ(hopout(" /U"), std::string(kSignOn) + "HOPOUT unloaded\n");
    target = keyboardHandler; // freed with its block
    EXPECT_THROW(pc().start("JUMP.EXE"), std::runtime_error);
    EXPECT_NE(pc().result().fault.find("no code at"), std::string::npos) << pc().result().fault;
}

// Round trips on other hardware: no mouse driver at all, and a monochrome adapter.
struct Hardware {
    // Used as the suffix of the instance's test name.
    const char* name;
    // Adjusts the harness options for this hardware.
    std::function<void(platform::host::HarnessOptions&)> change;
};

class OtherHardwareTest : public ResidentTest, public ::testing::WithParamInterface<Hardware> {
  protected:
    // GetParam is read in the constructor, so the harness is built with that hardware from the
    // start.
    OtherHardwareTest() : ResidentTest(Options(GetParam().change)) {}
};

// After a round trip, the screen text, cursor shape and cursor row must be as they were, and FRONT
// must still find its memory intact.
TEST_P(OtherHardwareTest, ThePopUpRunsAndTheScreenComesBack) {
    hopout(" /D");
    pc().start("FRONT.EXE");
    const std::string screen = pc().screenText();
    const auto cursor = pc().cursor();
    const auto m = mark();
    popUp();
    EXPECT_TRUE(pc().shows("Type EXIT to return to application"));
    pc().press(Key::Enter);
    EXPECT_EQ(pc().screenText(), screen);
    EXPECT_EQ(pc().cursor().startLine, cursor.startLine);
    EXPECT_EQ(pc().cursor().endLine, cursor.endLine);
    EXPECT_EQ(pc().cursor().row, cursor.row);
    pc().type("q");
    EXPECT_EQ(since(m), "shell[]\ngot q, memory intact\n");
}

// Names each instance after its Hardware name.
INSTANTIATE_TEST_SUITE_P(
    Hopout, OtherHardwareTest,
    ::testing::Values(Hardware{"NoMouse", [](auto& o) { o.machine.mouse = false; }},
                      Hardware{"Monochrome",
                               [](auto& o) { o.machine.adapter = platform::VideoAdapter::Mda; }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace popup::testing
