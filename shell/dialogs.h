#pragma once
// What the shell's dialogs share: their colours, the mouse set-up, and the run until a command
// that ends a dialog.

#include <string_view>

#include "platform/toolkit/dialog.h"
#include "platform/toolkit/keys.h"
#include "platform/toolkit/types.h"

namespace shell {

struct Shell;

// The dialogs, the viewers, the calculator and the compile window.
inline constexpr platform::toolkit::ColourSet kDialogColours{
    .frame = {0x7F, 0x07},
    .text = {0x70, 0x07},
    .title = {0x70, 0x0F},
    .hotKey = {0x74, 0x0F},
    .selected = {0x1F, 0x70},
    .selectedHotKey = {0x1E, 0x70},
    .disabled = {0x78, 0x07},
    .shadow = {0x08, 0x07},
    .button = {0x20, 0x70},
    .buttonHotKey = {0x2E, 0x7F},
    .buttonFocused = {0x2F, 0x0F},
    .field = {0x1F, 0x70},
};

// With a mouse driver: the mouse cursor (character 4 in 4Fh, 70h on a monochrome screen) is
// shown and `keys` takes mouse input. Without one, nothing.
void UseMouse(Shell& shell, platform::toolkit::KeyTable& keys);

// Runs the dialog until it returns one of the commands that end a dialog (3, 4, 5, 6), and
// returns that command.
int RunUntilClosed(platform::toolkit::Dialog& dialog);

// The whole life of a modal dialog once its controls are added: the mouse, drawing, the run
// until it is closed, erasing. A dialog that cannot be created or drawn ends the program: the
// line `failure` with the status, exit code 1.
inline constexpr std::string_view kDialogBoxFailure = "Error initializing DialogBox: ";
int RunModalDialog(Shell& shell, platform::toolkit::Dialog& dialog, std::string_view failure);

} // namespace shell
