/*
 * Supplies the callbacks the toolkit editor uses to draw around itself. The status line is built
 * by overwriting fields of a fixed 80-column template. Prompts, yes/no questions, file-name
 * questions, error messages and the pending-key indicator all appear on the prompt row, and each
 * routine that draws there blanks the row before and after. MakeEditorHooks wraps each routine in
 * a lambda holding the Shell by reference, so the Shell must outlive the hooks.
 */
#include "shell/editor_hooks.h"

#include <algorithm>

#include "shell/shell.h"

namespace shell {

namespace {

using platform::toolkit::Editor;
using platform::toolkit::InputLine;
using platform::toolkit::KeyCode;

constexpr int kRowWidth = 80;
// Holds the labels and the words Insert, Fixed, Indent, Wrap and Save; EditorStatusText replaces
// or blanks a word per mode and drops numbers into the gaps.
constexpr std::string_view kStatusTemplate =
    "               Line:       Col:           /       Insert Fixed Indent Wrap Save ";
static_assert(kStatusTemplate.size() == kRowWidth);

// Status line columns, counted from 1.
constexpr int kNameColumn = 2;
constexpr int kLineColumn = 22;
constexpr int kColumnColumn = 33;
// The byte count is right-aligned to end here: "1234" has four digits, so it is written from
// column 41 - 4 + 1 = 38.
constexpr int kBytesLastColumn = 41;
constexpr int kCapacityColumn = 44;
// Each mode column is where its word starts in the template, so a same-length replacement (" Over
// " over "Insert", "Smart " over "Fixed ") covers that word exactly.
constexpr int kInsertColumn = 51;
constexpr int kTabsColumn = 58;
constexpr int kIndentColumn = 64;
constexpr int kWrapColumn = 71;
constexpr int kSaveColumn = 76;

// Writes `text` over `line` from 1-based `column`, cut at the line's end.
void overwrite(std::string& line, int column, std::string_view text) {
    const auto at = static_cast<std::size_t>(column - 1);
    if (at >= line.size()) {
        return;
    }
    const std::size_t n = std::min(text.size(), line.size() - at);
    line.replace(at, n, text.substr(0, n));
}

Editor& editor(Shell& shell) {
    return *shell.state.editor;
}

std::uint8_t promptAttr(Shell& shell) {
    return shell.toolkit.screen().attr(kPromptAttr);
}

void writePromptRow(Shell& shell, std::string_view text) {
    shell.toolkit.screen().write(kPromptRow, 1, text, promptAttr(shell));
}

} // namespace

void ClearPromptRow(Shell& shell) {
    writePromptRow(shell, std::string(kRowWidth, ' '));
}

std::string EditorStatusText(Shell& shell) {
    Editor& e = editor(shell);
    if (e.fileNameChanged()) {
        // Kept with its directory, so that Edit Robot, Test Compile and Save As go on working on
        // the file the text was just saved to.
        shell.state.CurrentFile() = upperCase(cut(e.fileName(), kFileNameLength));
        e.clearFileNameChanged();
    }
    std::string line(kStatusTemplate);
    overwrite(line, kNameColumn, shell.state.CurrentFile());
    overwrite(line, kLineColumn, std::to_string(e.line()));
    overwrite(line, kColumnColumn, std::to_string(e.column()));
    const std::string bytes = std::to_string(e.bytesInUse());
    overwrite(line, kBytesLastColumn - static_cast<int>(bytes.size()) + 1, bytes);
    overwrite(line, kCapacityColumn, std::to_string(e.capacity() - 2));
    const platform::toolkit::EditorModes& modes = e.modes();
    if (!modes.insert) {
        overwrite(line, kInsertColumn, " Over ");
    }
    if (modes.smartTabs) {
        overwrite(line, kTabsColumn, "Smart ");
    }
    if (!modes.autoIndent) {
        overwrite(line, kIndentColumn, "      ");
    }
    if (!modes.wordWrap) {
        overwrite(line, kWrapColumn, "    ");
    }
    if (!e.modified()) {
        overwrite(line, kSaveColumn, "    ");
    }
    return line;
}

void EditorStatusLine(Shell& shell) {
    const std::string line = EditorStatusText(shell);
    platform::toolkit::Screen& screen = shell.toolkit.screen();
    screen.write(kStatusRow, 1, line, screen.attr(kStatusLineAttr));
}

bool EditorPrompt(Shell& shell, std::string_view prompt, std::string& text, std::size_t maxLength,
                  platform::toolkit::InputOptions options) {
    ClearPromptRow(shell);
    writePromptRow(shell, " " + std::string(prompt));
    const auto promptLength = static_cast<int>(prompt.size());
    int width = static_cast<int>(maxLength);
    // The field starts after a leading space and the prompt, at column promptLength + 2: a
    // 20-character prompt with maxLength 70 gives 1 + 20 + 70 = 91 > 80, so the visible width
    // drops to 59, ending at column 80, while 70 is still passed as the length.
    if (1 + promptLength + width > kRowWidth) {
        width = kRowWidth - 1 - promptLength;
    }
    // std::max keeps the width at 1 when a prompt of 79 or more characters leaves no room.
    InputLine field(shell.toolkit, kPromptRow, promptLength + 2, std::max(1, width), maxLength,
                    promptAttr(shell), options);
    field.setText(text);
    const int command = field.run();
    ClearPromptRow(shell);
    if (command != platform::toolkit::command::kAccept) {
        return false;
    }
    text = field.text();
    return true;
}

int EditorAskYesNo(Shell& shell, std::string_view prompt, bool defaultYes, bool offerAllQuit) {
    namespace answer = platform::toolkit::answer;
    ClearPromptRow(shell);
    std::string line = " " + std::string(prompt) + (offerAllQuit ? " (Y/N/A/Q) " : " ");
    // The default letter follows the question, and the cursor is then put on it, since the row
    // starts at column 1.
    writePromptRow(shell, line + (defaultYes ? "Y" : "N"));
    platform::toolkit::Screen& screen = shell.toolkit.screen();
    screen.moveCursor(kPromptRow, static_cast<int>(line.size()) + 1);
    int result = answer::kQuit;
    const platform::toolkit::KeyTable keys;
    for (;;) {
        const platform::toolkit::Event event = shell.toolkit.nextEvent(keys);
        const KeyCode key = event.key;
        // Letters are folded to upper case; Escape means quit and Enter the default even when A/Q
        // are not offered, and anything else beeps and waits again.
        const KeyCode c = key >= 'a' && key <= 'z' ? static_cast<KeyCode>(key - 'a' + 'A') : key;
        if (key == platform::toolkit::key::kEscape) {
            result = answer::kQuit;
        } else if (key == platform::toolkit::key::kEnter) {
            result = defaultYes ? answer::kYes : answer::kNo;
        } else if (c == 'Y') {
            result = answer::kYes;
        } else if (c == 'N') {
            result = answer::kNo;
        } else if (offerAllQuit && c == 'A') {
            result = answer::kAll;
        } else if (offerAllQuit && c == 'Q') {
            result = answer::kQuit;
        } else {
            shell.toolkit.beep();
            continue;
        }
        break;
    }
    ClearPromptRow(shell);
    return result;
}

bool EditorAskFileName(Shell& shell, std::string_view prompt,
                       platform::toolkit::InputOptions options, bool forWriting, bool mustExist,
                       std::size_t maxLength, std::string_view, std::string& name) {
    if (!EditorPrompt(shell, prompt, name, maxLength, options)) {
        return false;
    }
    // The prompt has already stored the typed text in `name`, so it stays changed even when this
    // returns false.
    const bool exists = shell.dos.fileExists(name);
    if (forWriting && exists) {
        // The question defaults to No and Escape gives quit, so only Y allows writing over an
        // existing file.
        return EditorAskYesNo(shell, "File exists. Overwrite it?", false, false) ==
               platform::toolkit::answer::kYes;
    }
    if (!forWriting && mustExist && !exists) {
        EditorReportError(shell, "File not found");
        return false;
    }
    return true;
}

void EditorReportError(Shell& shell, std::string_view message) {
    platform::toolkit::Screen& screen = shell.toolkit.screen();
    // The cursor's place and shape are saved because the message moves the cursor onto the prompt
    // row.
    const platform::toolkit::Screen::Cursor saved = screen.cursor();
    ClearPromptRow(shell);
    const std::string line = " " + std::string(message) + ". Press any key...";
    writePromptRow(shell, line);
    screen.moveCursor(kPromptRow, static_cast<int>(line.size()) + 1);
    shell.toolkit.keyboard().read();
    ClearPromptRow(shell);
    screen.moveCursor(saved.row, saved.col);
    screen.setCursorShape(saved.shape);
}

void EditorKeyPrefix(Shell& shell, bool pending, KeyCode key) {
    std::string shown = "  ";
    if (pending) {
        // A pending control key shows as a caret and its letter: 0x0B + 64 is 'K', giving "^K";
        // otherwise "+ ", and two spaces clear the indicator.
        shown = key < 0x20 ? std::string{'^', static_cast<char>(key + 64)} : "+ ";
    }
    writePromptRow(shell, shown);
}

platform::toolkit::EditorHooks MakeEditorHooks(Shell& shell) {
    platform::toolkit::EditorHooks hooks;
    hooks.statusLine = [&shell] { EditorStatusLine(shell); };
    hooks.prompt = [&shell](std::string_view prompt, std::string& text, std::size_t maxLength,
                            platform::toolkit::InputOptions options) {
        return EditorPrompt(shell, prompt, text, maxLength, options);
    };
    hooks.askYesNo = [&shell](std::string_view prompt, bool defaultYes, bool offerAllQuit) {
        return EditorAskYesNo(shell, prompt, defaultYes, offerAllQuit);
    };
    hooks.askFileName = [&shell](std::string_view prompt, platform::toolkit::InputOptions options,
                                 bool forWriting, bool mustExist, std::size_t maxLength,
                                 std::string_view defaultExtension, std::string& name) {
        return EditorAskFileName(shell, prompt, options, forWriting, mustExist, maxLength,
                                 defaultExtension, name);
    };
    hooks.reportError = [&shell](std::string_view message) { EditorReportError(shell, message); };
    hooks.keyPrefix = [&shell](bool pending, KeyCode key) { EditorKeyPrefix(shell, pending, key); };
    return hooks;
}

} // namespace shell
