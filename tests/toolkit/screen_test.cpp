/*
 * Checks Screen on an emulated PC. Writes and fills are clipped to the screen, save and restore
 * copy an area through a heap buffer, and the mode word sets the row count. The cursor and delays
 * go through the BIOS and beep drives the speaker. The video adapter decides which video memory is
 * written and which half of an Attr pair is used.
 */
#include <gtest/gtest.h>

#include "platform/bios/timer.h"
#include "tests/toolkit/toolkit_test_support.h"

namespace platform::toolkit {
namespace {

using ScreenTest = testing::ToolkitTest;

TEST_F(ScreenTest, WritesAreCutAtTheScreenEdges) {
    Screen& screen = toolkit_.screen();
    EXPECT_EQ(screen.width(), 80);
    EXPECT_EQ(screen.height(), 25);
    // Seven characters from column 77 leave room for four; the rest is dropped, not wrapped.
    screen.write(3, 77, "ABCDEFG", 0x1E);
    EXPECT_EQ(text(3, 77, 4), "ABCD");
    EXPECT_EQ(attr(3, 80), 0x1E);
    EXPECT_EQ(text(4, 1, 3), "   ") << "nothing wraps to the next row";
    // Rows 26 and 0 lie off the 1-based 25-row screen, so these writes change nothing.
    screen.write(26, 1, "X", 0x07);
    screen.write(0, 1, "X", 0x07);
    // The Rect is {left, top, right, bottom}: columns 78 to 90 and rows 24 to 30 clip to columns
    // 78 to 80 and rows 24 to 25.
    screen.fill({78, 24, 90, 30}, 'z', 0x4F);
    EXPECT_EQ(text(25, 77, 4), " zzz");
    EXPECT_EQ(attr(24, 78), 0x4F);
}

TEST_F(ScreenTest, SavedCellsComeBackUnchanged) {
    Screen& screen = toolkit_.screen();
    screen.write(5, 10, "saved text", 0x2A);
    // attr(5, 8) lies inside the area but outside the written text, so it checks that untouched
    // cells come back as well.
    const Rect area{8, 4, 25, 6};
    HeapBlock buffer(heap_, Screen::bytesFor(area));
    ASSERT_TRUE(buffer.valid());
    screen.save(area, buffer.address());
    screen.fill(area, '#', 0x70);
    EXPECT_EQ(text(5, 10, 10), "##########");
    screen.restore(area, buffer.address());
    EXPECT_EQ(text(5, 10, 10), "saved text");
    EXPECT_EQ(attr(5, 10), 0x2A);
    EXPECT_EQ(attr(5, 8), 0x07);
}

TEST_F(ScreenTest, ModeWordCarriesTheRowsOfTheSmallFont) {
    Screen& screen = toolkit_.screen();
    // 0x103 is mode 3 with 0x100 added. With it the screen reports 50 rows, and modeWord returns
    // the whole value.
    screen.setMode(0x103);
    EXPECT_EQ(screen.height(), 50);
    EXPECT_EQ(screen.modeWord(), 0x103);
    screen.setMode(3);
    EXPECT_EQ(screen.height(), 25);
    EXPECT_EQ(screen.modeWord(), 3);
}

TEST_F(ScreenTest, CursorGoesThroughTheVideoBios) {
    Screen& screen = toolkit_.screen();
    // The toolkit's cursor is 1-based and the BIOS one 0-based, so (5, 10) becomes row 4, column
    // 9.
    screen.moveCursor(5, 10);
    EXPECT_EQ(pc_->screen().cursor().row, 4);
    EXPECT_EQ(pc_->screen().cursor().column, 9);
    EXPECT_EQ(screen.cursor().row, 5);
    EXPECT_EQ(screen.cursor().col, 10);
    screen.hideCursor();
    EXPECT_FALSE(pc_->screen().cursor().visible);
}

TEST_F(ScreenTest, DelaysAreBiosWaits) {
    toolkit_.delay(std::chrono::milliseconds(15));
    ASSERT_EQ(input_.timeWaits.size(), 1u);
    EXPECT_EQ(input_.timeWaits[0], std::chrono::milliseconds(15));
}

TEST_F(ScreenTest, BeepSoundsTheSpeakerForItsLength) {
    std::vector<std::pair<bios::SpeakerState, std::chrono::nanoseconds>> changes;
    // Each speaker change is stamped with the machine clock, so the beep's length is measured in
    // emulated time.
    pc_->timer().onSpeakerChange([&](const bios::SpeakerState& s) {
        changes.emplace_back(s, pc_->machine().clock().now());
    });
    toolkit_.beep();
    ASSERT_GE(changes.size(), 2u);
    EXPECT_TRUE(changes.front().first.on);
    EXPECT_NEAR(changes.front().first.frequencyHz, 700.0, 1.0);
    EXPECT_FALSE(changes.back().first.on);
    EXPECT_EQ(changes.back().second - changes.front().second, std::chrono::milliseconds(100));
}

class MonochromeTest : public testing::ToolkitTest {
  protected:
    MonochromeTest() : ToolkitTest(MachineConfig{.adapter = VideoAdapter::Mda}) {}
};

TEST_F(MonochromeTest, MonochromeScreenUsesItsAttributesAndMemory) {
    Screen& screen = toolkit_.screen();
    EXPECT_TRUE(screen.monochrome());
    // On MDA, attr picks the monochrome half of the pair, and text lands at segment B000h.
    EXPECT_EQ(screen.attr(Attr{0x1B, 0x70}), 0x70);
    screen.write(1, 1, "mono", screen.attr(Attr{0x1E, 0x07}));
    EXPECT_EQ(text(1, 1, 4), "mono");
    EXPECT_EQ(attr(1, 1), 0x07);
    EXPECT_EQ(pc_->machine().memory().read8(FarPtr{0xB000, 0}), 'm');
}

TEST_F(ScreenTest, ColourScreenUsesItsAttributesAndMemory) {
    Screen& screen = toolkit_.screen();
    EXPECT_FALSE(screen.monochrome());
    // On a colour adapter, attr picks the colour half, and text lands at segment B800h.
    EXPECT_EQ(screen.attr(Attr{0x1B, 0x70}), 0x1B);
    screen.write(1, 1, "c", 0x1B);
    EXPECT_EQ(pc_->machine().memory().read8(FarPtr{0xB800, 0}), 'c');
}

} // namespace
} // namespace platform::toolkit
