#include "shell/test_compile.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "compiler/compiler.h"
#include "platform/toolkit/window.h"
#include "shell/compile_io.h"
#include "shell/dialogs.h"
#include "shell/shell.h"

namespace shell {

namespace {

using platform::toolkit::Rect;
using platform::toolkit::Window;

constexpr std::chrono::milliseconds kOpeningStep{20};
constexpr int kTabWidth = 8;

// Text written into a window as onto a terminal: CR goes back to the first column, LF to the
// next line, a line that reaches the right edge goes on in the next one, and the text scrolls
// up when the window is full.
class CompileWindow {
  public:
    explicit CompileWindow(Window& window) : window_(window) {}

    void write(std::string_view text) {
        if (!window_.shown()) {
            return;
        }
        for (const char c : text) {
            switch (c) {
            case '\r':
                col_ = 1;
                break;
            case '\n':
                newLine();
                break;
            case '\t':
                do {
                    put(' ');
                } while ((col_ - 1) % kTabWidth != 0);
                break;
            default:
                put(c);
                break;
            }
        }
        const Rect& area = window_.area();
        window_.toolkit().screen().moveCursor(area.y1 + row_ - 1,
                                              area.x1 + std::min(col_, area.width()) - 1);
    }

  private:
    void put(char c) {
        if (col_ > window_.area().width()) {
            newLine();
        }
        platform::toolkit::Screen& screen = window_.toolkit().screen();
        window_.write(row_, col_, std::string_view(&c, 1),
                      screen.attr(window_.style().colours.text));
        ++col_;
    }
    void newLine() {
        col_ = 1;
        if (row_ < window_.area().height()) {
            ++row_;
            return;
        }
        // Up one line through the video BIOS (INT 10h, function 06h).
        platform::toolkit::Toolkit& toolkit = window_.toolkit();
        const Rect& area = window_.area();
        platform::toolkit::Mouse::Hidden hidden(&toolkit.mouse());
        platform::Registers r = toolkit.machine().registers();
        r.ax = 0x0601;
        r.setBh(toolkit.screen().attr(window_.style().colours.text));
        r.setCh(static_cast<std::uint8_t>(area.y1 - 1));
        r.setCl(static_cast<std::uint8_t>(area.x1 - 1));
        r.setDh(static_cast<std::uint8_t>(area.y2 - 1));
        r.setDl(static_cast<std::uint8_t>(area.x2 - 1));
        toolkit.machine().interrupt(0x10, r);
    }

    Window& window_;
    int row_ = 1;
    int col_ = 1;
};

} // namespace

void TestCompile(Shell& shell) {
    ShellState& s = shell.state;
    platform::toolkit::Toolkit& toolkit = shell.toolkit;
    platform::toolkit::Screen& screen = toolkit.screen();

    platform::toolkit::WindowStyle style;
    style.colours = kDialogColours;
    style.border = platform::toolkit::kSingleBorder;
    style.shadow = true;
    style.animationStep = kOpeningStep;
    Window window(toolkit, Rect{4, 7, screen.width() - 4, screen.height() - 4}, style);
    window.setTitle(platform::toolkit::TitlePlace::TopCentre,
                    " Compiling/Testing " + s.CurrentFile() + " ", kDialogColours.title);
    window.draw();
    CompileWindow output(window);

    s.errorNumber = -1;
    s.errorLine = 1;
    s.errorColumn = 1;
    int number = -1;
    int line = 1;
    int column = 1;
    DosCompileIo io(shell.machine, toolkit.heap(),
                    [&output](std::string_view text) { output.write(text); });
    // The robot's own file, where it is: a name from the file dialog carries its directory.
    const compiler::CompileOutcome outcome =
        compiler::CompileRobotProgram(io, s.CurrentFile(), number, line, column);
    s.errorNumber = static_cast<std::int16_t>(number);
    s.errorLine = static_cast<std::uint16_t>(line);
    s.errorColumn = static_cast<std::uint16_t>(column);
    // A compile that stopped at a full table or could not read the robot is no success, even
    // with no error number.
    if (number < 0 && outcome.status == compiler::CompileStatus::Completed) {
        output.write("\r\nCompiled successfully -- No errors!\r\n\r\n");
    }
    if (!io.listingIntact()) {
        output.write("LISTING.TXT could not be written.\r\n");
    }

    toolkit.keyboard().read();
    window.erase();
}

} // namespace shell
