/*
 * Runs a full-screen text editor over a TextBuffer laid on a heap block in the machine's memory,
 * less two reserved bytes. The cursor is kept as a line and a display column with tabs expanded,
 * and the column may lie past the line's end until typing pads the line with spaces. run reads
 * events, completes prefix keys and hands each command to perform, which brackets it with
 * undo_.begin and undo_.end so one command is one undo step. Every change goes through insertText
 * and eraseText, which record undo and shift the block marks. Files go through DosFile and
 * DosNames, and preserve writes unsaved text to a recovery file for the program that opened the
 * editor.
 */
#include "platform/toolkit/editor.h"
#include "platform/dos_interface/names.h"

#include <algorithm>
#include <vector>

#include "platform/toolkit/dos_file.h"

namespace platform::toolkit {

namespace {

using namespace editor_command;

// A DOS line break is two bytes; wrapLine counts those two when it places the cursor after the
// break.
constexpr char kLineBreak[] = "\r\n";
constexpr std::uint8_t kTabCharacter = 0x09;
constexpr std::uint16_t kInsertCursor = 0x0607;
constexpr std::uint16_t kOverwriteCursor = 0x0007;
// Longest find and replace text the prompts accept.
constexpr std::size_t kSearchLength = 40;
// Longest file name the prompts accept.
constexpr std::size_t kFileNameLength = 79;
// The two bytes of the buffer that never hold text.
constexpr std::uint32_t kReserved = 2;

// Only space and tab count: a line break is no blank, so indent and word scans stop at the end of
// a line.
bool isBlank(std::uint8_t c) {
    return c == ' ' || c == kTabCharacter;
}
// Bytes from 0x80 up count as word characters, so letters beyond ASCII stay inside words for word
// moves, deletion, marking and whole-word search.
bool isWordCharacter(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           c >= 0x80;
}
// The next stop strictly after `column`: were the width 8, column 3 gives 8 and column 8 gives 16.
int nextTabStop(int column) {
    return (column / Editor::kTabWidth + 1) * Editor::kTabWidth;
}

} // namespace

namespace {

// Replaces everything from the first dot after the last separator, or appends when there is no
// such dot. "NOTE.TXT" and "NOTE" both give "NOTE.BAK". "A.B\README" gives "A.B\README.BAK",
// because the dot before the separator is never searched. "X.TAR.GZ" gives "X.BAK".
std::string withExtension(std::string_view name, std::string_view extension) {
    const std::size_t nameStart = name.find_last_of("\\:/");
    const std::size_t dot = name.find('.', nameStart == std::string_view::npos ? 0 : nameStart);
    return std::string(name.substr(0, dot)) + "." + std::string(extension);
}

} // namespace

std::string BackupFileName(std::string_view name) {
    return withExtension(name, "BAK");
}

// 0 gives the SAV extension; other numbers give S and two digits, so n = 7 makes "NOTE.S07" and n
// = 12 makes "NOTE.S12".
std::string RecoveryFileName(std::string_view name, int n) {
    if (n == 0) {
        return withExtension(name, "SAV");
    }
    const char digits[] = {'S', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    return withExtension(name, std::string_view(digits, 3));
}

// The capacity is capped at kMaxCapacity before the heap block is taken. With no block, or one too
// small to leave room past the two reserved bytes, status_ is set and text_ stays empty: draw then
// returns that status and run returns at once. Otherwise the buffer is laid over the block's
// linear address, the running program is recorded as owner, and the editor registers with the
// machine so preserve can be called.
Editor::Editor(Toolkit& toolkit, Rect area, const ColourSet& colours, std::uint32_t capacity)
    : toolkit_(toolkit), area_(area), colours_(colours),
      capacity_(std::min(capacity, kMaxCapacity)), storage_(toolkit.heap(), capacity_),
      names_(toolkit.machine(), toolkit.heap()), keys_(editor_keys::kSingleKeys) {
    if (!storage_.valid() || capacity_ <= kReserved) {
        status_ = status::kNoMemory;
        return;
    }
    text_.emplace(toolkit.machine().memory(), storage_.address().linear(), capacity_ - kReserved);
    owner_ = runningProgram();
    toolkit_.machine().addWorkKeeper(*this);
}

// Unregisters so the machine stops calling preserve on an editor that no longer exists.
Editor::~Editor() {
    toolkit_.machine().removeWorkKeeper(*this);
}

// A null INT 21h vector gives 0, which turns preserve off; otherwise function 62h returns the
// current program's PSP segment in BX.
std::uint16_t Editor::runningProgram() const {
    Machine& machine = toolkit_.machine();
    if (machine.vector(0x21).isNull()) {
        return 0; // no DOS
    }
    Registers r = machine.registers();
    r.ax = 0x6200; // the current PSP
    machine.interrupt(0x21, r);
    return r.bx;
}

// Writes the whole text to the first recovery name that can be created, trying numbers 0 up to
// kRecoveryNames - 1; if none can be created, nothing is written. It acts only when there is text,
// the text has changes, an owner was recorded and that owner is the program running now. Unnamed
// text goes to UNSAVED.SAV or a numbered variant.
void Editor::preserve(Machine& machine) {
    if (!text_ || !modified() || owner_ == 0 || runningProgram() != owner_) {
        return;
    }
    const std::string name = fileName_.empty() ? "UNSAVED" : fileName_;
    for (int n = 0; n < kRecoveryNames; ++n) {
        // Create-new fails where any file is: nothing is ever overwritten.
        DosFile file(machine, toolkit_.heap(), RecoveryFileName(name, n),
                     DosFile::Access::CreateNew);
        if (file.isOpen()) {
            file.write(text_->all());
            return;
        }
    }
}

// A column of 0 or less hides the bar; thumb and track are the characters renderScrollBar draws.
void Editor::setScrollBar(int column, std::uint8_t thumb, std::uint8_t track) {
    scrollColumn_ = column;
    thumb_ = thumb;
    track_ = track;
}

// --- Positions

Editor::Pos Editor::cursorPos() const {
    // The column may lie past the line's end or inside a tab; posAtColumn maps both onto a real
    // position, the line end or the tab.
    return posAtColumn(cursorLine_, cursorColumn_);
}

// Adds one column per character and jumps to the next stop at a tab: were the width 8, the
// position after 'a' in a line of tab, 'a', 'b' gives column 9.
int Editor::columnOf(Pos pos) const {
    const std::uint32_t line = text_->lineOf(pos);
    const Pos start = text_->lineStart(line);
    int column = 0;
    for (const char c : text_->text(start, pos - start)) {
        column = static_cast<std::uint8_t>(c) == kTabCharacter ? nextTabStop(column) : column + 1;
    }
    return column;
}

// Since every character takes at least one column, column + 1 characters are enough to reach it.
// The walk stops before a character whose span would end past `column`. Were the width 8, in a
// line of a tab then X, columns 0 to 7 give the tab's position and column 8 gives X's; a column
// past the text gives the line end.
Editor::Pos Editor::posAtColumn(std::uint32_t line, int column) const {
    const Pos start = text_->lineStart(line);
    const std::string chars =
        text_->text(start, std::min<std::uint32_t>(text_->lineLength(line),
                                                   static_cast<std::uint32_t>(column) + 1));
    int at = 0;
    Pos pos = start;
    for (const char c : chars) {
        const int next = static_cast<std::uint8_t>(c) == kTabCharacter ? nextTabStop(at) : at + 1;
        if (next > column) {
            break;
        }
        at = next;
        ++pos;
    }
    return pos;
}

// Clamping to the text's size comes first, so lineOf is never asked past the end; the column is
// then capped at kMaxColumn - 1.
void Editor::placeCursor(Pos pos) {
    pos = std::min(pos, text_->size());
    cursorLine_ = text_->lineOf(pos);
    // A position inside a line break counts as the end of its line.
    pos = std::min(pos, text_->lineEnd(cursorLine_));
    cursorColumn_ = std::min(columnOf(pos), kMaxColumn - 1);
}

// Display width of the line without its break, tabs expanded.
int Editor::lineWidth(std::uint32_t line) const {
    return columnOf(text_->lineEnd(line));
}

// Display column where the line's first non-blank character starts, or its width when the line is
// all blanks.
int Editor::indentOf(std::uint32_t line) const {
    const std::string indent = lineIndent(line, kMaxColumn);
    return columnOf(text_->lineStart(line) + static_cast<Pos>(indent.size()));
}

// Leading blanks whose span ends at or before `upToColumn`; a tab crossing that column is left
// out. Were the width 8, a line of a tab, two spaces and x with a limit of 9 gives the tab and one
// space.
std::string Editor::lineIndent(std::uint32_t line, int upToColumn) const {
    const std::string chars = text_->lineText(line);
    std::size_t n = 0;
    int column = 0;
    while (n < chars.size() && isBlank(static_cast<std::uint8_t>(chars[n]))) {
        const int next =
            static_cast<std::uint8_t>(chars[n]) == kTabCharacter ? nextTabStop(column) : column + 1;
        if (next > upToColumn) {
            break;
        }
        column = next;
        ++n;
    }
    return chars.substr(0, n);
}

// A block exists only when both marks are set, it is not hidden, and the beginning lies strictly
// before the end; marks set in reverse or at one place count as no block.
std::optional<std::pair<TextBuffer::Pos, TextBuffer::Pos>> Editor::block() const {
    if (!blockBegin_ || !blockEnd_ || blockHidden_ || *blockBegin_ >= *blockEnd_) {
        return std::nullopt;
    }
    return std::make_pair(*blockBegin_, *blockEnd_);
}

// --- Changes

bool Editor::insertText(Pos at, std::string_view text) {
    // Every edit passes through here or eraseText, so each change is recorded for undo and the
    // block marks follow it. A full buffer is reported and nothing is recorded.
    if (!text_->insert(at, text)) {
        reportError("Text buffer full");
        return false;
    }
    undo_.record({UndoLog::Change::Kind::Insert, at, std::string(text)});
    adjustMarks(at, static_cast<std::int64_t>(text.size()), 0);
    return true;
}

// Records the change and shifts the marks by the length of what was removed rather than by
// `count`; nothing is recorded when nothing went.
std::string Editor::eraseText(Pos at, std::uint32_t count) {
    std::string removed = text_->erase(at, count);
    if (!removed.empty()) {
        undo_.record({UndoLog::Change::Kind::Erase, at, removed});
        adjustMarks(at, 0, static_cast<std::uint32_t>(removed.size()));
    }
    return removed;
}

// Replays a change from the undo log without recording it again; the marks move as for a fresh
// edit.
void Editor::applyChange(const UndoLog::Change& change) {
    ApplyChange(*text_, change);
    const auto n = static_cast<std::uint32_t>(change.text.size());
    if (change.kind == UndoLog::Change::Kind::Insert) {
        adjustMarks(change.at, n, 0);
    } else {
        adjustMarks(change.at, 0, n);
    }
}

// Insertion after a mark moves it forward. Erasure pulls a mark inside the erased range back to
// its start and moves a later mark back by the count: erasing 4 at 8 takes a mark at 10 to 8 and
// one at 20 to 16. A mark equal to `at` stays put in both cases.
void Editor::adjustMarks(Pos at, std::int64_t inserted, std::uint32_t erased) {
    // Text inserted where the block begins goes into it; at its end, after it.
    const auto shift = [&](std::optional<Pos>& mark, bool atMarkMoves) {
        if (!mark) {
            return;
        }
        if (inserted > 0) {
            if (*mark > at || (atMarkMoves && *mark == at)) {
                *mark += static_cast<Pos>(inserted);
            }
        } else if (*mark > at) {
            *mark = *mark >= at + erased ? *mark - erased : at;
        }
    };
    shift(blockBegin_, false);
    shift(blockEnd_, false);
}

bool Editor::padToCursor() {
    const int width = lineWidth(cursorLine_);
    if (cursorColumn_ <= width) {
        return true;
    }
    return insertText(text_->lineEnd(cursorLine_),
                      std::string(static_cast<std::size_t>(cursorColumn_ - width), ' '));
}

// --- Files

bool Editor::load(std::string_view name) {
    // All state is reset before the file is opened, so a failed load leaves empty text under the
    // new name.
    fileName_ = std::string(name);
    fileNameChanged_ = false;
    text_->clear();
    undo_.clear();
    cursorLine_ = 0;
    cursorColumn_ = 0;
    topLine_ = 0;
    leftColumn_ = 0;
    blockBegin_.reset();
    blockEnd_.reset();
    blockHidden_ = false;

    DosFile file(toolkit_.machine(), toolkit_.heap(), name, DosFile::Access::Read);
    // A missing file starts a new, empty text and counts as success.
    if (file.status() == dos::code(dos::DosError::FileNotFound)) {
        return true; // a new file
    }
    // The size is checked against the capacity before reading; any other failure to open or
    // measure the file is a read error.
    const auto size = file.isOpen() ? file.size() : std::nullopt;
    if (!size || *size > text_->capacity()) {
        reportError(size ? "File too large" : "Error reading file");
        return false;
    }
    // The bytes go straight into the block the buffer lies on, in one read, and adopt then takes
    // that many bytes as the text; a short read is an error.
    const auto read = file.read(storage_.address(), static_cast<std::uint16_t>(*size));
    if (!read || *read != *size) {
        reportError("Error reading file");
        return false;
    }
    text_->adopt(*read);
    return true;
}

// When backups are on and the file exists, any old backup is removed (its result is ignored, as
// there may be none) and the file is renamed to it. A name that already carries the backup
// extension gets no backup. Once the file is written, markSaved makes the text count as
// unmodified.
bool Editor::save() {
    // The previous file becomes the backup; if the new one cannot be written, it comes back.
    std::string backup;
    if (modes_.backup && names_.fileExists(fileName_)) {
        backup = BackupFileName(fileName_);
        if (backup == fileName_) {
            backup.clear();
        } else {
            names_.remove(backup);
            if (names_.rename(fileName_, backup) != 0) {
                // An older backup that cannot be replaced (read-only, say): writing now would
                // lose the previous version without a word, so nothing is written.
                reportError("Error making backup file");
                return false;
            }
        }
    }
    bool written = false;
    {
        DosFile file(toolkit_.machine(), toolkit_.heap(), fileName_, DosFile::Access::Create);
        written = file.isOpen() && file.write(text_->all());
        // Closing before the status check lets an error reported at close count as a failed write.
        file.close();
        written = written && file.status() == 0;
    }
    if (!written) {
        // The partial file goes and the backup takes the name back, so the previous version
        // survives a failed write.
        if (!backup.empty()) {
            names_.remove(fileName_);
            names_.rename(backup, fileName_);
        }
        reportError("Error writing file");
        return false;
    }
    undo_.markSaved();
    return true;
}

// Writes only when there are changes or the file is not on disk, so leaving with an unmodified new
// file still creates it.
bool Editor::saveIfNeeded() {
    return (!modified() && names_.fileExists(fileName_)) || save();
}

// --- Showing

int Editor::draw() {
    // Without text, the constructor's status is returned. On first showing, the whole screen is
    // saved into a heap block kept in saved_, which erase puts back; with no room for that block,
    // nothing is drawn.
    if (!text_) {
        return status_;
    }
    if (!shown()) {
        Screen& screen = toolkit_.screen();
        HeapBlock buffer(toolkit_.heap(), Screen::bytesFor(screen.whole()));
        if (!buffer.valid()) {
            return status::kNoMemory;
        }
        screen.save(screen.whole(), buffer.address());
        saved_ = std::move(buffer);
    }
    render();
    return status::kOk;
}

// Puts back the screen saved by the first draw and frees its block.
void Editor::erase() {
    if (!shown()) {
        return;
    }
    Screen& screen = toolkit_.screen();
    screen.restore(screen.whole(), saved_.address());
    saved_.reset();
}

// Line and column are 1-based and count characters, not display columns. The line is clamped into
// the text, and a column past the line's end becomes virtual space. Were the width 8, on a line of
// tab, 'a', 'b', column 3 gives display column 9 and column 10 gives 10 + 6 = 16. The view is then
// centred on the cursor.
void Editor::moveTo(int line, int column) {
    const auto last = text_->lineCount() - 1;
    cursorLine_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(line - 1, 0, last));
    const auto length = static_cast<int>(text_->lineLength(cursorLine_));
    const int index = std::max(column, 1) - 1;
    const int within = std::min(index, length);
    cursorColumn_ = std::min(columnOf(text_->lineStart(cursorLine_) + static_cast<Pos>(within)) +
                                 (index - within),
                             kMaxColumn - 1);
    keepCursorVisible(true);
    if (shown()) {
        render();
    }
}

void Editor::keepCursorVisible(bool centre) {
    const auto height = static_cast<std::uint32_t>(rows());
    if (cursorLine_ < topLine_ || cursorLine_ >= topLine_ + height) {
        if (centre) {
            topLine_ = cursorLine_ > height / 2 ? cursorLine_ - height / 2 : 0;
        } else if (cursorLine_ < topLine_) {
            topLine_ = cursorLine_;
        } else {
            topLine_ = cursorLine_ - height + 1;
        }
    }
    if (cursorColumn_ < leftColumn_) {
        leftColumn_ = cursorColumn_;
    } else if (cursorColumn_ >= leftColumn_ + columns()) {
        leftColumn_ = cursorColumn_ - columns() + 1;
    }
}

// The mouse pointer is hidden while drawing. Each row is built in cells and attrs, blank where
// there is no line, with tabs drawn as spaces and block characters in the selected colour; then
// each run of equal colour is written in one call. The scroll bar, hardware cursor and cursor
// shape come last.
void Editor::render() {
    Screen& screen = toolkit_.screen();
    Mouse::Hidden hidden(&toolkit_.mouse());
    keepCursorVisible();
    const std::uint8_t normal = screen.attr(colours_.text);
    const std::uint8_t marked = screen.attr(colours_.selected);
    const auto marks = block();
    const auto width = static_cast<std::size_t>(columns());

    std::string cells;
    std::vector<std::uint8_t> attrs;
    for (int row = 0; row < rows(); ++row) {
        cells.assign(width, ' ');
        attrs.assign(width, normal);
        const std::uint32_t line = topLine_ + static_cast<std::uint32_t>(row);
        if (line < text_->lineCount()) {
            const Pos start = text_->lineStart(line);
            const Pos end = text_->lineEnd(line);
            // No character takes less than a column: nothing past these is seen.
            const std::uint32_t seen = std::min<std::uint32_t>(
                end - start, static_cast<std::uint32_t>(leftColumn_) + columns());
            const std::string chars = text_->text(start, seen);
            int column = 0;
            for (std::uint32_t i = 0; i < chars.size(); ++i) {
                const auto c = static_cast<std::uint8_t>(chars[i]);
                const int next = c == kTabCharacter ? nextTabStop(column) : column + 1;
                const bool inBlock =
                    marks && start + i >= marks->first && start + i < marks->second;
                for (int cell = column; cell < next; ++cell) {
                    const int x = cell - leftColumn_;
                    if (x >= 0 && x < columns()) {
                        cells[static_cast<std::size_t>(x)] =
                            static_cast<char>(c == kTabCharacter ? ' ' : c);
                        attrs[static_cast<std::size_t>(x)] = inBlock ? marked : normal;
                    }
                }
                column = next;
            }
        }
        // x scans for a change of colour, and x == width flushes the last run: colours N N S S N
        // write [0,2), [2,4) and [4,5).
        const int y = area_.y1 + row;
        std::size_t from = 0;
        for (std::size_t x = 1; x <= width; ++x) {
            if (x == width || attrs[x] != attrs[from]) {
                screen.write(y, area_.x1 + static_cast<int>(from),
                             std::string_view(cells).substr(from, x - from), attrs[from]);
                from = x;
            }
        }
    }
    renderScrollBar();
    screen.moveCursor(area_.y1 + static_cast<int>(cursorLine_ - topLine_),
                      area_.x1 + cursorColumn_ - leftColumn_);
    updateCursorShape();
}

void Editor::renderScrollBar() {
    if (scrollColumn_ <= 0) {
        return;
    }
    Screen& screen = toolkit_.screen();
    const std::uint8_t attribute = screen.attr(colours_.frame);
    screen.fill({scrollColumn_, area_.y1, scrollColumn_, area_.y2}, track_, attribute);
    const std::uint32_t lines = text_->lineCount();
    const int span = rows() - 1;
    const int thumb =
        lines <= 1 ? 0
                   : static_cast<int>(cursorLine_ * static_cast<std::uint32_t>(span) / (lines - 1));
    screen.put(area_.y1 + thumb, scrollColumn_, thumb_, attribute);
}

void Editor::updateCursorShape() {
    toolkit_.screen().setCursorShape(modes_.insert ? kInsertCursor : kOverwriteCursor);
}

// --- Hooks

bool Editor::prompt(std::string_view text, std::string& value, std::size_t maxLength,
                    InputOptions options) {
    // Without a hook, every prompt counts as cancelled.
    return hooks_.prompt && hooks_.prompt(text, value, maxLength, options);
}

// Without a hook the answer is quit, which ends a replace.
int Editor::askYesNo(std::string_view text, bool defaultYes, bool offerAllQuit) {
    return hooks_.askYesNo ? hooks_.askYesNo(text, defaultYes, offerAllQuit) : answer::kQuit;
}

// Names are typed in upper case. The hook gets the length limit and an empty default; without a
// hook, a plain prompt is used.
bool Editor::askFileName(std::string_view text, bool forWriting, bool mustExist,
                         std::string& name) {
    InputOptions options;
    options.upperCase = true;
    if (hooks_.askFileName) {
        return hooks_.askFileName(text, options, forWriting, mustExist, kFileNameLength, "", name);
    }
    return prompt(text, name, kFileNameLength, options);
}

// Without a hook the only sign is a beep; a shown editor is redrawn afterwards.
void Editor::reportError(std::string_view message) {
    if (hooks_.reportError) {
        hooks_.reportError(message);
    } else {
        toolkit_.beep();
    }
    if (shown()) {
        render();
    }
}

void Editor::statusChanged() {
    if (hooks_.statusLine) {
        hooks_.statusLine();
    }
}

// --- Running

int Editor::run() {
    // With no text it leaves at once with Escape. Each turn redraws and updates the status line
    // before waiting. A mouse press seals the current undo step, so typing on either side of a
    // click undoes separately. Other non-key events are ignored, a prefix key waits for its second
    // key, and perform's value, when it gives one, ends the run.
    if (!text_) {
        return command::kEscape;
    }
    if (!shown()) {
        draw();
    }
    for (;;) {
        render();
        statusChanged();
        const Event event = toolkit_.nextEvent(keys_);
        if (event.kind == Event::Kind::MousePress) {
            undo_.seal();
            mouse(event);
            continue;
        }
        if (event.kind != Event::Kind::Key) {
            continue;
        }
        int command = event.command;
        if (command == kPrefixK || command == kPrefixQ || command == kPrefixO) {
            command = readPrefix(command);
            if (command == command::kNone) {
                continue;
            }
        }
        if (const auto done = perform(command, event.key)) {
            return *done;
        }
    }
}

// The hook is told a prefix is pending and then cleared. The second key is read with an empty key
// table so it comes raw, and a pair with no command gives kNone, which run ignores instead of
// typing.
int Editor::readPrefix(int prefix) {
    if (hooks_.keyPrefix) {
        hooks_.keyPrefix(true, editor_keys::prefixKey(prefix));
    }
    const KeyTable plain;
    const Event second = toolkit_.nextEvent(plain);
    if (hooks_.keyPrefix) {
        hooks_.keyPrefix(false, 0);
    }
    return editor_keys::secondKeyCommand(prefix, second.key).value_or(command::kNone);
}

// Some commands are handled before the undo bracket. A plain key of 0x20 or above is typed and
// control characters are dropped. Escape and Quit return. Save-and-exit returns only when the save
// worked. A literal key types the next key as it is, control characters too. A command that is not
// the editor's goes back to the program.
std::optional<int> Editor::perform(int command, KeyCode key) {
    switch (command) {
    case command::kNone:
        if (!isExtended(key) && key >= 0x20) {
            typeCharacter(static_cast<std::uint8_t>(key));
        }
        return std::nullopt;
    case command::kEscape:
    case kQuit:
        return command;
    case kSaveAndExit:
        if (saveIfNeeded()) {
            return command;
        }
        return std::nullopt;
    case kLiteral: {
        const KeyTable plain;
        const Event next = toolkit_.nextEvent(plain);
        if (!isExtended(next.key)) {
            typeCharacter(static_cast<std::uint8_t>(next.key));
        }
        return std::nullopt;
    }
    default:
        break;
    }
    if (!isEditorCommand(command)) {
        return command; // the program's own
    }

    // One command, one step of undo.
    const std::uint32_t lines = text_->lineCount();
    const int page = std::max(1, rows() - 1);
    undo_.begin(cursorPos());
    switch (command) {
    case kCharLeft:
        if (cursorColumn_ > 0) {
            placeCursor(cursorPos() > text_->lineStart(cursorLine_) &&
                                cursorColumn_ <= lineWidth(cursorLine_)
                            ? cursorPos() - 1
                            : cursorPos());
            if (cursorColumn_ > lineWidth(cursorLine_)) {
                --cursorColumn_;
            }
        }
        break;
    // Inside the text the cursor moves one character, past a whole tab; at or past the line's end
    // it steps into virtual space, up to kMaxColumn - 1.
    case kCharRight:
        if (cursorColumn_ < lineWidth(cursorLine_)) {
            placeCursor(cursorPos() + 1);
        } else if (cursorColumn_ < kMaxColumn - 1) {
            ++cursorColumn_;
        }
        break;
    case kWordLeft:
        wordLeft();
        break;
    case kWordRight:
        wordRight();
        break;
    // Only the line changes; the column is kept and may fall past the end or inside a tab, where
    // cursorPos maps it.
    case kLineUp:
        if (cursorLine_ > 0) {
            --cursorLine_;
        }
        break;
    case kLineDown:
        if (cursorLine_ + 1 < lines) {
            ++cursorLine_;
        }
        break;
    // The view moves one line, and the cursor is pulled up when it would fall off the bottom;
    // scrolling down pulls it to the top row instead.
    case kScrollUp:
        if (topLine_ > 0) {
            --topLine_;
            if (cursorLine_ >= topLine_ + static_cast<std::uint32_t>(rows())) {
                --cursorLine_;
            }
        }
        break;
    case kScrollDown:
        if (topLine_ + 1 < lines) {
            ++topLine_;
            cursorLine_ = std::max(cursorLine_, topLine_);
        }
        break;
    case kPageUp: {
        const auto step = std::min<std::uint32_t>(static_cast<std::uint32_t>(page), cursorLine_);
        cursorLine_ -= step;
        topLine_ -= std::min(topLine_, step);
        break;
    }
    // The step is bounded by the lines left below the cursor; keepCursorVisible, called from
    // render, settles the view.
    case kPageDown: {
        const auto step =
            std::min<std::uint32_t>(static_cast<std::uint32_t>(page), lines - 1 - cursorLine_);
        cursorLine_ += step;
        topLine_ = std::min(topLine_ + step, lines - 1);
        break;
    }
    case kLineStart:
        cursorColumn_ = 0;
        break;
    case kLineEnd:
        cursorColumn_ = std::min(lineWidth(cursorLine_), kMaxColumn - 1);
        break;
    case kWindowTop:
        cursorLine_ = topLine_;
        break;
    // The last row shown, or the last line when the text ends sooner.
    case kWindowBottom:
        cursorLine_ = std::min(topLine_ + static_cast<std::uint32_t>(rows()) - 1, lines - 1);
        break;
    case kFileStart:
        placeCursor(0);
        break;
    case kFileEnd:
        placeCursor(text_->size());
        break;
    case kBlockBeginJump:
        if (blockBegin_) {
            placeCursor(*blockBegin_);
        }
        break;
    case kBlockEndJump:
        if (blockEnd_) {
            placeCursor(*blockEnd_);
        }
        break;
    case kGotoLine:
        gotoLine();
        break;
    case kNewLine:
        newLine(true);
        break;
    case kInsertLine:
        newLine(false);
        break;
    case kBackspace:
        backspace();
        break;
    case kDeleteChar:
        deleteChar();
        break;
    case kDeleteWord:
        deleteWord();
        break;
    case kDeleteLine:
        deleteLine();
        break;
    case kDeleteToLineEnd:
        deleteToLineEnd();
        break;
    case kTab:
        tab();
        break;
    // The step begun above is ended before the log is replayed, and returning here skips the
    // second end.
    case kUndo:
    case kRedo:
        undo_.end(cursorPos());
        undoStep(command == kRedo);
        return std::nullopt;
    // Marks are clamped to the line's end, so marking from virtual space marks the end.
    case kBlockBegin:
        blockBegin_ = std::min(cursorPos(), text_->lineEnd(cursorLine_));
        blockHidden_ = false;
        break;
    case kBlockEnd:
        blockEnd_ = std::min(cursorPos(), text_->lineEnd(cursorLine_));
        blockHidden_ = false;
        break;
    case kMarkWord:
        markWord();
        break;
    case kMarkLine:
        markLine();
        break;
    case kHideBlock:
        blockHidden_ = !blockHidden_;
        break;
    case kCopyBlock:
        copyBlock(false);
        break;
    case kMoveBlock:
        copyBlock(true);
        break;
    case kDeleteBlock:
        deleteBlock();
        break;
    case kIndentBlock:
        indentBlock(true);
        break;
    case kUnindentBlock:
        indentBlock(false);
        break;
    case kReadBlock:
        readBlock();
        break;
    case kWriteBlock:
        writeBlock();
        break;
    case kFind:
        find(false);
        break;
    case kReplace:
        find(true);
        break;
    case kFindNext:
        findNext();
        break;
    case kSave:
        save();
        break;
    case kSaveUnderNewName:
        saveUnderNewName();
        break;
    case kToggleInsert:
        modes_.insert = !modes_.insert;
        break;
    case kToggleAutoIndent:
        modes_.autoIndent = !modes_.autoIndent;
        break;
    case kToggleWordWrap:
        modes_.wordWrap = !modes_.wordWrap;
        break;
    case kToggleTabs:
        modes_.smartTabs = !modes_.smartTabs;
        break;
    default:
        break;
    }
    undo_.end(cursorPos());
    return std::nullopt;
}

// --- Typing and deleting

void Editor::typeCharacter(std::uint8_t c) {
    // At the last column a key only beeps. This bracket is the step's own, as perform calls this
    // before its own begin.
    if (cursorColumn_ >= kMaxColumn - 1) {
        toolkit_.beep();
        return;
    }
    const Pos before = cursorPos();
    // Typing is undone a word at a time: a blank after a word starts the next step.
    if (isBlank(c) && before > 0 && !isBlank(text_->at(before - 1))) {
        undo_.seal();
    }
    undo_.begin(before, true);
    if (padToCursor()) {
        const Pos at = cursorPos();
        // Overwrite replaces the character under the cursor but appends at the line's end, so it
        // never eats a line break.
        const bool replace = !modes_.insert && at < text_->lineEnd(cursorLine_);
        if (replace) {
            eraseText(at, 1);
        }
        if (insertText(at, std::string(1, static_cast<char>(c)))) {
            placeCursor(at + 1);
            // Wrapping happens only when a non-blank goes past the right margin.
            if (modes_.wordWrap && !isBlank(c) && cursorColumn_ > kRightMargin) {
                wrapLine();
            }
        }
    }
    undo_.end(cursorPos());
}

// Spaces (not tabs) after the indent count as break points; the last one whose column is within
// kRightMargin is chosen. Spaces just before it are taken with it, while spaces after it stay.
// Were "one two three" broken at the blank at 7, that blank gives way to a line break (plus the
// indent under auto-indent), and a cursor at 13 is 5 past the break point, so it lands at the end
// of "three".
void Editor::wrapLine() {
    // Break at the last blank that leaves the line within the margin, after the indent.
    const std::uint32_t line = cursorLine_;
    const Pos start = text_->lineStart(line);
    const std::string chars = text_->lineText(line);
    const std::string indent = lineIndent(line, kMaxColumn);
    std::optional<std::size_t> blank;
    int column = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(chars[i]);
        if (i >= indent.size() && c == ' ' && column <= kRightMargin) {
            blank = i;
        }
        column = c == kTabCharacter ? nextTabStop(column) : column + 1;
    }
    if (!blank) {
        return;
    }
    std::size_t first = *blank;
    while (first > indent.size() && chars[first - 1] == ' ') {
        --first;
    }
    std::size_t after = *blank + 1;
    if (first == indent.size()) {
        return; // only the indent before it: nothing to wrap
    }
    const Pos cursor = cursorPos();
    const Pos breakAt = start + static_cast<Pos>(first);
    const Pos rest = start + static_cast<Pos>(after);
    eraseText(breakAt, rest - breakAt);
    const std::string newIndent = modes_.autoIndent ? indent : std::string();
    if (!insertText(breakAt, kLineBreak + newIndent)) {
        return;
    }
    // A cursor before the removed spaces goes to the start of the new line's text.
    const Pos moved = cursor >= rest ? cursor - rest : 0;
    placeCursor(breakAt + 2 + static_cast<Pos>(newIndent.size()) + moved);
}

// The break goes in at the cursor or, from virtual space, at the line's end, so no padding is
// made. Auto-indent copies the line's indent, but no further than the cursor's column. The
// insert-line command gets a bare break and leaves the cursor where it is.
void Editor::newLine(bool moveCursor) {
    const Pos at = std::min(cursorPos(), text_->lineEnd(cursorLine_));
    std::string inserted = kLineBreak;
    if (moveCursor && modes_.autoIndent) {
        inserted += lineIndent(cursorLine_, cursorColumn_);
    }
    if (!insertText(at, inserted)) {
        return;
    }
    if (moveCursor) {
        placeCursor(at + static_cast<Pos>(inserted.size()));
    }
}

// At column 0 the break before the line is erased, joining it to the previous line with the cursor
// at the join; on the first line nothing happens. In virtual space only the column moves.
// Otherwise the character before the cursor's position goes.
void Editor::backspace() {
    if (cursorColumn_ == 0) {
        if (cursorLine_ == 0) {
            return;
        }
        const Pos end = text_->lineEnd(cursorLine_ - 1);
        eraseText(end, text_->lineStart(cursorLine_) - end);
        placeCursor(end);
        return;
    }
    if (cursorColumn_ > lineWidth(cursorLine_)) {
        --cursorColumn_;
        return;
    }
    const Pos at = cursorPos();
    if (at > text_->lineStart(cursorLine_)) {
        eraseText(at - 1, 1);
        placeCursor(at - 1);
    }
}

// Inside the text one character goes. At the last line's end nothing happens, and if padding fails
// the break is kept.
void Editor::deleteChar() {
    if (cursorColumn_ < lineWidth(cursorLine_)) {
        eraseText(cursorPos(), 1);
        return;
    }
    // At the end of the line the next line joins it, at the cursor's column.
    if (cursorLine_ + 1 >= text_->lineCount() || !padToCursor()) {
        return;
    }
    const Pos end = text_->lineEnd(cursorLine_);
    eraseText(end, text_->lineStart(cursorLine_ + 1) - end);
}

// From the end of the line or virtual space this acts as deleteChar and joins lines. Otherwise it
// removes a run of word characters, or one other non-blank, then the blanks after it up to the
// line's end: at "foo  bar" from f, "foo  " goes; from a blank, only blanks go.
void Editor::deleteWord() {
    if (cursorColumn_ >= lineWidth(cursorLine_)) {
        deleteChar();
        return;
    }
    const Pos from = cursorPos();
    const Pos end = text_->lineEnd(cursorLine_);
    Pos to = from;
    if (isWordCharacter(text_->at(to))) {
        while (to < end && isWordCharacter(text_->at(to))) {
            ++to;
        }
    } else if (!isBlank(text_->at(to))) {
        ++to;
    }
    while (to < end && isBlank(text_->at(to))) {
        ++to;
    }
    eraseText(from, to - from);
}

// The line goes with its break; the last line loses only its text, since the break before it
// belongs to the line above. The cursor's line is then clamped to the text.
void Editor::deleteLine() {
    const Pos start = text_->lineStart(cursorLine_);
    const Pos end = cursorLine_ + 1 < text_->lineCount() ? text_->lineStart(cursorLine_ + 1)
                                                         : text_->lineEnd(cursorLine_);
    eraseText(start, end - start);
    cursorLine_ = std::min(cursorLine_, text_->lineCount() - 1);
}

// Nothing happens in virtual space, where the position is already the line's end.
void Editor::deleteToLineEnd() {
    const Pos at = cursorPos();
    const Pos end = text_->lineEnd(cursorLine_);
    if (at < end) {
        eraseText(at, end - at);
    }
}

// With smart tabs, the target is the first word start right of the cursor on the nearest line
// above that has text; if that line has none, the plain tab stop stays. Only insert mode inside
// the text inserts spaces to reach the target; otherwise the cursor just moves, possibly into
// virtual space. No tab character is ever inserted.
void Editor::tab() {
    int target = nextTabStop(cursorColumn_);
    if (modes_.smartTabs) {
        // Under the start of the next word of the nearest line above that has text.
        for (std::uint32_t line = cursorLine_; line-- > 0;) {
            const std::string chars = text_->lineText(line);
            if (chars.find_first_not_of(" \t") == std::string::npos) {
                continue;
            }
            int column = 0;
            bool previousBlank = true;
            for (const char ch : chars) {
                const auto c = static_cast<std::uint8_t>(ch);
                if (!isBlank(c) && previousBlank && column > cursorColumn_) {
                    target = column;
                    break;
                }
                previousBlank = isBlank(c);
                column = c == kTabCharacter ? nextTabStop(column) : column + 1;
            }
            break;
        }
    }
    target = std::min(target, kMaxColumn - 1);
    if (modes_.insert && cursorColumn_ < lineWidth(cursorLine_)) {
        if (!insertText(cursorPos(),
                        std::string(static_cast<std::size_t>(target - cursorColumn_), ' '))) {
            return;
        }
    }
    cursorColumn_ = target;
}

// Skips non-word characters backwards, across line breaks too, then the word, landing on its first
// character.
void Editor::wordLeft() {
    Pos at = std::min(cursorPos(), text_->lineEnd(cursorLine_));
    while (at > 0 && !isWordCharacter(text_->at(at - 1))) {
        --at;
    }
    while (at > 0 && isWordCharacter(text_->at(at - 1))) {
        --at;
    }
    placeCursor(at);
}

// Skips the rest of the current word and then non-word characters, landing on the next word's
// start or the end of the text.
void Editor::wordRight() {
    const Pos size = text_->size();
    Pos at = std::min(cursorPos(), text_->lineEnd(cursorLine_));
    while (at < size && isWordCharacter(text_->at(at))) {
        ++at;
    }
    while (at < size && !isWordCharacter(text_->at(at))) {
        ++at;
    }
    placeCursor(at);
}

// The log replays its changes through applyChange and gives the cursor position to restore; with
// nothing to undo or redo it gives none, and the editor beeps.
void Editor::undoStep(bool redo) {
    const auto apply = [this](const UndoLog::Change& change) { applyChange(change); };
    const auto cursor = redo ? undo_.redo(apply) : undo_.undo(apply);
    if (cursor) {
        placeCursor(*cursor);
    } else {
        toolkit_.beep();
    }
}

// --- Blocks

void Editor::markWord() {
    // The cursor must be on a word character; at a line's end it is on the break, so the editor
    // beeps. The word is widened both ways, marked and shown.
    Pos from = std::min(cursorPos(), text_->lineEnd(cursorLine_));
    if (!isWordCharacter(text_->at(from))) {
        toolkit_.beep();
        return;
    }
    Pos to = from;
    while (from > 0 && isWordCharacter(text_->at(from - 1))) {
        --from;
    }
    while (to < text_->size() && isWordCharacter(text_->at(to))) {
        ++to;
    }
    blockBegin_ = from;
    blockEnd_ = to;
    blockHidden_ = false;
}

// Marks the line with its break, except the last line, which has none.
void Editor::markLine() {
    blockBegin_ = text_->lineStart(cursorLine_);
    blockEnd_ = cursorLine_ + 1 < text_->lineCount() ? text_->lineStart(cursorLine_ + 1)
                                                     : text_->lineEnd(cursorLine_);
    blockHidden_ = false;
}

// Moving a block into itself beeps; a cursor at either edge is allowed. A copy checks for room
// before anything changes; a move needs none for the block, since the block is erased before it
// goes back. The text is taken before padding and the marks afterwards, because padding ahead of
// the block moves them. With block [10,15) and cursor 30, a move erases the block, shifts the
// insertion point to 25 and inserts there. The marks then cover the inserted text, and the cursor
// goes to its start.
void Editor::copyBlock(bool move) {
    const auto marks = block();
    if (!marks) {
        toolkit_.beep();
        return;
    }
    const auto [begin, end] = *marks;
    Pos at = cursorPos();
    if (move && at > begin && at < end) {
        toolkit_.beep(); // into itself
        return;
    }
    const std::string chars = text_->text(begin, end - begin);
    if (!move && chars.size() > text_->room()) {
        reportError("Text buffer full");
        return;
    }
    if (!padToCursor()) {
        return;
    }
    at = cursorPos();
    Pos from = begin;
    if (move) {
        // The block's marks moved if the padding went in before them.
        from = *blockBegin_;
        eraseText(from, static_cast<Pos>(chars.size()));
        if (at > from) {
            at -= static_cast<Pos>(chars.size());
        }
    }
    if (!insertText(at, chars)) {
        return;
    }
    blockBegin_ = at;
    blockEnd_ = at + static_cast<Pos>(chars.size());
    placeCursor(at);
}

// Clears both marks and leaves the cursor where the block began.
void Editor::deleteBlock() {
    const auto marks = block();
    if (!marks) {
        toolkit_.beep();
        return;
    }
    eraseText(marks->first, marks->second - marks->first);
    blockBegin_.reset();
    blockEnd_.reset();
    placeCursor(marks->first);
}

// Covers the lines from the begin mark's to the end mark's, leaving out a last line the block only
// touches at its start. Indenting puts one space before each non-empty line and stops if the
// buffer fills; unindenting takes away one leading space or tab. Empty lines are left alone.
void Editor::indentBlock(bool indent) {
    const auto marks = block();
    if (!marks) {
        toolkit_.beep();
        return;
    }
    const std::uint32_t first = text_->lineOf(marks->first);
    std::uint32_t last = text_->lineOf(marks->second);
    if (last > first && text_->lineStart(last) == marks->second) {
        --last; // the block ends at the start of that line
    }
    const Pos cursorLineStart = text_->lineStart(cursorLine_);
    const int column = cursorColumn_;
    // From the last line up, so the earlier lines' positions stay right.
    for (std::uint32_t line = last + 1; line-- > first;) {
        const Pos start = text_->lineStart(line);
        if (indent) {
            if (text_->lineLength(line) > 0 && !insertText(start, " ")) {
                break;
            }
        } else if (text_->lineLength(line) > 0 && isBlank(text_->at(start))) {
            eraseText(start, 1);
        }
    }
    placeCursor(cursorLineStart);
    cursorColumn_ = column;
    // The block keeps whole lines.
    blockBegin_ = text_->lineStart(first);
}

// The size is checked against free room before reading. The file is read in transfer-sized pieces
// until an empty one comes back, and an error status or a total unlike the size rejects it. The
// text goes in at the cursor after padding and becomes the shown block.
void Editor::readBlock() {
    std::string name;
    if (!askFileName("Read block from file: ", false, true, name) || name.empty()) {
        return;
    }
    DosFile file(toolkit_.machine(), toolkit_.heap(), name, DosFile::Access::Read);
    const auto size = file.isOpen() ? file.size() : std::nullopt;
    if (!size || *size > text_->room()) {
        reportError(size ? "Text buffer full" : "Error reading file");
        return;
    }
    std::string chars;
    for (std::string piece = file.read(); !piece.empty(); piece = file.read()) {
        chars += piece;
    }
    if (file.status() != 0 || chars.size() != *size) {
        reportError("Error reading file");
        return;
    }
    if (!padToCursor()) {
        return;
    }
    const Pos at = cursorPos();
    if (insertText(at, chars)) {
        blockBegin_ = at;
        blockEnd_ = at + static_cast<Pos>(chars.size());
        blockHidden_ = false;
    }
}

// Needs a shown block. Create empties an existing file, and closing before the status check makes
// errors at close count.
void Editor::writeBlock() {
    const auto marks = block();
    if (!marks) {
        toolkit_.beep();
        return;
    }
    std::string name;
    if (!askFileName("Write block to file: ", true, false, name) || name.empty()) {
        return;
    }
    DosFile file(toolkit_.machine(), toolkit_.heap(), name, DosFile::Access::Create);
    bool written =
        file.isOpen() && file.write(text_->text(marks->first, marks->second - marks->first));
    file.close();
    written = written && file.status() == 0;
    if (!written) {
        reportError("Error writing file");
    }
}

// The new name is set before saving, so the backup and the write use it. On failure the old name
// comes back; on success fileNameChanged_ is set.
void Editor::saveUnderNewName() {
    std::string name;
    if (!askFileName("Save under new name: ", true, false, name) || name.empty()) {
        return;
    }
    const std::string previous = fileName_;
    fileName_ = name;
    if (save()) {
        fileNameChanged_ = true;
    } else {
        fileName_ = previous;
    }
}

// The prompt takes at most five characters, and moveTo clamps the number to the text.
void Editor::gotoLine() {
    std::string number;
    InputOptions options;
    options.digitsOnly = true;
    if (!prompt("Go to line: ", number, 5, options) || number.empty()) {
        return;
    }
    moveTo(std::stoi(number), 1);
}

// --- Search

void Editor::find(bool replace) {
    // The last search's text and replacement fill the prompts. Cancelling any prompt, or giving an
    // empty text, keeps the last search. Option letters: U ignores case, W matches whole words, B
    // searches backwards, G is global, L stays inside the block, N replaces without asking; other
    // letters are ignored. The new search is stored before the block check, so findNext can still
    // use it.
    Search s = search_.value_or(Search{});
    std::string text = s.text;
    if (!prompt("Find: ", text, kSearchLength, {}) || text.empty()) {
        return;
    }
    std::string replacement = s.replacement;
    if (replace && !prompt("Replace with: ", replacement, kSearchLength, {})) {
        return;
    }
    std::string letters;
    InputOptions capitals;
    capitals.upperCase = true;
    const char* optionsPrompt = replace ? "Options (U W B G L N): " : "Options (U W B G L): ";
    if (!prompt(optionsPrompt, letters, 10, capitals)) {
        return;
    }
    s = Search{};
    s.text = text;
    s.replacement = replacement;
    s.replace = replace;
    bool global = false;
    for (const char c : letters) {
        switch (dos::upperCase(static_cast<std::uint8_t>(c))) {
        case 'U':
            s.ignoreCase = true;
            break;
        case 'W':
            s.wholeWords = true;
            break;
        case 'B':
            s.backwards = true;
            break;
        case 'G':
            global = true;
            break;
        case 'L':
            s.inBlock = true;
            break;
        case 'N':
            s.noAsking = true;
            break;
        default:
            break;
        }
    }
    search_ = s;
    if (s.inBlock && !block()) {
        toolkit_.beep();
        return;
    }
    if (global || s.inBlock) {
        // From the start (or the end, searching backwards) of the text or the block.
        const auto marks = block();
        Pos from = s.backwards ? text_->size() : 0;
        if (s.inBlock) {
            from = s.backwards ? marks->second : marks->first;
        }
        placeCursor(from);
        if (s.backwards && s.inBlock) {
            cursorColumn_ = columnOf(from);
        }
    }
    // G and L go through every match; otherwise only the next one, unless "all" is answered.
    bool everyMatch = global || s.inBlock;
    bool asking = !s.noAsking;
    bool found = false;
    // Each match is found from the cursor. A plain find leaves the cursor after the match, or on
    // it when searching backwards, so the next search passes it. When replacing, quit stops, all
    // stops asking and takes every match, and no skips the match. A replacement leaves the cursor
    // after the new text, so that text is not searched again.
    for (;;) {
        const auto match = findMatch(cursorPos());
        if (!match) {
            break;
        }
        found = true;
        const auto length = static_cast<Pos>(s.text.size());
        if (!replace) {
            placeCursor(s.backwards ? *match : *match + length);
            break;
        }
        placeCursor(*match);
        int a = answer::kYes;
        if (asking) {
            keepCursorVisible();
            render();
            statusChanged();
            a = askYesNo("Replace", true, true);
        }
        if (a == answer::kQuit) {
            break;
        }
        if (a == answer::kAll) {
            asking = false;
            everyMatch = true;
        }
        if (a == answer::kNo) {
            placeCursor(s.backwards ? *match : *match + length);
        } else {
            eraseText(*match, length);
            if (!insertText(*match, s.replacement)) {
                break;
            }
            placeCursor(s.backwards ? *match : *match + static_cast<Pos>(s.replacement.size()));
        }
        if (!everyMatch) {
            break;
        }
    }
    if (!found) {
        reportError("Search string not found");
    }
}

// Repeats the stored search from the cursor. A replacing search asks without an all choice, unless
// no-asking was set, and any answer but yes skips the match.
void Editor::findNext() {
    if (!search_) {
        toolkit_.beep();
        return;
    }
    const Search s = *search_;
    const auto match = findMatch(cursorPos());
    if (!match) {
        reportError("Search string not found");
        return;
    }
    const auto length = static_cast<Pos>(s.text.size());
    if (!s.replace) {
        placeCursor(s.backwards ? *match : *match + length);
        return;
    }
    placeCursor(*match);
    if (!s.noAsking) {
        keepCursorVisible();
        render();
        statusChanged();
        if (askYesNo("Replace", true, false) != answer::kYes) {
            placeCursor(s.backwards ? *match : *match + length);
            return;
        }
    }
    eraseText(*match, length);
    if (insertText(*match, s.replacement)) {
        placeCursor(s.backwards ? *match : *match + static_cast<Pos>(s.replacement.size()));
    }
}

// Searches a copy of the whole text; with L, only matches wholly inside the block count.
// Backwards, positions strictly before `from` are tried from the highest down; forwards, from
// `from` up. Whole words need non-word characters, or the text's ends, on both sides, judged on
// the whole text: in "cat concat" the second cat is rejected for the n before it.
std::optional<TextBuffer::Pos> Editor::findMatch(Pos from) const {
    const Search& s = *search_;
    const std::string all = text_->all();
    Pos low = 0;
    Pos high = static_cast<Pos>(all.size());
    if (s.inBlock) {
        const auto marks = block();
        if (!marks) {
            return std::nullopt;
        }
        low = marks->first;
        high = marks->second;
    }
    const auto length = static_cast<Pos>(s.text.size());
    const auto matchesAt = [&](Pos at) {
        if (at < low || at + length > high) {
            return false;
        }
        for (Pos i = 0; i < length; ++i) {
            auto a = static_cast<std::uint8_t>(all[at + i]);
            auto b = static_cast<std::uint8_t>(s.text[i]);
            if (s.ignoreCase) {
                a = dos::upperCase(a);
                b = dos::upperCase(b);
            }
            if (a != b) {
                return false;
            }
        }
        if (s.wholeWords) {
            if (at > 0 && isWordCharacter(static_cast<std::uint8_t>(all[at - 1]))) {
                return false;
            }
            if (at + length < all.size() &&
                isWordCharacter(static_cast<std::uint8_t>(all[at + length]))) {
                return false;
            }
        }
        return true;
    };
    if (s.backwards) {
        for (Pos at = std::min(from, high); at-- > low;) {
            if (matchesAt(at)) {
                return at;
            }
        }
        return std::nullopt;
    }
    for (Pos at = std::max(from, low); at + length <= high; ++at) {
        if (matchesAt(at)) {
            return at;
        }
    }
    return std::nullopt;
}

// --- Mouse

void Editor::mouse(const Event& event) {
    if (event.button != 1) {
        return;
    }
    const std::uint32_t lines = text_->lineCount();
    if (area_.contains(event.col, event.row)) {
        cursorLine_ =
            std::min(topLine_ + static_cast<std::uint32_t>(event.row - area_.y1), lines - 1);
        cursorColumn_ = std::min(leftColumn_ + event.col - area_.x1, kMaxColumn - 1);
        return;
    }
    if (scrollColumn_ > 0 && event.col == scrollColumn_ && event.row >= area_.y1 &&
        event.row <= area_.y2) {
        const int span = std::max(1, rows() - 1);
        cursorLine_ = static_cast<std::uint32_t>(event.row - area_.y1) * (lines - 1) /
                      static_cast<std::uint32_t>(span);
        keepCursorVisible(true);
    }
}

} // namespace platform::toolkit
