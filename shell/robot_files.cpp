#include "shell/robot_files.h"

#include <algorithm>

#include "compiler/compiler.h"
#include "platform/toolkit/dos_names.h"
#include "platform/toolkit/editor.h"
#include "platform/toolkit/file_dialog.h"
#include "shell/dialogs.h"
#include "shell/editor_hooks.h"
#include "shell/menu_tree.h"
#include "shell/shell.h"

namespace shell {

namespace {

using platform::toolkit::Editor;
namespace editor_command = platform::toolkit::editor_command;

constexpr int kDialogLeft = 17;
constexpr int kDialogTop = 5;
constexpr std::size_t kMaskLength = 12;
constexpr std::string_view kDialogFailure = "Error initializing dialog box: ";
constexpr std::string_view kFileDialogTitle = " Select File Name ";

// The editor keeps this much of the free memory for everything else.
constexpr std::int64_t kMemoryKeptFree = 10000;
constexpr int kEditorHelpCommand = 200;
constexpr std::string_view kEditorHelp = "EDITOR.HLP";
constexpr std::uint8_t kScrollThumb = 178;
constexpr std::uint8_t kScrollTrack = 176;
constexpr int kEditorTop = 3;

// A fatal editor error: the whole screen is cleared, the message goes out as one line and the
// program ends with exit code 1.
[[noreturn]] void stopEditor(Shell& shell, std::string_view message) {
    platform::toolkit::Screen& screen = shell.toolkit.screen();
    shell.toolkit.mouse().hide();
    screen.fill(screen.whole(), ' ', 0x07);
    screen.moveCursor(1, 1);
    shell.dos.writeLine(message);
    shell.dos.exit(1);
}

// The editor, made at its first use and kept for the rest of the run.
Editor& editorForUse(Shell& shell) {
    ShellState& s = shell.state;
    if (!s.editorFirstUse) {
        return *s.editor;
    }
    platform::toolkit::Toolkit& toolkit = shell.toolkit;
    const std::int64_t avail =
        static_cast<std::int64_t>(toolkit.heap().largestFree()) - kMemoryKeptFree;
    if (avail <= 0) {
        shell.dos.exit(0);
    }
    const auto capacity =
        static_cast<std::uint32_t>(std::min<std::int64_t>(avail, Editor::kMaxCapacity));
    platform::toolkit::Screen& screen = toolkit.screen();
    s.editor = std::make_unique<Editor>(
        toolkit, platform::toolkit::Rect{1, kEditorTop, screen.width() - 1, screen.height()},
        kMenuColours, capacity);
    if (s.editor->status() != platform::toolkit::status::kOk) {
        stopEditor(shell, "Insufficient memory");
    }
    Editor& editor = *s.editor;
    UseMouse(shell, editor.keys());
    editor.keys().bind(platform::toolkit::key::kEscape, editor_command::kSaveAndExit);
    editor.keys().bind(platform::toolkit::key::kF1, kEditorHelpCommand);
    editor.setScrollBar(screen.width(), kScrollThumb, kScrollTrack);
    editor.setHooks(MakeEditorHooks(shell));
    editor.modes() = platform::toolkit::EditorModes{};
    s.editorFirstUse = false;
    return editor;
}

// The drive and directories of a full name, with its last backslash: "C:\ROBOTS\" of
// "C:\ROBOTS\HUNTER.CV".
std::string directoryPart(std::string_view full) {
    const std::size_t last = full.rfind('\\');
    return std::string(last == std::string_view::npos ? "" : full.substr(0, last + 1));
}

} // namespace

std::string StripDirectory(std::string_view name) {
    const std::size_t last = name.find_last_of('\\');
    return std::string(last == std::string_view::npos ? name : name.substr(last + 1));
}

void SelectFileName(Shell& shell, std::string& name, std::string_view mask) {
    name.clear();
    platform::toolkit::FileDialog dialog(shell.toolkit, kDialogLeft, kDialogTop, kDialogColours,
                                         mask.substr(0, kMaskLength));
    dialog.setTitle(std::string(kFileDialogTitle));
    if (RunModalDialog(shell, dialog, kDialogFailure) == platform::toolkit::command::kAccept) {
        name = upperCase(cut(dialog.accepted(), kFileNameLength));
    }
}

void EditRobotFile(Shell& shell, const std::string& fileName, std::int16_t errorNumber,
                   std::uint16_t line, std::uint16_t column) {
    const std::string name = cut(fileName, kFileNameLength);
    Editor& editor = editorForUse(shell);
    if (!editor.load(name)) {
        stopEditor(shell, "Error reading " + name);
    }
    platform::toolkit::Mouse& mouse = shell.toolkit.mouse();
    editor.draw();
    if (line > 0) {
        editor.moveTo(line, column);
    }
    ClearPromptRow(shell);
    if (mouse.installed()) {
        mouse.show();
    }
    if (errorNumber >= 0) {
        EditorStatusLine(shell);
        shell.operations.ShowMessageBox(shell, compiler::ErrorMessage(errorNumber));
    }

    struct Editing {
        bool& flag;
        explicit Editing(bool& f) : flag(f) { flag = true; }
        ~Editing() { flag = false; }
    } running(shell.state.editing);
    for (bool editing = true; editing;) {
        const int command = editor.run();
        switch (command) {
        case kEditorHelpCommand:
            if (shell.dos.fileExists(kEditorHelp)) {
                shell.operations.ViewTextFile(shell, kEditorHelp, 10, 80);
            }
            break;
        case platform::toolkit::command::kEscape:
        case editor_command::kQuit:
            if (!editor.modified()) {
                editing = false;
                break;
            }
            switch (EditorAskYesNo(shell, "File modified. Save it?", true, false)) {
            case platform::toolkit::answer::kYes:
                // A save that fails has been reported; the text stays open to be saved again.
                editing = !editor.save();
                break;
            case platform::toolkit::answer::kNo:
                editing = false;
                break;
            default:
                break;
            }
            break;
        case editor_command::kSaveAndExit:
            editing = false;
            break;
        default:
            break;
        }
    }
    // The menu screen comes back, with the mouse cursor on it as before.
    mouse.hide();
    editor.erase();
    if (mouse.installed()) {
        mouse.show();
    }
}

bool renameRobotFile(Shell& shell) {
    const std::string& current = shell.state.CurrentFile();
    const std::string old = StripDirectory(current);
    std::string renamed;
    shell.operations.SelectFileName(shell, renamed, old);
    const bool same = StripDirectory(renamed) == old;
    if (renamed.empty() || same || !shell.dos.fileExists(current)) {
        return false;
    }
    platform::toolkit::DosNames names(shell.machine, shell.toolkit.heap());
    // The dialog starts in the current directory. A name taken there renames the robot where it
    // is, so that one opened from another directory stays in it; a name in a directory the
    // player went to in the dialog moves the robot there.
    std::string here = names.currentDirectory();
    if (here.empty() || here.back() != '\\') {
        here += '\\';
    }
    if (directoryPart(renamed) == here) {
        if (const auto full = names.fullName(current)) {
            renamed = directoryPart(*full) + StripDirectory(renamed);
        }
    }
    if (names.rename(current, renamed) != 0) {
        return false; // nothing moved: the robot stays open
    }
    const std::string backup = platform::toolkit::BackupFileName(current);
    if (names.fileExists(backup)) {
        names.rename(backup, current);
    }
    return true;
}

} // namespace shell
