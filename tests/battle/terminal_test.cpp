// corvatek in a real terminal: the arena appears, the battle ends on q or Ctrl-C, and the
// terminal comes back as it was.

#include <filesystem>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tmux_pane.h"

namespace {

using test_support::Pane;

// Each test gets a fresh Pane. SetUp skips the test when tmux is missing and copies both robot
// files next to the pane so the command can name them.
class CorvatekTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::tmuxInstalled())
            GTEST_SKIP() << "tmux is not installed";
        // A failed assertion here ends SetUp, and the test body does not run.
        ASSERT_TRUE(pane.started());
        for (const char* robot : {"SHOOTER.CV", "DRIVER.CV"})
            std::filesystem::copy_file(std::string(CV_BATTLE_ROBOTS) + "/" + robot,
                                       pane.dir() + "/" + robot);
    }
    Pane pane;
};

TEST_F(CorvatekTerminal, TheArenaAppearsQEndsItAndTheTerminalComesBackClean) {
    // Saves the terminal modes before the launch, so the same stty -g output can be compared with
    // cmp after the program exits.
    pane.typeLine("stty -g > modes");
    pane.typeLine(std::string(CORVATEK) + " SHOOTER DRIVER /S1");
    // alternate_on turning 1 means the program has switched to the alternate screen; turning 0
    // later means it switched back.
    ASSERT_TRUE(pane.waitForFormat("#{alternate_on}", "1"));
    ASSERT_TRUE(pane.waitForText("1 SHOOTER"));
    EXPECT_TRUE(pane.waitForText("2 DRIVER"));
    EXPECT_TRUE(pane.waitForText("┌"));
    pane.keys({"Space"});
    EXPECT_TRUE(pane.waitForText("PAUSED"));
    pane.keys({"q"});
    ASSERT_TRUE(pane.waitForFormat("#{alternate_on}", "0"));
    EXPECT_TRUE(pane.waitForText("Seed "));
    // cursor_flag 1 means the cursor is visible again after the battle.
    EXPECT_EQ(pane.show("#{cursor_flag}"), "1");
    pane.typeLine("stty -g | cmp -s - modes && echo same modes");
    // The leading newline matches only the echoed output at the start of a line, not the typed
    // command, which contains the same words after &&.
    EXPECT_TRUE(pane.waitForText("\nsame modes"));
}

TEST_F(CorvatekTerminal, AResizeRedrawsAndEscapeEndsTheBattle) {
    pane.typeLine(std::string(CORVATEK) + " SHOOTER DRIVER /S1");
    ASSERT_TRUE(pane.waitForText("1 SHOOTER"));
    // The window is resized to 100 by 30, so index 29 in the check below is the last row.
    pane.tmux({"resize-window", "-t", "demo", "-x", "100", "-y", "30"});
    // The status line moves to the new last row.
    EXPECT_TRUE(pane.waitFor([&] {
        std::vector<std::string> lines;
        std::istringstream screen(pane.capture());
        for (std::string line; std::getline(screen, line);)
            lines.push_back(line);
        return lines.size() >= 30 && lines[29].starts_with("Cycle");
    }));
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.waitForFormat("#{alternate_on}", "0"));
    EXPECT_TRUE(pane.waitForText("Seed "));
}

TEST_F(CorvatekTerminal, CtrlCGivesTheTerminalBack) {
    pane.typeLine("stty -g > modes");
    pane.typeLine(std::string(CORVATEK) + " SHOOTER DRIVER /S1");
    ASSERT_TRUE(pane.waitForText("1 SHOOTER"));
    // C-c sends the interrupt key; the checks then expect the normal screen and the saved modes
    // back.
    pane.keys({"C-c"});
    ASSERT_TRUE(pane.waitForFormat("#{alternate_on}", "0"));
    pane.typeLine("stty -g | cmp -s - modes && echo same modes");
    EXPECT_TRUE(pane.waitForText("\nsame modes"));
}

} // namespace
