#pragma once
// The message box every message of the shell is shown in.

#include <string_view>

namespace shell {

struct Shell;

// Shows `text` centred above an "Ok" button and waits until the box is closed (Ok, Escape or
// the close box). A box that cannot be created ends the program (exit code 1).
void ShowMessageBox(Shell& shell, std::string_view text);

} // namespace shell
