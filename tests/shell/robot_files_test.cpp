// Robot files as a person handles them in cv-shell: New, Open through the file dialog, editing
// and saving in the editor, Save As, Close, and the stops of an editor that cannot work. Files
// are read back from drive C: byte for byte.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/bios/keys.h"
#include "shell/robot_files.h"
#include "tests/shell/shell_session.h"

namespace shell {
namespace {

using platform::bios::Key;
using testing::ShellSession;

// Attributes of a File frame item that can be chosen and of one that cannot; fileCommandsEnabled()
// compares against them.
constexpr std::uint8_t kEnabledItem = 0x1F;
constexpr std::uint8_t kDisabledItem = 0x17;

// The dialog's item area starts at column 17, row 5.
constexpr int kNameFieldRow = 6;
constexpr int kNameFieldCol = 24;
// Row that shows the dialog's current directory; the tests read it from column 18 for 44 columns.
constexpr int kDirectoryRow = 8;
// First row of both lists. The tests read files from column 19 and directories from column 38, 15
// columns each.
constexpr int kFirstListRow = 11;
constexpr int kFileListCol = 19;
constexpr int kDirectoryListCol = 38;

// Fixture around one ShellSession. Its helpers read the editor's prompt and status rows, and tell
// from screen cells whether the editor or the file dialog is up.
class RobotFilesTest : public ::testing::Test {
  protected:
    // While the editor is open, row 2 is its status line and row 1 its prompt row.
    std::string statusLine() const { return shell_.text(2, 1, 80); }
    std::string promptRow() const { return shell_.text(1, 1, 80); }
    // A screen row without its trailing blanks, from column `col` for `width` columns.
    std::string shown(int row, int col = 1, int width = 79) const {
        std::string s = shell_.text(row, col, width);
        // For an all-blank row, find_last_not_of returns npos, and npos + 1 wraps to 0, which
        // gives an empty string.
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    // 0x3F is the colour status-line attribute. On an MDA the status line has 0x70 instead, so
    // this check reads false there.
    bool editorOpen() const { return shell_.attr(2, 1) == 0x3F; }
    // The file dialog is recognised by its title text on row 4.
    bool dialogOpen() const { return shell_.text(4, 31, 18) == " Select File Name "; }
    // Sends the control byte for a letter: 'K' minus '@' is 75 - 64 = 11, the byte Ctrl-K
    // produces.
    void ctrl(char letter) { shell_.pc.type(std::string(1, static_cast<char>(letter - '@'))); }
    // Close, Save As and Print as the File frame shows them.
    bool fileCommandsEnabled() {
        shell_.pc.type("f");
        shell_.pc.press(Key::Home);
        const bool enabled = shell_.attr(6, 5) == kEnabledItem;
        EXPECT_EQ(shell_.attr(7, 5), enabled ? kEnabledItem : kDisabledItem);
        shell_.pc.press(Key::Escape);
        return enabled;
    }
    std::string file(const char* name) const { return shell_.pc.readFile(name); }

    ShellSession shell_;
};

// Typing marks the new robot as changed, shown by Save at the end of the status line. Escape then
// writes NONAME.CV, and no NONAME.BAK appears, since no NONAME.CV existed before.
TEST_F(RobotFilesTest, NewOpensAnEmptyRobotAndEscapeSavesIt) {
    shell_.start();
    shell_.pc.type("fn");
    ASSERT_TRUE(editorOpen());
    // The counter shows characters used out of 65519. It reads 10 after the ten characters of
    // "PROGRAM X;".
    EXPECT_EQ(statusLine(),
              " NONAME.CV     Line: 1     Col: 1       0 /65519  Insert Smart Indent Wrap      ");
    EXPECT_EQ(promptRow(), std::string(80, ' '));
    EXPECT_EQ(shell_.attr(1, 1), 0x30);
    EXPECT_EQ(shell_.attr(3, 1), 0x1F);
    EXPECT_EQ(shell_.character(3, 80), 178) << "the scroll bar's thumb";
    EXPECT_EQ(shell_.character(4, 80), 176);

    shell_.pc.type("PROGRAM X;");
    EXPECT_EQ(statusLine(),
              " NONAME.CV     Line: 1     Col: 11     10 /65519  Insert Smart Indent Wrap Save ");
    // Insert toggles the mode shown at columns 51 to 56 from Insert to Over.
    shell_.pc.press(Key::Insert);
    EXPECT_EQ(shell_.text(2, 51, 6), " Over ");
    shell_.pc.press(Key::Escape);
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(file("NONAME.CV"), "PROGRAM X;");
    EXPECT_FALSE(shell_.pc.fileExists("NONAME.BAK"));
    EXPECT_EQ(shell_.text(2, 3, 4), "File") << "the menu is back";
    EXPECT_EQ(shell_.character(24, 80), 4) << "and the mouse cursor with it";
    EXPECT_TRUE(fileCommandsEnabled());
    shell_.quit();
}

// Builds its own session on an MDA adapter, since the fixture's session uses the default machine.
TEST(RobotFilesMonochrome, TheEditorRowsTakeTheMonochromeAttributes) {
    platform::host::HarnessOptions options;
    options.machine.adapter = platform::VideoAdapter::Mda;
    ShellSession shell(options);
    shell.start();
    shell.pc.type("fn");
    EXPECT_EQ(shell.attr(1, 1), 0x07) << "the prompt row";
    EXPECT_EQ(shell.attr(2, 1), 0x70) << "the status line";
    EXPECT_EQ(shell.text(2, 1, 11), " NONAME.CV ");
    shell.pc.press(Key::Escape);
    shell.quit();
}

// New loads an existing NONAME.CV instead of starting empty. Closing it unchanged leaves the file
// byte for byte and writes no backup.
TEST_F(RobotFilesTest, NewLoadsANonameRobotThatIsThere) {
    shell_.pc.writeFile("NONAME.CV", "BEGIN\r\nEND.\r\n");
    shell_.start();
    shell_.pc.type("fn");
    EXPECT_EQ(shown(3), "BEGIN");
    EXPECT_EQ(shown(4), "END.");
    shell_.pc.press(Key::Escape);
    EXPECT_EQ(file("NONAME.CV"), "BEGIN\r\nEND.\r\n");
    EXPECT_FALSE(shell_.pc.fileExists("NONAME.BAK")) << "nothing changed, nothing written";
    shell_.quit();
}

TEST_F(RobotFilesTest, OpenShowsTheFileDialogAndTakesATypedName) {
    shell_.pc.writeFile("HUNTER.CV", "PROCEDURE Hunter;\r\n");
    shell_.pc.writeFile("B.CV", "");
    shell_.pc.writeFile("NOTES.TXT", "");
    // ROBOTS is created directly in the host directory behind drive C:, so it shows in the
    // directory list.
    std::filesystem::create_directory(shell_.pc.driveC() / "ROBOTS");
    shell_.start();
    shell_.pc.type("fo");
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(shell_.text(4, 16, 5), "\xC9\xCD[\xFE]") << "the close box";
    EXPECT_EQ(shell_.attr(4, 19), 0x7A);
    EXPECT_EQ(shell_.text(kNameFieldRow, kNameFieldCol, 4), "*.CV");
    EXPECT_EQ(shown(kDirectoryRow, 18, 44), "C:\\");
    EXPECT_EQ(shown(kFirstListRow, kFileListCol, 15), "B.CV");
    EXPECT_EQ(shown(kFirstListRow + 1, kFileListCol, 15), "HUNTER.CV");
    EXPECT_EQ(shown(kFirstListRow + 2, kFileListCol, 15), "") << "only the mask's files";
    EXPECT_EQ(shown(kFirstListRow, kDirectoryListCol, 15), "ROBOTS\\");
    // Row 19, column 65 lies just outside the dialog frame, in its shadow.
    EXPECT_EQ(shell_.attr(19, 65), 0x08) << "a drop shadow";

    shell_.pc.type("hunter\r"); // the mask's extension is added
    ASSERT_TRUE(editorOpen());
    // The editor shows the full path built from the dialog's directory and the typed name, in
    // upper case.
    EXPECT_EQ(shell_.text(2, 1, 15), " C:\\HUNTER.CV  ");
    EXPECT_EQ(shown(3), "PROCEDURE Hunter;");
    shell_.pc.press(Key::Escape);
    EXPECT_TRUE(fileCommandsEnabled());
    shell_.quit();
}

TEST_F(RobotFilesTest, OpenChoosesFromTheListsWithKeysAndTheMouse) {
    shell_.pc.writeFile("A.CV", "a");
    shell_.pc.writeFile("B.CV", "b");
    std::filesystem::create_directory(shell_.pc.driveC() / "ROBOTS");
    shell_.pc.writeFile("ROBOTS/X.CV", "x");
    shell_.start();

    shell_.pc.type("fo");
    shell_.pc.press(Key::Tab); // to the files
    shell_.pc.press(Key::Down);
    // Moving in the file list copies the highlighted name into the name field, so Enter opens
    // B.CV.
    EXPECT_EQ(shell_.text(kNameFieldRow, kNameFieldCol, 5), "B.CV ") << "the field follows";
    shell_.pc.press(Key::Enter);
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(shown(2, 1, 10), " C:\\B.CV");
    shell_.pc.press(Key::Escape);

    // Into the directory with the keys, then the file with two clicks.
    shell_.pc.type("fo");
    shell_.pc.press(Key::Tab);
    // A second Tab reaches the directory list, and Enter opens its first entry, ROBOTS\.
    shell_.pc.press(Key::Tab);
    shell_.pc.press(Key::Enter);
    EXPECT_EQ(shown(kDirectoryRow, 18, 44), "C:\\ROBOTS");
    EXPECT_EQ(shown(kFirstListRow, kFileListCol, 15), "X.CV");
    EXPECT_EQ(shown(kFirstListRow, kDirectoryListCol, 15), "..\\");
    shell_.click(kFirstListRow, kFileListCol);
    EXPECT_TRUE(dialogOpen()) << "the first click chooses";
    // The second click on the same entry opens the file. The mouse is then put back where start()
    // leaves it, off the cells read next.
    shell_.click(kFirstListRow, kFileListCol);
    shell_.pc.moveMouse(23, 79);
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(shell_.text(2, 2, 14), "C:\\ROBOTS\\X.CV");
    EXPECT_EQ(shown(3), "x");
    shell_.pc.press(Key::Escape);

    // Back up with a typed "..", and a new mask.
    shell_.pc.type("fo");
    EXPECT_EQ(shown(kDirectoryRow, 18, 44), "C:\\") << "every dialog starts where DOS is";
    // A typed directory name without wildcards changes into that directory and keeps the dialog
    // open.
    shell_.pc.type("robots\r");
    EXPECT_EQ(shown(kDirectoryRow, 18, 44), "C:\\ROBOTS");
    // A path ending in a new mask moves up one level and replaces the mask. *.* lists every file,
    // with A.CV in the first row.
    shell_.pc.type("..\\*.*\r");
    EXPECT_EQ(shown(kDirectoryRow, 18, 44), "C:\\");
    EXPECT_EQ(shown(kFirstListRow, kFileListCol, 15), "A.CV");
    EXPECT_EQ(shell_.text(kNameFieldRow, kNameFieldCol, 4), "*.* ");
    // A bare ".." and a drive's root are directories too.
    shell_.pc.type("robots\r");
    shell_.pc.type("..\r");
    EXPECT_TRUE(dialogOpen());
    EXPECT_EQ(shown(kDirectoryRow, 18, 44), "C:\\");
    shell_.pc.type("robots\r");
    shell_.pc.type("c:\\\r");
    EXPECT_TRUE(dialogOpen());
    EXPECT_EQ(shown(kDirectoryRow, 18, 44), "C:\\");
    shell_.pc.press(Key::Escape);
    shell_.quit();
}

// Each way out of Open is tried in its own run with HUNTER.CV open. Afterwards the File commands
// stay enabled, yet Edit Robot opens an empty NONAME.CV.
TEST_F(RobotFilesTest, CancellingOpenLeavesNoFileButTheFileCommands) {
    shell_.pc.writeFile("HUNTER.CV", "text");
    struct Case {
        const char* name;
        std::function<void()> cancel;
    };
    const Case cases[] = {
        {"Escape", [&] { shell_.pc.press(Key::Escape); }},
        {"close box", [&] { shell_.click(4, 19); }},
        {"Cancel", [&] { shell_.click(13, 57); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same session is started again each round; the previous round's quit() ended the
        // program.
        shell_.start("hunter.cv");
        shell_.pc.press(Key::Escape); // out of the editor
        shell_.pc.type("fo");
        ASSERT_TRUE(dialogOpen());
        c.cancel();
        EXPECT_FALSE(dialogOpen());
        EXPECT_TRUE(fileCommandsEnabled());
        shell_.pc.type("ee"); // Edit Robot: the editor on no file at all
        ASSERT_TRUE(editorOpen());
        EXPECT_EQ(shown(2, 1, 12), " NONAME.CV");
        EXPECT_EQ(shown(3), "");
        // Ctrl-K Q leaves the empty editor without writing NONAME.CV, as the check after the loop
        // confirms.
        ctrl('K');
        shell_.pc.type("q");
        shell_.quit();
    }
    EXPECT_FALSE(shell_.pc.fileExists("NONAME.CV"));
}

// F2 saves in place and moves the earlier text to HUNTER.BAK. Ctrl-K Q on changed text asks
// whether to save: Escape goes back to editing, N discards, and Enter takes the default Y.
TEST_F(RobotFilesTest, EditingSavingAndQuittingWithoutSaving) {
    shell_.pc.writeFile("HUNTER.CV", "BEGIN\r\nEND.\r\n");
    shell_.start("hunter.cv");
    ASSERT_TRUE(editorOpen()) << "a robot named on the command line opens at once";
    shell_.pc.press(Key::End);
    shell_.pc.type("\r  Drive(0, 50);");
    shell_.pc.press(Key::F2);
    EXPECT_EQ(file("HUNTER.CV"), "BEGIN\r\n  Drive(0, 50);\r\nEND.\r\n");
    EXPECT_EQ(file("HUNTER.BAK"), "BEGIN\r\nEND.\r\n");
    // Columns 76 to 79 showed Save while there were unsaved changes; blanks there mean the text is
    // saved.
    EXPECT_EQ(shell_.text(2, 76, 4), "    ") << "saved";

    shell_.pc.type("\rScan(0, 10);");
    ctrl('K');
    EXPECT_EQ(shell_.text(1, 1, 2), "^K") << "the pending two-key command";
    shell_.pc.type("q");
    EXPECT_EQ(promptRow(), " File modified. Save it? Y" + std::string(54, ' '));
    // The harness counts columns from 0, and in " File modified. Save it? Y" the Y is at index 25.
    EXPECT_EQ(shell_.pc.cursor().column, 25);
    shell_.pc.press(Key::Escape); // keeps editing
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(promptRow(), std::string(80, ' '));
    ctrl('K');
    shell_.pc.type("q");
    // N closes the editor and drops the unsaved Scan line; the file keeps what F2 saved.
    shell_.pc.type("n");
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(file("HUNTER.CV"), "BEGIN\r\n  Drive(0, 50);\r\nEND.\r\n");

    shell_.pc.type("ee"); // the discarded text is gone
    EXPECT_EQ(shown(4), "  Drive(0, 50);");
    EXPECT_EQ(shown(5), "END.");
    // X goes in at the top of the file, before BEGIN.
    shell_.pc.type("X");
    ctrl('K');
    shell_.pc.type("q");
    shell_.pc.press(Key::Enter); // the default: yes
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(file("HUNTER.CV"), "XBEGIN\r\n  Drive(0, 50);\r\nEND.\r\n");
    // Saving on Ctrl-K Q also moves the backup along, so HUNTER.BAK now holds the text of the F2
    // save.
    EXPECT_EQ(file("HUNTER.BAK"), "BEGIN\r\n  Drive(0, 50);\r\nEND.\r\n");
    shell_.quit();
}

// Writing a block to an existing file asks before overwriting. Reading a missing file and a failed
// search each show a message on the prompt row and wait for a key.
TEST_F(RobotFilesTest, ThePromptRowAsksForNamesAndReportsErrors) {
    shell_.pc.writeFile("HUNTER.CV", "BEGIN END.");
    shell_.pc.writeFile("TAKEN.TXT", "keep");
    shell_.start("hunter.cv");
    ctrl('K');
    shell_.pc.type("l"); // the line is the block
    ctrl('K');
    shell_.pc.type("w");
    EXPECT_EQ(shown(1, 1, 80), " Write block to file:");
    shell_.pc.type("taken.txt\r");
    EXPECT_EQ(shown(1, 1, 80), " File exists. Overwrite it? N");
    // Enter takes the default N, so TAKEN.TXT keeps its contents.
    shell_.pc.press(Key::Enter);
    EXPECT_EQ(file("TAKEN.TXT"), "keep");

    ctrl('K');
    shell_.pc.type("r");
    shell_.pc.type("missing.inc\r");
    EXPECT_EQ(shown(1, 1, 80), " File not found. Press any key...");
    // The message is 33 characters long, so column 33, counted from 0, is just past its last dot.
    EXPECT_EQ(shell_.pc.cursor().column, 33);
    shell_.pc.type(" ");
    EXPECT_EQ(promptRow(), std::string(80, ' '));

    ctrl('Q');
    shell_.pc.type("f");
    shell_.pc.type("nothing\r\r");
    EXPECT_EQ(shown(1, 1, 80), " Search string not found. Press any key...");
    shell_.pc.type(" ");
    // Row 2 counted from 0 is screen row 3, the first row of text.
    EXPECT_EQ(shell_.pc.cursor().row, 2) << "the cursor is back in the text";
    shell_.pc.press(Key::Escape);
    shell_.quit();
}

// Ctrl-K N saves under a new name that then stays current: the status line, a later Edit Robot and
// the file on disk all use SCOUT.CV.
TEST_F(RobotFilesTest, SavingUnderANewNameInTheEditorMakesItTheCurrentFile) {
    shell_.pc.writeFile("HUNTER.CV", "text");
    shell_.start("hunter.cv");
    ctrl('K');
    shell_.pc.type("n");
    shell_.pc.type("scout.cv\r");
    EXPECT_EQ(shell_.text(2, 1, 11), " SCOUT.CV  ");
    shell_.pc.press(Key::Escape);
    shell_.pc.type("ee");
    EXPECT_EQ(shell_.text(2, 1, 11), " SCOUT.CV  ");
    EXPECT_EQ(file("SCOUT.CV"), "text");
    shell_.pc.press(Key::Escape);
    shell_.quit();
}

// The full path runs into the "Line:" label, so only the line number is left of it. The text is 9
// lines of 12 bytes and 6 of 13, which makes 186 bytes for the counter.
TEST_F(RobotFilesTest, ALongNameRunsOverTheStatusLineLabels) {
    std::filesystem::create_directory(shell_.pc.driveC() / "ROBOTS");
    std::string text;
    for (int i = 0; i < 15; ++i) {
        text += "{ line " + std::to_string(i + 1) + " }\r\n";
    }
    shell_.pc.writeFile("ROBOTS/HUNTER.CV", text);
    shell_.start();
    // The name is typed straight into the dialog's name field after File, Open.
    shell_.pc.type("foROBOTS\\HUNTER.CV\r");
    ctrl('Q');
    shell_.pc.type("g");
    shell_.pc.type("12\r");
    for (int i = 0; i < 6; ++i) {
        shell_.pc.press(Key::Right);
    }
    EXPECT_EQ(statusLine(), " C:\\ROBOTS\\HUNTER.CV 12    Col: 7     " +
                                std::to_string(text.size()) +
                                " /65519  Insert Smart Indent Wrap      ");
    shell_.pc.press(Key::Escape);
    shell_.quit();
}

// F1 does nothing while EDITOR.HLP is absent. Once the file exists, F1 shows its text from row 15.
// Escape closes the help and leaves the editor open.
TEST_F(RobotFilesTest, F1InTheEditorShowsTheEditorHelp) {
    shell_.start();
    shell_.pc.type("fn");
    shell_.pc.press(Key::F1);
    EXPECT_TRUE(editorOpen()) << "no help file: nothing";
    shell_.pc.writeFile("EDITOR.HLP", "Ctrl-K B marks the start of a block\r\n");
    shell_.pc.press(Key::F1);
    EXPECT_EQ(shown(15, 2, 70), "Ctrl-K B marks the start of a block");
    shell_.pc.press(Key::Escape);
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(shown(15), "");
    shell_.pc.press(Key::Escape);
    shell_.quit();
}

// --- Save As

class SaveAsTest : public RobotFilesTest {
  protected:
    // HUNTER.CV opened and saved twice from the editor: HUNTER.BAK holds the first save.
    void openAndSaveTwice() {
        shell_.pc.writeFile("HUNTER.CV", "first");
        shell_.start("hunter.cv");
        // 1 and F2 save "1first" and move "first" to HUNTER.BAK. 2 and Escape then save "12first"
        // and move "1first" to the backup.
        shell_.pc.type("1");
        shell_.pc.press(Key::F2);
        shell_.pc.type("2");
        shell_.pc.press(Key::Escape);
        // A fatal ASSERT inside a helper returns only from the helper; the calling test keeps
        // running after it fails.
        ASSERT_EQ(file("HUNTER.CV"), "12first");
        ASSERT_EQ(file("HUNTER.BAK"), "1first");
    }
};

// With a backup present, Save As moves the current text to the new name and restores the backup
// under the old name. HUNTER.BAK is gone afterwards, and no file stays open.
TEST_F(SaveAsTest, TheRobotMovesToItsNewNameAndTheSaveBeforeComesBack) {
    openAndSaveTwice();
    shell_.pc.type("fs");
    ASSERT_TRUE(dialogOpen());
    // The mask is the current file's own name, so the file list holds only that file.
    EXPECT_EQ(shell_.text(kNameFieldRow, kNameFieldCol, 9), "HUNTER.CV") << "the mask";
    EXPECT_EQ(shown(kFirstListRow, kFileListCol, 15), "HUNTER.CV");
    EXPECT_EQ(shown(kFirstListRow + 1, kFileListCol, 15), "");
    shell_.pc.type("scout\r");
    EXPECT_EQ(file("SCOUT.CV"), "12first");
    EXPECT_EQ(file("HUNTER.CV"), "1first");
    EXPECT_FALSE(shell_.pc.fileExists("HUNTER.BAK"));
    EXPECT_FALSE(fileCommandsEnabled()) << "no file is open";
    shell_.quit();
}

// With no backup, Save As only renames. Nothing remains under the old name.
TEST_F(SaveAsTest, WithoutABackupOnlyTheRenameHappens) {
    shell_.pc.writeFile("HUNTER.CV", "never saved");
    shell_.start("hunter.cv");
    shell_.pc.press(Key::Escape);
    shell_.pc.type("fsscout.cv\r");
    EXPECT_EQ(file("SCOUT.CV"), "never saved");
    EXPECT_FALSE(shell_.pc.fileExists("HUNTER.CV"));
    EXPECT_FALSE(fileCommandsEnabled());
    shell_.quit();
}

// A relative path in the new name puts the file in that directory, while the backup returns to
// HUNTER.CV in C:\.
TEST_F(SaveAsTest, IntoAnotherDirectory) {
    std::filesystem::create_directory(shell_.pc.driveC() / "ROBOTS");
    openAndSaveTwice();
    shell_.pc.type("fsrobots\\scout.cv\r");
    EXPECT_EQ(file("ROBOTS/SCOUT.CV"), "12first");
    EXPECT_EQ(file("HUNTER.CV"), "1first");
    shell_.quit();
}

TEST_F(SaveAsTest, ARobotOpenedFromAnotherDirectoryIsRenamedWhereItIs) {
    std::filesystem::create_directory(shell_.pc.driveC() / "SUB");
    shell_.pc.writeFile("SUB/A.CV", "first");
    shell_.start();
    // Opens SUB\A.CV through the dialog; .CV is added to the typed a.
    shell_.pc.type("fosub\\a\r");
    ASSERT_TRUE(editorOpen());
    shell_.pc.type("1");
    shell_.pc.press(Key::F2);
    shell_.pc.type("2");
    shell_.pc.press(Key::Escape);
    ASSERT_EQ(file("SUB/A.BAK"), "1first");
    // A bare name in Save As is taken relative to the robot's own directory, not the DOS current
    // directory.
    shell_.pc.type("fsb\r");
    EXPECT_EQ(file("SUB/B.CV"), "12first");
    EXPECT_EQ(file("SUB/A.CV"), "1first") << "the save before, back under the old name";
    EXPECT_FALSE(shell_.pc.fileExists("SUB/A.BAK"));
    EXPECT_FALSE(shell_.pc.fileExists("B.CV")) << "nothing moved to the current directory";
    EXPECT_FALSE(fileCommandsEnabled());
    shell_.quit();
}

// All cases run on one session in turn. The same name, a cancelled dialog and a name already in
// use each leave all three files and the open robot as they were.
TEST_F(SaveAsTest, NothingHappensForTheSameNameACancelOrATakenName) {
    shell_.pc.writeFile("SCOUT.CV", "another robot");
    openAndSaveTwice();
    struct Case {
        const char* name;
        const char* keys;
    };
    const Case cases[] = {
        {"same name", "fs\r"},
        {"same name typed", "fshunter.cv\r"},
        {"cancelled", "fs\x1B"},
        {"taken name", "fsscout\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell_.pc.type(c.keys);
        EXPECT_FALSE(dialogOpen());
        EXPECT_EQ(file("HUNTER.CV"), "12first");
        EXPECT_EQ(file("HUNTER.BAK"), "1first");
        EXPECT_EQ(file("SCOUT.CV"), "another robot");
        EXPECT_TRUE(fileCommandsEnabled()) << "the robot stays open";
    }
    shell_.pc.type("ee");
    EXPECT_EQ(shown(3), "12first");
    shell_.pc.press(Key::Escape);
    shell_.quit();
}

// Only the text after the last backslash is kept. A drive prefix without a backslash stays, and a
// path ending in a backslash gives an empty name.
TEST(StripDirectory, KeepsWhatFollowsTheLastBackslash) {
    struct Case {
        const char* name;
        const char* stripped;
    };
    const Case cases[] = {
        {"HUNTER.CV", "HUNTER.CV"}, {"C:\\HUNTER.CV", "HUNTER.CV"},
        {"C:\\A\\B\\X.CV", "X.CV"}, {"C:HUNTER.CV", "C:HUNTER.CV"},
        {"\\ROBOTS\\", ""},         {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripDirectory(c.name), c.stripped) << c.name;
    }
}

// --- Stops

TEST(EditorStops, AFileTooLargeForTheEditorEndsTheShell) {
    ShellSession shell;
    // 70000 bytes is more than the 65519 characters the editor can hold.
    shell.pc.writeFile("HUNTER.CV", std::string(70000, 'x'));
    shell.start("hunter.cv");
    // The editor reports the size on the prompt row and waits for a key. The shell then clears the
    // screen to attribute 0x07 and ends with code 1.
    EXPECT_EQ(shell.text(1, 1, 32), " File too large. Press any key..");
    shell.pc.type(" ");
    ASSERT_TRUE(shell.pc.ended());
    EXPECT_EQ(shell.pc.exitCode(), 1);
    EXPECT_EQ(shell.pc.output(), "Error reading HUNTER.CV\n");
    EXPECT_EQ(shell.text(1, 1, 80), std::string(80, ' ')) << "the screen is cleared";
    EXPECT_EQ(shell.text(25, 1, 80), std::string(80, ' '));
    EXPECT_EQ(shell.attr(12, 40), 0x07);
}

TEST(EditorStops, AFileDialogThatCannotBeCreatedEndsTheShell) {
    ShellSession shell;
    // Uses up the heap just before the real SelectFileName, so the dialog cannot be created.
    shell.operations.SelectFileName = [](Shell& s, std::string& name, std::string_view mask) {
        ShellSession::useUpHeap(s);
        SelectFileName(s, name, mask);
    };
    shell.start();
    shell.pc.type("fo");
    ASSERT_TRUE(shell.pc.ended());
    EXPECT_EQ(shell.pc.exitCode(), 1);
    EXPECT_EQ(shell.pc.output(), "Error initializing dialog box: 8\n");
}

// Shrinks the largest free block to 10000 bytes before the editor starts. The shell then ends with
// code 0 and prints nothing.
TEST(EditorStops, NoMemoryForTheEditorEndsTheShellSilently) {
    ShellSession shell;
    shell.operations.EditRobotFile = [](Shell& s, const std::string& name, std::int16_t error,
                                        std::uint16_t line, std::uint16_t column) {
        // Leave exactly 10000 bytes in the largest free block.
        platform::toolkit::Heap& heap = s.toolkit.heap();
        while (heap.largestFree() > 10000) {
            // Each request takes the excess above 10000 bytes, but at least 16, so no zero-size
            // request is made. For example, a largest free block of 60000 bytes gets a first
            // request of 50000.
            heap.allocate(std::max<std::uint32_t>(16, heap.largestFree() - 10000));
        }
        EditRobotFile(s, name, error, line, column);
    };
    shell.start();
    shell.pc.type("fn");
    ASSERT_TRUE(shell.pc.ended());
    EXPECT_EQ(shell.pc.exitCode(), 0);
    EXPECT_EQ(shell.pc.output(), "");
}

} // namespace
} // namespace shell
