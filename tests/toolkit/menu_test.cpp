/*
 * Drives Menu through the toolkit fixture, which feeds queued keys, typed text, callbacks and
 * mouse moves to the emulated PC as run() asks for input, and reads the screen back by 1-based row
 * and column. Every test builds the same bar with three submenus. Frames are numbered in build
 * order: 0 the bar, 1 File, 2 Deep, 3 Options; frameShown and openFrames report them by those
 * numbers. The tests cover drawing, keyboard and hot-key navigation, disabled items, check marks,
 * hooks, animation waits and build-time errors, and MenuMouseTest adds clicks and the mouse
 * cursor.
 */
#include <gtest/gtest.h>

#include "platform/toolkit/menu.h"
#include "tests/toolkit/toolkit_test_support.h"

namespace platform::toolkit {
namespace {

using bios::Key;

// Each pair holds a colour attribute first and a monochrome one second. The attr checks below
// match the first values, for example 0x74 for the hot key of the highlighted item.
constexpr ColourSet kColours{
    .frame = {0x1F, 0x07},
    .text = {0x17, 0x07},
    .title = {0x1B, 0x70},
    .hotKey = {0x1E, 0x0F},
    .selected = {0x70, 0x70},
    .selectedHotKey = {0x74, 0x70},
    .disabled = {0x18, 0x07},
    .shadow = {0x08, 0x07},
};

// A bar with File, Options, Go, Exit and Quit; File opens a frame whose third item opens a
// frame with a check mark.
class MenuTest : public testing::ToolkitTest {
  protected:
    // The animation step is zero, so frames open and close without recorded waits. The hooks keep
    // every error status and the help text of the highlighted item, so tests can inspect them
    // between keys.
    MenuTest()
        : menu_(toolkit_, kColours, MenuLook{.animationStep = std::chrono::milliseconds(0)}) {
        build(menu_);
        menu_.setErrorHook([this](int status) { errors_.push_back(status); });
        menu_.setHelpHook([this](std::int32_t, const std::string& help) { help_ = help; });
    }

    // Rects are {left, top, right, bottom} for a frame's inside, with the border one cell outside;
    // the bar's border runs from (1,1) to (3,80). addItem takes the text, a position, the 1-based
    // index of the hot-key character, the id and the help. On the bar the position is a column
    // offset, so File at 2 lands on column 3. In a submenu it is a row offset, so Next at 2 lands
    // on row 5. Each beginSubmenu hangs a frame on the item added just before it.
    static void build(Menu& m) {
        m.addBar({2, 2, 79, 2});
        m.addItem("File", 2, 1, 0, "file help");
        m.beginSubmenu({4, 4, 14, 7});
        m.addItem("New", 1, 1, 1, "new help");
        m.addItem("Next", 2, 1, 2, "next help");
        m.addItem("Deep", 3, 1, 3, "deep help");
        m.beginSubmenu({16, 6, 26, 7});
        // The first marker is drawn before the frame's current item; with an empty second marker
        // the others get blanks of the same width. That is why these texts start with a space and
        // use hot key 2.
        m.setMarkers("\xFB", "");
        m.addItem(" One", 1, 2, 31, "one help");
        m.addItem(" Two", 2, 2, 32, "two help");
        m.endSubmenu();
        m.addItem("Gone", 4, 1, 4, "gone help");
        m.endSubmenu();
        m.addItem("Options", 9, 1, 10, "options help");
        m.beginSubmenu({11, 4, 20, 4});
        m.addItem("Only", 1, 1, 11, "only help");
        m.endSubmenu();
        m.addItem("Go", 18, 1, 20, "go help");
        m.addItem("Exit", 22, 2, 21, "exit help");
        m.addItem("Quit", 27, 1, 7, "quit help");
    }

    // Requires every queued key and callback to be consumed, so a menu that returned early or
    // ignored a key fails the test.
    int run() {
        const int command = menu_.run();
        EXPECT_TRUE(input_.done()) << "input left over";
        return command;
    }
    // at() throws on a frame number beyond the frames built.
    bool frameShown(int frame) {
        return menu_.frames().at(static_cast<std::size_t>(frame)).shown();
    }

    Menu menu_;
    std::vector<int> errors_;
    std::string help_;
};

// Exit has hot-key index 2, so column 23 is plain and column 24 gets the hot-key colour.
TEST_F(MenuTest, BarShowsItemsAtTheirPositionsWithHotKeys) {
    ASSERT_EQ(menu_.draw(), status::kOk);
    EXPECT_EQ(character(1, 1), 0xD5);
    EXPECT_EQ(character(3, 80), 0xBE);
    EXPECT_EQ(text(2, 3, 4), "File");
    EXPECT_EQ(text(2, 10, 7), "Options");
    EXPECT_EQ(text(2, 19, 2), "Go");
    EXPECT_EQ(attr(2, 3), 0x74) << "highlighted item, its hot key";
    EXPECT_EQ(attr(2, 4), 0x70);
    EXPECT_EQ(attr(2, 10), 0x1E) << "hot key";
    EXPECT_EQ(attr(2, 11), 0x17);
    EXPECT_EQ(attr(2, 24), 0x1E) << "Exit: its hot key is its second character";
    EXPECT_EQ(attr(2, 7), 0x17) << "the space between items";
}

// The first Enter opens File from the highlighted bar item, Down moves from New to Next, and the
// second Enter chooses Next, id 2.
TEST_F(MenuTest, EnterOnALeafReturnsItsIdAndClosesItsFrame) {
    input_.keys({Key::Enter, Key::Down, Key::Enter});
    EXPECT_EQ(run(), command::kAccept);
    EXPECT_EQ(menu_.choice(), 2);
    EXPECT_FALSE(frameShown(1));
    EXPECT_EQ(text(5, 4, 4), "    ") << "the frame is gone from the screen";
    EXPECT_TRUE(frameShown(0));
}

// A hot key held by only one item in the frame acts at once: f opens File, d opens Deep and t
// chooses Two. erase only takes the menu off the screen; its frames stay open.
TEST_F(MenuTest, FramesAboveTheChosenOneStayOpenAndReappear) {
    input_.text("fdt"); // File, Deep, Two
    EXPECT_EQ(run(), command::kAccept);
    EXPECT_EQ(menu_.choice(), 32);
    EXPECT_EQ(help_, "two help") << "the help line shows the item the hot key chose";
    EXPECT_TRUE(frameShown(1)) << "File stays open";
    EXPECT_FALSE(frameShown(2));
    EXPECT_EQ(menu_.openFrames(), (std::vector<int>{0, 1}));

    menu_.erase();
    EXPECT_EQ(character(1, 1), ' ');
    // The next run draws them again and goes on in File; Escape closes it, Escape on the bar
    // returns with the bar's highlighted item.
    input_.keys({Key::Escape, Key::Escape});
    EXPECT_EQ(run(), command::kEscape);
    EXPECT_EQ(menu_.choice(), 0);
    EXPECT_EQ(menu_.openFrames(), (std::vector<int>{0}));
}

// Each add callback runs once the keys queued before it are handled. After the second Escape the
// bar highlight is still on File, so two Rights reach Go, id 20.
TEST_F(MenuTest, EscapeClosesOnlyTheInnermostFrame) {
    input_.text("fd");
    input_.keys({Key::Escape});
    input_.add([this](PcHardware&) {
        EXPECT_TRUE(frameShown(1));
        EXPECT_FALSE(frameShown(2));
        EXPECT_EQ(help_, "deep help") << "highlight back on the item that opened it";
    });
    input_.keys({Key::Escape});
    input_.add([this](PcHardware&) { EXPECT_FALSE(frameShown(1)); });
    input_.keys({Key::Right, Key::Right, Key::Escape});
    EXPECT_EQ(run(), command::kEscape);
    EXPECT_EQ(menu_.choice(), 20);
}

// New and Next share N, so each n moves the highlight to the next item holding it, wrapping from
// Next to New, and choosing needs Enter.
TEST_F(MenuTest, SharedHotKeyMovesTheHighlightAndEnterChooses) {
    input_.text("fn");
    input_.add([this](PcHardware&) { EXPECT_EQ(help_, "next help"); });
    input_.text("n");
    input_.add([this](PcHardware&) { EXPECT_EQ(help_, "new help") << "wraps round"; });
    input_.text("n");
    input_.keys({Key::Enter});
    EXPECT_EQ(run(), command::kAccept);
    EXPECT_EQ(menu_.choice(), 2);
}

// Gone is id 4 and Exit id 21. Up from New wraps to Gone, which is disabled, and stops on Deep. On
// the bar, Right from Go passes Exit to reach Quit, and three Lefts go back to File.
TEST_F(MenuTest, DisabledItemsAreDrawnButCannotBeChosen) {
    menu_.setEnabled(4, false);
    menu_.setEnabled(21, false);
    EXPECT_FALSE(menu_.isEnabled(4));
    input_.text("f");
    input_.add([this](PcHardware&) {
        EXPECT_EQ(text(7, 4, 4), "Gone");
        EXPECT_EQ(attr(7, 4), 0x18) << "no hot key on a disabled item";
        EXPECT_EQ(attr(2, 24), 0x18);
    });
    input_.text("g"); // its hot key
    input_.add([this](PcHardware&) { EXPECT_EQ(errors_, std::vector<int>{status::kDisabled}); });
    // Up from New skips Gone and lands on Deep.
    input_.keys({Key::Up, Key::Escape, Key::Right, Key::Right, Key::Right});
    input_.add([this](PcHardware&) { EXPECT_EQ(help_, "quit help") << "Exit was skipped"; });
    input_.keys({Key::Left, Key::Left, Key::Left, Key::Enter});
    input_.add([this](PcHardware&) { EXPECT_EQ(help_, "new help") << "File opened again"; });
    input_.keys({Key::Up, Key::Enter});
    input_.add([this](PcHardware&) { EXPECT_EQ(help_, "one help") << "Up went to Deep"; });
    input_.keys({Key::Enter});
    EXPECT_EQ(run(), command::kAccept);
    EXPECT_EQ(menu_.choice(), 31);
}

// Column 16 is the left edge of Deep's frame, where the marker goes, and item text follows from
// column 17. Moving the highlight chooses nothing, so One keeps the mark. Choosing Two makes it
// its frame's current item, which currentOf reports when given any item id of that frame.
TEST_F(MenuTest, ChosenItemKeepsTheCheckMark) {
    const auto marked = [this](int row) { return character(row, 16) == 0xFB; };
    input_.text("fd");
    input_.add([&](PcHardware&) {
        EXPECT_TRUE(marked(6));
        EXPECT_FALSE(marked(7));
        EXPECT_EQ(character(7, 16), ' ') << "a blank of the marker's width";
        EXPECT_EQ(text(7, 17, 4), " Two");
    });
    input_.keys({Key::Down, Key::Escape, Key::Enter}); // look at Two, leave, come back
    input_.add([&](PcHardware&) {
        EXPECT_TRUE(marked(6)) << "moving the highlight chose nothing";
        EXPECT_EQ(help_, "one help") << "the highlight starts on the current item";
    });
    input_.keys({Key::Down, Key::Enter});
    EXPECT_EQ(run(), command::kAccept);
    EXPECT_EQ(menu_.currentOf(31), 32);

    // The second run resumes with File open on Deep, so Enter reopens Deep with Two marked.
    // setCurrent moves the mark back to One by id, and the next draw shows it.
    input_.keys({Key::Enter}); // File is still open on Deep
    input_.add([&](PcHardware&) {
        EXPECT_FALSE(marked(6));
        EXPECT_TRUE(marked(7));
        EXPECT_EQ(help_, "two help");
    });
    input_.add([&](PcHardware&) { menu_.setCurrent(31); });
    input_.add([&](PcHardware&) { EXPECT_TRUE(marked(6)) << "made current by id"; });
    input_.keys({Key::Escape, Key::Escape, Key::Escape});
    EXPECT_EQ(run(), command::kEscape);
}

// The hook may rewrite an item's text before each draw. Counting the calls shows it runs again
// when Options reopens, giving "Only 2" at row 4, column 11.
TEST_F(MenuTest, ItemTextHookRunsOnEveryDraw) {
    int drawn = 0;
    menu_.setItemTextHook([&](std::int32_t id, std::string& text) {
        if (id == 11) {
            text = "Only " + std::to_string(++drawn);
        }
    });
    input_.text("o");
    input_.add([&](PcHardware&) { EXPECT_EQ(text(4, 11, 6), "Only 1"); });
    input_.keys({Key::Escape, Key::Enter});
    input_.add([&](PcHardware&) { EXPECT_EQ(text(4, 11, 6), "Only 2"); });
    input_.keys({Key::Escape, Key::Escape});
    EXPECT_EQ(run(), command::kEscape);
}

// A key bound in the menu's KeyTable ends run with that command and chooses nothing new. choice
// still names the highlighted Next, 2, and File stays open for the next run.
TEST_F(MenuTest, BoundKeysReturnTheirCommandAndLeaveFramesOpen) {
    menu_.keys().bind(key::kF1, 201);
    input_.text("f");
    input_.keys({Key::Down, Key::F1});
    EXPECT_EQ(run(), 201);
    EXPECT_EQ(menu_.choice(), 2);
    EXPECT_TRUE(frameShown(1));
}

// In File, Right on an item without a submenu closes File and opens the next bar item's frame. Go
// has none, so only the bar stays open. On the bar the arrows only move and Down opens. Right on
// Deep opens its submenu, and Left inside it closes just that one.
TEST_F(MenuTest, LeftAndRightInASubmenuMoveAlongTheBar) {
    input_.text("f");
    input_.keys({Key::Right});
    input_.add([this](PcHardware&) {
        EXPECT_FALSE(frameShown(1));
        EXPECT_TRUE(frameShown(3)) << "Options opened";
    });
    input_.keys({Key::Right});
    input_.add([this](PcHardware&) {
        EXPECT_EQ(menu_.openFrames(), std::vector<int>{0});
        EXPECT_EQ(help_, "go help");
    });
    input_.keys({Key::Left, Key::Left});
    input_.add(
        [this](PcHardware&) { EXPECT_FALSE(frameShown(1)) << "on the bar the arrows only move"; });
    input_.keys({Key::Down});
    input_.add([this](PcHardware&) { EXPECT_TRUE(frameShown(1)); });
    input_.keys({Key::Down, Key::Down, Key::Right}); // Deep opens with Right
    input_.add([this](PcHardware&) { EXPECT_TRUE(frameShown(2)); });
    input_.keys({Key::Left}); // and closes with Left
    input_.add([this](PcHardware&) {
        EXPECT_FALSE(frameShown(2));
        EXPECT_TRUE(frameShown(1));
    });
    input_.keys({Key::Escape, Key::Escape});
    EXPECT_EQ(run(), command::kEscape);
}

// Scan code 10h with the Alt modifier is Alt+Q, Quit's hot key. It chooses Quit, id 7, on the bar
// even while File and Deep are open, and closes them.
TEST_F(MenuTest, AltWithAHotKeyChoosesOnTheBarFromAnywhere) {
    input_.text("fd");
    input_.key({0x10, false, bios::modifier::kAlt}); // Alt+Q
    EXPECT_EQ(run(), command::kAccept);
    EXPECT_EQ(menu_.choice(), 7);
    EXPECT_EQ(menu_.openFrames(), std::vector<int>{0});
}

// This menu keeps the default MenuLook, so each animation step waits; every wait must be 15 ms.
TEST_F(MenuTest, FramesAnimateWhenTheyOpenAndClose) {
    Menu animated(toolkit_, kColours);
    build(animated);
    input_.text("o");
    input_.keys({Key::Escape, Key::Escape});
    EXPECT_EQ(animated.run(), command::kEscape);
    for (const auto wait : input_.timeWaits) {
        EXPECT_EQ(wait, std::chrono::milliseconds(15));
    }
    // The bar (3 rows: 1 step of waiting), Options opening and closing (3 rows: 1 each).
    EXPECT_EQ(input_.timeWaits.size(), 3u);
}

// The loop opens kMaxLevels - 1 submenus under the bar. One more is refused with kTooDeep. After
// that, later addItem calls are refused too, and status() keeps reporting kTooDeep.
TEST(MenuBuilding, TreesAreCheckedAsTheyAreBuilt) {
    auto pc = boot();
    Heap heap(0x3000, 0x9000);
    Toolkit toolkit(pc->machine(), heap);

    Menu deep(toolkit, kColours);
    ASSERT_EQ(deep.addBar({2, 2, 79, 2}), status::kOk);
    for (int level = 1; level < Menu::kMaxLevels; ++level) {
        ASSERT_EQ(deep.addItem("x", 1, 1, level, ""), status::kOk);
        ASSERT_EQ(deep.beginSubmenu({4, 4, 10, 4}), status::kOk) << "level " << level;
    }
    EXPECT_EQ(deep.addItem("x", 1, 1, 99, ""), status::kOk);
    EXPECT_EQ(deep.beginSubmenu({4, 4, 10, 4}), status::kTooDeep);
    EXPECT_EQ(deep.addItem("y", 2, 1, 98, ""), status::kTooDeep) << "nothing more is added";
    EXPECT_EQ(deep.status(), status::kTooDeep);

    // endSubmenu with no submenu begun is a nesting error.
    Menu unbalanced(toolkit, kColours);
    unbalanced.addBar({2, 2, 79, 2});
    EXPECT_EQ(unbalanced.endSubmenu(), status::kBadNesting);

    Menu orphan(toolkit, kColours);
    orphan.addBar({2, 2, 79, 2});
    EXPECT_EQ(orphan.beginSubmenu({4, 4, 10, 4}), status::kBadNesting) << "no item opens it";

    // On the heap from 3000h to 3008h the bar and a short item still fit. An 80-character item
    // gets kNoMemory and is left out of frame 0.
    Heap tiny(0x3000, 0x3008);
    Toolkit poor(pc->machine(), tiny);
    Menu starved(poor, kColours);
    EXPECT_EQ(starved.addBar({2, 2, 79, 2}), status::kOk);
    EXPECT_EQ(starved.addItem("one", 1, 1, 1, "help"), status::kOk);
    EXPECT_EQ(starved.addItem(std::string(80, 'x'), 6, 1, 2, ""), status::kNoMemory);
    EXPECT_EQ(starved.frames()[0].items.size(), 1u);
}

} // namespace
} // namespace platform::toolkit

namespace platform::toolkit {
namespace {

// The emulated PC's mouse driver must be installed. Mouse handling is switched on through the
// menu's key table, and the text cursor is shown before any click.
class MenuMouseTest : public MenuTest {
  protected:
    MenuMouseTest() {
        EXPECT_TRUE(toolkit_.mouse().installed());
        menu_.keys().enableMouse(true);
        toolkit_.mouse().setTextCursor(4, 0x4F);
        toolkit_.mouse().show();
    }
    // A click on a screen cell (1-based).
    void click(int row, int col, std::uint8_t button = drivers::button::kLeft) {
        // moveToCell counts from 0, so the 1-based cell is shifted by one. Pressing and then
        // releasing the button makes one click.
        input_.add([=](PcHardware& pc) {
            pc.mouse()->moveToCell(row - 1, col - 1);
            pc.mouse()->setButtons(button);
            pc.mouse()->setButtons(0);
        });
    }
};

// Column 11 is the p of Options, and row 4 column 12 lies on Only, the single item of frame 3.
TEST_F(MenuMouseTest, ClicksOpenFramesAndChooseItems) {
    click(2, 11); // Options
    input_.add([this](PcHardware&) { EXPECT_TRUE(frameShown(3)); });
    click(4, 12); // Only
    EXPECT_EQ(run(), command::kAccept);
    EXPECT_EQ(menu_.choice(), 11);
}

// Row 4 column 5 lies on New in File. Clicking an open frame below closes Deep above it and
// chooses there.
TEST_F(MenuMouseTest, ClickOnAnOpenFrameBelowClosesTheOnesAbove) {
    input_.text("fd");
    click(4, 5); // New, in File, while Deep is open
    EXPECT_EQ(run(), command::kAccept);
    EXPECT_EQ(menu_.choice(), 1);
    EXPECT_FALSE(frameShown(2));
}

// A refused click reports through the same error hook as a refused hot key.
TEST_F(MenuMouseTest, DisabledItemsRefuseClicks) {
    menu_.setEnabled(20, false);
    click(2, 19); // Go
    input_.add([this](PcHardware&) { EXPECT_EQ(errors_, std::vector<int>{status::kDisabled}); });
    input_.keys({Key::Escape});
    EXPECT_EQ(run(), command::kEscape);
}

// A left click outside every frame closes all but the bar and leaves the highlight on File, so
// Enter reopens it. A right click acts as Escape: the first closes File, the second returns from
// the bar.
TEST_F(MenuMouseTest, ClickBesideTheMenuClosesItsFramesAndRightButtonIsEscape) {
    input_.text("fd");
    click(20, 60);
    input_.add([this](PcHardware&) { EXPECT_EQ(menu_.openFrames(), std::vector<int>{0}); });
    input_.keys({Key::Enter});
    input_.add([this](PcHardware&) { EXPECT_TRUE(frameShown(1)); });
    click(20, 60, drivers::button::kRight);
    input_.add([this](PcHardware&) { EXPECT_FALSE(frameShown(1)); });
    click(20, 60, drivers::button::kRight);
    EXPECT_EQ(run(), command::kEscape);
}

// The desktop fill makes any cell left unrestored under the mouse cursor show. The mouse sits at
// row 5 column 5 when File opens over it. After it moves away, that cell must hold File's text in
// colour 0x17. After File closes and the mouse passes over again, the desktop character and 0x07
// must come back there.
TEST_F(MenuMouseTest, MouseCursorNeverLeavesStaleCellsBehind) {
    toolkit_.screen().fill(toolkit_.screen().whole(), 0xB0, 0x07);
    input_.add(
        [](PcHardware& pc) { pc.mouse()->moveToCell(4, 4); }); // row 5, column 5: inside File
    input_.text("f");
    input_.add([](PcHardware& pc) { pc.mouse()->moveToCell(20, 70); });
    input_.add([this](PcHardware&) {
        EXPECT_EQ(text(5, 4, 4), "Next");
        EXPECT_EQ(attr(5, 5), 0x17);
    });
    input_.keys({Key::Escape});
    input_.add([](PcHardware& pc) { pc.mouse()->moveToCell(4, 4); });
    input_.add([this](PcHardware&) { EXPECT_EQ(character(4, 6), 0xB0) << "the desktop is back"; });
    input_.add([](PcHardware& pc) { pc.mouse()->moveToCell(20, 70); });
    input_.add([this](PcHardware&) {
        EXPECT_EQ(character(5, 5), 0xB0);
        EXPECT_EQ(attr(5, 5), 0x07);
    });
    input_.keys({Key::Escape});
    EXPECT_EQ(run(), command::kEscape);
}

} // namespace
} // namespace platform::toolkit
