/*
 * Tests ArenaView, which turns a battle World into a grid of glyph cells and into terminal output,
 * and DecodeKeys, which maps raw terminal bytes to view keys. Frame is checked as text joined from
 * its cells. render is checked for a full clear on the first call and after invalidate, and for
 * writing only the changed cells in between.
 */
#include <gtest/gtest.h>

#include "apps/corvatek/arena_view.h"

namespace corvatek {
namespace {

// Joins each row's glyphs and ends the row with a newline, so the tests can search the whole frame
// as one string.
std::string Text(const std::vector<std::vector<ArenaView::Cell>>& frame) {
    std::string text;
    for (const auto& row : frame) {
        for (const ArenaView::Cell& cell : row)
            text += cell.glyph;
        text += "\n";
    }
    return text;
}

// HUNTER at y 900 is expected above SNIPER at y 100 on screen, so world y grows upward. Heading 90
// is drawn as an up arrow.
battle::World Duel() {
    battle::World world = battle::StartWorld({{"HUNTER", "SNIPER"}, {}, {}, 1, false, 5});
    world.robots[0].position = {100, 900}; // top left, heading east
    world.robots[1].position = {900, 100};
    world.robots[1].heading = 90;
    return world;
}

TEST(ArenaView, ShowsTheArenaTheRobotsWithHeadingsAndAPanelEach) {
    // The third argument is the terminal size. 100 by 30 is large enough for the full frame, while
    // 60 by 10 below gets the enlarge message.
    const auto frame = ArenaView::Frame(Duel(), {}, {100, 30});
    const std::string text = Text(frame);
    EXPECT_EQ(frame[0][0].glyph, "┌");
    EXPECT_NE(text.find("→"), std::string::npos);
    EXPECT_NE(text.find("↑"), std::string::npos);
    EXPECT_NE(text.find("█"), std::string::npos); // the obstruction
    EXPECT_NE(text.find("1 HUNTER"), std::string::npos);
    EXPECT_NE(text.find("2 SNIPER"), std::string::npos);
    // A fresh world's panel shows no damage and 1250 fuel.
    EXPECT_NE(text.find("Damage   0  Fuel  1250"), std::string::npos);
    EXPECT_NE(text.find("Cycle     0"), std::string::npos);
    // HUNTER stands north-west of SNIPER on the screen too.
    const auto row = [&](const std::string& glyph) {
        for (std::size_t r = 0; r < frame.size(); ++r)
            for (const auto& cell : frame[r])
                if (cell.glyph == glyph)
                    return static_cast<int>(r);
        return -1;
    };
    // A smaller row index means higher on the screen.
    EXPECT_LT(row("→"), row("↑"));
}

TEST(ArenaView, TheWinnerIsShownAndASmallTerminalAsksForMoreRoom) {
    ViewStatus status;
    status.banner = "HUNTER wins - press a key";
    EXPECT_NE(Text(ArenaView::Frame(Duel(), status, {100, 30})).find("HUNTER wins - press a key"),
              std::string::npos);
    EXPECT_NE(Text(ArenaView::Frame(Duel(), {}, {60, 10})).find("Enlarge the terminal"),
              std::string::npos);
}

TEST(ArenaView, OnlyChangedCellsAreWrittenAfterTheFirstFrame) {
    ArenaView view;
    battle::World world = Duel();
    const std::string first = view.render(world, {}, {100, 30});
    // ESC [2J is the ANSI clear-screen sequence, sent with the first render.
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    // Rendering an unchanged world again writes nothing.
    EXPECT_EQ(view.render(world, {}, {100, 30}), "");
    world.robots[1].heading = 180;
    const std::string moved = view.render(world, {}, {100, 30});
    EXPECT_NE(moved.find("←"), std::string::npos);
    // Turning one robot rewrites only a few cells, so the output stays far smaller than a full
    // redraw.
    EXPECT_LT(moved.size(), 100u);
    // invalidate makes the next render clear the screen and redraw everything.
    view.invalidate();
    EXPECT_NE(view.render(world, {}, {100, 30}).find("\x1b[2J"), std::string::npos);
}

TEST(ArenaView, KeysFromTheTerminal) {
    using K = ViewKey;
    struct Case {
        const char* bytes;
        std::vector<ViewKey> keys;
    };
    // A lone ESC byte quits. ESC followed by a sequence (an arrow, a CSI key with modifiers, an
    // SS3 function key) decodes as one Other key, and the bytes after it decode on their own, as
    // the trailing blank gives Pause.
    const Case cases[] = {
        {" ", {K::Pause}},
        {"+-=_", {K::Faster, K::Slower, K::Faster, K::Slower}},
        {"q", {K::Quit}},
        {"Q", {K::Quit}},
        {"\x1b", {K::Quit}},
        {"\x1b[A", {K::Other}}, // an arrow key is not Escape
        {"\x1b[1;5C ", {K::Other, K::Pause}},
        {"\x1bOP", {K::Other}}, // F1
        {"x", {K::Other}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeKeys(c.bytes), c.keys) << c.bytes;
}

} // namespace
} // namespace corvatek
