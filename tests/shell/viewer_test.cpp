// The help and credits viewer as the player uses it: F1 on the menu, About / Credits, and F1
// in the editor; scrolling; the files it refuses and how the shell then stops.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/bios/keys.h"
#include "shell/viewer.h"
#include "tests/shell/shell_session.h"

namespace shell {
namespace {

using platform::bios::Key;
using testing::ShellSession;

// The character a desktop cell shows; finding it inside the old text area proves the viewer's
// window was taken down and the desktop redrawn.
constexpr std::uint8_t kDesktop = 176;
// The top title is 47 characters and the bottom one 17, the widths read back when checking that
// each is centred on its frame row.
constexpr const char* kTopTitle = " Use Cursor Keys To Scroll Through Information ";
constexpr const char* kBottomTitle = " Hit ESC to exit ";

// "Line 01" to "Line nn", CR LF after each.
std::string numberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += (i < 10 ? "Line 0" : "Line ") + std::to_string(i) + "\r\n";
    }
    return text;
}

// The first line shown and the last, read off the text area's first column.
struct Shown {
    std::string first, last;
};

TEST(ViewerTest, EachUseHasItsPlace) {
    struct Case {
        const char* file;
        std::function<void(ShellSession&)> open;
        // These are the text area's corners; the frame's corners lie one cell outside them,
        // diagonally.
        int x1, y1, x2, y2;
        // The editor's help needs a second Escape to leave the editor, and the desktop is not what
        // shows beneath it.
        bool inEditor;
    };
    const Case cases[] = {
        {"CV-SHELL.HLP", [](ShellSession& s) { s.pc.press(Key::F1); }, 7, 17, 74, 24, false},
        {"CREDITS.HLP", [](ShellSession& s) { s.pc.type("fbc"); }, 7, 14, 74, 24, false},
        {"EDITOR.HLP",
         [](ShellSession& s) {
             s.pc.type("fn"); // New: the editor
             s.pc.press(Key::F1);
         },
         2, 15, 79, 24, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ShellSession shell;
        // With only three lines the row after the third must stay blank and nothing scrolls.
        shell.pc.writeFile(c.file, numberedLines(3));
        shell.start();
        c.open(shell);
        EXPECT_EQ(shell.character(c.y1 - 1, c.x1 - 1), 0xC9);
        EXPECT_EQ(shell.character(c.y2 + 1, c.x2 + 1), 0xBC);
        EXPECT_EQ(shell.text(c.y1, c.x1, 8), "Line 01 ");
        EXPECT_EQ(shell.text(c.y1 + 2, c.x1, 8), "Line 03 ");
        EXPECT_EQ(shell.text(c.y1 + 3, c.x1, 8), "        ");
        EXPECT_EQ(shell.attr(c.y1, c.x1), 0x70);
        // This is the frame's full width: the text columns (x2 - x1 + 1) plus two border columns.
        // Titles are centred in that width less the borders: for the credits, x1 = 7 and x2 = 74
        // give a width of 70, and the top title starts (70 - 2 - 47) / 2 = 10 columns in, at
        // column 17. The editor's width of 80 gives 15, also column 17.
        const int width = c.x2 - c.x1 + 3;
        const std::string top = kTopTitle;
        const std::string bottom = kBottomTitle;
        EXPECT_EQ(shell.text(c.y1 - 1, c.x1 + (width - 2 - 47) / 2, 47), top);
        EXPECT_EQ(shell.text(c.y2 + 1, c.x1 + (width - 2 - 17) / 2, 17), bottom);
        shell.pc.press(Key::Escape);
        // Once Escape closes the viewer, the top title must no longer be on the frame's row.
        EXPECT_NE(shell.text(c.y1 - 1, c.x1 + (width - 2 - 47) / 2, 47), top) << "gone";
        if (c.inEditor) {
            shell.pc.press(Key::Escape); // and out of the editor
        } else {
            // Ten columns into the old text area the desktop must show again.
            EXPECT_EQ(shell.character(c.y1, c.x1 + 10), kDesktop);
        }
        shell.quit();
    }
}

class CreditsViewer : public ::testing::Test {
  protected:
    // Credits: text area from column 7 to 74, rows 14 to 24 (11 rows).
    void open(const std::string& text) {
        shell_.pc.writeFile("CREDITS.HLP", text);
        shell_.start();
        shell_.pc.type("fbc");
    }
    // Reads the first seven columns of the top row (14) and the bottom row (24), which is one
    // numbered line each.
    Shown shown() const { return {shell_.text(14, 7, 7), shell_.text(24, 7, 7)}; }
    // This is the whole text width, 74 - 7 + 1 = 68 columns.
    std::string row(int r) const { return shell_.text(r, 7, 68); }
    void press(Key k) { shell_.pc.press(k); }

    ShellSession shell_;
};

TEST_F(CreditsViewer, CursorKeysScroll) {
    // Thirty lines in an 11-row window, so the top line can range from 1 to 30 - 11 + 1 = 20.
    open(numberedLines(30));
    struct Step {
        Key key;
        const char* first;
        const char* last;
    };
    const Step steps[] = {
        {Key::Up, "Line 01", "Line 11"}, // already at the top
        {Key::Down, "Line 02", "Line 12"},     {Key::PageDown, "Line 13", "Line 23"},
        {Key::PageDown, "Line 20", "Line 30"}, // no further than the last line at the bottom
        {Key::Down, "Line 20", "Line 30"},     {Key::PageUp, "Line 09", "Line 19"},
        {Key::Home, "Line 01", "Line 11"},     {Key::End, "Line 20", "Line 30"},
    };
    for (const auto& step : steps) {
        press(step.key);
        EXPECT_EQ(shown().first, step.first);
        EXPECT_EQ(shown().last, step.last);
    }
    press(Key::Escape);
    shell_.quit();
}

TEST_F(CreditsViewer, ScrollBarFollowsAndTakesClicks) {
    open(numberedLines(30));
    // The bar sits in column 75, just right of the text. Its arrows are at rows 14 and 24, and the
    // thumb moves within the track of rows 15 to 23 to show the position.
    EXPECT_EQ(shell_.character(14, 75), 0x1E);
    EXPECT_EQ(shell_.character(24, 75), 0x1F);
    EXPECT_EQ(shell_.character(15, 75), 0xDB) << "thumb at the top";
    EXPECT_EQ(shell_.character(16, 75), 0xB0);
    press(Key::End);
    EXPECT_EQ(shell_.character(23, 75), 0xDB) << "thumb at the bottom";
    EXPECT_EQ(shell_.character(15, 75), 0xB0);
    shell_.click(14, 75); // the up arrow
    EXPECT_EQ(shown().first, "Line 19");
    shell_.click(16, 75); // the track above the thumb: a window up
    EXPECT_EQ(shown().first, "Line 08");
    shell_.click(24, 75); // the down arrow
    EXPECT_EQ(shown().first, "Line 09");
    shell_.pc.moveMouse(23, 79);
    press(Key::Escape);
    shell_.quit();
}

TEST_F(CreditsViewer, ShortTextHasNoScrollBar) {
    open(numberedLines(11));
    // Eleven lines fill the eleven rows exactly, so column 75 keeps the plain frame line instead
    // of a bar, and Down cannot scroll.
    EXPECT_EQ(shell_.character(15, 75), 0xBA);
    press(Key::Down);
    EXPECT_EQ(shown().first, "Line 01");
    press(Key::Escape);
    shell_.quit();
}

TEST_F(CreditsViewer, LinesAsATextFileHasThem) {
    // This line is 73 characters, five more than the 68 columns, so the widest line allows a
    // sideways offset of 5.
    const std::string wide = std::string(70, 'w') + "END";
    // Lines end at CR LF, a lone LF or a lone CR, and the empty pair gives a blank row. Ctrl-Z
    // ends the text, so what follows it never shows.
    open("a\tb\r\nunix\nold mac\r" + wide + "\r\n\r\nafter blank\x1Anot shown\r\n");
    EXPECT_EQ(row(14).substr(0, 10), "a       b ") << "tabs every eight columns";
    EXPECT_EQ(row(15).substr(0, 5), "unix ");
    EXPECT_EQ(row(16).substr(0, 8), "old mac ");
    EXPECT_EQ(row(17), std::string(68, 'w'));
    EXPECT_EQ(row(18), std::string(68, ' '));
    EXPECT_EQ(row(19).substr(0, 12), "after blank ") << "Ctrl-Z ends the text";
    EXPECT_EQ(row(20), std::string(68, ' '));
    // Ten presses ask for more than the five columns of offset the widest line allows.
    for (int i = 0; i < 10; ++i) {
        press(Key::Right);
    }
    // At offset 5, column 63 of the row shows characters 68 to 72 of the wide line, two w's and
    // END. The first row's b, at character 8, shows at column 3.
    EXPECT_EQ(row(17).substr(63), "wwEND") << "no further than the widest line";
    EXPECT_EQ(row(14).substr(0, 4), "   b");
    press(Key::Left);
    // One step back to offset 4 shows characters 67 to 71 instead.
    EXPECT_EQ(row(17).substr(63), "wwwEN");
    press(Key::Escape);
    shell_.quit();
}

TEST_F(CreditsViewer, FileThatJustFitsTheBuffer) {
    // The eight bytes of CR LF, Last, CR LF after the x's bring the size to the buffer's limit.
    // Last appears on row 15 because the x's form the first line.
    open(std::string(16384 - 8, 'x') + "\r\nLast\r\n"); // 16384 bytes
    EXPECT_TRUE(shell_.pc.running());
    EXPECT_EQ(shell_.text(15, 7, 5), "Last ");
    press(Key::Escape);
    shell_.quit();
}

TEST(ViewerFailureTest, StopsWithTheStatusAndExitCodeZero) {
    // Each case gives a failure, its file, whether the heap is used up before the viewer opens,
    // and the exact text the shell writes as it stops.
    struct Case {
        const char* name;
        std::string file;
        bool useUpHeap;
        const char* output;
    };
    const Case cases[] = {
        {"no room for the viewer", "credits\r\n", true, "Failed to init Browser. Status = 8\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShellSession shell;
        shell.pc.writeFile("CREDITS.HLP", c.file);
        if (c.useUpHeap) {
            // Replaces the shell's viewer call with one that first uses up the heap and then calls
            // the real ViewTextFile, so the viewer finds no memory.
            shell.operations.ViewTextFile = [](Shell& s, std::string_view name, int rows, int w) {
                ShellSession::useUpHeap(s);
                ViewTextFile(s, name, rows, w);
            };
        }
        shell.start();
        shell.pc.type("fbc");
        // ASSERT, because the exit code and output only mean something once the program has ended.
        ASSERT_TRUE(shell.pc.ended());
        EXPECT_EQ(shell.pc.exitCode(), 0);
        EXPECT_EQ(shell.pc.output(), c.output);
    }
}

TEST(ViewerFailureTest, AFileTooLargeIsReportedAndTheShellGoesOn) {
    ShellSession shell;
    shell.pc.writeFile("CREDITS.HLP", std::string(16385, 'x')); // one byte more than the buffer
    shell.start();
    shell.pc.type("fbc");
    // Unlike running out of memory, a file that is too large leaves the shell running; the output
    // is printed only to explain a failure.
    ASSERT_TRUE(shell.pc.running()) << shell.pc.output();
    EXPECT_TRUE(shell.pc.shows("Failed to load file. Status = 105")) << shell.pc.screenText();
    shell.pc.press(Key::Enter); // the message box's Ok
    EXPECT_TRUE(shell.pc.running());
    shell.quit();
}

TEST(ViewerFailureTest, InTheEditorAFailureIsShownAndTheTextIsKept) {
    ShellSession shell;
    shell.pc.writeFile("EDITOR.HLP", std::string(16385, 'x')); // one byte more than the buffer
    shell.pc.writeFile("ROBOT.CV", "");
    // The editor opens ROBOT.CV, so the typed text is still unsaved when the F1 help fails to
    // load.
    shell.start("ROBOT.CV");
    shell.pc.type("unsaved work");
    shell.pc.press(Key::F1);
    ASSERT_TRUE(shell.pc.running()) << shell.pc.output();
    EXPECT_TRUE(shell.pc.shows("Failed to load file. Status = 105")) << shell.pc.screenText();
    shell.pc.press(Key::Enter);  // the message box's Ok
    shell.pc.press(Key::Escape); // leave the editor, saving
    // Escape saved the typed text, which shows the failed help load left the editor's text as it
    // was.
    EXPECT_EQ(shell.pc.readFile("ROBOT.CV"), "unsaved work");
    shell.quit();
}

TEST(ViewerFailureTest, MissingFilesShowNothing) {
    ShellSession shell;
    shell.start();
    shell.pc.type("fbc");
    shell.pc.press(Key::F1);
    // Neither the credits file nor the F1 help exists, so the desktop still shows where a viewer
    // would have been, and the shell keeps running.
    EXPECT_EQ(shell.character(20, 20), kDesktop);
    EXPECT_TRUE(shell.pc.running());
    shell.quit();
}

} // namespace
} // namespace shell
