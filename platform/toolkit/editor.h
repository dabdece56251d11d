#pragma once
// The full-screen text editor: a window without border that shows a text buffer of a fixed
// capacity, a vertical scroll bar, and the classic text-mode editor keys (see editor_keys.h).
// The program that uses it installs hooks for what it shows outside the window: the status
// line, one-line prompts and questions, error messages and a pending two-key command. Running
// the editor returns a command: command::kEscape, editor_command::kQuit, kSaveAndExit (after the
// text was saved) or any command a program bound in keys() beyond the editor's own.
//
// The text lives in the program's heap (the capacity is taken at creation); lines end with
// CR LF as in DOS text, and a file is read and written byte for byte. Saving can first rename an
// existing file to the same name with the extension ".BAK". Lines, columns and the cursor are
// counted from 1 outside the editor; the column is the screen column in the line (tabs in the
// text stop at every eighth column) and is at most kMaxColumn.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/dos_names.h"
#include "platform/toolkit/editor_keys.h"
#include "platform/toolkit/heap.h"
#include "platform/toolkit/input_line.h"
#include "platform/toolkit/text_buffer.h"
#include "platform/toolkit/text_search.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/types.h"
#include "platform/toolkit/undo.h"

namespace platform::toolkit {

struct EditorModes {
    bool insert = true;
    bool autoIndent = true;
    bool wordWrap = true;
    bool smartTabs = true;
    bool backup = true; // saving keeps the previous file as NAME.BAK
};

// The answers of the yes/no question.
namespace answer {
constexpr int kNo = 0;
constexpr int kYes = 1;
constexpr int kQuit = 2; // Q, or Escape
constexpr int kAll = 3;
} // namespace answer

struct EditorHooks {
    // The editor's state changed: the program shows it.
    std::function<void()> statusLine;
    // A one-line input; false when cancelled.
    std::function<bool(std::string_view prompt, std::string& text, std::size_t maxLength,
                       InputOptions options)>
        prompt;
    // One of the answers above.
    std::function<int(std::string_view prompt, bool defaultYes, bool offerAllQuit)> askYesNo;
    // A file name; false when cancelled, or when the name is not right for the use.
    std::function<bool(std::string_view prompt, InputOptions options, bool forWriting,
                       bool mustExist, std::size_t maxLength, std::string_view defaultExtension,
                       std::string& name)>
        askFileName;
    // Shows an error and waits for a key.
    std::function<void(std::string_view message)> reportError;
    // The first key of a two-key command is pending (`pending`), or no longer.
    std::function<void(bool pending, KeyCode key)> keyPrefix;
};

// While it has text that is not saved, the editor is one of the machine's keepers of unsaved
// work: when the process is ended from outside, the text goes to a recovery file beside its
// file (RecoveryFileName), never over an existing file.
class Editor : private WorkKeeper {
  public:
    static constexpr std::uint32_t kMaxCapacity = 65521;
    static constexpr int kMaxColumn = 255;
    static constexpr int kTabWidth = 8;
    static constexpr int kRightMargin = 78; // word wrap keeps lines within this column

    // A text area of `area` (no border) and a text buffer of `capacity` bytes (at most
    // kMaxCapacity), of which all but two can hold text. status() tells whether the heap had
    // room for it.
    Editor(Toolkit& toolkit, Rect area, const ColourSet& colours, std::uint32_t capacity);
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    int status() const { return status_; }

    // A vertical scroll bar in screen column `column` beside the text rows: `track` for its
    // length and `thumb` for the cursor's place in the text.
    void setScrollBar(int column, std::uint8_t thumb, std::uint8_t track);
    void setHooks(EditorHooks hooks) { hooks_ = std::move(hooks); }
    KeyTable& keys() { return keys_; }
    EditorModes& modes() { return modes_; }
    const EditorModes& modes() const { return modes_; }

    // --- Files

    // Loads a file; a name that does not exist gives an empty text under that name. A name
    // that cannot be read (a bad path, an unreadable file, more text than the buffer holds) is
    // reported through the error hook and gives false.
    bool load(std::string_view name);
    // Writes the text to its file (with the backup when that mode is on). Errors are reported
    // through the error hook and give false; the text then stays modified.
    bool save();
    const std::string& fileName() const { return fileName_; }
    // Set when the editor's own commands gave the text another file name.
    bool fileNameChanged() const { return fileNameChanged_; }
    void clearFileNameChanged() { fileNameChanged_ = false; }

    // --- Showing and running

    // Saves the whole screen and draws the text.
    int draw();
    // Puts the screen back as it was before draw.
    void erase();
    bool shown() const { return saved_.valid(); }
    // Moves the cursor to a line and to the character at `column` in it (counted from 1; 0
    // counts as 1), and shows it.
    void moveTo(int line, int column);
    // Edits until a command ends the run (see the top of this file).
    int run();

    // --- State

    int line() const { return static_cast<int>(cursorLine_) + 1; }
    int column() const { return cursorColumn_ + 1; }
    std::uint32_t bytesInUse() const { return text_ ? text_->size() : 0; }
    std::uint32_t capacity() const { return capacity_; }
    bool modified() const { return !undo_.atSaved(); }
    const TextBuffer& text() const { return *text_; }
    // The marked block as positions in the text, when one is marked and shown.
    std::optional<std::pair<TextBuffer::Pos, TextBuffer::Pos>> block() const;

  private:
    using Pos = TextBuffer::Pos;

    // --- Positions
    Pos cursorPos() const;
    int columnOf(Pos pos) const;
    // The position of screen column `column` in `line`, or the line's end when the column is
    // beyond it.
    Pos posAtColumn(std::uint32_t line, int column) const;
    void placeCursor(Pos pos);
    int lineWidth(std::uint32_t line) const; // in screen columns
    int indentOf(std::uint32_t line) const;
    std::string lineIndent(std::uint32_t line, int upToColumn) const;

    // --- Changes (every change to the text goes through these two)
    bool insertText(Pos at, std::string_view text);
    std::string eraseText(Pos at, std::uint32_t count);
    void applyChange(const UndoLog::Change& change);
    void adjustMarks(Pos at, std::int64_t delta, std::uint32_t erased);
    // Pads the line with blanks up to the cursor when it stands beyond the line's end.
    bool padToCursor();

    // --- Commands: perform runs the handler bound to an editor command, one step of undo
    using Handler = void (Editor::*)();
    static Handler handlerFor(int command);
    std::optional<int> perform(int command, KeyCode key);
    void typeCharacter(std::uint8_t c);
    void typeLiteral();
    int readPrefix(int prefix);
    void mouse(const Event& event);

    // Moving
    void charLeft();
    void charRight();
    void wordLeft();
    void wordRight();
    void lineUp();
    void lineDown();
    void scrollUp();
    void scrollDown();
    void pageUp();
    void pageDown();
    void toLineStart();
    void toLineEnd();
    void toWindowTop();
    void toWindowBottom();
    void toFileStart();
    void toFileEnd();
    void toBlockBegin();
    void toBlockEnd();
    void gotoLine();

    // Typing and deleting
    void wrapLine();
    void breakLine();
    void insertLine();
    void newLine(bool moveCursor);
    void backspace();
    void deleteChar();
    void deleteWord();
    void deleteLine();
    void deleteToLineEnd();
    void tab();
    void undoStep(bool redo);

    // Blocks
    void markBlockBegin();
    void markBlockEnd();
    void markWord();
    void markLine();
    void toggleBlockHidden();
    void copyBlock();
    void moveBlock();
    void copyBlockToCursor(bool move);
    void deleteBlock();
    void indentBlock();
    void unindentBlock();
    void shiftBlock(bool indent);

    // Modes
    void toggleInsert();
    void toggleAutoIndent();
    void toggleWordWrap();
    void toggleTabs();

    // Files (editor_files.cpp)
    void saveText();
    void saveUnderNewName();
    bool saveIfNeeded();
    void readBlock();
    void writeBlock();
    void preserve(Machine& machine) override;
    std::uint16_t runningProgram() const;

    // Search
    void find();
    void replace();
    void askAndSearch(bool replace);
    void findNext();
    // Goes from the cursor to the next match and, when replacing, replaces it (after asking,
    // unless told not to); through every match after it when `everyMatch`. The question offers
    // "all" and "quit" when `offerAllQuit`.
    void searchFromCursor(bool everyMatch, bool offerAllQuit);
    std::optional<Pos> findMatch(Pos from) const;
    void movePastMatch(Pos match, std::uint32_t length);

    // --- Hooks, with a quiet default when the program installed none
    bool prompt(std::string_view text, std::string& value, std::size_t maxLength,
                InputOptions options);
    int askYesNo(std::string_view text, bool defaultYes, bool offerAllQuit);
    bool askFileName(std::string_view text, bool forWriting, bool mustExist, std::string& name);
    void reportError(std::string_view message);
    void statusChanged();

    // --- Screen
    int rows() const { return area_.height(); }
    int columns() const { return area_.width(); }
    std::uint32_t pageLines() const { return static_cast<std::uint32_t>(std::max(1, rows() - 1)); }
    void keepCursorVisible(bool centre = false);
    void render();
    void renderScrollBar();
    void updateCursorShape();

    Toolkit& toolkit_;
    Rect area_;
    ColourSet colours_;
    std::uint32_t capacity_;
    int status_ = status::kOk;
    HeapBlock storage_;
    HeapBlock saved_;
    std::optional<TextBuffer> text_;
    DosNames names_;
    UndoLog undo_;
    KeyTable keys_;
    EditorHooks hooks_;
    EditorModes modes_;
    int scrollColumn_ = 0; // 0: no scroll bar
    std::uint8_t thumb_ = 178, track_ = 176;

    std::string fileName_;
    bool fileNameChanged_ = false;
    // The program (PSP) whose heap holds the text: only while it runs is the text in memory
    // (a resident pop-up may have swapped it out). 0 without DOS.
    std::uint16_t owner_ = 0;

    std::uint32_t cursorLine_ = 0;
    int cursorColumn_ = 0;
    std::uint32_t topLine_ = 0;
    int leftColumn_ = 0;

    std::optional<Pos> blockBegin_, blockEnd_;
    bool blockHidden_ = false;

    struct Search {
        std::string text;
        std::string replacement;
        bool replace = false;
        SearchOptions options;
    };
    std::optional<Search> search_;
};

// The name of a file's backup: the name with its extension replaced by ".BAK" (or with ".BAK"
// added when it has none).
std::string BackupFileName(std::string_view name);
// The names a file's unsaved text may be kept under, in the order tried: the extension
// replaced by ".SAV" (n = 0), then ".S01" to ".S99".
std::string RecoveryFileName(std::string_view name, int n);
constexpr int kRecoveryNames = 100;

} // namespace platform::toolkit
