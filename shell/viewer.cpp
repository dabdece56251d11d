#include "shell/viewer.h"

#include <algorithm>
#include <string>

#include "platform/toolkit/browser.h"
#include "shell/dialogs.h"
#include "shell/shell.h"

namespace shell {

namespace {
constexpr std::size_t kViewerNameLength = 12;
constexpr int kWidest = 80;
constexpr std::uint16_t kFileBufferBytes = 16384;

// A help file that cannot be loaded (too large for the buffer, or unreadable) is a data file
// beside the program: saying so is enough, and the shell goes on.
void report(Shell& shell, std::string_view message, int status) {
    shell.operations.ShowMessageBox(shell, std::string(message) + std::to_string(status));
}

// A viewer that cannot be made stops the shell, except in the editor, where the text being
// edited must not be lost.
void fail(Shell& shell, std::string_view message, int status) {
    if (!shell.state.editing) {
        StopWithMessage(shell, message, status, 0);
    }
    report(shell, message, status);
}
} // namespace

void ViewTextFile(Shell& shell, std::string_view name, int rows, int width) {
    using namespace platform::toolkit;
    const std::string file = cut(std::string(name), kViewerNameLength);
    const Screen& screen = shell.toolkit.screen();
    const int w = std::min(width, kWidest);
    const int x1 = (screen.width() - w) / 2 + 2;
    const int x2 = screen.width() - x1 + 1;
    const int y1 = screen.height() - rows;
    const int y2 = screen.height() - 1;

    Browser viewer(shell.toolkit, {x1, y1, x2, y2}, kDialogColours, kFileBufferBytes);
    if (viewer.status() != status::kOk) {
        fail(shell, "Failed to init Browser. Status = ", viewer.status());
        return;
    }
    const int loaded = viewer.load(file);
    if (loaded != status::kOk) {
        report(shell, "Failed to load file. Status = ", loaded);
        return;
    }
    viewer.setTitle(TitlePlace::TopCentre, " Use Cursor Keys To Scroll Through Information ");
    viewer.setTitle(TitlePlace::BottomCentre, " Hit ESC to exit ");
    UseMouse(shell, viewer.keys());
    const int drawn = viewer.draw();
    if (drawn != status::kOk) {
        fail(shell, "Failed to init Browser. Status = ", drawn);
        return;
    }
    for (int command = command::kNone; command != command::kEscape && command != command::kClose;) {
        command = viewer.run();
    }
    viewer.erase();
}

} // namespace shell
