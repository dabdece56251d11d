#pragma once
// What the shell shows around its editor: the status line on row 2 and, on row 1 (the prompt
// row), one-line prompts, yes/no questions, file names, error messages and a pending two-key
// command. The editor calls these through the hooks `MakeEditorHooks` gives it.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/toolkit/editor.h"
#include "platform/toolkit/input_line.h"
#include "platform/toolkit/keys.h"

namespace shell {

struct Shell;

inline constexpr int kPromptRow = 1;
inline constexpr int kStatusRow = 2;
inline constexpr platform::toolkit::Attr kPromptAttr{0x30, 0x07};
inline constexpr platform::toolkit::Attr kStatusLineAttr{0x3F, 0x70};

platform::toolkit::EditorHooks MakeEditorHooks(Shell& shell);

// The status line as the editor's state gives it, 80 characters; it also takes a file name the
// editor's own commands gave the text into `CurrentFile`.
std::string EditorStatusText(Shell& shell);
void EditorStatusLine(Shell& shell);
bool EditorPrompt(Shell& shell, std::string_view prompt, std::string& text, std::size_t maxLength,
                  platform::toolkit::InputOptions options);
// 0 no, 1 yes, 2 quit or Escape, 3 all.
int EditorAskYesNo(Shell& shell, std::string_view prompt, bool defaultYes, bool offerAllQuit);
bool EditorAskFileName(Shell& shell, std::string_view prompt,
                       platform::toolkit::InputOptions options, bool forWriting, bool mustExist,
                       std::size_t maxLength, std::string_view defaultExtension, std::string& name);
void EditorReportError(Shell& shell, std::string_view message);
void EditorKeyPrefix(Shell& shell, bool pending, platform::toolkit::KeyCode key);
// Blanks the prompt row in the prompt attribute.
void ClearPromptRow(Shell& shell);

} // namespace shell
