// The editor's files: loading and saving the text (with its backup), reading and writing
// blocks, and the recovery file for unsaved text.

#include "platform/toolkit/editor.h"

#include "platform/dos_client/client.h"
#include "platform/dos_interface/errors.h"
#include "platform/toolkit/dos_file.h"

namespace platform::toolkit {

namespace {

// Replaces everything from the first dot after the last path separator with the new extension, or
// appends it when there is no dot, since substr(0, npos) keeps the whole name. "C:\WORK\NOTES.TXT"
// gives "C:\WORK\NOTES.BAK", and "A.B.C" gives "A.BAK".
std::string withExtension(std::string_view name, std::string_view extension) {
    const std::size_t nameStart = name.find_last_of("\\:/");
    const std::size_t dot = name.find('.', nameStart == std::string_view::npos ? 0 : nameStart);
    return std::string(name.substr(0, dot)) + "." + std::string(extension);
}

} // namespace

std::string BackupFileName(std::string_view name) {
    return withExtension(name, "BAK");
}

std::string RecoveryFileName(std::string_view name, int n) {
    if (n == 0) {
        return withExtension(name, "SAV");
    }
    // Names after the first use 'S' and two decimal digits of n: n = 7 gives ".S07" and n = 12
    // gives ".S12".
    const char digits[] = {'S', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    return withExtension(name, std::string_view(digits, 3));
}

std::uint16_t Editor::runningProgram() const {
    Machine& machine = toolkit_.machine();
    // A null interrupt 0x21 vector is taken to mean DOS is not installed, so no PSP can be asked
    // for.
    if (machine.vector(0x21).isNull()) {
        return 0; // no DOS
    }
    return dos_client::Client(machine).currentPsp();
}

void Editor::preserve(Machine& machine) {
    // Nothing is written unless there is unsaved text with a recorded owner, and that owner is the
    // program DOS reports as current.
    if (!text_ || !modified() || owner_ == 0 || runningProgram() != owner_) {
        return;
    }
    // Text with no name is saved under the base "UNSAVED", giving "UNSAVED.SAV", then
    // "UNSAVED.S01" and so on.
    const std::string name = fileName_.empty() ? "UNSAVED" : fileName_;
    // The names are tried in order and the first that can be created gets the text. When every
    // name already exists, nothing is saved.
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

bool Editor::load(std::string_view name) {
    // All editing state is reset before the file is opened, so a failed load leaves an empty
    // buffer carrying the new name.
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
    // A missing file is not an error: it loads as empty text under that name.
    if (file.status() == dos::code(dos::DosError::FileNotFound)) {
        return true; // a new file
    }
    const auto size = file.isOpen() ? file.size() : std::nullopt;
    // The size is checked against capacity before reading. The message depends on whether a size
    // was obtained at all.
    if (!size || *size > text_->capacity()) {
        reportError(size ? "File too large" : "Error reading file");
        return false;
    }
    // The bytes go straight into the text's storage, and adopt then tells the text how many are
    // valid; a short read fails instead.
    const auto read = file.read(storage_.address(), static_cast<std::uint16_t>(*size));
    if (!read || *read != *size) {
        reportError("Error reading file");
        return false;
    }
    text_->adopt(*read);
    return true;
}

bool Editor::save() {
    // The previous file becomes the backup; if the new one cannot be written, it comes back.
    std::string backup;
    if (modes_.backup && names_.fileExists(fileName_)) {
        backup = BackupFileName(fileName_);
        // A file that already has the BAK extension would be its own backup, so it is overwritten
        // with no backup.
        if (backup == fileName_) {
            backup.clear();
        } else {
            // The old backup is removed first, because DOS rename fails when the target name
            // exists.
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
        // The file is closed before its status is checked, so an error that appears only on
        // closing still counts as a failed write.
        file.close();
        written = written && file.status() == 0;
    }
    if (!written) {
        // The partial file is removed and the backup renamed back to the file's name.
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

bool Editor::saveIfNeeded() {
    // Saving is skipped only when nothing changed and the file exists; unchanged text with no file
    // on disk is still written.
    return (!modified() && names_.fileExists(fileName_)) || save();
}

void Editor::readBlock() {
    std::string name;
    if (!askFileName("Read block from file: ", false, true, name) || name.empty()) {
        return;
    }
    DosFile file(toolkit_.machine(), toolkit_.heap(), name, DosFile::Access::Read);
    const auto size = file.isOpen() ? file.size() : std::nullopt;
    // The whole file must fit in the text's remaining room, and this is checked before anything is
    // read.
    if (!size || *size > text_->room()) {
        reportError(size ? "Text buffer full" : "Error reading file");
        return;
    }
    std::string chars;
    // The file is read in pieces until an empty one comes back. The total is then compared with
    // the size so a short read is caught.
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
    // The inserted characters become the visible block, from the cursor to just past the last one.
    if (insertText(at, chars)) {
        blockBegin_ = at;
        blockEnd_ = at + static_cast<Pos>(chars.size());
        blockHidden_ = false;
    }
}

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
    // The block is written from its first mark, and its length is the difference of the two marks.
    bool written =
        file.isOpen() && file.write(text_->text(marks->first, marks->second - marks->first));
    file.close();
    written = written && file.status() == 0;
    if (!written) {
        reportError("Error writing file");
    }
}

void Editor::saveUnderNewName() {
    std::string name;
    if (!askFileName("Save under new name: ", true, false, name) || name.empty()) {
        return;
    }
    const std::string previous = fileName_;
    // save writes to fileName_, so the new name is set first and the previous one restored if
    // saving fails.
    fileName_ = name;
    if (save()) {
        fileNameChanged_ = true;
    } else {
        fileName_ = previous;
    }
}

void Editor::saveText() {
    save();
}

} // namespace platform::toolkit
