/*
 * Holds the steps that the shell's dialogs share: mouse set-up, the run loop and the modal life
 * cycle. RunModalDialog puts the other two together.
 */
#include "shell/dialogs.h"

#include "shell/shell.h"

namespace shell {

namespace {
constexpr std::uint8_t kMouseCursorCharacter = 4;
constexpr platform::toolkit::Attr kMouseCursorAttr{0x4F, 0x70};
} // namespace

void UseMouse(Shell& shell, platform::toolkit::KeyTable& keys) {
    platform::toolkit::Mouse& mouse = shell.toolkit.mouse();
    if (!mouse.installed()) {
        return;
    }
    mouse.setTextCursor(kMouseCursorCharacter, shell.toolkit.screen().attr(kMouseCursorAttr));
    mouse.show();
    // Keys take mouse input only when a driver is installed.
    keys.enableMouse(true);
}

int RunUntilClosed(platform::toolkit::Dialog& dialog) {
    for (;;) {
        const int command = dialog.run();
        // Commands from kAccept through kExit end the loop; any other command is ignored and the
        // dialog runs again.
        if (command >= platform::toolkit::command::kAccept &&
            command <= platform::toolkit::command::kExit) {
            return command;
        }
    }
}

int RunModalDialog(Shell& shell, platform::toolkit::Dialog& dialog, std::string_view failure) {
    // The status is checked once before mouse set-up and again after drawing, both with the same
    // `failure` text and exit code 1.
    if (dialog.status() != platform::toolkit::status::kOk) {
        StopWithMessage(shell, failure, dialog.status(), 1);
    }
    UseMouse(shell, dialog.keys());
    const int drawn = dialog.draw();
    if (drawn != platform::toolkit::status::kOk) {
        StopWithMessage(shell, failure, drawn, 1);
    }
    const int command = RunUntilClosed(dialog);
    dialog.erase();
    return command;
}

} // namespace shell
