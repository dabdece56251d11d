/*
 * Tests the screen renderer by feeding the bytes it writes to a small fake terminal and comparing
 * the grid that results with the text image that was rendered. FakeTerminal accepts only the
 * escape sequences the renderer is expected to send and fails the test on any other. expectShows
 * maps each image cell through code page 437 and styleOf to the glyph and style the terminal
 * should hold. The renderer remembers what it already sent, so several tests render once and then
 * check only the next frame's bytes.
 */
#include "platform/host/screen_renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/host/code_page_437.h"

namespace platform::host {
namespace {

// A small terminal that understands what the renderer may send, so that a test can look at
// the screen the bytes produce rather than at the bytes.
class FakeTerminal {
  public:
    // One cell as the fake terminal holds it; the defaults are what an erase with J leaves.
    struct Glyph {
        char32_t ch = U' ';
        CellStyle style{};
    };

    FakeTerminal(int columns, int rows)
        : columns_(columns), rows_(rows), grid_(static_cast<std::size_t>(columns * rows)) {}

    // Expects whole frames: ESC starts a CSI sequence, CR and LF move the cursor and cancel a
    // pending wrap, and every other byte starts one UTF-8 character.
    void apply(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<std::uint8_t>(bytes[i]);
            if (b == 0x1b) {
                i = escape(bytes, i + 1);
            } else if (b == '\r') {
                column_ = 0;
                wrapPending_ = false;
                ++i;
            } else if (b == '\n') {
                lineFeed();
                wrapPending_ = false;
                ++i;
            } else {
                i = print(bytes, i);
            }
        }
    }

    const Glyph& at(int row, int column) const { return grid_[row * columns_ + column]; }
    int row() const { return row_; }
    int column() const { return column_; }
    bool cursorShown() const { return cursorShown_; }
    bool cursorBlock() const { return block_; }
    bool scrolled() const { return scrolled_; }
    std::string text(int row) const {
        std::string s;
        for (int c = 0; c < columns_; ++c) {
            appendUtf8(s, at(row, c).ch);
        }
        return s;
    }

  private:
    // The grid's contents are not shifted at the bottom; the scroll is only recorded, and
    // expectShows treats it as fatal because every row on a real terminal would have moved.
    void lineFeed() {
        if (row_ + 1 >= rows_) {
            scrolled_ = true;
        } else {
            ++row_;
        }
    }

    // The lead byte gives the length and the mask keeps its payload bits, e.g. █ is E2 96 88:
    // length 3, 0xE2 & 0x0F = 2, then ((2 << 6) | 0x16) << 6 | 0x08 = 0x2588.
    std::size_t print(std::string_view bytes, std::size_t i) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k) {
            c = (c << 6) | (static_cast<std::uint8_t>(bytes[i + k]) & 0x3F);
        }
        // Like a real terminal, writing the last column leaves the cursor there and only the next
        // printed character wraps, so the bottom-right cell can be written without scrolling if
        // the cursor moves first.
        if (wrapPending_) {
            column_ = 0;
            lineFeed();
            wrapPending_ = false;
        }
        grid_[row_ * columns_ + column_] = {c, style_};
        if (column_ + 1 < columns_) {
            ++column_;
        } else {
            wrapPending_ = true;
        }
        return i + static_cast<std::size_t>(length);
    }

    // Cursor shape comes as "1 q" (block) or "3 q" (not block). Otherwise parameters are split on
    // ';' with an empty field read as 0.
    std::size_t escape(std::string_view bytes, std::size_t i) {
        EXPECT_EQ(bytes.at(i), '[');
        ++i;
        if (bytes.substr(i, 3) == "1 q" || bytes.substr(i, 3) == "3 q") {
            block_ = bytes[i] == '1';
            return i + 3;
        }
        bool isPrivate = false;
        if (bytes.at(i) == '?') {
            isPrivate = true;
            ++i;
        }
        std::vector<int> p;
        std::string number;
        while (std::isdigit(static_cast<unsigned char>(bytes.at(i))) || bytes.at(i) == ';') {
            if (bytes[i] == ';') {
                p.push_back(number.empty() ? 0 : std::stoi(number));
                number.clear();
            } else {
                number += bytes[i];
            }
            ++i;
        }
        // With no digits and no ';', p stays empty, so ESC[m resets all attributes and ESC[H goes
        // to the home cell through the fallbacks.
        if (!number.empty() || !p.empty()) {
            p.push_back(number.empty() ? 0 : std::stoi(number));
        }
        const char final = bytes.at(i);
        // A missing or zero parameter takes the fallback, as terminals do, so ESC[13;41H puts the
        // cursor at row 12, column 40.
        const auto arg = [&p](std::size_t k, int fallback) {
            return k < p.size() && p[k] != 0 ? p[k] : fallback;
        };
        // Any sequence cancels a pending wrap, so a move made after writing the last column lands
        // exactly where it says.
        wrapPending_ = false;
        if (isPrivate) {
            // Cursor visibility (25) is the only private mode accepted: h shows the cursor, l
            // hides it.
            EXPECT_EQ(arg(0, 0), 25);
            cursorShown_ = final == 'h';
            return i + 1;
        }
        switch (final) {
        case 'H':
            row_ = arg(0, 1) - 1;
            column_ = arg(1, 1) - 1;
            break;
        case 'A':
            row_ -= arg(0, 1);
            break;
        case 'B':
            row_ += arg(0, 1);
            break;
        case 'C':
            column_ += arg(0, 1);
            break;
        case 'D':
            column_ -= arg(0, 1);
            break;
        case 'G':
            column_ = arg(0, 1) - 1;
            break;
        case 'J':
            EXPECT_EQ(arg(0, 0), 2);
            std::fill(grid_.begin(), grid_.end(), Glyph{U' ', CellStyle{}});
            break;
        case 'm':
            sgr(p.empty() ? std::vector<int>{0} : p);
            break;
        default:
            ADD_FAILURE() << "unexpected sequence ending in " << final;
        }
        // Relative moves are not clamped here, so a renderer that moves off the terminal fails at
        // once.
        EXPECT_TRUE(row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_)
            << "cursor moved off the terminal: " << row_ << "," << column_;
        return i + 1;
    }

    // Maps ANSI colour order back to PC order (ANSI 1, red, is PC 4). 90–97 and 100–107 add 8. For
    // 93;44 the foreground is 6 | 8 = 14 and the background is 1, which is styleOf(0x1E).
    void sgr(const std::vector<int>& p) {
        constexpr std::array<std::uint8_t, 8> pcColour = {0, 4, 2, 6, 1, 5, 3, 7};
        for (int n : p) {
            if (n == 0) {
                style_ = CellStyle{};
                bold_ = false;
            } else if (n == 1 || n == 22) {
                bold_ = n == 1;
            } else if (n == 4 || n == 24) {
                style_.underline = n == 4;
            } else if (n >= 30 && n <= 37) {
                foreground_ = pcColour[n - 30];
            } else if (n >= 90 && n <= 97) {
                foreground_ = pcColour[n - 90] | 8;
            } else if (n >= 40 && n <= 47) {
                style_.background = pcColour[n - 40];
            } else if (n >= 100 && n <= 107) {
                style_.background = pcColour[n - 100] | 8;
            } else {
                ADD_FAILURE() << "unexpected SGR " << n;
            }
        }
        // Bold is kept apart from the colour number, so 22 after 1 brings back the dim colour
        // without resending it.
        style_.foreground = static_cast<std::uint8_t>(foreground_ | (bold_ ? 8 : 0));
    }

    int columns_;
    int rows_;
    std::vector<Glyph> grid_;
    int row_ = 0;
    int column_ = 0;
    // Set after a character goes into the last column; see print.
    bool wrapPending_ = false;
    bool cursorShown_ = true;
    // Stays set once any line feed happens on the last row.
    bool scrolled_ = false;
    bool block_ = false;
    CellStyle style_{};
    // The colour number without bold; the light grey a terminal starts with.
    std::uint8_t foreground_ = 7;
    bool bold_ = false;
};

// Every cell is a space in attribute 0x07; the cursor fields keep TextImage's defaults.
TextImage blankImage(int columns = 80, int rows = 25) {
    TextImage image;
    image.columns = columns;
    image.rows = rows;
    image.cells.assign(static_cast<std::size_t>(columns * rows), Cell{' ', 0x07});
    return image;
}

// The terminal shows the image: every glyph and style, and the cursor.
void expectShows(const FakeTerminal& terminal, const TextImage& image, bool brightColours = true) {
    // After a scroll no row is where the image says, so comparing cells would mean nothing.
    ASSERT_FALSE(terminal.scrolled());
    for (int r = 0; r < image.rows; ++r) {
        for (int c = 0; c < image.columns; ++c) {
            const Cell cell = image.at(r, c);
            // Character 0xFF is expected to show as a space rather than its code page 437 glyph.
            const char32_t glyph = cell.character == 0xFF ? U' ' : kCodePage437[cell.character];
            CellStyle style = styleOf(cell.attribute, image.monochrome);
            // Without bright colours, only 8 backgrounds are possible, so the blink bit is dropped
            // from the background.
            if (!brightColours) {
                style.background &= 7;
            }
            ASSERT_EQ(terminal.at(r, c).ch, glyph) << "at " << r << "," << c;
            ASSERT_EQ(terminal.at(r, c).style, style) << "at " << r << "," << c;
        }
    }
    // A cursor row equal to rows counts as off the screen, and the renderer must then hide the
    // cursor.
    const bool onScreen =
        image.cursorVisible && image.cursorRow < image.rows && image.cursorColumn < image.columns;
    EXPECT_EQ(terminal.cursorShown(), onScreen);
    if (onScreen) {
        EXPECT_EQ(terminal.row(), image.cursorRow);
        EXPECT_EQ(terminal.column(), image.cursorColumn);
        EXPECT_EQ(terminal.cursorBlock(), image.cursorBlock);
    }
}

// The terminal may be larger than the image; the image is expected at the top-left corner, since
// expectShows compares from row 0, column 0.
struct Geometry {
    TerminalSize terminal;
    int columns;
    int rows;
};

class Rendering : public testing::TestWithParam<Geometry> {};

TEST_P(Rendering, EveryFrameOfRandomChangesShowsTheScreenExactly) {
    const Geometry g = GetParam();
    // A fixed seed makes every run draw the same frames, so a failing frame number can be
    // reproduced.
    std::mt19937 random(20240601);
    TextImage image = blankImage(g.columns, g.rows);
    FakeTerminal terminal(g.terminal.columns, g.terminal.rows);
    ScreenRenderer renderer(true, true);
    for (int frame = 0; frame < 300; ++frame) {
        // Some frames change a few cells, some a run, some most of the screen.
        const int changes = frame % 10 == 0 ? g.columns * g.rows : static_cast<int>(random() % 12);
        for (int k = 0; k < changes; ++k) {
            Cell& cell = image.cells[random() % image.cells.size()];
            cell.character = static_cast<std::uint8_t>(random());
            if (random() % 3 == 0) {
                cell.attribute = static_cast<std::uint8_t>(random());
            }
        }
        // A row of 0xCD in 0x1F gives the renderer a long run in one style.
        if (frame % 7 == 3) { // a whole row in one colour, as a window frame draws it
            const int row = static_cast<int>(random() % g.rows);
            for (int c = 0; c < g.columns; ++c) {
                image.at(row, c) = {0xCD, 0x1F};
            }
        }
        // The cursor: anywhere, the last cell included, sometimes hidden or off the screen.
        image.cursorRow = static_cast<int>(random() % (g.rows + 1));
        image.cursorColumn = static_cast<int>(random() % g.columns);
        image.cursorVisible = random() % 4 != 0;
        image.cursorBlock = random() % 5 == 0;
        std::string out;
        renderer.render(image, g.terminal, out);
        terminal.apply(out);
        expectShows(terminal, image);
        // An ASSERT inside expectShows returns only from that helper, so the loop stops here and
        // names the frame.
        if (testing::Test::HasFatalFailure()) {
            FAIL() << "frame " << frame;
        }
    }
}

// Same size, a larger terminal, one larger each way, a 50-row mode and a 40-column mode.
INSTANTIATE_TEST_SUITE_P(Sizes, Rendering,
                         testing::Values(Geometry{{80, 25}, 80, 25}, Geometry{{120, 40}, 80, 25},
                                         Geometry{{81, 26}, 80, 25}, Geometry{{80, 50}, 80, 50},
                                         Geometry{{40, 25}, 40, 25}));

// Rows 0–3 hold all 256 characters, 64 to a row, and rows 5–8 hold 'x' in every attribute.
TEST(Rendering, AllGlyphsAndAttributes) {
    TextImage image = blankImage(80, 25);
    for (int i = 0; i < 256; ++i) {
        image.at(i / 64, i % 64) = {static_cast<std::uint8_t>(i), 0x07};
        image.at(5 + i / 64, i % 64) = {'x', static_cast<std::uint8_t>(i)};
    }
    FakeTerminal terminal(80, 25);
    ScreenRenderer renderer;
    std::string out;
    renderer.render(image, {80, 25}, out);
    terminal.apply(out);
    expectShows(terminal, image);
    EXPECT_TRUE(terminal.text(0).starts_with(" ☺☻♥♦♣♠•◘○◙♂")) << terminal.text(0);
}

TEST(Rendering, NothingChangedSendsNothing) {
    TextImage image = blankImage();
    ScreenRenderer renderer;
    std::string out;
    renderer.render(image, {80, 25}, out);
    out.clear();
    renderer.render(image, {80, 25}, out);
    EXPECT_EQ(out, "");
}

// The cursor is hidden in both frames, so only the move (1-based 13;41) and colour are sent: 0x1E
// is bright yellow 93 on blue 44.
TEST(Rendering, OneChangedCellSendsAMoveAColourAndTheCharacter) {
    TextImage image = blankImage();
    image.cursorVisible = false;
    ScreenRenderer renderer;
    std::string out;
    renderer.render(image, {80, 25}, out);
    image.at(12, 40) = {0xDB, 0x1E};
    out.clear();
    renderer.render(image, {80, 25}, out);
    EXPECT_EQ(out, "\x1b[13;41H\x1b[93;44m█");
}

// With bright colours, the attribute's top nibble C = 8 | 4 becomes bright red 101 rather than
// blinking; foreground 1 becomes blue 34.
TEST(Rendering, TheBlinkBitIsABrightBackground) {
    TextImage image = blankImage();
    image.at(0, 0) = {'A', 0xC1}; // blue on red, blinking
    ScreenRenderer renderer;
    std::string out;
    renderer.render(image, {80, 25}, out);
    EXPECT_NE(out.find("\x1b[0;34;101mA"), std::string::npos) << out;
}

// 0x9E has foreground E, sent as bold with 33, and background 9, sent as blue 44 without the blink
// bit. 0x17 then needs only 22 and 37, because the background is unchanged.
TEST(Rendering, WithoutBrightColoursBrightTextIsBold) {
    TextImage image = blankImage();
    image.at(0, 0) = {'A', 0x9E}; // yellow on blue, blinking
    image.at(0, 1) = {'B', 0x17};
    FakeTerminal terminal(80, 25);
    ScreenRenderer renderer(false);
    std::string out;
    renderer.render(image, {80, 25}, out);
    terminal.apply(out);
    expectShows(terminal, image, false);
    EXPECT_NE(out.find("\x1b[0;1;33;44mA\x1b[22;37mB"), std::string::npos) << out;
}

// In monochrome, foreground 1 underlines, as the 0x01 and 0x09 cases show, and 0x70 is reverse
// video. The last two lines check colour mode for contrast.
TEST(Rendering, MonochromeAttributes) {
    struct Case {
        std::uint8_t attribute;
        CellStyle style;
    };
    const Case cases[] = {
        {0x07, {7, 0, false}}, {0x0F, {15, 0, false}}, {0x01, {7, 0, true}},
        {0x09, {15, 0, true}}, {0x70, {0, 7, false}},  {0x78, {8, 7, false}},
        {0x00, {0, 0, false}}, {0x08, {0, 0, false}},  {0x87, {7, 8, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(styleOf(c.attribute, true), c.style) << std::hex << int(c.attribute);
    }
    EXPECT_EQ(styleOf(0x1E, false), (CellStyle{14, 1, false}));
    EXPECT_EQ(styleOf(0xF0, false), (CellStyle{0, 15, false}));
}

// First it renders at full size, so the later output shows what a size change alone sends.
TEST(Rendering, ATerminalTooSmallSaysSoAndGrowingBackRedraws) {
    TextImage image = blankImage();
    image.at(24, 79) = {'Z', 0x4F};
    ScreenRenderer renderer;
    std::string out;
    renderer.render(image, {80, 25}, out);

    FakeTerminal small(60, 20);
    out.clear();
    renderer.render(image, {60, 20}, out);
    small.apply(out);
    EXPECT_EQ(small.text(0).substr(0, 33), "The terminal is too small: 60x20.");
    EXPECT_NE(small.text(1).find("80x25"), std::string::npos);
    EXPECT_FALSE(small.cursorShown());
    out.clear();
    renderer.render(image, {60, 20}, out);
    EXPECT_EQ(out, "") << "the message is not sent again";

    // Growing back must redraw every cell, even though the image itself did not change.
    FakeTerminal large(100, 30);
    out.clear();
    renderer.render(image, {100, 30}, out);
    large.apply(out);
    expectShows(large, image);
}

TEST(Rendering, AResizeOrAnInvalidationRedrawsEverything) {
    TextImage image = blankImage();
    image.at(3, 3) = {'Q', 0x2E};
    ScreenRenderer renderer;
    std::string out;
    renderer.render(image, {80, 25}, out);

    // The same size twice: the first pass checks a resize from 80x25, and the second checks that
    // invalidate() alone forces a full redraw for a fresh terminal.
    for (const TerminalSize size : {TerminalSize{90, 30}, TerminalSize{90, 30}}) {
        FakeTerminal terminal(size.columns, size.rows);
        out.clear();
        renderer.render(image, size, out);
        terminal.apply(out);
        expectShows(terminal, image);
        renderer.invalidate();
    }
}

// The image grows from 25 to 50 rows while the terminal stays 50 rows high, so only the change of
// image size can make the renderer draw row 49.
TEST(Rendering, AModeWithMoreRowsRedrawsEverything) {
    ScreenRenderer renderer;
    std::string out;
    TextImage image = blankImage(80, 25);
    image.at(0, 0) = {'a', 0x07};
    renderer.render(image, {80, 50}, out);
    FakeTerminal terminal(80, 50);
    terminal.apply(out);
    image = blankImage(80, 50);
    image.at(49, 0) = {'b', 0x07};
    out.clear();
    renderer.render(image, {80, 50}, out);
    terminal.apply(out);
    expectShows(terminal, image);
}

} // namespace
} // namespace platform::host
