// The full-screen editor used as a person uses it: a small DOS program runs it on a file of
// drive C:, the test types keys and reads the screen and the files. The hooks that a program
// installs answer from lists the test fills, and note what they were asked.

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bios/keys.h"
#include "platform/host/harness.h"
#include "platform/toolkit/editor.h"

namespace platform::toolkit {
namespace {

using bios::Key;
using host::Harness;
using host::HarnessOptions;

// A command number of the test's own, bound to F1 in run; the editor's run() returns it like any
// other command, and the loop in run calls run() again when it sees it, so the editor resumes
// after the program has handled it.
constexpr int kHelpCommand = 200;

class EditorTest : public ::testing::Test {
  protected:
    // The options go straight to the harness; FullDiskEditorTest passes a drive with almost no
    // free space this way.
    explicit EditorTest(HarnessOptions options = {}) : pc_(options) {}

    // Runs the editor on `file` until it returns something else than the help command.
    void start(const std::string& file, std::uint32_t capacity = Editor::kMaxCapacity) {
        // The file and capacity are kept in members because run reads them later, when the harness
        // starts EDIT.EXE inside its DOS process.
        file_ = file;
        capacity_ = capacity;
        pc_.install("EDIT.EXE", [this](dos::Process& process) { return run(process); });
        // The editor then waits for keys, so the test goes on typing and reading the screen while
        // pc_.running() holds.
        pc_.start("EDIT.EXE");
    }

    int run(dos::Process& process) {
        Machine& machine = process.machine();
        // The heap begins 0x1000 paragraphs (64 KB) above the program image and ends at the word
        // at offset 2 of the PSP, which DOS sets to the segment just past the program's memory
        // block.
        const auto heapStart = static_cast<std::uint16_t>(process.imageSegment() + 0x1000);
        const std::uint16_t blockEnd = machine.memory().read16(FarPtr{process.psp(), 2});
        Heap heap(heapStart, blockEnd);
        Toolkit toolkit(machine, heap);
        Editor editor(toolkit, Rect{1, 3, 79, 25}, ColourSet{}, capacity_);
        // Exit code 98 marks an editor that was not set up; 99 marks a file that did not load,
        // which FilesThatCannotBeLoadedAreReported checks.
        if (editor.status() != status::kOk) {
            return 98;
        }
        // Column 80 holds the scroll bar, with 178 as the thumb and 176 as the track; tests read
        // them at harness column 79.
        editor.setScrollBar(80, 178, 176);
        editor.keys().bind(key::kF1, kHelpCommand);
        editor.keys().enableMouse(true);
        // The hooks are set before load because load already reports its errors through
        // reportError, as the "File too large" case expects.
        editor.setHooks(hooks(editor));
        if (!editor.load(file_)) {
            return 99;
        }
        editor.draw();
        // editor_ is set only once the text is loaded and drawn, and cleared before returning
        // because the Editor is a local that dies here; line(), column() and all() use it in
        // between.
        editor_ = &editor;
        int command = 0;
        // Each command run() returns is recorded; only kHelpCommand keeps the loop going, and any
        // other value becomes the exit code.
        do {
            command = editor.run();
            commands_.push_back(command);
        } while (command == kHelpCommand);
        editor.erase();
        editor_ = nullptr;
        return command;
    }

    EditorHooks hooks(Editor& editor) {
        EditorHooks h;
        // Builds "line:column", plus " modified" while the text differs from what was saved; tests
        // compare status_ after each key.
        h.statusLine = [this, &editor] {
            status_ = std::to_string(editor.line()) + ":" + std::to_string(editor.column()) +
                      (editor.modified() ? " modified" : "");
        };
        // Records every prompt and answers with the next text the test queued; when the queue is
        // empty it returns false.
        h.prompt = [this](std::string_view prompt, std::string& text, std::size_t, InputOptions) {
            asked_.push_back(std::string(prompt));
            if (prompts_.empty()) {
                return false;
            }
            text = prompts_.front();
            prompts_.pop_front();
            return true;
        };
        // Answers from answers_ in order; with none left it gives answer::kQuit.
        h.askYesNo = [this](std::string_view prompt, bool, bool) {
            asked_.push_back(std::string(prompt));
            if (answers_.empty()) {
                return answer::kQuit;
            }
            const int a = answers_.front();
            answers_.pop_front();
            return a;
        };
        h.reportError = [this](std::string_view message) {
            errors_.push_back(std::string(message));
        };
        // While a prefix key is pending it records "^" and the letter; key + 64 turns the control
        // code back into a letter, e.g. Ctrl-Q is 17 and 17 + 64 is 'Q'. When the prefix is
        // cleared it records "".
        h.keyPrefix = [this](bool pending, KeyCode key) {
            prefixes_.push_back(pending ? "^" + std::string(1, static_cast<char>(key + 64)) : "");
        };
        return h;
    }

    // Screen rows and columns from 1.
    std::string text(int row, int col, int width) const {
        std::string s;
        for (int c = col; c < col + width; ++c) {
            s += static_cast<char>(pc_.character(row - 1, c - 1));
        }
        return s;
    }
    std::string screenLine(int row) const {
        // Reads 79 columns so the scroll bar in column 80 is left out, then trims trailing blanks;
        // on an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
        // is "".
        std::string s = text(row, 1, 79);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    std::uint8_t attr(int row, int col) const { return pc_.attribute(row - 1, col - 1); }

    // Valid only while the editor runs; they dereference editor_.
    int line() const { return editor_->line(); }
    int column() const { return editor_->column(); }
    std::string all() const { return editor_->text().all(); }

    // letter - '@' gives the control code, e.g. 'K' (75) - 64 = 11; callers pass upper-case
    // letters.
    void ctrl(char letter) { pc_.type(std::string(1, static_cast<char>(letter - '@'))); }
    void ctrlK(char second) {
        ctrl('K');
        pc_.type(std::string(1, second));
    }
    void ctrlQ(char second) {
        ctrl('Q');
        pc_.type(std::string(1, second));
    }
    // Ctrl-K x saves and leaves; a failing ASSERT_TRUE here returns from this helper only, not
    // from the test.
    void saveAndLeave() {
        ctrlK('x');
        ASSERT_TRUE(pc_.ended());
        EXPECT_EQ(pc_.exitCode(), editor_command::kSaveAndExit);
    }

    Harness pc_;
    std::string file_;
    std::uint32_t capacity_ = Editor::kMaxCapacity;
    Editor* editor_ = nullptr;
    // Every value run() returned, in order.
    std::vector<int> commands_;
    std::string status_;
    // The tests fill these queues before the key that asks, and the hooks consume them front
    // first.
    std::deque<std::string> prompts_;
    std::deque<int> answers_;
    std::vector<std::string> asked_;
    std::vector<std::string> errors_;
    std::vector<std::string> prefixes_;
};

TEST_F(EditorTest, ShowsTheFileWithItsScrollBarAndTheCursorAtTheStart) {
    pc_.writeFile("HUNTER.CV", "PROGRAM Hunter;\r\n\tVAR X;\r\nBEGIN\r\nEND.\r\n");
    start("HUNTER.CV");
    EXPECT_EQ(screenLine(3), "PROGRAM Hunter;");
    // The tab expands up to column 9.
    EXPECT_EQ(screenLine(4), "        VAR X;") << "a tab stops at the ninth column";
    EXPECT_EQ(screenLine(6), "END.");
    EXPECT_EQ(screenLine(7), "");
    EXPECT_EQ(attr(3, 1), 0x1F);
    EXPECT_EQ(text(1, 1, 80), std::string(80, ' ')) << "rows 1 and 2 are the program's";
    // Harness row 2, column 79 is screen row 3, column 80: the top of the editor window Rect{1, 3,
    // 79, 25}.
    EXPECT_EQ(pc_.character(2, 79), 178) << "thumb at the top of the scroll bar";
    EXPECT_EQ(pc_.character(24, 79), 176);
    // Row 2 from 0 is screen row 3, the window's first text row.
    EXPECT_EQ(pc_.cursor().row, 2);
    EXPECT_EQ(pc_.cursor().column, 0);
    EXPECT_EQ(status_, "1:1");
    pc_.press(Key::Escape);
    ASSERT_TRUE(pc_.ended());
    EXPECT_EQ(pc_.exitCode(), command::kEscape);
    EXPECT_EQ(pc_.readFile("HUNTER.CV"), "PROGRAM Hunter;\r\n\tVAR X;\r\nBEGIN\r\nEND.\r\n");
}

TEST_F(EditorTest, CursorKeysMoveAsTheClassicEditorsDo) {
    pc_.writeFile("A.CV", "alpha beta\r\n  gamma\r\n\r\nlast line here\r\n");
    start("A.CV");
    struct Step {
        const char* name;
        std::function<void()> keys;
        int line, column;
    };
    // The text has a fifth, empty line after the last CRLF, which is where page down and end of
    // text land; "  gamma" has 7 characters, so End goes to column 8 and Right past it to column
    // 9.
    const Step steps[] = {
        {"right", [&] { pc_.press(Key::Right); }, 1, 2},
        {"ctrl-f word right", [&] { ctrl('F'); }, 1, 7},
        {"ctrl-right over the line end", [&] { pc_.press(Key::Right, bios::modifier::kCtrl); }, 2,
         3},
        {"end", [&] { pc_.press(Key::End); }, 2, 8},
        {"right into free space", [&] { pc_.press(Key::Right); }, 2, 9},
        {"down keeps the column", [&] { pc_.press(Key::Down); }, 3, 9},
        {"ctrl-a word left", [&] { ctrl('A'); }, 2, 3},
        {"home", [&] { pc_.press(Key::Home); }, 2, 1},
        {"ctrl-c page down", [&] { ctrl('C'); }, 5, 1},
        {"ctrl-r page up", [&] { ctrl('R'); }, 1, 1},
        {"ctrl-q c end of text", [&] { ctrlQ('c'); }, 5, 1},
        {"ctrl-e up", [&] { ctrl('E'); }, 4, 1},
        {"ctrl-q d line end", [&] { ctrlQ('d'); }, 4, 15},
        {"ctrl-s left", [&] { ctrl('S'); }, 4, 14},
        {"ctrl-pgup start of text", [&] { pc_.press(Key::PageUp, bios::modifier::kCtrl); }, 1, 1},
        {"ctrl-x down", [&] { ctrl('X'); }, 2, 1},
        {"ctrl-q x window bottom", [&] { ctrlQ('x'); }, 5, 1},
        {"ctrl-q e window top", [&] { ctrlQ('e'); }, 1, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.keys();
        EXPECT_EQ(line(), step.line);
        EXPECT_EQ(column(), step.column);
    }
    // Four Ctrl-Q chords, each shown as "^Q" while pending and cleared once the second key comes.
    EXPECT_EQ(prefixes_, (std::vector<std::string>{"^Q", "", "^Q", "", "^Q", "", "^Q", ""}));
    pc_.press(Key::Escape);
}

TEST_F(EditorTest, TypingSavingAndTheBackup) {
    pc_.writeFile("ROBOT.CV", "BEGIN\r\nEND.\r\n");
    pc_.writeFile("ROBOT.BAK", "an older backup");
    start("ROBOT.CV");
    pc_.press(Key::End);
    // Enter after "BEGIN" and then again after "  X := 1;"; the second new line gets the two
    // spaces by itself, and "  Y := 2;" has 9 characters, hence column 10.
    pc_.type("\r  X := 1;\rY := 2;");
    EXPECT_EQ(all(), "BEGIN\r\n  X := 1;\r\n  Y := 2;\r\nEND.\r\n") << "the indent is kept";
    EXPECT_EQ(status_, "3:10 modified");
    EXPECT_EQ(screenLine(5), "  Y := 2;");
    // Overwrite mode: "ZZ" replaces the two leading spaces, and the 0-based cursor column 2
    // matches the status 3:3.
    pc_.press(Key::Insert); // overwrite
    pc_.press(Key::Home);
    pc_.type("ZZ");
    EXPECT_EQ(editor_->text().lineText(2), "ZZY := 2;");
    EXPECT_EQ(pc_.cursor().column, 2);
    pc_.press(Key::F2);
    EXPECT_EQ(status_, "3:3");
    EXPECT_EQ(pc_.readFile("ROBOT.CV"), "BEGIN\r\n  X := 1;\r\nZZY := 2;\r\nEND.\r\n");
    // The backup holds the file as it was before this save, replacing the older backup.
    EXPECT_EQ(pc_.readFile("ROBOT.BAK"), "BEGIN\r\nEND.\r\n");
    pc_.type("!");
    saveAndLeave();
    EXPECT_EQ(pc_.readFile("ROBOT.CV"), "BEGIN\r\n  X := 1;\r\nZZ! := 2;\r\nEND.\r\n");
    // The second save moves the first saved version into the backup.
    EXPECT_EQ(pc_.readFile("ROBOT.BAK"), "BEGIN\r\n  X := 1;\r\nZZY := 2;\r\nEND.\r\n");
}

TEST_F(EditorTest, ABackupThatCannotBeMadeStopsTheSave) {
    pc_.writeFile("ROBOT.CV", "saved\r\n");
    pc_.writeFile("ROBOT.BAK", "older\r\n");
    // The backup is made read-only on the host, so it cannot be replaced.
    std::filesystem::permissions(pc_.driveC() / "ROBOT.BAK", std::filesystem::perms::owner_read);
    start("ROBOT.CV");
    pc_.type("new ");
    pc_.press(Key::F2);
    EXPECT_EQ(errors_, std::vector<std::string>{"Error making backup file"});
    EXPECT_EQ(pc_.readFile("ROBOT.CV"), "saved\r\n") << "the previous version stays";
    EXPECT_EQ(pc_.readFile("ROBOT.BAK"), "older\r\n");
    EXPECT_EQ(status_, "1:5 modified") << "the text stays to be saved";
    ctrlK('q');
}

// When the process is ended from outside, text that is not saved goes to the first free
// recovery name beside the file; no file is ever overwritten, and saved text needs none.
TEST_F(EditorTest, UnsavedTextIsKeptUnderAFreeRecoveryName) {
    pc_.writeFile("ROBOT.CV", "saved\r\n");
    pc_.writeFile("ROBOT.S01", "someone's\r\n");
    struct Case {
        const char* typed;
        const char* keptAs;
    };
    // The first run keeps its text as ROBOT.SAV; in the second run ROBOT.SAV and ROBOT.S01 are
    // taken, so ROBOT.S02 is used. preserveWork ends the process from outside.
    for (const Case& c : {Case{"one ", "ROBOT.SAV"}, Case{"two ", "ROBOT.S02"}}) {
        start("ROBOT.CV");
        pc_.type(c.typed);
        pc_.preserveWork();
        EXPECT_EQ(pc_.readFile(c.keptAs), std::string(c.typed) + "saved\r\n");
        ctrlK('q');
        ASSERT_TRUE(pc_.ended());
    }
    EXPECT_EQ(pc_.readFile("ROBOT.SAV"), "one saved\r\n");
    EXPECT_EQ(pc_.readFile("ROBOT.S01"), "someone's\r\n");
    EXPECT_EQ(pc_.readFile("ROBOT.CV"), "saved\r\n");

    // After F2 saves, there is nothing to keep, so ROBOT.S03, the next free name, is not made.
    start("ROBOT.CV");
    pc_.type("three ");
    pc_.press(Key::F2);
    pc_.preserveWork();
    EXPECT_FALSE(pc_.fileExists("ROBOT.S03"));
    ctrlK('q');
}

TEST_F(EditorTest, ANewFileStartsEmptyAndIsWrittenOnLeaving) {
    start("NONAME.CV");
    EXPECT_EQ(all(), "");
    saveAndLeave();
    EXPECT_TRUE(pc_.fileExists("NONAME.CV"));
    EXPECT_EQ(pc_.readFile("NONAME.CV"), "");
    // No backup, since no earlier file existed.
    EXPECT_FALSE(pc_.fileExists("NONAME.BAK"));
}

TEST_F(EditorTest, LeavingAnUnchangedFileKeepsItsBackup) {
    pc_.writeFile("A.CV", "new");
    pc_.writeFile("A.BAK", "old");
    start("A.CV");
    saveAndLeave();
    EXPECT_EQ(pc_.readFile("A.BAK"), "old");
}

TEST_F(EditorTest, QuitAndEscapeReturnWithoutSaving) {
    pc_.writeFile("A.CV", "text");
    start("A.CV");
    pc_.type("more ");
    // F1 makes run() return kHelpCommand, and the loop in run resumes the editor.
    pc_.press(Key::F1);
    EXPECT_EQ(commands_, std::vector<int>{kHelpCommand});
    EXPECT_TRUE(pc_.running()) << "the program goes on after its own command";
    ctrlK('q');
    ASSERT_TRUE(pc_.ended());
    EXPECT_EQ(pc_.exitCode(), editor_command::kQuit);
    EXPECT_EQ(pc_.readFile("A.CV"), "text");

    start("A.CV");
    pc_.type("x");
    ctrl('K');
    // Ctrl-Q sends code 17 as the second key of the Ctrl-K chord.
    ctrl('Q'); // the second key as a Ctrl key counts the same
    EXPECT_EQ(pc_.exitCode(), editor_command::kQuit);
}

TEST_F(EditorTest, WordWrapMovesTheLastWordToAnIndentedLine) {
    start("W.CV");
    // A four-space indent, then 14 times "word " (70 characters); "wrapped" goes past the margin
    // and moves to a new line with the same indent. The space at the break is dropped, and the
    // cursor ends at 4 + 7 + 1 = 12.
    pc_.type("    ");
    std::string words;
    while (words.size() < 70) {
        words += "word ";
    }
    pc_.type(words + "wrapped");
    ASSERT_EQ(editor_->text().lineCount(), 2u);
    EXPECT_EQ(editor_->text().lineText(0), "    " + words.substr(0, words.size() - 1));
    EXPECT_EQ(editor_->text().lineText(1), "    wrapped");
    EXPECT_EQ(line(), 2);
    EXPECT_EQ(column(), 12);

    // Ctrl-O then w turns word wrap off.
    ctrl('O');
    pc_.type("w"); // word wrap off
    pc_.press(Key::Home);
    // 80 characters typed from Home leave the cursor at column 81, beyond the 79-column window, so
    // the view scrolls and the cursor sits at harness column 78.
    pc_.type(std::string(80, 'x'));
    EXPECT_EQ(editor_->text().lineCount(), 2u);
    EXPECT_EQ(column(), 81);
    EXPECT_EQ(text(4, 1, 79), std::string(78, 'x') + " ") << "scrolled sideways";
    EXPECT_EQ(pc_.cursor().column, 78);
    pc_.press(Key::Escape);
}

TEST_F(EditorTest, SmartAndFixedTabs) {
    pc_.writeFile("T.CV", "IF X THEN   Y := 1;\r\n");
    start("T.CV");
    ctrlQ('c');
    pc_.type("\t");
    EXPECT_EQ(column(), 4) << "under the next word on the line above";
    pc_.type("\t\t");
    EXPECT_EQ(column(), 13);
    EXPECT_EQ(all(), "IF X THEN   Y := 1;\r\n") << "the tab only moves in free space";
    pc_.type("Z");
    EXPECT_EQ(editor_->text().lineText(1), "            Z");
    // Ctrl-O then t switches to fixed tabs: from Home a tab inserts 8 spaces before the 12 that
    // are there and lands in column 9.
    ctrl('O');
    pc_.type("t"); // fixed tabs
    pc_.press(Key::Home);
    pc_.type("\t");
    EXPECT_EQ(editor_->text().lineText(1), "                    Z");
    EXPECT_EQ(column(), 9);
    pc_.press(Key::Escape);
}

TEST_F(EditorTest, BlocksCopyMoveAndDeleteAreEachOneUndoStep) {
    pc_.writeFile("B.CV", "one\r\ntwo\r\nthree\r\n");
    start("B.CV");
    // Ctrl-K l marks the current line as the block; it is drawn in 0x70 while other text stays
    // 0x1F.
    ctrlK('l'); // the first line
    EXPECT_EQ(attr(3, 1), 0x70) << "the block is shown";
    EXPECT_EQ(attr(4, 1), 0x1F);
    ctrlQ('c');
    // Copies the block to the cursor at the end of the text; the copy becomes the block that
    // Ctrl-K v moves and Ctrl-K y deletes.
    ctrlK('c');
    EXPECT_EQ(all(), "one\r\ntwo\r\nthree\r\none\r\n");
    ctrlQ('r');
    pc_.press(Key::Down);
    ctrlK('v'); // the copy moves up before "two"
    EXPECT_EQ(all(), "one\r\none\r\ntwo\r\nthree\r\n");
    ctrlK('y');
    EXPECT_EQ(all(), "one\r\ntwo\r\nthree\r\n");

    // Each Ctrl-U takes back one step, first the delete and then the move; Ctrl-Q u redoes the
    // move, and two more undos take back the move and the copy.
    ctrl('U');
    EXPECT_EQ(all(), "one\r\none\r\ntwo\r\nthree\r\n");
    ctrl('U');
    EXPECT_EQ(all(), "one\r\ntwo\r\nthree\r\none\r\n") << "the move was one step";
    ctrlQ('u');
    EXPECT_EQ(all(), "one\r\none\r\ntwo\r\nthree\r\n");
    ctrl('U');
    ctrl('U');
    EXPECT_EQ(all(), "one\r\ntwo\r\nthree\r\n");
    // The undos reach the saved state again, so " modified" is gone.
    EXPECT_EQ(status_, "4:1") << "where the copy was made, and nothing is modified";
    pc_.type("x");
    ctrlQ('u');
    EXPECT_EQ(all(), "one\r\ntwo\r\nthree\r\nx") << "a new edit leaves nothing to redo";
    pc_.press(Key::Escape);
}

TEST_F(EditorTest, UndoTakesBackTypingAWordAtATime) {
    start("U.CV");
    pc_.type("BEGIN END");
    // Alt-Backspace removes the word before the cursor, leaving it just after "BEGIN" at column 6.
    pc_.press(Key::Backspace, bios::modifier::kAlt);
    EXPECT_EQ(all(), "BEGIN");
    EXPECT_EQ(column(), 6);
    ctrl('U');
    EXPECT_EQ(all(), "");
    EXPECT_EQ(status_, "1:1") << "back at the saved state";
    ctrl('U');
    pc_.press(Key::Escape);
}

TEST_F(EditorTest, BlockIndentAndUnindent) {
    pc_.writeFile("I.CV", "a\r\n b\r\n\r\nc\r\n");
    start("I.CV");
    // Ctrl-K b at the start, Ctrl-Q c, then Ctrl-K k marks the whole text; Ctrl-K i adds one space
    // to each line that has text.
    ctrlK('b');
    ctrlQ('c');
    ctrlK('k');
    ctrlK('i');
    EXPECT_EQ(all(), " a\r\n  b\r\n\r\n c\r\n") << "empty lines stay empty";
    // Two unindents take " b" back to "b", while lines with no leading space are left as they are.
    ctrlK('u');
    ctrlK('u');
    EXPECT_EQ(all(), "a\r\nb\r\n\r\nc\r\n");
    pc_.press(Key::Escape);
}

TEST_F(EditorTest, DeletingCharactersWordsAndLines) {
    pc_.writeFile("D.CV", "alpha beta\r\ngamma\r\ndelta\r\n");
    start("D.CV");
    // Ctrl-T deletes the word at the cursor together with the space after it.
    ctrl('T');
    EXPECT_EQ(editor_->text().lineText(0), "beta");
    pc_.press(Key::End);
    // End then Right puts the cursor at column 6, past the end of "beta", so Delete pulls "gamma"
    // in there with a space to fill the gap.
    pc_.press(Key::Right);
    pc_.press(Key::Delete); // joins the next line at the cursor's column
    EXPECT_EQ(editor_->text().lineText(0), "beta gamma");
    pc_.press(Key::Backspace);
    EXPECT_EQ(editor_->text().lineText(0), "betagamma");
    // Ctrl-Y deletes the whole line, and Ctrl-Q y deletes from the cursor to the line end.
    ctrl('Y');
    EXPECT_EQ(all(), "delta\r\n");
    pc_.press(Key::Home);
    pc_.press(Key::Right);
    ctrlQ('y');
    EXPECT_EQ(all(), "d\r\n");
    // Down goes to the empty line after the last CRLF.
    pc_.press(Key::Down);
    pc_.press(Key::Backspace); // in free space: only moves
    pc_.press(Key::Backspace); // joins with the line above
    EXPECT_EQ(all(), "d");
    pc_.press(Key::Escape);
}

TEST_F(EditorTest, FindAndReplace) {
    pc_.writeFile("F.CV", "x := x + 1;\r\nfix := X;\r\n");
    start("F.CV");
    // Find "x" with option W (whole words): the first match is at column 1, the second at column
    // 6, and the cursor stops after each.
    prompts_ = {"x", "W"};
    ctrlQ('f');
    EXPECT_EQ(asked_, (std::vector<std::string>{"Find: ", "Options (U W B G L): "}));
    EXPECT_EQ(column(), 2) << "after the first whole word";
    ctrl('L');
    EXPECT_EQ(column(), 7);
    EXPECT_TRUE(errors_.empty());
    ctrl('L'); // "fix" and "X" are no whole words in that case
    EXPECT_EQ(errors_, std::vector<std::string>{"Search string not found"});

    // Every match, asking each time: yes, no, then all the rest.
    asked_.clear();
    // U ignores case and G searches the whole text, so "X" and the "x" inside "fix" match as well;
    // Yes replaces the first, No skips the second, and All replaces the rest without asking again.
    prompts_ = {"x", "Y", "GU"};
    answers_ = {answer::kYes, answer::kNo, answer::kAll};
    ctrlQ('a');
    EXPECT_EQ(all(), "Y := x + 1;\r\nfiY := Y;\r\n");
    EXPECT_EQ(asked_,
              (std::vector<std::string>{"Find: ", "Replace with: ", "Options (U W B G L N): ",
                                        "Replace", "Replace", "Replace"}));
    ctrl('U');
    EXPECT_EQ(all(), "x := x + 1;\r\nfix := X;\r\n") << "the whole replace is one step";

    // Without asking.
    prompts_ = {"x", "count", "gn"};
    ctrlQ('a');
    EXPECT_EQ(all(), "count := count + 1;\r\nficount := X;\r\n");
    pc_.press(Key::Escape);
}

TEST_F(EditorTest, FindNextRepeatsAReplaceOneMatchAtATime) {
    pc_.writeFile("F.CV", "a1 a2 a3 a4\r\n");
    start("F.CV");
    // An empty options answer searches from the cursor to the next match only.
    prompts_ = {"a", "b", ""};
    answers_ = {answer::kYes};
    ctrlQ('a');
    EXPECT_EQ(all(), "b1 a2 a3 a4\r\n") << "without G only the next match";
    EXPECT_EQ(column(), 2);

    asked_.clear();
    answers_ = {answer::kYes};
    ctrl('L');
    EXPECT_EQ(all(), "b1 b2 a3 a4\r\n");
    EXPECT_EQ(asked_, std::vector<std::string>{"Replace"});
    // "a3" spans columns 7–8; declining it leaves the cursor after its first letter, at column 8.
    answers_ = {answer::kQuit}; // Escape: this match is passed by
    ctrl('L');
    EXPECT_EQ(all(), "b1 b2 a3 a4\r\n");
    EXPECT_EQ(column(), 8);
    answers_ = {answer::kYes};
    ctrl('L');
    EXPECT_EQ(all(), "b1 b2 a3 b4\r\n");
    EXPECT_TRUE(errors_.empty());
    ctrl('L');
    EXPECT_EQ(errors_, std::vector<std::string>{"Search string not found"});
    pc_.press(Key::Escape);
}

TEST_F(EditorTest, ReplaceInsideTheBlockBackwardsAndQuitting) {
    pc_.writeFile("F.CV", "ab ab ab ab\r\n");
    start("F.CV");
    // Three Rights put the cursor at column 4; the block then runs to column 9, covering "ab ab".
    for (int i = 0; i < 3; ++i) {
        pc_.press(Key::Right);
    }
    ctrlK('b');
    for (int i = 0; i < 5; ++i) {
        pc_.press(Key::Right);
    }
    ctrlK('k'); // the block holds the second and third "ab"
    // L limits the search to the block, B goes backwards and N does not ask.
    prompts_ = {"ab", "X", "LBN"};
    ctrlQ('a');
    EXPECT_EQ(all(), "ab X X ab\r\n");
    EXPECT_EQ(column(), 4) << "at the last replacement made, the first in the text";

    // Quitting stops at the match it was asked about.
    prompts_ = {"ab", "Y", "G"};
    // With G the search starts at the top: the "ab" at column 1 is declined and Quit comes at the
    // one at column 8, where the cursor stays.
    answers_ = {answer::kNo, answer::kQuit};
    ctrlQ('a');
    EXPECT_EQ(all(), "ab X X ab\r\n");
    EXPECT_EQ(column(), 8);
    pc_.press(Key::Escape);
}

TEST_F(EditorTest, GoToALineAndMoveToAnErrorPlace) {
    std::string text;
    for (int i = 1; i <= 100; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    pc_.writeFile("G.CV", text);
    start("G.CV");
    prompts_ = {"60"};
    ctrlQ('g');
    EXPECT_EQ(line(), 60);
    EXPECT_EQ(screenLine(pc_.cursor().row + 1), "line 60");
    EXPECT_EQ(pc_.cursor().row, 2 + 11) << "the line is shown in the middle";
    EXPECT_EQ(pc_.character(2 + 12, 79), 178) << "the thumb follows";
    pc_.press(Key::Escape);
}

TEST_F(EditorTest, ReadAndWriteBlocksThroughFiles) {
    pc_.writeFile("MAIN.CV", "BEGIN\r\nEND.\r\n");
    pc_.writeFile("PART.INC", "X := 1;\r\n");
    start("MAIN.CV");
    pc_.press(Key::Down);
    prompts_ = {"PART.INC"};
    ctrlK('r');
    EXPECT_EQ(all(), "BEGIN\r\nX := 1;\r\nEND.\r\n");
    EXPECT_EQ(attr(4, 1), 0x70) << "what was read is the block";
    prompts_ = {"OUT.TXT"};
    ctrlK('w');
    EXPECT_EQ(pc_.readFile("OUT.TXT"), "X := 1;\r\n");
    prompts_ = {"MISSING.INC"};
    ctrlK('r');
    EXPECT_EQ(errors_, std::vector<std::string>{"Error reading file"});
    pc_.press(Key::Escape);
}

TEST_F(EditorTest, SavingUnderANewNameChangesTheFileName) {
    pc_.writeFile("OLD.CV", "text");
    start("OLD.CV");
    prompts_ = {"NEW.CV"};
    // Ctrl-K n saves under the new name, and the old file stays as it was.
    ctrlK('n');
    EXPECT_EQ(editor_->fileName(), "NEW.CV");
    EXPECT_TRUE(editor_->fileNameChanged());
    EXPECT_EQ(pc_.readFile("NEW.CV"), "text");
    EXPECT_EQ(pc_.readFile("OLD.CV"), "text");
    pc_.press(Key::Escape);
}

TEST_F(EditorTest, TheMousePlacesTheCursorAndTheScrollBarJumps) {
    std::string text;
    for (int i = 1; i <= 200; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    pc_.writeFile("M.CV", text);
    start("M.CV");
    // The click takes harness row and column from 0: row 4 is the third text row and column 3 is
    // text column 4.
    pc_.click(4, 3); // row 5, column 4
    EXPECT_EQ(line(), 3);
    EXPECT_EQ(column(), 4);
    pc_.click(24, 79); // the bottom of the scroll bar
    EXPECT_EQ(line(), 201);
    pc_.press(Key::Escape);
}

TEST_F(EditorTest, FilesThatCannotBeLoadedAreReported) {
    // With a capacity of 102, the 101-byte file is refused, while the 100-byte one loads but has
    // no room for one more typed character.
    pc_.writeFile("BIG.CV", std::string(101, 'x'));
    pc_.writeFile("FITS.CV", std::string(100, 'x'));
    start("BIG.CV", 102);
    EXPECT_EQ(pc_.exitCode(), 99);
    EXPECT_EQ(errors_, std::vector<std::string>{"File too large"});

    errors_.clear();
    start("FITS.CV", 102);
    EXPECT_TRUE(pc_.running());
    pc_.type("y");
    EXPECT_EQ(errors_, std::vector<std::string>{"Text buffer full"});
    pc_.press(Key::Escape);

    errors_.clear();
    // The directory does not exist, so loading reports a read error and run exits with 99.
    start("NOWHERE\\A.CV");
    EXPECT_EQ(pc_.exitCode(), 99);
    EXPECT_EQ(errors_, std::vector<std::string>{"Error reading file"});
}

TEST_F(EditorTest, AFullFileOf64KilobytesLoadsAndSaves) {
    std::string text;
    // Lines of 80 bytes (78 letters and CRLF), one letter per line from a to z in turn, added
    // while another line still fits in 65519 bytes.
    while (text.size() + 80 <= 65519) {
        text += std::string(78, 'a' + static_cast<char>(text.size() / 80 % 26)) + "\r\n";
    }
    pc_.writeFile("FULL.CV", text);
    start("FULL.CV");
    ctrlQ('c');
    // text.size() / 80 is the number of lines; end of text is the empty line after them, hence +
    // 1.
    EXPECT_EQ(line(), static_cast<int>(text.size() / 80) + 1);
    pc_.type("z");
    EXPECT_EQ(errors_, std::vector<std::string>{}) << "room for a few more";
    // The undo removes the "z", so the save writes the file unchanged.
    ctrl('U');
    saveAndLeave();
    EXPECT_EQ(pc_.readFile("FULL.CV"), text);
}

class FullDiskEditorTest : public EditorTest {
  protected:
    // 10 free bytes are too few for the 45-byte text.
    static HarnessOptions fullDisk() {
        HarnessOptions options;
        options.dos.drives[0].freeBytes = 10;
        return options;
    }
    FullDiskEditorTest() : EditorTest(fullDisk()) {}
};

TEST_F(FullDiskEditorTest, ASaveThatFailsKeepsTheOldFileAndTheChanges) {
    pc_.writeFile("A.CV", "short");
    start("A.CV");
    pc_.type(std::string(40, 'y'));
    ctrlK('x');
    EXPECT_TRUE(pc_.running()) << "the editor stays open";
    EXPECT_EQ(errors_, std::vector<std::string>{"Error writing file"});
    EXPECT_EQ(status_, "1:41 modified");
    EXPECT_EQ(pc_.readFile("A.CV"), "short");
    // The failed save leaves no backup either.
    EXPECT_FALSE(pc_.fileExists("A.BAK"));
    ctrlK('q');
    EXPECT_EQ(pc_.exitCode(), editor_command::kQuit);
}

} // namespace
} // namespace platform::toolkit
