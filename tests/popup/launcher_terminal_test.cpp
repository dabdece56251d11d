// The tool set in a real terminal: tmux runs a shell in an 80x25 pane in an empty directory that
// holds only the launch batch file and a small battle program (a host script named CORVATEK).
// The test starts corvatek-tools there, sees cv-shell's menu, presses Alt+F10, sees the battle
// program's output, and finds the menu back afterwards; Quit gives the terminal back.

#include <string>

#include <gtest/gtest.h>

#include "tests/support/pane_test.h"

namespace {

using test_support::Pane;

class LauncherTerminalTest : public test_support::PaneTest {
  protected:
    bool waitForGone(const std::string& text) {
        return Pane::waitFor([&] { return screen().find(text) == std::string::npos; });
    }
};

TEST_F(LauncherTerminalTest, AltF10InTheShellRunsTheBattleAndTheShellComesBack) {
    writeFile("CMDLINE.BAT", "CORVATEK HUNTER SNIPER /S3 /U\r\nEXIT\r\n");
    // The battle program: it shows its arguments for a moment and ends.
    writeFile("CORVATEK", "#!/bin/sh\necho \"Battle: $*\"\nsleep 2\n", true);

    pane_->typeLine(CV_LAUNCHER);
    ASSERT_TRUE(waitForText(" Corvatek Program Shell ")) << screen();
    EXPECT_NE(screen().find("│ File  Edit  Tournament  Demo  Calculator  Quit"), std::string::npos);

    pane_->keys({"M-F10"});
    ASSERT_TRUE(waitForText("Battle: HUNTER SNIPER /S3 /U")) << screen();
    ASSERT_TRUE(waitForText(" Corvatek Program Shell ")) << screen();
    ASSERT_TRUE(waitForGone("Battle: HUNTER")) << screen();
    EXPECT_NE(screen().find("│ File  Edit  Tournament  Demo  Calculator  Quit"), std::string::npos);

    pane_->keys({"q"});
    ASSERT_TRUE(Pane::waitFor([&] { return pane_->show("#{alternate_on}") == "0"; })) << screen();
    pane_->typeLine("echo exit=$?; ls -A");
    ASSERT_TRUE(waitForText("exit=0")) << screen();
    // Nothing of the resident copy stays behind on the drive.
    EXPECT_EQ(screen().find("!HOPOUT"), std::string::npos) << screen();
}

} // namespace
