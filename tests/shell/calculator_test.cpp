// The calculator from the menu bar.

#include <string>

#include <gtest/gtest.h>

#include "platform/bios/keys.h"
#include "shell/calculator.h"
#include "tests/shell/shell_session.h"

namespace shell {
namespace {

using platform::bios::Key;
using testing::ShellSession;

TEST(CalculatorTest, OpensFromTheBarCalculatesAndCloses) {
    ShellSession shell;
    shell.start();
    // The screen helpers take row then column, and the border corners sit one cell outside the
    // item area.
    shell.pc.type("c");
    // Item area from column 10, row 5 to column 43, row 17.
    EXPECT_EQ(shell.character(4, 9), 0xC9);
    EXPECT_EQ(shell.character(18, 44), 0xBC);
    EXPECT_EQ(shell.text(4, 21, 12), " Calculator ");
    EXPECT_EQ(shell.attr(19, 20), 0x08) << "drop shadow";
    // 12 times 3.5 gives 42, shown right-aligned in the four cells ending at column 40.
    shell.pc.type("12*3.5=");
    EXPECT_EQ(shell.text(6, 37, 4), "  42");
    // Dividing the 42 on display by zero shows Error in five cells from column 36, one wider than
    // the number field.
    shell.pc.type("/0=");
    EXPECT_EQ(shell.text(6, 36, 5), "Error");
    shell.pc.press(Key::Escape);
    EXPECT_EQ(shell.character(10, 20), 176) << "the calculator is gone";
    shell.pc.type("c"); // nothing is kept from one use to the next
    EXPECT_EQ(shell.text(6, 37, 4), "   0");
    shell.pc.press(Key::Escape);
    shell.quit();
}

TEST(CalculatorTest, CalculatorThatCannotBeCreatedIsNotShown) {
    ShellSession shell;
    // The heap is used up just before the real ShowCalculator runs; the shell must keep running
    // and leave the desktop untouched.
    shell.operations.ShowCalculator = [](Shell& s) {
        ShellSession::useUpHeap(s);
        ShowCalculator(s);
    };
    shell.start();
    shell.pc.type("c");
    EXPECT_TRUE(shell.pc.running());
    EXPECT_EQ(shell.character(4, 9), 176) << "nothing drawn over the desktop";
    shell.quit();
}

} // namespace
} // namespace shell
