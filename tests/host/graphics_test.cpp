// Pictures of the screen: the text screen drawn with the font, PNG files of text and graphics
// screens read back, and the ways of showing a graphics screen in a terminal.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "platform/drivers/pc_hardware.h"
#include "platform/host/font.h"
#include "platform/host/graphics_image.h"
#include "platform/host/graphics_renderer.h"
#include "platform/host/graphics_terminal.h"
#include "platform/host/png.h"

namespace platform::host {
namespace {

using bios::Rgb;

// Bytes of a string, for feeding text to decodePng.
std::vector<std::uint8_t> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(Font, GlyphsAreDistinctAndLinesJoin) {
    std::set<std::vector<std::uint8_t>> seen;
    // Each character from 21h to FEh has a 16-row glyph that is not blank and not the same as any
    // other's.
    for (int c = 0x21; c <= 0xFE; ++c) {
        const auto g = glyph(static_cast<std::uint8_t>(c));
        const std::vector<std::uint8_t> rows(g.begin(), g.end());
        EXPECT_NE(rows, std::vector<std::uint8_t>(16, 0)) << "character " << std::hex << c;
        EXPECT_TRUE(seen.insert(rows).second) << "character " << std::hex << c << " repeats";
    }
    // NUL, space and FFh draw nothing.
    for (const int blank : {0x00, 0x20, 0xFF}) {
        const auto g = glyph(static_cast<std::uint8_t>(blank));
        EXPECT_TRUE(std::all_of(g.begin(), g.end(), [](std::uint8_t b) { return b == 0; }));
    }
    // Lines reach the cell's edges where they go on into the next cell.
    struct Case {
        std::uint8_t character;
        bool up, down, left, right;
    };
    const Case cases[] = {
        {0xC4, false, false, true, true}, {0xB3, true, true, false, false},
        {0xDA, false, true, false, true}, {0xC5, true, true, true, true},
        {0xCD, false, false, true, true}, {0xBA, true, true, false, false},
        {0xC9, false, true, false, true}, {0xBC, true, false, true, false},
        {0xD5, false, true, false, true}, {0xB8, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.character});
        const auto g = glyph(c.character);
        // A line goes on upward when row 0 has pixels and downward when row 15 has; bit 80h is the
        // leftmost pixel column and bit 01h the rightmost, which show the left and right edges.
        EXPECT_EQ(g[0] != 0, c.up);
        EXPECT_EQ(g[15] != 0, c.down);
        bool left = false, right = false;
        for (const std::uint8_t row : g) {
            left = left || (row & 0x80) != 0;
            right = right || (row & 0x01) != 0;
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
    EXPECT_EQ(glyph(0xC4)[7], 0xFF) << "single lines run through row 7";
    // The double horizontal line uses rows 5 and 9.
    EXPECT_EQ(glyph(0xCD)[5], 0xFF);
    EXPECT_EQ(glyph(0xCD)[9], 0xFF);
    EXPECT_EQ(glyph(0xB3)[0], glyph(0xD5)[15]) << "single verticals meet";
}

// Sets a video mode through the BIOS, as a program does.
void setMode(PcHardware& pc, std::uint8_t mode) {
    // A stack for the interrupt call; AX holds the mode with AH 0, the BIOS set-mode function.
    Registers r;
    r.ss = 0x2000;
    r.sp = 0x1000;
    r.ax = mode;
    pc.machine().interrupt(0x10, r);
}

// Four columns by two rows, so drawText makes 32 by 32 pixels of 8-by-16 cells; each attribute
// holds the foreground in its low nibble and the background in its high one.
TextImage sampleText() {
    TextImage text;
    text.columns = 4;
    text.rows = 2;
    text.cells = {{'A', 0x1E},  {' ', 0x1E}, {0xDB, 0x4F}, {'x', 0x07},
                  {0xC4, 0x70}, {'1', 0x02}, {0xB0, 0x17}, {'z', 0xF0}};
    text.cursorVisible = false;
    return text;
}

// The colour each pixel of the drawn text should have, from the font and the attributes.
Rgb expectedTextPixel(const TextImage& text, int x, int y) {
    // x / 8 and y / 16 find the cell, and bit 80h >> (x % 8) of glyph row y % 16 says whether the
    // pixel is foreground; at (2, 0), cell 'A' with attribute 1Eh gives yellow on blue.
    const Cell cell = text.at(y / 16, x / 8);
    const CellStyle style = styleOf(cell.attribute, text.monochrome);
    const bool on =
        (glyph(cell.character)[static_cast<std::size_t>(y % 16)] & (0x80 >> (x % 8))) != 0;
    return bios::cgaColour(on ? style.foreground : style.background);
}

TEST(ScreenPng, ATextScreenDecodesToItsGlyphsAndColours) {
    const TextImage text = sampleText();
    const IndexedImage drawn = drawText(text);
    ASSERT_EQ(drawn.width, 32);
    ASSERT_EQ(drawn.height, 32);
    const auto png = decodePng(encodePng(drawn));
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, 32);
    ASSERT_EQ(png->height, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(png->at(x, y), expectedTextPixel(text, x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(png->at(0, 0), (Rgb{0, 0, 0xAA})) << "blue background";
    EXPECT_EQ(png->at(2, 0), (Rgb{0xFF, 0xFF, 0x55})) << "the top of a yellow 'A'";
    // (31, 20) lies in the cell 'z' with attribute F0h, whose high bit gives a bright white
    // background rather than blinking.
    EXPECT_EQ(png->at(31, 20), (Rgb{0xFF, 0xFF, 0xFF})) << "blink bit: bright background";
}

TEST(ScreenPng, UnderlineAndCursor) {
    TextImage text;
    text.columns = 2;
    text.rows = 1;
    text.monochrome = true;
    text.cells = {{' ', 0x01}, {' ', 0x07}};
    text.cursorVisible = true;
    text.cursorRow = 0;
    text.cursorColumn = 1;
    const IndexedImage drawn = drawText(text);
    // The monochrome underline attribute 01h changes row 14 of its cell and leaves row 13 alone.
    EXPECT_NE(drawn.at(3, 14), drawn.at(3, 13)) << "attribute 01h is underlined";
    // Column 12 is in cell 1, under the cursor: rows 13 and below show it in colour 7 while row 10
    // stays 0, and a block cursor reaches up to row 2 as well.
    EXPECT_EQ(drawn.at(12, 10), 0) << "above the cursor";
    EXPECT_EQ(drawn.at(12, 13), 7) << "the cursor's lines";
    text.cursorBlock = true;
    EXPECT_EQ(drawText(text).at(12, 2), 7);
}

TEST(ScreenPng, GraphicsScreensOfEachKindDecodeToTheirColours) {
    // Mode 04h has its memory at B800h, modes 12h and 13h at A000h.
    for (const std::uint8_t mode : {0x04, 0x12, 0x13}) {
        SCOPED_TRACE(int{mode});
        PcHardware pc;
        setMode(pc, mode);
        // Some pixels in every mode's own way: bytes at the start of its video memory.
        for (std::uint16_t i = 0; i < 200; ++i) {
            const FarPtr at{mode == 0x04 ? std::uint16_t{0xB800} : std::uint16_t{0xA000}, i};
            // Sets the VGA sequencer map mask (index 2) to i % 16, so the writes land in a
            // different set of planes each time.
            pc.machine().ports().out16(0x3C4, static_cast<std::uint16_t>((i % 16) << 8 | 0x02));
            pc.machine().memory().write8(at, static_cast<std::uint8_t>(i * 37));
        }
        const IndexedImage image = screenImage(pc.bios());
        const auto screen = pc.bios().graphicsScreen();
        ASSERT_EQ(image.width, screen.width());
        const auto png = decodePng(encodePng(image));
        ASSERT_TRUE(png);
        ASSERT_EQ(png->width, screen.width());
        ASSERT_EQ(png->height, screen.height());
        std::map<int, int> used;
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                // Each PNG pixel must be the palette colour of the screen's pixel; more than two
                // indexes must appear.
                ASSERT_EQ(png->at(x, y), screen.colour(screen.pixel(x, y))) << x << "," << y;
                ++used[screen.pixel(x, y)];
            }
        }
        EXPECT_GT(used.size(), 2u) << "the picture has several colours";
    }
}

// The terminal keeps one image and reads the screen into it at every wake: what it holds must
// always be what a fresh read gives, however little or much was written in between.
TEST(ScreenImage, ReadingAgainFollowsEveryWrite) {
    // Mode 0Dh joins the three above; kept is read again after each write and must equal a freshly
    // read image.
    for (const std::uint8_t mode : {0x04, 0x0D, 0x12, 0x13}) {
        SCOPED_TRACE(int{mode});
        PcHardware pc;
        setMode(pc, mode);
        const std::uint16_t segment = mode == 0x04 ? 0xB800 : 0xA000;
        const auto put = [&](std::uint16_t offset, std::uint8_t value, std::uint8_t planes) {
            pc.machine().ports().out16(0x3C4, static_cast<std::uint16_t>(planes << 8 | 0x02));
            pc.machine().memory().write8(FarPtr{segment, offset}, value);
        };
        IndexedImage kept;
        const auto expectFresh = [&](const char* after) {
            SCOPED_TRACE(after);
            ASSERT_TRUE(readGraphics(pc.bios().graphicsScreen(), kept));
            IndexedImage fresh;
            ASSERT_TRUE(readGraphics(pc.bios().graphicsScreen(), fresh));
            EXPECT_EQ(kept, fresh);
        };
        expectFresh("the first read");
        expectFresh("nothing written");
        put(0, 0xFF, 0x0F);
        expectFresh("the first byte");
        // A byte in the middle of the segment, to planes 0 and 2 (mask 5).
        put(0x7FFF, 0x81, 0x05);
        expectFresh("a byte in the middle");
        // 3000 bytes from offset 7 in steps of 13, up to 38994, each to planes 1 to 15 in turn.
        for (std::uint16_t i = 0; i < 3000; ++i) {
            put(static_cast<std::uint16_t>(i * 13 + 7), static_cast<std::uint8_t>(i * 37),
                static_cast<std::uint8_t>(1 + i % 15));
        }
        expectFresh("scattered bytes");
        // FFFFh, the last byte of the segment.
        put(0xFFFF, 0xAA, 0x0F);
        expectFresh("the last byte");
        // The same mode again clears the picture.
        setMode(pc, mode);
        expectFresh("a mode set");
    }
}

TEST(ScreenPng, WrittenToAFileAndReadBack) {
    const auto path = std::filesystem::temp_directory_path() / "cv-screen-test.png";
    ASSERT_TRUE(writePng(path, drawText(sampleText())));
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    const auto png = decodePng(bytes);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 32);
    // Bytes that are not a PNG decode to nothing, and an image with no pixels encodes to no bytes.
    EXPECT_FALSE(decodePng(bytesOf("not a png")));
    EXPECT_TRUE(encodePng(IndexedImage{}).empty());
}

TEST(GraphicsTerminal, AnswersToTheQueries) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces; // as the terminal sends them
        bool complete, kitty, sixel;
        int cellWidth, cellHeight;
        std::string others;
    };
    // CSI 6;h;w t gives the cell size, height first, so 6;20;10 is 10 wide and 20 high; a device
    // attributes reply CSI ? ... c ends the answers and lists 4 for sixels; an APC G reply with OK
    // marks kitty. Everything else fed in is kept, in order, for takeOthers, and a cut-off answer
    // stays incomplete and comes back there too.
    const Case cases[] = {
        {"a sixel terminal", {"\x1b[6;20;10t\x1b[?62;4;22c"}, true, false, true, 10, 20, ""},
        {"kitty", {"\x1b_Gi=31;OK\x1b\\\x1b[6;16;8t\x1b[?62;22c"}, true, true, false, 8, 16, ""},
        {"kitty refusing",
         {"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?1;2c"},
         true,
         false,
         false,
         0,
         0,
         ""},
        {"in pieces", {"\x1b", "[?6", "4;4c"}, true, false, true, 0, 0, ""},
        {"keys between the answers", {"a\x1b[A\x1b[?1;2cb"}, true, false, false, 0, 0, "a\x1b[Ab"},
        {"no answer", {"q"}, false, false, false, 0, 0, "q"},
        {"an answer cut off", {"\x1b[?62"}, false, false, false, 0, 0, "\x1b[?62"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicsAnswers answers;
        for (const auto& piece : c.pieces) {
            answers.feed(piece);
        }
        EXPECT_EQ(answers.complete(), c.complete);
        EXPECT_EQ(answers.kitty(), c.kitty);
        EXPECT_EQ(answers.sixel(), c.sixel);
        EXPECT_EQ(answers.cellWidth(), c.cellWidth);
        EXPECT_EQ(answers.cellHeight(), c.cellHeight);
        EXPECT_EQ(answers.takeOthers(), c.others);
    }
    EXPECT_TRUE(graphicsQuery().ends_with("\x1b[c")) << "the device attributes come last";
}

TEST(GraphicsTerminal, TheEnvironmentAndTheAnswersDecide) {
    using P = GraphicsProtocol;
    struct Case {
        std::map<std::string, std::string> environment;
        bool kittyAnswer, sixelAnswer;
        P protocol;
        bool trueColour;
    };
    // The cases show the rules: a kitty answer, a kitty TERM or KITTY_WINDOW_ID gives Kitty, else
    // a sixel answer gives Sixel, else Quadrants; COLORTERM truecolor or 24bit turns on true
    // colour; CV_GRAPHICS names the protocol outright, a ':24bit' or ':256' suffix overrides
    // COLORTERM, and an unknown value is ignored.
    const Case cases[] = {
        {{}, false, false, P::Quadrants, false},
        {{}, false, true, P::Sixel, false},
        {{}, true, true, P::Kitty, false},
        {{{"COLORTERM", "truecolor"}}, false, false, P::Quadrants, true},
        {{{"TERM", "xterm-kitty"}}, false, false, P::Kitty, false},
        {{{"KITTY_WINDOW_ID", "1"}}, false, true, P::Kitty, false},
        {{{"CV_GRAPHICS", "halfblocks"}, {"COLORTERM", "24bit"}}, true, true, P::HalfBlocks, true},
        {{{"CV_GRAPHICS", "blocks:24bit"}}, false, true, P::Quadrants, true},
        {{{"CV_GRAPHICS", "sixel:256"}, {"COLORTERM", "truecolor"}}, false, false, P::Sixel, false},
        {{{"CV_GRAPHICS", "kitty"}}, false, false, P::Kitty, false},
        {{{"CV_GRAPHICS", "nonsense"}}, false, true, P::Sixel, false},
    };
    for (const auto& c : cases) {
        // The lookup lambda captures nothing and reaches the current case's map through this
        // static pointer, set anew for each case.
        static const std::map<std::string, std::string>* environment = nullptr;
        environment = &c.environment;
        const GraphicsHints hints = graphicsHints([](const char* name) -> const char* {
            const auto it = environment->find(name);
            return it == environment->end() ? nullptr : it->second.c_str();
        });
        GraphicsAnswers answers;
        // The device attributes reply is always fed, so the answers are complete; ';4' adds sixel
        // support.
        answers.feed(std::string(c.kittyAnswer ? "\x1b_Gi=31;OK\x1b\\" : "") + "\x1b[?62" +
                     (c.sixelAnswer ? ";4" : "") + "c");
        const GraphicsCapabilities decided = decideGraphics(hints, &answers);
        EXPECT_EQ(decided.protocol, c.protocol);
        EXPECT_EQ(decided.trueColour, c.trueColour);
    }
}

TEST(GraphicsRendering, TheAreaKeepsTheDisplaysShape) {
    struct Case {
        TerminalSize terminal;
        GraphicsCapabilities capabilities;
        PictureArea area;
    };
    using P = GraphicsProtocol;
    // Areas are column, row, columns and rows, centred at 4:3: with 9x18 cells, 60 rows are 1080
    // pixels, so 1440 wide, 160 columns with 20 on each side. Without a cell size the numbers fit
    // cells twice as tall as wide: 25 rows give 67 columns at column 6, and 80 columns give 30
    // rows at row 10.
    const Case cases[] = {
        {{80, 25}, {P::Quadrants}, {6, 0, 67, 25}},
        {{80, 50}, {P::Quadrants}, {0, 10, 80, 30}},
        {{80, 25}, {P::Sixel, false, 10, 20}, {8, 0, 64, 24}},
        {{200, 60}, {P::Kitty, false, 9, 18}, {20, 0, 160, 60}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pictureArea(c.terminal, c.capabilities), c.area)
            << c.terminal.columns << "x" << c.terminal.rows;
    }
}

// A picture whose left half is colour 1 and right half colour 2.
IndexedImage halves(Rgb left, Rgb right) {
    // 64 by 48 pixels: the left 32 columns use palette entry 1 and the right 32 entry 2, so index
    // 0 appears nowhere.
    IndexedImage image;
    image.width = 64;
    image.height = 48;
    image.colours = 3;
    image.palette[1] = left;
    image.palette[2] = right;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            image.pixels.push_back(x < 32 ? 1 : 2);
        }
    }
    return image;
}

std::size_t count(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    // Counts every match, overlapping ones too, since each search starts one past the last.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(GraphicsRendering, BlocksInTrueColourAndIn256) {
    const Rgb red{0xFF, 0, 0}, blue{0, 0, 0xFF};
    GraphicsCapabilities capabilities{GraphicsProtocol::Quadrants, true};
    GraphicsRenderer renderer(capabilities);
    std::string out;
    renderer.render(halves(red, blue), {16, 3}, out);
    // A first render resets attributes, homes the cursor, clears and hides the cursor before
    // drawing.
    EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[H\x1b[2J\x1b[?25l"));
    EXPECT_NE(out.find("48;2;255;0;0m"), std::string::npos);
    EXPECT_NE(out.find("48;2;0;0;255m"), std::string::npos);
    const PictureArea area = pictureArea({16, 3}, capabilities); // 8 cells, 16 quadrants wide
    EXPECT_EQ(count(out, " "), static_cast<std::size_t>(area.columns * area.rows))
        << "each cell is one colour: a blank on its background";

    std::string again;
    renderer.render(halves(red, blue), {16, 3}, again);
    EXPECT_EQ(again, "") << "nothing changed, nothing sent";
    std::string changed;
    // Only the right half changes, from blue to red, so only its cells, half the area, are drawn
    // again.
    renderer.render(halves(red, red), {16, 3}, changed);
    EXPECT_EQ(count(changed, " "), static_cast<std::size_t>(area.columns * area.rows / 2))
        << "only the right half is sent again";

    GraphicsRenderer xterm({GraphicsProtocol::HalfBlocks, false});
    std::string colours;
    // Half blocks without true colour use the 256-colour index 196 for red as a foreground.
    xterm.render(halves(red, blue), {16, 4}, colours);
    EXPECT_NE(colours.find("38;5;196"), std::string::npos);
    EXPECT_NE(colours.find("\u2580"), std::string::npos) << "upper half blocks";

    std::string leaving;
    renderer.leave(leaving);
    // leave resets attributes, homes the cursor and clears the screen.
    EXPECT_EQ(leaving, "\x1b[0m\x1b[H\x1b[2J");
}

TEST(GraphicsRendering, QuadrantsSplitACellBetweenTwoColours) {
    IndexedImage image;
    image.width = 2;
    image.height = 2;
    image.colours = 2;
    image.palette[1] = {0xFF, 0xFF, 0xFF};
    image.pixels = {1, 0, 0, 0}; // only the upper left is white
    GraphicsRenderer renderer({GraphicsProtocol::Quadrants, true});
    std::string out;
    // A terminal one cell high and wide enough for one cell of picture.
    renderer.render(image, {1, 1}, out);
    EXPECT_NE(out.find("\u2598"), std::string::npos) << out;
    EXPECT_NE(out.find("38;2;255;255;255"), std::string::npos);
    EXPECT_NE(out.find("48;2;0;0;0"), std::string::npos);
}

// Decodes base64: each digit adds 6 bits and a byte is taken whenever 8 have gathered; '=' and any
// character outside the alphabet are skipped.
std::vector<std::uint8_t> fromBase64(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, c);
        if (c == '=' || at == nullptr) {
            continue;
        }
        bits = bits << 6 | static_cast<std::uint32_t>(at - digits);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // bits keeps growing and loses its high bits, but only the 8 bits just above count are
            // taken.
            out.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return out;
}

TEST(GraphicsRendering, KittySendsThePictureAsPngInChunks) {
    // Noise, so that the PNG needs several chunks.
    IndexedImage image;
    image.width = 320;
    image.height = 200;
    image.colours = 256;
    for (int i = 0; i < 256; ++i) {
        image.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 0, 0};
    }
    // A linear congruential generator with a fixed seed gives the same noise each run; its top
    // byte is the pixel.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 320 * 200; ++i) {
        seed = seed * 1103515245 + 12345;
        image.pixels.push_back(static_cast<std::uint8_t>(seed >> 24));
    }
    GraphicsRenderer renderer({GraphicsProtocol::Kitty});
    std::string out;
    renderer.render(image, {80, 24}, out);
    // The output first deletes earlier pictures; the first chunk then carries the placement, where
    // c=64 and r=24 are the picture area for an 80x24 terminal.
    EXPECT_TRUE(out.starts_with("\x1b_Ga=d,d=A,q=2\x1b\\"));
    const std::size_t first = out.find("\x1b_Ga=T,f=100,i=1,q=2,C=1,c=64,r=24,");
    ASSERT_NE(first, std::string::npos);
    std::string data;
    std::size_t chunks = 0;
    // Walks each APC G command from the first chunk on, skipping deletes; the payload lies between
    // the first ';' and the ST, and every chunk carries m=1 except the last, which carries m=0.
    for (std::size_t at = first; at != std::string::npos; at = out.find("\x1b_G", at + 1)) {
        const std::size_t semicolon = out.find(';', at);
        const std::size_t end = out.find("\x1b\\", at);
        if (out.compare(at, 7, "\x1b_Ga=d,") == 0) {
            continue;
        }
        data += out.substr(semicolon + 1, end - semicolon - 1);
        ++chunks;
        const bool last = out.find("\x1b_G", end) == std::string::npos;
        EXPECT_NE(out.substr(at, semicolon - at).find(last ? "m=0" : "m=1"), std::string::npos);
    }
    EXPECT_GT(chunks, 1u);
    const auto png = decodePng(fromBase64(data));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, image.width);
    // The decoded PNG holds true colours: pixel (1, 0) matches the palette entry of its index.
    EXPECT_EQ(png->at(1, 0), image.palette[image.at(1, 0)]);
}

TEST(GraphicsRendering, SixelsWithTheColoursUsed) {
    GraphicsRenderer renderer({GraphicsProtocol::Sixel, false, 10, 20});
    std::string out;
    renderer.render(halves({0xFF, 0, 0}, {0, 0, 0xFF}), {80, 25}, out);
    const PictureArea area = pictureArea({80, 25}, {GraphicsProtocol::Sixel, false, 10, 20});
    // The raster is the area in pixels: 64x24 cells of 10x20 give 640x480.
    const std::string raster = "\x1bP0;1;0q\"1;1;" + std::to_string(area.columns * 10) + ";" +
                               std::to_string(area.rows * 20);
    EXPECT_NE(out.find(raster), std::string::npos);
    // Colours are given in RGB percentages, so 255 becomes 100, and only the indexes used are
    // defined.
    EXPECT_NE(out.find("#1;2;100;0;0"), std::string::npos);
    EXPECT_NE(out.find("#2;2;0;0;100"), std::string::npos);
    EXPECT_EQ(out.find("#0;2;"), std::string::npos) << "colour 0 is not in the picture";
    EXPECT_TRUE(out.ends_with("\x1b\\"));
    // Every band: colour 1 for the left half, then colour 2 for the right, as full sixels.
    const std::string half = std::to_string(area.columns * 5);
    EXPECT_EQ(count(out, "#1!" + half + "~!" + half + "?$#2!" + half + "?!" + half + "~-"),
              static_cast<std::size_t>(area.rows * 20 / 6));
}

TEST(GraphicsRendering, XtermColours) {
    // Colours fall in the 6x6x6 cube from 16: red is 16 + 36 * 5 = 196 and 0,AAh,AAh is 16 + 6 * 3
    // + 3 = 37, while the grey AAh,AAh,AAh maps to 248 on the grey ramp.
    EXPECT_EQ(xtermColour({0, 0, 0}), 16);
    EXPECT_EQ(xtermColour({0xFF, 0xFF, 0xFF}), 231);
    EXPECT_EQ(xtermColour({0xFF, 0, 0}), 196);
    EXPECT_EQ(xtermColour({0xAA, 0xAA, 0xAA}), 248);
    EXPECT_EQ(xtermColour({0, 0xAA, 0xAA}), 37);
}

} // namespace
} // namespace platform::host
