/*
 * Builds a file-choosing dialog out of labels, an upper-case name field, a file list, a directory
 * list and two buttons, and browses a directory path it keeps in directory_ without changing the
 * DOS current directory. readDirectory fills both lists by passing the mask and "*.*" through join
 * to DosNames::find. Moving in the file list copies the name into the field. Choosing a file,
 * Enter or Ok issues command::kAccept, and takeCommand hands that to acceptTyped. acceptTyped
 * changes the mask, enters a directory, or resolves the name into accepted_. The directory list
 * issues kChooseDirectory instead, which enters the chosen directory.
 */
#include "platform/toolkit/file_dialog.h"
#include "platform/dos_interface/names.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/toolkit/button.h"
#include "platform/toolkit/input_line.h"

namespace platform::toolkit {

namespace {

// A directory was chosen in its list; the dialog enters it and goes on.
constexpr int kChooseDirectory = 90;

// Rows and columns are relative to the dialog's item area. The directory list starts three columns
// past the file list (2 + 16 + 3 = 21). The buttons end at column 38 + 8 - 1 = 45, inside kWidth.
constexpr int kNameRow = 2;
constexpr int kFieldCol = 8;
constexpr int kFieldWidth = 30;
constexpr int kDirectoryRow = 4;
constexpr int kListTitleRow = 6;
constexpr int kListRow = 7;
constexpr int kListHeight = 7;
constexpr int kListWidth = 16;
constexpr int kFilesCol = 2;
constexpr int kDirectoriesCol = 21;
constexpr int kButtonCol = 38;
constexpr int kButtonWidth = 8;

bool hasWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

// "C:\" for a root, "C:\ROBOTS" otherwise.
std::string withoutTrailingBackslash(std::string path) {
    // The size check keeps the backslash of a root such as "C:\" and trims it from anything
    // longer, so "C:\ROBOTS\" becomes "C:\ROBOTS".
    if (path.size() > 3 && path.back() == '\\') {
        path.pop_back();
    }
    return path;
}

} // namespace

// --- Controls

class FileDialog::Label : public Control {
  public:
    Label(int row, int col, int width, std::string text)
        : Control({col, row, col + width - 1, row}), text_(std::move(text)) {}
    bool focusable() const override { return false; }
    void setText(std::string text) { text_ = std::move(text); }
    void draw(Dialog& dialog, bool) override {
        // The text is cut to the label's width and padded with spaces, so a shorter new text fully
        // covers an older, longer one.
        std::string shown = text_.substr(0, static_cast<std::size_t>(place().width()));
        shown.resize(static_cast<std::size_t>(place().width()), ' ');
        dialog.write(place().y1, place().x1, shown, dialog.attr(dialog.colours().text));
    }

  private:
    std::string text_;
};

class FileDialog::NameField : public Control {
  public:
    NameField(Toolkit& toolkit, int row, int col, int width)
        : Control({col, row, col + width - 1, row}),
          line_(toolkit, row, col, width, kNameLength, 0, InputOptions{.upperCase = true}) {}

    bool takesText() const override { return true; }
    std::uint32_t recordBytes() const override { return 16 + kNameLength + 1; }
    void setText(std::string text) { line_.setText(std::move(text)); }
    const std::string& text() const { return line_.text(); }

    void draw(Dialog& dialog, bool) override {
        // The control's place is relative to the dialog, so the input line is moved to screen
        // coordinates on every draw; a place row of 1 lands on the area's first row.
        line_.moveTo(dialog.area().y1 + place().y1 - 1, dialog.area().x1 + place().x1 - 1);
        line_.setAttribute(dialog.attr(dialog.colours().field));
        line_.draw();
    }
    Reaction key(Dialog& dialog, const Event& event) override {
        // Keys the input line does not take are reported as ignored, leaving them to the dialog,
        // which is how Enter reaches the default button.
        if (!line_.handleKey(event.key, line_.keys().lookup(event.key))) {
            return Reaction::ignored();
        }
        dialog.redraw(*this);
        return Reaction::done();
    }
    std::optional<Cell> cursor() const override {
        return Cell{place().y1, place().x1 + line_.cursorOffset()};
    }

  private:
    InputLine line_;
};

class FileDialog::NameList : public Control {
  public:
    using Moved = std::function<void(const std::string&)>;

    // `choose`: the command a choice issues; `moved` is told of every name the user moves to.
    NameList(int row, int col, int width, int height, int choose, Moved moved = {})
        : Control({col, row, col + width - 1, row + height - 1}), choose_(choose),
          moved_(std::move(moved)) {}

    // New items reset the selection and scrolling and clear touched_, so the first click
    // afterwards only selects and cannot choose at once.
    void setItems(std::vector<std::string> items) {
        items_ = std::move(items);
        selected_ = 0;
        top_ = 0;
        touched_ = false;
    }
    const std::vector<std::string>& items() const { return items_; }
    const std::string* selected() const {
        return items_.empty() ? nullptr : &items_[static_cast<std::size_t>(selected_)];
    }

    // Each row shows one item after a leading space, padded to the width. Rows past the end are
    // blank, and the selected row is picked out only while the list is active.
    void draw(Dialog& dialog, bool active) override {
        const std::uint8_t normal = dialog.attr(dialog.colours().field);
        const std::uint8_t chosen = dialog.attr(dialog.colours().text);
        for (int r = 0; r < place().height(); ++r) {
            const int index = top_ + r;
            std::string text;
            if (index < static_cast<int>(items_.size())) {
                text = " " + items_[static_cast<std::size_t>(index)];
            }
            text.resize(static_cast<std::size_t>(place().width()), ' ');
            dialog.write(place().y1 + r, place().x1, text,
                         active && index == selected_ ? chosen : normal);
        }
    }
    // Page keys move by the list's height; select clamps whatever index results.
    Reaction key(Dialog& dialog, const Event& event) override {
        const int page = place().height();
        switch (event.command) {
        case command::kUp:
            return select(dialog, selected_ - 1);
        case command::kDown:
            return select(dialog, selected_ + 1);
        case command::kPageUp:
            return select(dialog, selected_ - page);
        case command::kPageDown:
            return select(dialog, selected_ + page);
        case command::kHome:
            return select(dialog, 0);
        case command::kEnd:
            return select(dialog, static_cast<int>(items_.size()) - 1);
        case command::kEnter:
            return choose();
        default:
            return Reaction::ignored();
        }
    }
    // The clicked row becomes an item index through the scroll offset. Clicks below the last item
    // do nothing, and a click on the item the user already selected chooses it.
    Reaction click(Dialog& dialog, int row, int) override {
        const int index = top_ + row - place().y1;
        if (index >= static_cast<int>(items_.size())) {
            return Reaction::done();
        }
        if (index == selected_ && touched_) {
            return choose();
        }
        return select(dialog, index);
    }

  private:
    // Clamps the index into the list, then scrolls just enough to show it. With height 7 and top
    // 0, selecting 9 sets top to 9 - 7 + 1 = 3, showing items 3 to 9.
    Reaction select(Dialog& dialog, int index) {
        if (items_.empty()) {
            return Reaction::done();
        }
        selected_ = std::clamp(index, 0, static_cast<int>(items_.size()) - 1);
        if (selected_ < top_) {
            top_ = selected_;
        } else if (selected_ >= top_ + place().height()) {
            top_ = selected_ - place().height() + 1;
        }
        touched_ = true;
        if (moved_) {
            moved_(items_[static_cast<std::size_t>(selected_)]);
        }
        dialog.redraw(*this);
        return Reaction::done();
    }
    Reaction choose() {
        if (items_.empty()) {
            return Reaction::done();
        }
        // moved_ runs before the command is issued, so with the file list the field already holds
        // the chosen name when acceptTyped reads it.
        if (moved_) {
            moved_(items_[static_cast<std::size_t>(selected_)]);
        }
        return Reaction::issue(choose_);
    }

    int choose_;
    Moved moved_;
    std::vector<std::string> items_;
    int selected_ = 0;
    int top_ = 0;
    bool touched_ = false; // the selection was made by the user
};

// --- The dialog

FileDialog::FileDialog(Toolkit& toolkit, int col, int row, const ColourSet& colours,
                       std::string_view mask)
    : Dialog(toolkit, {col, row, col + kWidth - 1, row + kHeight - 1}, colours,
             DialogLook{.border = kDoubleBorder, .shadow = true, .closeBox = true}),
      names_(toolkit.machine(), toolkit.heap()), mask_(dos::upperCase(mask)) {
    add(std::make_unique<Label>(kNameRow, 2, 5, "Name:"));
    field_ = &add(std::make_unique<NameField>(toolkit, kNameRow, kFieldCol, kFieldWidth));
    where_ = &add(std::make_unique<Label>(kDirectoryRow, 2, kWidth - 2, ""));
    add(std::make_unique<Label>(kListTitleRow, kFilesCol, kListWidth, "Files"));
    add(std::make_unique<Label>(kListTitleRow, kDirectoriesCol, kListWidth, "Directories"));
    // Choosing a file issues command::kAccept, so acceptTyped handles it exactly like a typed
    // name, after the callback has put the name in the field.
    files_ = &add(std::make_unique<NameList>(kListRow, kFilesCol, kListWidth, kListHeight,
                                             command::kAccept, [this](const std::string& name) {
                                                 field_->setText(name);
                                                 redraw(*field_);
                                             }));
    // The directory list has no callback, so moving in it leaves the field alone; choosing issues
    // kChooseDirectory.
    directories_ = &add(std::make_unique<NameList>(kListRow, kDirectoriesCol, kListWidth,
                                                   kListHeight, kChooseDirectory));
    Button& ok =
        add(std::make_unique<Button>(kListRow, kButtonCol, kButtonWidth, "&Ok", command::kAccept));
    add(std::make_unique<Button>(kListRow + 2, kButtonCol, kButtonWidth, "Cancel",
                                 command::kEscape));
    setDefault(ok);
    // The start directory comes from the current directory with its trailing backslash trimmed,
    // and the field starts out showing the mask.
    directory_ = withoutTrailingBackslash(names_.currentDirectory());
    field_->setText(mask_);
    readDirectory();
}

std::string FileDialog::join(std::string_view name) const {
    // A name whose second character is a colon, or that starts with a backslash, is used as it is.
    // Any other name is appended to directory_, adding a backslash unless directory_ already ends
    // in one. "C:\" plus "*.TXT" gives "C:\*.TXT", and "C:\ROBOTS" plus "A.TXT" gives
    // "C:\ROBOTS\A.TXT".
    const bool absolute = (name.size() >= 2 && name[1] == ':') || name.starts_with('\\');
    if (absolute) {
        return std::string(name);
    }
    return directory_ + (directory_.ends_with('\\') ? "" : "\\") + std::string(name);
}

void FileDialog::readDirectory() {
    std::vector<std::string> files;
    // An attribute of 0 is passed for the file search, and any entry marked as a directory is
    // still skipped.
    for (const DosNames::Entry& e : names_.find(join(mask_), 0)) {
        if (!e.directory()) {
            files.push_back(e.name);
        }
    }
    std::vector<std::string> directories;
    // Entries without the directory mark are filtered out of this search. "." is dropped while
    // ".." stays, so the parent can be entered. The appended backslash marks directories in the
    // list and is removed again in takeCommand.
    for (const DosNames::Entry& e : names_.find(join("*.*"), dos::attribute::kDirectory)) {
        if (e.directory() && e.name != ".") {
            directories.push_back(e.name + "\\");
        }
    }
    files_->setItems(std::move(files));
    directories_->setItems(std::move(directories));
    where_->setText(directory_);
}

bool FileDialog::enterDirectory(std::string_view name) {
    // fullName resolves relative forms such as ".." against directory_. On any failure the
    // function returns false and changes nothing.
    const auto full = names_.fullName(join(name));
    if (!full) {
        return false;
    }
    const std::string path = withoutTrailingBackslash(*full);
    // A drive root is accepted without asking directoryExists; every other path must pass that
    // check.
    const bool root = path.size() == 3 && path.ends_with(":\\");
    if (!root && !names_.directoryExists(path)) {
        return false;
    }
    directory_ = path;
    field_->setText(mask_);
    readDirectory();
    // The lists and the field change either way, but the screen is redrawn only once the dialog is
    // shown.
    if (shown()) {
        redrawAll();
    }
    return true;
}

bool FileDialog::acceptTyped() {
    const std::string text = dos::upperCase(field_->text());
    // The text splits after its last backslash or colon. "C:\WORK\*.TXT" gives the path "C:\WORK\"
    // and the last part "*.TXT"; text without either has an empty path.
    const std::size_t split = text.find_last_of("\\:");
    const std::string path = split == std::string::npos ? "" : text.substr(0, split + 1);
    const std::string last = split == std::string::npos ? text : text.substr(split + 1);
    // Text that ends in a separator, such as "A:" or "..\", can only name a directory. It beeps
    // when the text is empty or the directory cannot be entered.
    if (last.empty()) {
        if (text.empty() || !enterDirectory(text)) {
            toolkit().beep();
        }
        return false;
    }
    // Any path before the wildcard is entered first; if that fails, the mask is left unchanged.
    if (hasWildcard(last)) {
        if (!path.empty() && !enterDirectory(path)) {
            toolkit().beep();
            return false;
        }
        mask_ = last;
        field_->setText(mask_);
        readDirectory();
        redrawAll();
        return false;
    }
    std::string name = text;
    // The whole text is tried as a directory before anything else, so typing an existing
    // directory's name enters it instead of accepting it.
    if (enterDirectory(name)) { // a directory, "..", or a drive's root
        return false;
    }
    // A name without an extension takes the mask's, when the mask has a plain one.
    const std::size_t dot = mask_.find('.');
    // The mask "*.TXT" gives "TXT", so "NOTES" becomes "NOTES.TXT". The mask "*.*" gives "*",
    // which has a wildcard, so no extension is added.
    const std::string extension = dot == std::string::npos ? "" : mask_.substr(dot + 1);
    if (last.find('.') == std::string::npos && !extension.empty() && !hasWildcard(extension)) {
        name += "." + extension;
    }
    const auto full = names_.fullName(join(name));
    if (!full) {
        toolkit().beep();
        return false;
    }
    accepted_ = *full;
    return true;
}

bool FileDialog::takeCommand(int command) {
    if (command == kChooseDirectory) {
        if (const std::string* name = directories_->selected()) {
            // The backslash added in readDirectory is stripped before entering. The command counts
            // as handled even when entering fails.
            enterDirectory(name->substr(0, name->size() - 1));
        }
        return true;
    }
    if (command == command::kAccept) {
        // Returning false once a file is accepted lets command::kAccept end the run; otherwise the
        // dialog goes on.
        return !acceptTyped();
    }
    return false;
}

} // namespace platform::toolkit
