/*
 * Tests the dialog: drawing its frame, title, close box, controls and shadow, and erasing them
 * again. It checks which keys and clicks end run() and with what command, how a radio cluster
 * answers arrows, hot keys and clicks, and how hot-key labels are parsed. The fixture's dialog
 * holds one cluster, whose callback records each new value in changes_, plus OK and Cancel
 * buttons. Control positions count from the item area, whose first row and column are 1, and the
 * frame lies one cell outside it. Input queued in input_ is consumed by run(), and the run()
 * helper fails the test if any is left over.
 */
#include <gtest/gtest.h>

#include "platform/toolkit/button.h"
#include "platform/toolkit/dialog.h"
#include "platform/toolkit/radio.h"
#include "tests/toolkit/toolkit_test_support.h"

namespace platform::toolkit {
namespace {

using bios::Key;

constexpr ColourSet kColours{
    .frame = {0x7F, 0x07},
    .text = {0x70, 0x07},
    .title = {0x7E, 0x0F},
    .hotKey = {0x74, 0x0F},
    .selected = {0x1F, 0x70},
    .selectedHotKey = {0x1E, 0x70},
    .disabled = {0x78, 0x07},
    .shadow = {0x08, 0x07},
    .button = {0x20, 0x70},
    .buttonHotKey = {0x2E, 0x7F},
    .buttonFocused = {0x2F, 0x0F},
    .field = {0x1F, 0x07},
};

// A printer-like dialog: item area 19,10 - 61,14, a cluster of three choices on row 2, and
// OK (default, command 3) and Cancel (command 4) on row 4.
class DialogTest : public testing::ToolkitTest {
  protected:
    DialogTest() : dialog_(toolkit_, {19, 10, 61, 14}, kColours, DialogLook{.closeBox = true}) {
        dialog_.setTitle(" Pick ");
        // The cluster starts on choice 0, and the callback records only later changes, never that
        // starting value.
        auto cluster = std::make_unique<RadioCluster>(Rect{3, 2, 41, 2}, 0,
                                                      [this](int v) { changes_.push_back(v); });
        // The & marks the next character as the hot key and is not drawn, so the labels show as
        // One1, Two2 and Xtra.
        cluster->addButton(1, 1, "One&1 ", 0);
        cluster->addButton(1, 11, "Two&2 ", 1);
        cluster->addButton(1, 21, "&Xtra ", 2);
        cluster_ = &dialog_.add(std::move(cluster));
        // add returns the button just added, and it becomes the default that Enter presses.
        dialog_.setDefault(dialog_.add(std::make_unique<Button>(4, 11, 8, "O&K", 3)));
        dialog_.add(std::make_unique<Button>(4, 23, 8, "Cancel", 4));
    }
    int run() {
        const int command = dialog_.run();
        // Leftover input would otherwise carry into the next run of the same fixture.
        EXPECT_TRUE(input_.done()) << "input left over";
        return command;
    }
    void click(int row, int col) {
        input_.add([=](PcHardware& pc) {
            pc.mouse()->moveToCell(row - 1, col - 1);
            pc.mouse()->setButtons(drivers::button::kLeft);
            pc.mouse()->setButtons(0);
        });
    }
    void alt(char letter) {
        bios::KeyPress press = *bios::keyPressFor(static_cast<std::uint8_t>(letter));
        // keyPressFor gives the plain letter, and adding the Alt modifier turns it into the Alt
        // form of the hot key.
        press.modifiers = bios::modifier::kAlt;
        input_.key(press);
    }

    Dialog dialog_;
    RadioCluster* cluster_ = nullptr;
    std::vector<int> changes_;
};

TEST_F(DialogTest, DrawsFrameTitleCloseBoxControlsAndShadow) {
    // The screen is filled first so that erase can be seen putting back the cells under the dialog
    // and its shadow.
    toolkit_.screen().fill(toolkit_.screen().whole(), 0xB0, 0x07);
    ASSERT_EQ(dialog_.draw(), status::kOk);
    EXPECT_EQ(character(9, 18), 0xC9);
    EXPECT_EQ(character(15, 62), 0xBC);
    EXPECT_EQ(text(9, 20, 3), "[\xFE]") << "close box from the third border column";
    EXPECT_EQ(attr(9, 21), 0x7A);
    EXPECT_EQ(attr(9, 20), 0x7F);
    // The inner width is 43 (columns 19 to 61); less the 6-character title that leaves 37, halved
    // to 18, so the title starts at 19 + 18 = 37.
    EXPECT_EQ(text(9, 37, 6), " Pick ") << "title centred in the top border";
    EXPECT_EQ(attr(9, 37), 0x7E);
    // Cluster row 2 is screen row 11 and its column 3 is screen column 21, so the choices start
    // ten columns apart at 21, 31 and 41.
    EXPECT_EQ(text(11, 21, 30), "(\x07) One1  ( ) Two2  ( ) Xtra  ");
    EXPECT_EQ(attr(11, 25), 0x1F) << "the focused cluster lights its choice";
    EXPECT_EQ(attr(11, 28), 0x1E) << "its hot key";
    EXPECT_EQ(attr(11, 38), 0x74) << "another button's hot key";
    EXPECT_EQ(text(13, 29, 8), "   OK   ");
    // OK fills columns 29 to 36, which puts O at 32 and K at 33.
    EXPECT_EQ(attr(13, 29), 0x2F) << "the default button, while Enter would press it";
    EXPECT_EQ(attr(13, 33), 0x2E) << "its hot key K";
    EXPECT_EQ(text(13, 41, 8), " Cancel ");
    EXPECT_EQ(attr(13, 41), 0x20);
    EXPECT_EQ(attr(16, 30), 0x08) << "shadow below";
    EXPECT_EQ(attr(12, 63), 0x08) << "shadow right";
    dialog_.erase();
    EXPECT_EQ(character(13, 30), 0xB0);
    EXPECT_EQ(attr(16, 30), 0x07);
}

TEST_F(DialogTest, KeysThatEndTheRun) {
    struct Case {
        const char* name;
        std::function<void()> keys;
        int command;
    };
    // Focus starts on the cluster, so one Tab reaches OK, two reach Cancel, and Shift+Tab wraps
    // backwards to Cancel.
    const Case cases[] = {
        {"Enter presses the default button", [this] { input_.keys({Key::Enter}); }, 3},
        {"Escape", [this] { input_.keys({Key::Escape}); }, command::kEscape},
        {"Tab twice, then Enter on Cancel",
         [this] {
             input_.keys({Key::Tab, Key::Tab, Key::Enter});
         },
         4},
        {"Space on the focused button",
         [this] {
             input_.keys({Key::Tab, Key::Space});
         },
         3},
        {"Shift+Tab wraps to Cancel",
         [this] {
             input_.key(*bios::keyPress(Key::Tab, bios::modifier::kShift));
             input_.keys({Key::Enter});
         },
         4},
        {"plain hot key", [this] { input_.text("k"); }, 3},
        {"Alt hot key", [this] { alt('k'); }, 3},
        {"click on Cancel", [this] { click(13, 45); }, 4},
        {"click on the close box", [this] { click(9, 22); }, command::kClose},
    };
    toolkit_.mouse().show();
    dialog_.keys().enableMouse(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.keys();
        EXPECT_EQ(run(), c.command);
        // Each run leaves the focus wherever its keys moved it, so putting it back on the cluster
        // makes every case start alike.
        dialog_.focus(*cluster_);
    }
}

TEST_F(DialogTest, ClusterFollowsArrowsHotKeysAndClicks) {
    toolkit_.mouse().show();
    dialog_.keys().enableMouse(true);
    // Right from 0 goes to 1 and 2, then wraps to 0, and Left wraps back to 2. The hot key 2 then
    // gives 1 and the click on the third label gives 2, hence changes_ ends 1, 2, 0, 2, 1, 2.
    input_.keys({Key::Right, Key::Right, Key::Right, Key::Left});
    input_.text("2");        // the hot key of the second
    click(11, 42);           // the label of the third
    input_.keys({Key::Tab}); // away to OK: the choice stays
    // x picks the third choice, which is already 2, so nothing is added to changes_, yet the focus
    // moves back to the cluster.
    input_.text("x");        // a hot key brings the focus back
    input_.keys({Key::Escape});
    EXPECT_EQ(run(), command::kEscape);
    toolkit_.mouse().hide();
    EXPECT_EQ(changes_, (std::vector<int>{1, 2, 0, 2, 1, 2}));
    EXPECT_EQ(cluster_->value(), 2);
    EXPECT_EQ(dialog_.focused(), cluster_);
    EXPECT_EQ(text(11, 41, 4), "(\x07) ");
    EXPECT_EQ(text(11, 21, 4), "( ) ");
}

TEST_F(DialogTest, BoundKeysEndTheRunAndOtherKeysDoNot) {
    // Binding F1 to 201 makes F1 end the run with that command, while z, Home, PageDown and F2 are
    // taken without ending it.
    dialog_.keys().bind(key::kF1, 201);
    input_.text("z");
    input_.keys({Key::Home, Key::PageDown, Key::F2, Key::F1});
    EXPECT_EQ(run(), 201);
}

TEST_F(DialogTest, RunLeavesTheCursorAsItFoundIt) {
    toolkit_.screen().moveCursor(3, 7);
    toolkit_.screen().setCursorShape(0x0007);
    input_.add([this](PcHardware&) {
        const Screen::Cursor c = toolkit_.screen().cursor();
        // During the run the cursor sits on the mark of the selected choice, at row 11, column 22.
        EXPECT_EQ(c.row, 11) << "on the focused cluster's choice";
        EXPECT_EQ(c.col, 22);
    });
    input_.keys({Key::Escape});
    run();
    const Screen::Cursor c = toolkit_.screen().cursor();
    EXPECT_EQ(c.row, 3);
    EXPECT_EQ(c.col, 7);
    EXPECT_EQ(c.shape, 0x0007);
}

// A dialog that handles its buttons' commands itself, as components built on dialogs do.
class CountingDialog : public Dialog {
  public:
    using Dialog::Dialog;
    int count = 0;

  protected:
    // Returning true keeps the run going after command 50; any other command is left to Dialog's
    // own handling.
    bool takeCommand(int command) override {
        if (command == 50) {
            ++count;
            return true;
        }
        return false;
    }
};

TEST_F(DialogTest, DialogCanKeepCommandsOfItsOwn) {
    CountingDialog dialog(toolkit_, {10, 5, 30, 7}, kColours);
    dialog.add(std::make_unique<Button>(2, 2, 6, "&Add", 50));
    // Each a presses Add through its hot key and Enter presses it once more, making 4, before
    // Escape ends the run.
    input_.text("aaa");
    input_.keys({Key::Enter, Key::Escape});
    EXPECT_EQ(dialog.run(), command::kEscape);
    EXPECT_EQ(dialog.count, 4);
}

TEST_F(DialogTest, HotKeyLabels) {
    const struct {
        const char* label;
        const char* text;
        int index;
        char hotKey;
    } cases[] = {
        {"&Ok", "Ok", 0, 'O'},        {"LPT&1 ", "LPT1 ", 3, '1'}, {"Cancel", "Cancel", -1, 0},
        {"A&&B &c", "A&B c", 4, 'C'}, {"end&", "end&", -1, 0},
    };
    for (const auto& c : cases) {
        const HotKeyLabel label(c.label);
        EXPECT_EQ(label.text, c.text) << c.label;
        EXPECT_EQ(label.hotKeyIndex, c.index) << c.label;
        EXPECT_EQ(label.hotKey(), static_cast<std::uint8_t>(c.hotKey)) << c.label;
    }
}

class TinyHeapDialogTest : public testing::ToolkitTest {};

TEST_F(TinyHeapDialogTest, DialogWithoutRoomHasNoMemoryStatusAndRunsAsCancelled) {
    Heap tiny(0x3000, 0x3006); // 96 bytes: the window's record, not the dialog's
    Toolkit toolkit(pc_->machine(), tiny);
    Dialog dialog(toolkit, {10, 5, 30, 7}, kColours);
    // Lack of memory does not stop construction; the status is kept, each later call answers with
    // it, and run() returns as if cancelled.
    EXPECT_EQ(dialog.status(), status::kNoMemory);
    EXPECT_EQ(dialog.draw(), status::kNoMemory);
    EXPECT_EQ(dialog.run(), command::kEscape);
    // (5, 10) is the item area's first cell, so a blank there shows that neither the frame nor the
    // fill was drawn.
    EXPECT_EQ(character(5, 10), 0x20) << "nothing drawn";
}

} // namespace
} // namespace platform::toolkit
