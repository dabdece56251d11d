/*
 * Tests a toolkit window on the booted PC's screen: its border, titles, shadow, clipped writes,
 * restoring what it covered, timed animation and running out of heap. Each test makes a Window
 * from an item-area rectangle and a style from framed(), calls draw(), and reads cells back by
 * 1-based row and column. paintBackground gives every cell a known character and attribute, so a
 * cell the window never touched can be told apart. Animation is checked through the scripted
 * input's recorded time waits, which move the machine's clock with no real delay.
 */
#include <gtest/gtest.h>

#include "platform/toolkit/window.h"
#include "tests/toolkit/toolkit_test_support.h"

namespace platform::toolkit {
namespace {

class WindowTest : public testing::ToolkitTest {
  protected:
    // A zero step, the default, makes draw and erase run without any time waits.
    WindowStyle framed(std::chrono::milliseconds step = std::chrono::milliseconds(0)) {
        WindowStyle style;
        style.colours.frame = {0x1F, 0x07};
        style.colours.text = {0x17, 0x07};
        style.colours.shadow = {0x08, 0x07};
        style.border = kDoubleAcrossBorder;
        style.shadow = true;
        style.animationStep = step;
        return style;
    }
    // Fills every cell with character 0xB0 and attribute 0x07, the values the checks below expect
    // for untouched cells.
    void paintBackground() { toolkit_.screen().fill(toolkit_.screen().whole(), 0xB0, 0x07); }
};

TEST_F(WindowTest, FrameBorderAndShadowSurroundTheItemArea) {
    paintBackground();
    // The rectangle is the item area, columns 4 to 12 and rows 4 to 9, so the border sits on rows
    // 3 and 10 and columns 3 and 13.
    Window window(toolkit_, {4, 4, 12, 9}, framed());
    ASSERT_EQ(window.draw(), status::kOk);
    // Border one cell outside the item area, in the order TL, BL, TR, BR, top, bottom, sides.
    EXPECT_EQ(character(3, 3), 0xD5);
    EXPECT_EQ(character(10, 3), 0xD4);
    EXPECT_EQ(character(3, 13), 0xB8);
    EXPECT_EQ(character(10, 13), 0xBE);
    EXPECT_EQ(character(3, 8), 0xCD);
    EXPECT_EQ(character(10, 8), 0xCD);
    EXPECT_EQ(character(6, 3), 0xB3);
    EXPECT_EQ(character(6, 13), 0xB3);
    EXPECT_EQ(attr(3, 3), 0x1F);
    EXPECT_EQ(text(5, 4, 9), "         ");
    EXPECT_EQ(attr(5, 4), 0x17);
    // The shadow: two columns right, one row below, offset by two; characters stay.
    for (const auto& [row, col] : {std::pair{4, 14}, {4, 15}, {11, 15}, {11, 5}}) {
        EXPECT_EQ(attr(row, col), 0x08) << row << "," << col;
        EXPECT_EQ(character(row, col), 0xB0);
    }
    EXPECT_EQ(attr(3, 14), 0x07) << "the shadow starts one row down";
    EXPECT_EQ(attr(11, 4), 0x07) << "and two columns in";
}

TEST_F(WindowTest, EraseBringsBackWhatWasUnder) {
    paintBackground();
    toolkit_.screen().write(6, 6, "under", 0x4E);
    Window window(toolkit_, {4, 4, 12, 9}, framed());
    ASSERT_EQ(window.draw(), status::kOk);
    window.write(1, 1, "covering", 0x1E);
    window.erase();
    EXPECT_FALSE(window.shown());
    EXPECT_EQ(text(6, 6, 5), "under");
    EXPECT_EQ(attr(6, 6), 0x4E);
    for (int row = 3; row <= 11; ++row) {
        for (int col = 3; col <= 15; ++col) {
            if (row != 6 || col < 6 || col > 10) {
                ASSERT_EQ(character(row, col), 0xB0) << row << "," << col;
                ASSERT_EQ(attr(row, col), 0x07) << row << "," << col;
            }
        }
    }
}

TEST_F(WindowTest, TitlesSitInTheBorder) {
    // The item area spans columns 2 to 79, so the corners sit at columns 1 and 80. The
    // seven-character right title takes columns 72 to 78.
    Window window(toolkit_, {2, 2, 79, 2}, framed());
    window.setTitle(TitlePlace::TopRight, " Right ", {0x1B, 0x70});
    window.setTitle(TitlePlace::TopCentre, " Mid ", {0x1E, 0x0F});
    window.setTitle(TitlePlace::BottomCentre, " Low ", {0x1E, 0x0F});
    ASSERT_EQ(window.draw(), status::kOk);
    EXPECT_EQ(text(1, 72, 9), " Right \xCD\xB8") << "one line character before the corner";
    EXPECT_EQ(attr(1, 72), 0x1B);
    EXPECT_EQ(text(1, 38, 5), " Mid ");
    EXPECT_EQ(text(3, 38, 5), " Low ");
}

TEST_F(WindowTest, WritesStayInsideTheItemArea) {
    Window window(toolkit_, {10, 5, 14, 6}, framed());
    ASSERT_EQ(window.draw(), status::kOk);
    // Item row 1, column 3 is screen row 5, column 12; only columns 12 to 14 are inside, and
    // column 15 is the right border.
    window.write(1, 3, "abcdef", 0x1E);
    EXPECT_EQ(text(5, 12, 4), "abc\xB3");
    window.write(3, 1, "x", 0x1E);
    EXPECT_EQ(character(7, 10), 0xCD) << "row 3 is the bottom border";
}

TEST_F(WindowTest, OpeningAndClosingAnimateInTimedSteps) {
    const auto step = std::chrono::milliseconds(15);
    Window window(toolkit_, {30, 9, 52, 18}, framed(step)); // 25 by 12 with its border
    ASSERT_EQ(window.draw(), status::kOk);
    const std::vector<std::chrono::nanoseconds> six(5, step);
    EXPECT_EQ(input_.timeWaits, six) << "six steps, the last one the window itself";
    input_.timeWaits.clear();
    window.erase();
    EXPECT_EQ(input_.timeWaits, six);

    Window still(toolkit_, {30, 9, 52, 18}, framed());
    input_.timeWaits.clear();
    ASSERT_EQ(still.draw(), status::kOk);
    EXPECT_TRUE(input_.timeWaits.empty());
}

TEST_F(WindowTest, WithoutHeapRoomNothingIsDrawn) {
    paintBackground();
    Heap small(0x3000, 0x3008); // 128 bytes: the record, not the saved cells
    Toolkit toolkit(pc_->machine(), small);
    Window window(toolkit, {4, 4, 12, 9}, framed());
    // With a small heap, making the window succeeds and only draw fails; with an empty heap,
    // making the window already fails.
    EXPECT_EQ(window.status(), status::kOk);
    EXPECT_EQ(window.draw(), status::kNoMemory);
    EXPECT_FALSE(window.shown());
    EXPECT_EQ(character(3, 3), 0xB0);

    Heap none;
    Toolkit bare(pc_->machine(), none);
    Window unmade(bare, {4, 4, 12, 9}, framed());
    EXPECT_EQ(unmade.status(), status::kNoMemory);
}

} // namespace
} // namespace platform::toolkit
