// The title picture as a person sees it: a program shows a PCX file on a PC with DOS, and the
// test reads the screen's pixels and colours, the program's output, its exit code and the beeps.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "picture/pcx.h"
#include "picture/show_picture.h"
#include "platform/bios/keys.h"
#include "platform/host/harness.h"
#include "platform/toolkit/heap.h"
#include "tests/picture/pcx_writer.h"

namespace picture {
namespace {

using namespace std::chrono_literals;
using platform::VideoAdapter;
using platform::bios::Key;
using platform::bios::Rgb;
using platform::host::Harness;
using platform::host::HarnessOptions;
using testing::pcxFile;
using testing::PcxImage;
using testing::rainbowPalette;

constexpr const char* kProgram = "SHOW.EXE";
// Size of the program image in 16-byte paragraphs; the heap begins right after it.
constexpr std::uint16_t kImage = 0x100;

// A program that shows the picture named by its first argument for `seconds`, then ends.
platform::dos::Program showProgram(std::uint16_t seconds) {
    platform::dos::Program program;
    program.imageParagraphs = kImage;
    program.entry = [seconds](platform::dos::Process& process) {
        platform::Machine& machine = process.machine();
        // The word at offset 2 of the PSP is the segment just past the memory DOS gave the
        // program, so the heap spans from the end of the image up to there.
        const std::uint16_t end = machine.memory().read16(platform::FarPtr{process.psp(), 2});
        platform::toolkit::Heap heap(static_cast<std::uint16_t>(process.imageSegment() + kImage),
                                     end);
        platform::toolkit::Toolkit toolkit(machine, heap);
        const auto arguments = process.arguments();
        ShowPicture(toolkit, arguments.empty() ? "" : arguments[0], seconds);
        return 0;
    };
    return program;
}

// One run of the program on a fresh PC, with the beeps it made.
class PictureRun {
  public:
    explicit PictureRun(VideoAdapter adapter = VideoAdapter::Vga)
        : pc_(options(adapter)), beeps_(std::make_shared<std::vector<long>>()) {
        // Only switching the speaker on is recorded, rounded to whole hertz, so a single 440 Hz
        // beep leaves exactly {440}; the lambda holds its own copy of the shared pointer.
        pc_.computer().hardware().timer().onSpeakerChange(
            [beeps = beeps_](const platform::bios::SpeakerState& s) {
                if (s.on) {
                    beeps->push_back(std::lround(s.frequencyHz));
                }
            });
    }

    static HarnessOptions options(VideoAdapter adapter) {
        HarnessOptions o;
        o.machine.adapter = adapter;
        return o;
    }

    // Shows the picture with the given display time and returns when the program waits or
    // has ended.
    void show(const std::string& name, std::uint16_t seconds = 6) {
        // The picture file must already be on the disk: the overload below writes it first, while
        // tests that build the bytes by hand call writeFile and then this.
        pc_.install(kProgram, showProgram(seconds));
        pc_.start(kProgram, name);
    }
    void show(const std::string& name, const PcxImage& image, std::uint16_t seconds = 6) {
        pc_.writeFile(name, pcxFile(image));
        show(name, seconds);
    }

    platform::bios::GraphicsScreen graphics() { return pc_.computer().bios().graphicsScreen(); }
    std::uint8_t videoMode() { return graphics().mode(); }

    // The screen's pixels from `top` to `bottom` (inclusive) equal the picture, placed with its
    // top left at `left`, `top`; everything else on the screen is colour 0.
    void expectPlaced(const PcxImage& image, int left, int top, int shownWidth, int shownHeight) {
        const auto screen = graphics();
        // Every pixel of the screen is compared, so stray writes outside the picture's rectangle
        // fail too; only the first three mismatches are reported, but wrong counts them all.
        int wrong = 0;
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                const bool inside =
                    x >= left && x < left + shownWidth && y >= top && y < top + shownHeight;
                const std::uint8_t want = inside ? image.pixel(x - left, y - top) : 0;
                if (screen.pixel(x, y) != want && ++wrong <= 3) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << int{screen.pixel(x, y)}
                                  << ", want " << int{want};
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // The state the program leaves after a picture or a fatal message: BIOS mode 3 with 80 by 25
    // text.
    void expectTextModeThree() {
        EXPECT_EQ(videoMode(), 0x03);
        EXPECT_TRUE(pc_.screen().isText());
        EXPECT_EQ(pc_.columns(), 80);
        EXPECT_EQ(pc_.rows(), 25);
    }

    // Public so tests can advance time, press keys, write files and read the screen directly.
    Harness pc_;
    std::shared_ptr<std::vector<long>> beeps_; // the tones, in whole hertz
};

// Tests using this fixture get one VGA run; tests that need another adapter or several runs build
// their own PictureRun.
class PictureTest : public ::testing::Test, public PictureRun {};

// Gives values 0 to 15 that change from pixel to pixel; for example x = 4, y = 3 gives (1 + 1 +
// 12) % 16 = 14.
std::uint8_t checker(int x, int y) {
    return static_cast<std::uint8_t>((x / 3 + y / 2 + x * y) % 16);
}

PcxImage planarImage(int width, int height) {
    PcxImage image;
    // xMax and yMax are inclusive, so a width of 640 is stored as 639.
    image.xMax = static_cast<std::int16_t>(width - 1);
    image.yMax = static_cast<std::int16_t>(height - 1);
    image.palette = rainbowPalette();
    image.pixel = checker;
    return image;
}

// The colour the display shows for a header colour, through the VGA's 6-bit DAC.
Rgb throughDac(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Header values are 8-bit and the DAC takes 6 bits, so each is divided by 4: 255 becomes 63
    // and 0x40 becomes 16.
    return platform::bios::dacToRgb({static_cast<std::uint8_t>(r / 4),
                                     static_cast<std::uint8_t>(g / 4),
                                     static_cast<std::uint8_t>(b / 4)});
}

// The hex mode equals the extension number read as decimal (P18 is 0x12, P16 0x10, P14 0x0E, P13
// 0x0D); for .PCX the height picks it. A shorter picture is centred: 200 rows in mode 0x12's 480
// give (480 - 200) / 2 = 140, and 300 in 350 give 25.
TEST_F(PictureTest, SixteenColourPicturesChooseTheirModeByHeightOrExtension) {
    struct Case {
        const char* name;
        int width, height;
        std::uint8_t mode;
        int top; // where the first row lands
    };
    const Case cases[] = {
        {"TITLE.PCX", 640, 480, 0x12, 0},   {"TITLE.PCX", 640, 200, 0x0E, 0},
        {"TITLE.P18", 640, 200, 0x12, 140}, {"TITLE.PCX", 640, 350, 0x10, 0},
        {"TITLE.PCX", 640, 300, 0x10, 25},  {"TITLE.P13", 320, 200, 0x0D, 0},
        {"TITLE.P14", 640, 480, 0x0E, 0},   {"TITLE.P16", 640, 200, 0x10, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " " << c.width << "x" << c.height);
        PictureRun fresh;
        fresh.show(c.name, planarImage(c.width, c.height));
        ASSERT_TRUE(fresh.pc_.running());
        EXPECT_EQ(fresh.videoMode(), c.mode);
        const int rows = fresh.graphics().height();
        // Only rows that fit below the top are compared: TITLE.P14 is 480 rows but mode 0x0E has
        // 200, so min(480, 200 - 0) = 200.
        fresh.expectPlaced(planarImage(c.width, c.height), 0, c.top, c.width,
                           std::min(c.height, rows - c.top));
        const auto palette = rainbowPalette();
        // All 16 header colours must reach the DAC, each value divided by 4.
        for (std::uint8_t i = 0; i < 16; ++i) {
            EXPECT_EQ(fresh.graphics().colour(i),
                      throughDac(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]))
                << "colour " << int{i};
        }
    }
}

TEST_F(PictureTest, TwoFiftySixColoursWithThePaletteAtTheEnd) {
    PcxImage image;
    image.bitsPerPixel = 8;
    image.planes = 1;
    image.xMax = 319;
    image.yMax = 199;
    // x + y wraps at 256 through the cast, so every palette index appears somewhere on the screen.
    image.pixel = [](int x, int y) { return static_cast<std::uint8_t>(x + y); };
    std::array<std::uint8_t, 768> colours{};
    // Every entry has a different red value, so loading an entry into the wrong slot would show.
    for (int i = 0; i < 256; ++i) {
        colours[static_cast<std::size_t>(i * 3)] = static_cast<std::uint8_t>(i);
        colours[static_cast<std::size_t>(i * 3 + 1)] = static_cast<std::uint8_t>(255 - i);
        colours[static_cast<std::size_t>(i * 3 + 2)] = static_cast<std::uint8_t>(i * 7);
    }
    image.palette256 = colours;
    show("TITLE.PCX", image);
    EXPECT_EQ(videoMode(), 0x13);
    expectPlaced(image, 0, 0, 320, 200);
    // Both ends and the middle of the 256 entries are sampled.
    for (const int i : {0, 1, 128, 254, 255}) {
        const auto at = static_cast<std::size_t>(i * 3);
        EXPECT_EQ(graphics().colour(static_cast<std::uint8_t>(i)),
                  throughDac(colours[at], colours[at + 1], colours[at + 2]))
            << "colour " << i;
    }
}

TEST_F(PictureTest, WithoutThePaletteMarkerTheModesOwnColoursStay) {
    PcxImage image;
    image.bitsPerPixel = 8;
    image.planes = 1;
    image.xMax = 319;
    image.yMax = 199;
    image.pixel = [](int x, int) { return static_cast<std::uint8_t>(x); };
    // The trailing palette is all zeros, so had it been loaded, colours 4 and 15 would be black
    // rather than the mode's red and white.
    image.palette256 = std::array<std::uint8_t, 768>{};
    image.paletteMarker = 0x00;
    show("TITLE.PCX", image);
    EXPECT_EQ(videoMode(), 0x13);
    EXPECT_EQ(graphics().colour(4), (Rgb{0xAA, 0x00, 0x00}));
    EXPECT_EQ(graphics().colour(15), (Rgb{0xFF, 0xFF, 0xFF}));
}

TEST_F(PictureTest, CgaPicturesInTheirModes) {
    struct Case {
        int bits;
        int width;
        std::uint8_t mode;
    };
    // Two bits at 320 wide must give mode 4, and one bit at 640 wide mode 6; the pattern is taken
    // modulo 1 << bits to stay within the colours.
    for (const Case c : {Case{2, 320, 0x04}, Case{1, 640, 0x06}}) {
        SCOPED_TRACE(int{c.mode});
        PictureRun fresh;
        PcxImage image;
        image.bitsPerPixel = static_cast<std::uint8_t>(c.bits);
        image.planes = 1;
        image.xMax = static_cast<std::int16_t>(c.width - 1);
        image.yMax = 199;
        image.pixel = [c](int x, int y) {
            return static_cast<std::uint8_t>((x / 2 + y) % (1 << c.bits));
        };
        fresh.show("TITLE.PCX", image);
        EXPECT_EQ(fresh.videoMode(), c.mode);
        fresh.expectPlaced(image, 0, 0, c.width, 200);
    }
}

// The CGA method picks a palette from the header's colours: background from the first byte,
// the palette from the fourth; an extension of 40 to 43 overrides the palette.
TEST_F(PictureTest, CgaPaletteFromTheHeaderOrTheExtension) {
    struct Case {
        const char* name;
        std::uint8_t first, fourth;
        Rgb background, colour1;
    };
    // In these cases v equals the fourth byte divided by 32: 0x00 gives 0, 0x20 gives 1 and 0x40
    // gives 2.
    const Rgb black{0, 0, 0}, blue{0, 0, 0xAA};
    const Case cases[] = {
        {"TITLE.PCX", 0x10, 0x20, blue, {0, 0xAA, 0xAA}},  // v = 1: palette 1, cyan
        {"TITLE.PCX", 0x00, 0x00, black, {0, 0xAA, 0}},    // v = 0: palette "2", green
        {"TITLE.PCX", 0x00, 0x40, black, {0, 0xAA, 0}},    // v = 2: palette 0
        {"TITLE.P41", 0x00, 0x00, black, {0, 0xAA, 0xAA}}, // 41: palette 1
        {"TITLE.P40", 0x00, 0x20, black, {0, 0xAA, 0}},    // 40: palette 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case, the P40 and P41 names included, must come up in mode 4 on this CGA.
        PictureRun fresh(VideoAdapter::Cga);
        PcxImage image;
        image.bitsPerPixel = 2;
        image.planes = 1;
        image.xMax = 319;
        image.yMax = 199;
        image.palette[0] = c.first;
        image.palette[3] = c.fourth;
        fresh.show(c.name, image);
        EXPECT_EQ(fresh.videoMode(), 0x04);
        EXPECT_EQ(fresh.graphics().colour(0), c.background);
        EXPECT_EQ(fresh.graphics().colour(1), c.colour1);
    }
}

TEST_F(PictureTest, AnEgaGetsEgaColours) {
    PictureRun ega(VideoAdapter::Ega);
    PcxImage image = planarImage(640, 350);
    // The EGA gives each channel four levels, 0, 0x55, 0xAA and 0xFF. Dividing 0xFF, 0x40 and 0x80
    // by 64 picks levels 3, 1 and 2, giving 0xFF, 0x55 and 0xAA.
    image.palette[3 * 5] = 0xFF; // colour 5: red 3, green 1, blue 2
    image.palette[3 * 5 + 1] = 0x40;
    image.palette[3 * 5 + 2] = 0x80;
    ega.show("TITLE.PCX", image);
    EXPECT_EQ(ega.videoMode(), 0x10);
    ega.expectPlaced(image, 0, 0, 640, 350);
    EXPECT_EQ(ega.graphics().colour(5), (Rgb{0xFF, 0x55, 0xAA}));
}

TEST_F(PictureTest, AnUnderscoreBeforeTheDotAsksForTheBuiltInPalette) {
    PcxImage image = planarImage(640, 480);
    // The underscore outranks the rainbow header palette, so all 16 colours come from
    // kDefaultPalette.
    show("TITLE_.PCX", image);
    for (std::uint8_t i = 0; i < 16; ++i) {
        const auto at = static_cast<std::size_t>(i * 3);
        EXPECT_EQ(graphics().colour(i),
                  throughDac(kDefaultPalette[at], kDefaultPalette[at + 1], kDefaultPalette[at + 2]))
            << "colour " << int{i};
    }
}

TEST_F(PictureTest, VersionThreeKeepsTheModesPalette) {
    PcxImage image = planarImage(640, 480);
    image.version = 3;
    show("TITLE.PCX", image);
    // Colour 6 stays the mode's brown instead of taking the header's rainbow entry.
    EXPECT_EQ(graphics().colour(6), (Rgb{0xAA, 0x55, 0x00}));
}

TEST_F(PictureTest, NarrowPicturesAreCentredAndWideOnesCutAtTheRight) {
    struct Case {
        int bits, planes, width;
        int left, shown;
    };
    // Narrow pictures are centred in whole bytes of a screen row, then turned into pixels. For
    // example, 9 pixels at 1 bit need 2 bytes, (80 - 2) / 2 = 39 bytes in, which is 39 * 8 = 312
    // pixels. At 8 bits a byte is a pixel, so 101 wide gives (320 - 101) / 2 = 109. Wider pictures
    // start at 0 and are cut to the screen's width.
    const Case cases[] = {
        {1, 4, 100, 264, 100}, // 13 bytes: (80 - 13) / 2 = 33 bytes in
        {1, 4, 700, 0, 640},   {8, 1, 101, 109, 101},
        {8, 1, 400, 0, 320},   {2, 1, 10, 152, 10}, // 3 bytes: 38 bytes in, 4 pixels a byte
        {1, 1, 9, 312, 9},     {1, 1, 700, 0, 640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits, " << c.width << " wide");
        PictureRun fresh;
        PcxImage image = planarImage(c.width, 100);
        image.bitsPerPixel = static_cast<std::uint8_t>(c.bits);
        image.planes = static_cast<std::uint8_t>(c.planes);
        // A four-plane picture has 16 colours; a single plane has 2 to the power of its bits.
        const int colours = c.planes == 4 ? 16 : 1 << c.bits;
        // The bits beyond the right edge in the file's last byte are set, and cleared on screen.
        image.pixel = [colours, w = c.width](int x, int y) {
            return static_cast<std::uint8_t>(x >= w ? colours - 1 : checker(x, y) % colours);
        };
        const std::string file = pcxFile(image);
        fresh.pc_.writeFile("TITLE.PCX", file);
        fresh.show("TITLE.PCX");
        const int rows = fresh.graphics().height();
        // The expected picture has no padding, and expectPlaced needs everything right of the
        // shown width to be 0, so padding bits that reach the screen fail.
        PcxImage expected = image;
        expected.pixel = [colours](int x, int y) {
            return static_cast<std::uint8_t>(checker(x, y) % colours);
        };
        // Rows are centred vertically in whatever mode the 100-row picture gets.
        fresh.expectPlaced(expected, c.left, (rows - 100) / 2, c.shown, 100);
    }
}

TEST_F(PictureTest, ATallPictureShowsItsFirstRows) {
    // No mode holds 600 rows, so mode 0x12 is used and only rows 0 to 479 are compared.
    PcxImage image = planarImage(640, 600);
    show("TITLE.PCX", image);
    EXPECT_EQ(videoMode(), 0x12);
    expectPlaced(image, 0, 0, 640, 480);
}

TEST_F(PictureTest, RunsMayCrossLineEnds) {
    PcxImage image = planarImage(320, 200);
    image.bitsPerPixel = 8;
    image.planes = 1;
    image.pixel = [](int x, int y) { return static_cast<std::uint8_t>(y < 100 ? 7 : x % 3); };
    // Rows 0 to 99 are all colour 7, so with this flag a run can carry on from one row into the
    // next.
    image.runsAcrossLines = true;
    show("TITLE.PCX", image);
    expectPlaced(image, 0, 0, 320, 200);
}

TEST_F(PictureTest, ARunLongerThanALineFillsTheLinesAfterIt) {
    PcxImage image;
    image.bitsPerPixel = 8;
    image.planes = 1;
    // Two pixels of one byte each make a 2-byte row, centred at (320 - 2) / 2 = 159.
    image.xMax = 1;
    image.yMax = 199;
    image.bytesPerLine = 2;
    pc_.writeFile("TITLE.PCX", [&] {
        std::string file = pcxFile(image);
        // Cut to the 128-byte header, so that the pixel data can be added by hand.
        file.resize(128);
        file += "\xFF\x2A"; // 63 bytes of 2Ah: the first 31 rows and half of the 32nd
        file += "\x05";     // then one byte of 5
        return file;
    }());
    show("TITLE.PCX");
    PcxImage expected = image;
    // i counts bytes in file order: i = 63 is row 31 at x = 1, which gets the 5, and every byte
    // after the data ends is 0.
    expected.pixel = [](int x, int y) {
        const int i = y * 2 + x;
        return static_cast<std::uint8_t>(i < 63 ? 0x2A : i == 63 ? 5 : 0);
    };
    expectPlaced(expected, 159, 0, 2, 200);
}

TEST_F(PictureTest, AShortFileEndsInBlackRows) {
    PcxImage image = planarImage(640, 480);
    image.pixel = [](int, int) { return std::uint8_t{9}; };
    // Only the first 100 rows are in the file; the other 380 must be colour 0, and the program
    // keeps running.
    image.linesWritten = 100;
    show("TITLE.PCX", image);
    ASSERT_TRUE(pc_.running()) << "a short file is no error";
    PcxImage expected = image;
    expected.pixel = [](int, int y) { return static_cast<std::uint8_t>(y < 100 ? 9 : 0); };
    expectPlaced(expected, 0, 0, 640, 480);
}

TEST_F(PictureTest, RowsAboveTheScreenAreSkippedNotWrittenOutsideVideoMemory) {
    PcxImage image = planarImage(640, 200);
    image.yMin = -300; // centred: rows -160 to 39
    image.yMax = -101;
    // The 4 KiB just below 0xA0000, where EGA and VGA graphics memory begins, are saved to show
    // that rows above the screen were not written there.
    std::vector<std::uint8_t> below(0x1000);
    pc_.memory().read(0x9F000, below);
    show("TITLE.P18", image);
    EXPECT_EQ(videoMode(), 0x12);
    PcxImage expected = image;
    // Screen row y shows picture row y + 160, since rows -160 to -1 are skipped.
    expected.pixel = [](int x, int y) { return checker(x, y + 160); };
    expectPlaced(expected, 0, 0, 640, 40);
    std::vector<std::uint8_t> after(0x1000);
    pc_.memory().read(0x9F000, after);
    EXPECT_EQ(after, below);
    const auto& hardware = pc_.computer().bios().video().graphics();
    // Mode 0x12 uses 80 bytes per row in each plane, so 480 * 80 = 38400 bytes hold the screen,
    // and every byte after them must stay 0.
    for (int plane = 0; plane < 4; ++plane) {
        const auto bytes = hardware.plane(plane);
        EXPECT_TRUE(std::all_of(bytes.begin() + 480 * 80, bytes.end(),
                                [](std::uint8_t b) { return b == 0; }))
            << "nothing past the screen's last row, plane " << plane;
    }
}

TEST_F(PictureTest, LinesShorterThanTheWidthAreBlankBeyondTheirBytes) {
    PcxImage image = planarImage(640, 480);
    image.bytesPerLine = 10; // 80 pixels of each plane in the file
    show("TITLE.PCX", image);
    PcxImage expected = image;
    expected.pixel = [](int x, int y) {
        return static_cast<std::uint8_t>(x < 80 ? checker(x, y) : 0);
    };
    expectPlaced(expected, 0, 0, 640, 480);
}

TEST_F(PictureTest, HugeLinesAreDecodedWhole) {
    PcxImage image = planarImage(640, 480);
    // The next row begins only after all 30000 bytes, so reading less would shift every later row.
    // Ten rows pick mode 0x0E, centred at (200 - 10) / 2 = 95.
    image.bytesPerLine = 30000;
    image.yMax = 9;
    show("TITLE.PCX", image);
    ASSERT_TRUE(pc_.running());
    EXPECT_EQ(videoMode(), 0x0E);
    expectPlaced(image, 0, 95, 640, 10);
}

TEST_F(PictureTest, TheDisplayTimeEndsThePicture) {
    // With 6 seconds the picture is still up at 5.9 s and gone by 6.1 s; the normal end makes no
    // beep.
    show("TITLE.PCX", planarImage(640, 480), 6);
    ASSERT_TRUE(pc_.running());
    EXPECT_EQ(videoMode(), 0x12);
    pc_.advance(5900ms);
    ASSERT_TRUE(pc_.running()) << "still shown after 5.9 s";
    EXPECT_EQ(videoMode(), 0x12);
    pc_.advance(200ms);
    ASSERT_TRUE(pc_.ended());
    EXPECT_EQ(pc_.exitCode(), 0);
    expectTextModeThree();
    EXPECT_TRUE(beeps_->empty());
}

TEST_F(PictureTest, AKeyEndsThePictureEarlyAndIsTaken) {
    // A plain key, an extended key and Escape must each end the picture and leave nothing in the
    // keyboard buffer.
    for (const Key key : {Key::Space, Key::F1, Key::Escape}) {
        SCOPED_TRACE(static_cast<int>(key));
        PictureRun fresh;
        fresh.show("TITLE.PCX", planarImage(640, 480), 6);
        fresh.pc_.advance(1s);
        ASSERT_TRUE(fresh.pc_.running());
        fresh.pc_.press(key);
        ASSERT_TRUE(fresh.pc_.ended());
        fresh.expectTextModeThree();
        EXPECT_EQ(fresh.pc_.computer().bios().keyboardServices().bufferedKeys(), 0u);
    }
}

TEST_F(PictureTest, NoDisplayTimeWaitsForAKey) {
    // A display time of 0 sets no limit: a minute passes and the picture is still up.
    show("TITLE.PCX", planarImage(640, 480), 0);
    pc_.advance(60s);
    ASSERT_TRUE(pc_.running());
    EXPECT_EQ(videoMode(), 0x12);
    pc_.press(Key::F10);
    ASSERT_TRUE(pc_.ended());
    expectTextModeThree();
    EXPECT_EQ(pc_.computer().bios().keyboardServices().bufferedKeys(), 0u)
        << "both codes of an extended key are read";
}

TEST_F(PictureTest, ANameWithoutThePicturesExtensionOnlyBeeps) {
    // The file exists under each of these names, so only the name itself can cause the beep.
    for (const char* name : {"TITLE.GIF", "TITLE.P12", "TITLE", "TITLE.P"}) {
        SCOPED_TRACE(name);
        PictureRun fresh;
        // Puts 'A' with attribute 0x1E in the top left text cell, so that any change to the screen
        // shows.
        fresh.pc_.memory().write16(platform::FarPtr{0xB800, 0}, 0x1E41);
        fresh.show(name, planarImage(640, 480));
        ASSERT_TRUE(fresh.pc_.ended());
        EXPECT_EQ(fresh.pc_.exitCode(), 0);
        EXPECT_EQ(fresh.pc_.output(), "");
        EXPECT_EQ(*fresh.beeps_, std::vector<long>{440});
        EXPECT_EQ(fresh.pc_.character(0, 0), 'A') << "the screen is left alone";
    }
}

TEST(PictureOnMonochrome, AMonochromeDisplayOnlyBeeps) {
    PictureRun mda(VideoAdapter::Mda);
    mda.show("TITLE.PCX", planarImage(640, 480));
    ASSERT_TRUE(mda.pc_.ended());
    EXPECT_EQ(mda.pc_.output(), "");
    EXPECT_EQ(*mda.beeps_, std::vector<long>{440});
    // The adapter's mode 7 is left as it was.
    EXPECT_EQ(mda.videoMode(), 0x07);
}

TEST(PictureFatal, EachFatalMessageEndsTheProgramInTextMode) {
    PcxImage notPcx = planarImage(640, 480);
    // Any manufacturer byte other than the PCX one, 0x0A, means the file is not a PCX file.
    notPcx.manufacturer = 0x0B;
    PcxImage notEncoded = planarImage(640, 480);
    // Encoding 0 is not run-length, which the reader also refuses.
    notEncoded.encoding = 0;
    PcxImage threePlanes = planarImage(640, 480);
    threePlanes.planes = 3;
    PcxImage fourBitsOnePlane = planarImage(320, 200);
    fourBitsOnePlane.planes = 1;
    fourBitsOnePlane.bitsPerPixel = 4;
    PcxImage twoFiftySix = planarImage(320, 200);
    twoFiftySix.planes = 1;
    twoFiftySix.bitsPerPixel = 8;
    const std::string longName = "A23456789.PCX";
    struct Case {
        VideoAdapter adapter;
        const char* name;
        std::optional<PcxImage> image; // none: no file
        std::string message;
    };
    const std::string notValid = "This is not a valid PCX image file.";
    const std::string wrongFormat =
        "PCX file in wrong format - must be a CGA, EGA, VGA, or MCGA image";
    // A bad header is not valid; a plane and bit layout the reader cannot use is the wrong format;
    // a picture the adapter cannot show is not supported, such as 256 colours on an EGA or 640 by
    // 200 at 16 colours on a CGA.
    const Case cases[] = {
        {VideoAdapter::Vga, "TITLE.PCX", notPcx, notValid},
        {VideoAdapter::Vga, "TITLE.PCX", notEncoded, notValid},
        {VideoAdapter::Vga, "TITLE.PCX", threePlanes, wrongFormat},
        {VideoAdapter::Vga, "TITLE.PCX", fourBitsOnePlane, wrongFormat},
        {VideoAdapter::Vga, "MISSING.PCX", std::nullopt, "Can't open file - MISSING.PCX"},
        {VideoAdapter::Ega, "TITLE.PCX", twoFiftySix, "Mode not supported"},
        {VideoAdapter::Cga, "TITLE.PCX", planarImage(640, 200), "Mode not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        PictureRun run(c.adapter);
        Harness& pc = run.pc_;
        if (c.image) {
            pc.writeFile(c.name, pcxFile(*c.image));
        }
        run.show(c.name);
        ASSERT_TRUE(pc.ended());
        EXPECT_EQ(*run.beeps_, std::vector<long>{440});
        EXPECT_EQ(pc.exitCode(), 0);
        // Every fatal path prints ERROR on a line of its own and then the message, beeps once at
        // 440 Hz, exits with 0 and returns to text mode 3.
        EXPECT_EQ(pc.output(), "ERROR\n" + c.message + "\n");
        EXPECT_EQ(pc.computer().bios().graphicsScreen().mode(), 0x03);
        EXPECT_TRUE(pc.screen().isText());
    }
}

TEST(PictureFatal, AnEmptyFileIsNoPicture) {
    Harness pc;
    // Zero bytes give no header at all, which counts as not valid rather than as a short picture.
    pc.writeFile("TITLE.PCX", "");
    pc.install(kProgram, showProgram(6));
    pc.start(kProgram, "TITLE.PCX");
    ASSERT_TRUE(pc.ended());
    EXPECT_EQ(pc.output(), "ERROR\nThis is not a valid PCX image file.\n");
}

TEST(PictureFatal, TheMessageIsCutTo80Characters) {
    Harness pc;
    // A path of directories that do not exist: the name is long, the open fails.
    const std::string name = "\\" + std::string(8, 'D') + "\\" + std::string(8, 'E') + "\\" +
                             std::string(8, 'F') + "\\" + std::string(8, 'G') + "\\" +
                             std::string(8, 'H') + "\\" + std::string(8, 'I') + "\\TITLE.PCX";
    pc.install(kProgram, showProgram(6));
    pc.start(kProgram, name);
    ASSERT_TRUE(pc.ended());
    // The name is 6 * 9 + 10 = 64 characters and the prefix 18, so the 82 characters are cut to 80
    // and the last two are dropped.
    const std::string message = ("Can't open file - " + name).substr(0, 80);
    EXPECT_EQ(pc.output(), "ERROR\n" + message + "\n");
}

TEST(PictureName, ExtensionNumberAndUnderscore) {
    struct Case {
        const char* name;
        int number;
        bool accepted, defaultPalette;
    };
    // In these cases PCX is accepted with number 0, and a letter followed by digits gives their
    // number whatever the letter, yet 12 is refused. GIF, a name with no dot and a name with two
    // dots are refused, case does not matter, and an underscore just before the dot sets
    // defaultPalette.
    const Case cases[] = {
        {"CORVATEK.PCX", 0, true, false}, {"corvatek.pcx", 0, true, false},
        {"TITLE.P18", 18, true, false},   {"TITLE_.P06", 6, true, true},
        {"TITLE.P12", 12, false, false},  {"TITLE.GIF", 0, false, false},
        {"A.B.P13", 0, false, false},     {"TITLE.X43", 43, true, false},
        {"_.P6", 6, true, true},          {"NODOT", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureName n = readPictureName(c.name);
        EXPECT_EQ(n.extensionNumber, c.number);
        EXPECT_EQ(n.accepted, c.accepted);
        EXPECT_EQ(n.defaultPalette, c.defaultPalette);
    }
}

} // namespace
} // namespace picture
