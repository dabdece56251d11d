/*
 * Shows the toolkit's calculator at column 10, row 5 in the dialog colours, and runs it until
 * Escape or Close. A calculator that fails to be created or drawn returns without erasing.
 */
#include "shell/calculator.h"

#include "platform/toolkit/calculator.h"
#include "shell/dialogs.h"
#include "shell/shell.h"

namespace shell {

namespace {
constexpr int kLeft = 10;
constexpr int kTop = 5;
} // namespace

void ShowCalculator(Shell& shell) {
    using namespace platform::toolkit;
    Calculator calculator(shell.toolkit, kLeft, kTop, kDialogColours);
    calculator.setTitle(" Calculator ");
    if (calculator.status() != status::kOk) {
        return;
    }
    UseMouse(shell, calculator.keys());
    if (calculator.draw() != status::kOk) {
        return;
    }
    // Starting from kNone makes run() happen at least once.
    for (int command = command::kNone; command != command::kEscape && command != command::kClose;) {
        command = calculator.run();
    }
    calculator.erase();
}

} // namespace shell
