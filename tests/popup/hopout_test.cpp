// hopout used as a person uses it, through the headless harness: its messages and exit codes,
// going resident with the disk, the pop-up over a waiting program, the refusals, unloading.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "apps/hopout/unload.h"
#include "tests/popup/popup_fixture.h"

namespace popup::testing {
namespace {

namespace kernel_data = kernel::kernel_data;
namespace kernel_segment = kernel::kernel_segment;
namespace swap_flag = kernel::swap_flag;

// Expected /? text that follows kSignOn: a blank line, then each OptionHelp line with a newline.
std::string help() {
    std::string text = "\n";
    for (const char* line : OptionHelp()) {
        text += std::string(line) + "\n";
    }
    return text;
}

class HopoutTest : public PopupTest {};

// --- Messages and exit codes ---

TEST_F(HopoutTest, MessagesOfARunThatDoesNotGoResident) {
    // tail is the command tail with its leading space; output is what must follow the sign-on
    // line.
    struct Case {
        std::string tail;
        std::string output;
    };
    // Unknown options are echoed upper-cased (" /F 12x" gives "12X", " /H qq" gives "$QQ"). The
    // two cases with /U and /? show that the option given first decides what happens.
    const std::vector<Case> cases = {
        {" /?", help()},
        {" /U /?", "HOPOUT is not currently resident\n"},
        {" /? /U", help()},
        {" /Z", "/Z\n"},
        {" /F", "/F\n"},
        {" /F 12x", "12X\n"},
        {" /H qq", "$QQ\n"},
        {" -M", "-M\n"},
        {" /H 0", "Error defining popup procedure\n"},
        {" /H 59", "Error defining popup procedure\n"},
        {" /D /S Q:\\", "Swap file path is invalid or drive has insufficient free space\n"},
    };
    for (const Case& c : cases) {
        // Every case stays transient: exit code 0 and no resident copy.
        EXPECT_EQ(hopout(c.tail), kSignOn + c.output) << c.tail;
        EXPECT_EQ(pc().exitCode(), 0) << c.tail;
        EXPECT_EQ(residentPsp(), 0) << c.tail;
    }
    // The check of the swap path left an empty first swap file on the drive.
    EXPECT_FALSE(pc().fileExists("!HOPOUT1.SWP") && sizeOf("!HOPOUT1.SWP") != 0);
}

TEST_F(HopoutTest, ATransientRunLeavesTheVectorsAsItFoundThem) {
    hopout(" /?"); // DOS's own INT 22h changes with the first program that ends
    std::vector<FarPtr> before;
    // Snapshot of all 256 interrupt vectors, taken after the first run so DOS's own INT 22h change
    // is already in it.
    for (int v = 0; v < 256; ++v) {
        before.push_back(pc().machine().vector(static_cast<std::uint8_t>(v)));
    }
    // One help run and one unknown-option run must each restore every vector they touched.
    hopout(" /?");
    hopout(" /Z");
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(pc().machine().vector(static_cast<std::uint8_t>(v)), before[v]) << v;
    }
}

class OldDosTest : public PopupTest {
  protected:
    OldDosTest()
        : PopupTest(Options([](auto& o) {
              // DOS 2.11, below the 3.00 that hopout demands.
              o.dos.versionMajor = 2;
              o.dos.versionMinor = 11;
          })) {}
};

TEST_F(OldDosTest, RequiresDos3) {
    EXPECT_EQ(hopout(" /?"), std::string(kSignOn) + "Requires DOS version 3.00 or later\n");
    EXPECT_EQ(pc().exitCode(), 0);
}

class SmallDiskTest : public PopupTest {
  protected:
    SmallDiskTest()
        : PopupTest(Options([](auto& o) { o.dos.drives.front().freeBytes = 100000; })) {}
};

TEST_F(SmallDiskTest, TooLittleSpaceForTheSwapFilesIsRefusedAndLeavesTheEmptyFile) {
    EXPECT_EQ(hopout(" /D"),
              std::string(kSignOn) +
                  "Swap file path is invalid or drive has insufficient free space\n");
    EXPECT_EQ(residentPsp(), 0);
    ASSERT_TRUE(pc().fileExists("!HOPOUT1.SWP"));
    // The refused check still leaves the first swap file in place, at zero bytes.
    EXPECT_EQ(sizeOf("!HOPOUT1.SWP"), 0u);
}

TEST_F(HopoutTest, SwapFileNamesLongerThan67CharactersCannotGoResident) {
    // 57 characters of directory: the option takes it, the swap file name is then 69 long.
    const std::string directory = "DIRONE12\\DIRTWO12\\DIRTHR12\\DIRFOR12\\DIRFIV12\\DIRSIX12";
    // The directory exists, so only the length of the swap file name can make going resident fail.
    std::filesystem::create_directories(pc().driveC() /
                                        "DIRONE12/DIRTWO12/DIRTHR12/DIRFOR12/DIRFIV12/DIRSIX12");
    // The refusal comes after the going-resident message, and the exit code is still 0.
    EXPECT_EQ(hopout(" /D /S C:\\" + directory),
              std::string(kSignOn) + kGoingResident + "Error going resident\n");
    EXPECT_EQ(pc().exitCode(), 0);
    EXPECT_EQ(residentPsp(), 0);
}

TEST_F(HopoutTest, AFailedInitialSwapOutEndsWithExitCode1AndLeavesNothing) {
    // A directory where the first swap file would go: DOS refuses to create the file.
    std::filesystem::create_directory(pc().driveC() / "!HOPOUT1.SWP");
    // Going resident fails at the first swap-out: exit code 1, no resident copy, and the second
    // swap file is never made.
    EXPECT_EQ(hopout(" /D"), std::string(kSignOn) + kGoingResident +
                                 "Error attempting to swap memory - program aborting\n");
    EXPECT_EQ(pc().exitCode(), 1);
    EXPECT_EQ(residentPsp(), 0);
    EXPECT_FALSE(pc().fileExists("!HOPOUT2.SWP"));
}

// --- Going resident with the disk ---

TEST_F(HopoutTest, GoingResidentKeepsOnlyTheKernelAndWritesTheImageToTheFirstSwapFile) {
    EXPECT_EQ(hopout(" /D"), std::string(kSignOn) + kGoingResident);
    EXPECT_EQ(pc().exitCode(), 0);
    ASSERT_NE(residentPsp(), 0);
    EXPECT_EQ(residentParagraphs(), image::kKernel + 401);
    ASSERT_TRUE(pc().fileExists("!HOPOUT1.SWP"));
    EXPECT_FALSE(pc().fileExists("!HOPOUT2.SWP"));
    EXPECT_EQ(attributesOf("!HOPOUT1.SWP") & 0x07, 0x06); // hidden and system
    View d = kernelData();
    // The first swap file is exactly as long as the SwapBytes recorded in the kernel data.
    EXPECT_EQ(sizeOf("!HOPOUT1.SWP"), d.get(kernel_data::SwapBytes));
    EXPECT_EQ(d.get(kernel_data::SwapActive), 1);
    EXPECT_EQ(d.get(kernel_data::ImageInMemory), 0);
    // A plain /D run swaps to disk in two-file mode, so none of the EMS, XMS or single-file flags
    // is set.
    EXPECT_EQ(swapFlags() & (swap_flag::kEms | swap_flag::kXms | swap_flag::kSingleFile), 0);
    // The region reaches from the kernel's region start to the end of the block DOS gave.
    const std::uint16_t psp = residentPsp();
    // Linear address of offset kRegionStart in the kernel's segment (psp + kKernel); the swap
    // image starts here.
    const std::uint32_t regionStart =
        FarPtr{static_cast<std::uint16_t>(psp + image::kKernel), kernel_segment::kRegionStart}
            .linear();
    // (psp + TsrBlockParagraphs) * 16 is the first byte after the resident block, so SwapBytes is
    // the span from regionStart to the block's end.
    EXPECT_EQ(d.get(kernel_data::SwapBytes),
              (psp + d.get(kernel_data::TsrBlockParagraphs)) * 16u - regionStart);
    // psp + TsrBlockParagraphs is A000h, so the block ends at linear A0000h, e.g. (psp + (A000h -
    // psp)) * 16.
    EXPECT_EQ(d.get(kernel_data::TsrBlockParagraphs), 0xA000 - psp);
}

TEST_F(HopoutTest, SingleFileModeKeepsTheBufferedExchangeResident) {
    EXPECT_EQ(hopout(" /D /1 /A"), std::string(kSignOn) + kGoingResident);
    // Single-file mode keeps 153 more paragraphs resident than the two-file run (554 against 401).
    EXPECT_EQ(residentParagraphs(), image::kKernel + 554);
    // With /A the swap file gets none of the read-only, hidden or system bits.
    EXPECT_EQ(attributesOf("!HOPOUT1.SWP") & 0x07, 0x00);
    EXPECT_NE(swapFlags() & swap_flag::kSingleFile, 0);
}

TEST_F(HopoutTest, ASecondCopyIsRefused) {
    hopout(" /D");
    const std::uint16_t first = residentPsp();
    EXPECT_EQ(hopout(" /D"), std::string(kSignOn) + "HOPOUT already installed\n");
    EXPECT_EQ(pc().exitCode(), 0);
    // The refused second run leaves the first copy's PSP in place.
    EXPECT_EQ(residentPsp(), first);
}

} // namespace
} // namespace popup::testing

namespace popup::testing {
namespace {

namespace kernel_data = kernel::kernel_data;
namespace kernel_segment = kernel::kernel_segment;

// Reads the whole host file in binary mode, so the bytes come back without newline translation.
std::string readHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Walks the DOS memory arena for a block that owns itself, as a program's PSP block does, and has
// the given MCB name. It returns that segment, the last one if several match, or 0 if none does.
std::uint16_t pspNamed(Harness& pc, std::string_view name) {
    std::uint16_t psp = 0;
    pc.dos().arena().forEachBlock([&](platform::dos::Mcb mcb) {
        if (mcb.owner() == mcb.block() && mcb.name() == name) {
            psp = mcb.block();
        }
    });
    return psp;
}

class PopUpTest : public PopupTest {
  protected:
    // Each pop-up test starts with hopout resident on disk; the ASSERT stops the test at once if
    // going resident failed.
    void SetUp() override {
        hopout(" /D");
        ASSERT_NE(residentPsp(), 0);
    }
};

// --- The pop-up ---

TEST_F(PopUpTest, TheHotKeyOverAWaitingProgramRunsTheLaunchBatchAndTheProgramGoesOn) {
    pc().writeFile("CMDLINE.BAT", "CORVATEK HUNTER SNIPER /S3 /U\r\nEXIT\r\n");
    pc().start("FRONT.EXE");
    ASSERT_TRUE(pc().running());
    const std::string screen = pc().screenText();
    const auto cursor = pc().cursor();
    const auto m = mark();
    popUp();
    // The command processor is run with "/C CMDLINE", so the batch runs and ends the pop-up
    // without a prompt.
    EXPECT_EQ(since(m), "shell[/C CMDLINE]\n");
    // The screen text and the cursor position are restored exactly after the pop-up.
    EXPECT_EQ(pc().screenText(), screen);
    EXPECT_EQ(pc().cursor().row, cursor.row);
    EXPECT_EQ(pc().cursor().column, cursor.column);
    // The launch batch is left as it was.
    EXPECT_EQ(pc().readFile("CMDLINE.BAT"), "CORVATEK HUNTER SNIPER /S3 /U\r\nEXIT\r\n");
    pc().type("q");
    EXPECT_EQ(since(m), "shell[/C CMDLINE]\ngot q, memory intact\n");
    EXPECT_EQ(pc().exitCode(), 'q');
    // Again, from the start: the launch batch runs at every pop-up.
    pc().start("FRONT.EXE");
    popUp();
    // Two pop-ups in one run each run the batch, which gives the two shell lines before "got r".
    popUp();
    pc().type("r");
    EXPECT_EQ(since(m), "shell[/C CMDLINE]\ngot q, memory intact\nshell[/C CMDLINE]\nshell[/C "
                        "CMDLINE]\ngot r, memory intact\n");
}

TEST_F(PopUpTest, WithoutTheLaunchBatchAnInteractiveCommandProcessorRunsOnACleanScreen) {
    pc().start("FRONT.EXE");
    const std::string screen = pc().screenText();
    const auto m = mark();
    popUp();
    ASSERT_TRUE(pc().running());
    EXPECT_EQ(since(m), "shell[]\n");
    EXPECT_EQ(pc().row(0).substr(0, 34), "Type EXIT to return to application");
    // The pop-up screen is cleared to the plain 07h attribute, and none of FRONT's text stays on
    // it.
    EXPECT_EQ(pc().attribute(0, 0), 0x07);
    EXPECT_FALSE(pc().shows("FOREGROUND"));
    // The cursor waits on row 1, under the banner.
    EXPECT_EQ(pc().cursor().row, 1);
    pc().press(Key::Enter); // the person at the prompt types EXIT
    EXPECT_EQ(pc().screenText(), screen);
    pc().type("x");
    EXPECT_EQ(since(m), "shell[]\ngot x, memory intact\n");
}

TEST_F(PopUpTest, TheExchangeReallyMovesTheBytesThroughTheSwapFiles) {
    pc().start("FRONT.EXE");
    // FRONT's PSP is found by its MCB name.
    const std::uint16_t front = pspNamed(pc(), "FRONT");
    const std::uint16_t psp = residentPsp();
    const platform::Linear regionStart =
        FarPtr{static_cast<std::uint16_t>(psp + image::kKernel), kernel_segment::kRegionStart}
            .linear();
    // Linear address 110h paragraphs above FRONT's PSP, where FRONT's memory holds pattern(i) at
    // byte i.
    const platform::Linear filled = FarPtr{static_cast<std::uint16_t>(front + 0x110), 0}.linear();
    // Start of the resident copy's kData segment, which holds the length-prefixed name
    // "\x06HOPOUT". Offsets into the swap file are linear address minus regionStart, because the
    // file begins at regionStart.
    const platform::Linear programName =
        FarPtr{static_cast<std::uint16_t>(psp + image::kData), 0}.linear();
    const auto swapFile = pc().driveC() / "!HOPOUT1.SWP";
    // Resident: the file holds the image, memory the foreground.
    EXPECT_EQ(readHostFile(swapFile).substr(programName - regionStart, 7), "\x06HOPOUT");
    EXPECT_EQ(pc().memory().read8(filled + 1), pattern(1));

    popUp(); // the stand-in command processor now waits at its prompt
    // During the pop-up the first swap file holds the foreground instead: FRONT's 1000h pattern
    // bytes at the matching offsets.
    const std::string out = readHostFile(swapFile);
    ASSERT_EQ(out.size(), kernelData().get(kernel_data::SwapBytes));
    for (std::uint32_t i = 0; i < 0x1000; ++i) {
        ASSERT_EQ(static_cast<std::uint8_t>(out[filled - regionStart + i]), pattern(i)) << i;
    }
    EXPECT_FALSE(pc().fileExists("!HOPOUT2.SWP"));
    // The pop-up's upper part is in the shell swap file, from ShellSwapRegionStart on.
    ASSERT_TRUE(pc().fileExists("!HOPOUT3.SWP"));
    EXPECT_EQ(attributesOf("!HOPOUT3.SWP") & 0x07, 0x06);
    const std::string upper = readHostFile(pc().driveC() / "!HOPOUT3.SWP");
    // In the shell swap file, kData lies (kData - kShellSwapRegion) paragraphs, times 16 bytes,
    // from its start.
    EXPECT_EQ(upper.substr((image::kData - image::kShellSwapRegion) * 16, 7), "\x06HOPOUT");

    // Leaving the prompt deletes the shell swap file, puts the image back in the first swap file
    // and FRONT's bytes back in memory.
    pc().press(Key::Enter);
    EXPECT_FALSE(pc().fileExists("!HOPOUT3.SWP"));
    EXPECT_EQ(readHostFile(swapFile).substr(programName - regionStart, 7), "\x06HOPOUT");
    EXPECT_EQ(pc().memory().read8(filled + 1), pattern(1));
    pc().type("q");
    EXPECT_EQ(pc().exitCode(), 'q');
}

TEST_F(HopoutTest, ASecondRunLeavesTheResidentCopysSwapFileAlone) {
    // With the normal attribute DOS would let the second run's check truncate the file.
    hopout(" /D /A");
    // The second /A run must not truncate this file, which is why its size is kept.
    const std::size_t size = sizeOf("!HOPOUT1.SWP");
    EXPECT_EQ(hopout(" /D /A"), std::string(kSignOn) + "HOPOUT already installed\n");
    EXPECT_EQ(sizeOf("!HOPOUT1.SWP"), size);
    pc().start("FRONT.EXE");
    const auto m = mark();
    popUp();
    pc().press(Key::Enter);
    pc().type("q");
    EXPECT_EQ(since(m), "shell[]\ngot q, memory intact\n");
}

TEST_F(PopUpTest, AMissingSwapFileOnlyBeeps) {
    pc().start("FRONT.EXE");
    std::filesystem::remove(pc().driveC() / "!HOPOUT1.SWP");
    const auto m = mark();
    popUp();
    // With the swap file gone, the pop-up only beeps and FRONT goes on waiting.
    EXPECT_EQ(since(m), "\x07");
    pc().type("q");
    EXPECT_EQ(since(m), "\x07got q, memory intact\n");
}

TEST_F(PopUpTest, UnloadingRemovesTheHooksTheStorageAndTheMemory) {
    const std::uint16_t psp = residentPsp();
    // View of kernel hook slot n in the resident kernel's segment; slots 1 to 15 are scanned, and
    // each installed slot gives a vector number and the handler it replaced.
    const auto slot = [&](int n) {
        return kernel::SlotView(pc().memory(), static_cast<std::uint16_t>(psp + image::kKernel), n);
    };
    std::vector<std::pair<std::uint8_t, FarPtr>> before;
    for (int n = 1; n <= 15; ++n) {
        if (slot(n).flag(kernel::slot::installed)) {
            before.emplace_back(slot(n).get(kernel::slot::vector),
                                slot(n).get(kernel::slot::previous));
        }
    }
    // Exactly eight slots are installed after going resident.
    ASSERT_EQ(before.size(), 8u);
    // The MCB of the environment block is the paragraph below it, and it is in use before
    // unloading.
    const std::uint16_t environment = platform::dos::Psp(pc().memory(), psp).environment();
    ASSERT_FALSE(
        platform::dos::Mcb(pc().memory(), static_cast<std::uint16_t>(environment - 1)).free());
    EXPECT_EQ(hopout(" /U"), std::string(kSignOn) + "HOPOUT unloaded\n");
    EXPECT_EQ(pc().exitCode(), 0);
    // Every hooked vector is back to the handler it had before hopout.
    for (const auto& [vector, previous] : before) {
        EXPECT_EQ(pc().machine().vector(vector), previous) << int(vector);
    }
    EXPECT_EQ(residentPsp(), 0);
    // Both the program block and the environment block are freed.
    EXPECT_TRUE(platform::dos::Mcb(pc().memory(), static_cast<std::uint16_t>(psp - 1)).free());
    EXPECT_TRUE(
        platform::dos::Mcb(pc().memory(), static_cast<std::uint16_t>(environment - 1)).free());
    EXPECT_FALSE(pc().fileExists("!HOPOUT1.SWP"));
    EXPECT_FALSE(pc().fileExists("!HOPOUT2.SWP"));
    // A second /U finds no resident copy.
    EXPECT_EQ(hopout(" /U"), std::string(kSignOn) + "HOPOUT is not currently resident\n");
    // Alt+F10 is an ordinary key again.
    pc().start("FRONT.EXE");
    // Without hopout, Alt+F10 reaches FRONT as an ordinary key, and FRONT ends with exit code 0.
    popUp();
    EXPECT_EQ(pc().exitCode(), 0);
    // And it can be loaded again.
    EXPECT_EQ(hopout(" /D"), std::string(kSignOn) + kGoingResident);
}

TEST_F(PopUpTest, UnloadingQuietlyShowsNothingAndLeavesNoCopy) {
    ASSERT_NE(residentPsp(), 0);
    const auto m = mark();
    // UnloadQuietly returns true and prints nothing.
    EXPECT_TRUE(UnloadQuietly(pc().dos()));
    EXPECT_EQ(residentPsp(), 0);
    EXPECT_FALSE(pc().fileExists("!HOPOUT1.SWP"));
    EXPECT_EQ(since(m), "");
}

TEST_F(PopUpTest, AProgramHookedOnTopKeepsTheCopyResident) {
    // A later resident program hooks INT 09h on top of hopout, and /U is then refused.
    pc().install("HOOKER.COM", HookingResident(0x09));
    pc().start("HOOKER.COM");
    ASSERT_TRUE(pc().ended());
    EXPECT_EQ(hopout(" /U"), std::string(kSignOn) + "Unable to unload HOPOUT\n");
    EXPECT_NE(residentPsp(), 0);
    // SwapMessagesOn stays 1 after the refused unload.
    EXPECT_EQ(kernelData().get(kernel_data::SwapMessagesOn), 1);
    // It still pops up.
    pc().start("FRONT.EXE");
    const auto m = mark();
    popUp();
    pc().type("q");
    EXPECT_EQ(since(m), "shell[]\n");
}

TEST_F(PopUpTest, AProgramHookedOnTopOfPrintScreenOnlyDoesNotKeepIt) {
    // A later hook on INT 05h alone does not stop the unload.
    pc().install("HOOKER.COM", HookingResident(0x05));
    pc().start("HOOKER.COM");
    EXPECT_EQ(hopout(" /U"), std::string(kSignOn) + "HOPOUT unloaded\n");
}

TEST_F(PopUpTest, UnloadingFromTheDosShellOfThePopUpIsRefused) {
    // The test shell runs HOPOUT /U from inside the pop-up, and it is refused while the pop-up is
    // active.
    pc().install("TESTSHEL.COM", TestShell([](Process& p) { exec(p, "C:\\HOPOUT.EXE", " /U"); }));
    pc().start("FRONT.EXE");
    const auto m = mark();
    popUp();
    pc().press(Key::Enter);
    EXPECT_EQ(since(m), std::string("shell[]\n") + kSignOn + "Unable to unload HOPOUT\n");
    EXPECT_NE(residentPsp(), 0);
    pc().type("q");
    EXPECT_EQ(pc().exitCode(), 'q');
}

} // namespace
} // namespace popup::testing
