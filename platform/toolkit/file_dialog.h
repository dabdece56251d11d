#pragma once
// The file dialog: a name field, the files of a directory that match a mask, its
// subdirectories, and the Ok and Cancel buttons. It starts in the DOS current directory and
// browses on its own, leaving the current directory alone.
//
// Typing a name and Enter (or Ok) accepts it: a name with wildcards becomes the mask, a
// directory is entered, anything else is the accepted file, in full (drive, directories, name,
// upper case); a name without an extension takes the mask's when the mask has a plain one.
// Moving in the file list puts the name in the field; Enter there, or a click on the name that
// is already chosen, accepts it. Enter on a directory, or a second click, enters it.
//
// Running returns command::kAccept when a file was accepted, command::kEscape for Escape or
// Cancel, command::kClose for the close box.

#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/dialog.h"
#include "platform/toolkit/dos_names.h"

namespace platform::toolkit {

class FileDialog : public Dialog {
  public:
    static constexpr int kWidth = 46;
    static constexpr int kHeight = 14;
    static constexpr std::size_t kNameLength = 79;

    // The item area's top-left corner at (col, row).
    FileDialog(Toolkit& toolkit, int col, int row, const ColourSet& colours, std::string_view mask);

    // The full name of the file accepted when run() last returned command::kAccept.
    const std::string& accepted() const { return accepted_; }
    // The directory the lists show: "C:\" or "C:\ROBOTS".
    const std::string& directory() const { return directory_; }
    const std::string& mask() const { return mask_; }

    class NameField;
    class NameList;
    class Label;

  protected:
    bool takeCommand(int command) override;

  private:
    // Reads the directory into the lists.
    void readDirectory();
    bool enterDirectory(std::string_view name);
    // Acts on the name in the field; true when a file was accepted.
    bool acceptTyped();
    std::string join(std::string_view name) const;

    DosNames names_;
    std::string directory_;
    std::string mask_;
    std::string accepted_;
    NameField* field_ = nullptr;
    Label* where_ = nullptr;
    NameList* files_ = nullptr;
    NameList* directories_ = nullptr;
};

} // namespace platform::toolkit
