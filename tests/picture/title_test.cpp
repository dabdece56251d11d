// cv-shell's title picture at start-up, with the shell's own operations: "CORVATEK.PCX" shown
// for six seconds on EGA and VGA, never on CGA or monochrome adapters.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/bios/keys.h"
#include "platform/host/harness.h"
#include "shell/shell.h"
#include "tests/picture/pcx_writer.h"

namespace picture {
namespace {

using namespace std::chrono_literals;
using platform::VideoAdapter;
using platform::bios::Key;
using platform::host::Harness;
using platform::host::HarnessOptions;

// Builds an in-memory PCX of 640x350 pixels (xMax and yMax are inclusive). The colour index steps
// by one every 40 columns and every 25 rows and wraps at 16. For example, pixel (639, 349) is (15
// + 13) % 16 = 12, which the first test reads back.
std::string titlePicture() {
    testing::PcxImage image;
    image.xMax = 639;
    image.yMax = 349;
    image.palette = testing::rainbowPalette();
    image.pixel = [](int x, int y) { return static_cast<std::uint8_t>((x / 40 + y / 25) % 16); };
    return testing::pcxFile(image);
}

// Parameterised fixture: each instantiation picks the video adapter the emulated machine has. The
// Harness is built in the constructor, so the adapter is fixed before any program runs.
class TitleTest : public ::testing::TestWithParam<VideoAdapter> {
  protected:
    TitleTest() : pc_(options()) {}

    // Static so the member initialiser of pc_ can call it; GetParam is already valid while the
    // fixture is being constructed.
    static HarnessOptions options() {
        HarnessOptions o;
        o.machine.adapter = GetParam();
        return o;
    }
    // Tests write CORVATEK.PCX before calling this, because the shell looks for the picture at
    // start-up.
    void start() {
        pc_.install(shell::kProgramName, shell::CvShellProgram());
        pc_.start(shell::kProgramName);
    }
    // The picture counts as shown while the BIOS graphics screen reports a graphics mode;
    // showsMenu needs text mode and the shell's title text instead.
    bool showsPicture() { return pc_.computer().bios().graphicsScreen().isGraphics(); }
    bool showsMenu() { return pc_.screen().isText() && pc_.shows("Corvatek Program Shell"); }

    Harness pc_;
};

class TitleOnEgaOrBetter : public TitleTest {};

TEST_P(TitleOnEgaOrBetter, ThePictureIsShownForSixSecondsThenTheMenu) {
    pc_.writeFile("CORVATEK.PCX", titlePicture());
    start();
    ASSERT_TRUE(showsPicture());
    const auto screen = pc_.computer().bios().graphicsScreen();
    EXPECT_EQ(screen.mode(), 0x10);
    // The bottom-right pixel must be 12 by the titlePicture pattern, so the picture is drawn out
    // to its last row and column.
    EXPECT_EQ(screen.pixel(639, 349), (639 / 40 + 349 / 25) % 16);
    // Two steps bracket the six-second limit: at 5.8 s the picture is still up, and at 6.2 s in
    // all the menu is there.
    pc_.advance(5800ms);
    ASSERT_TRUE(showsPicture());
    pc_.advance(400ms);
    EXPECT_TRUE(showsMenu());
    // After the graphics mode the menu is back in 80x25 text.
    EXPECT_EQ(pc_.screen().columns(), 80);
    EXPECT_EQ(pc_.screen().rows(), 25);
    pc_.type("q");
    ASSERT_TRUE(pc_.ended());
    EXPECT_EQ(pc_.exitCode(), 0);
}

TEST_P(TitleOnEgaOrBetter, AKeyEndsThePictureAndDoesNotReachTheMenu) {
    pc_.writeFile("CORVATEK.PCX", titlePicture());
    start();
    ASSERT_TRUE(showsPicture());
    pc_.type("q"); // Quit's hot key, had it reached the menu
    // The key that ended the picture was consumed: the shell is still running although q is Quit's
    // hot key.
    ASSERT_TRUE(pc_.running());
    EXPECT_TRUE(showsMenu());
    pc_.type("q");
    EXPECT_TRUE(pc_.ended());
}

TEST_P(TitleOnEgaOrBetter, WithoutTheFileTheMenuComesAtOnce) {
    start();
    EXPECT_TRUE(showsMenu());
}

TEST_P(TitleOnEgaOrBetter, AFifoInPlaceOfThePictureIsNoPicture) {
    // A FIFO under the picture's name is not a regular file, and the shell shows the menu at once
    // instead of the picture.
    ASSERT_EQ(::mkfifo((pc_.driveC() / "CORVATEK.PCX").c_str(), 0644), 0);
    start();
    EXPECT_TRUE(showsMenu());
}

TEST_P(TitleOnEgaOrBetter, ABrokenPictureEndsTheShell) {
    // The content starts with a GIF signature, not a PCX header. The shell ends with exit code 0
    // and prints the error on its output.
    pc_.writeFile("CORVATEK.PCX", "GIF89a");
    start();
    ASSERT_TRUE(pc_.ended());
    EXPECT_EQ(pc_.exitCode(), 0);
    EXPECT_EQ(pc_.output(), "ERROR\nThis is not a valid PCX image file.\n");
}

INSTANTIATE_TEST_SUITE_P(Adapters, TitleOnEgaOrBetter,
                         ::testing::Values(VideoAdapter::Ega, VideoAdapter::Vga));

class TitleOnOlderAdapters : public TitleTest {};

// On CGA, MDA and MCGA the picture file is left alone: the menu comes at once and nothing is
// printed.
TEST_P(TitleOnOlderAdapters, ThePictureIsNeverAttempted) {
    pc_.writeFile("CORVATEK.PCX", titlePicture());
    start();
    EXPECT_TRUE(showsMenu()) << "the menu waits for a key at once";
    pc_.type("q");
    ASSERT_TRUE(pc_.ended());
    EXPECT_EQ(pc_.output(), "");
}

INSTANTIATE_TEST_SUITE_P(Adapters, TitleOnOlderAdapters,
                         ::testing::Values(VideoAdapter::Cga, VideoAdapter::Mda,
                                           VideoAdapter::Mcga));

} // namespace
} // namespace picture
