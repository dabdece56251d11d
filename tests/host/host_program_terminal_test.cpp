// The terminal handed to the battle program and back, in a real terminal: tmux runs a shell in an
// 80x25 pane in a directory with the launch batch file and a small battle program (a host script
// named CORVATEK). corvatek-tools runs there; Alt+F10 in the shell runs the battle.

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/pane_test.h"

namespace {

using test_support::Pane;
using test_support::readFile;

constexpr const char* kShellTitle = " Corvatek Program Shell ";

class HostProgramTerminalTest : public test_support::PaneTest {
  protected:
    void writeBattle(const std::string& script) {
        writeFile("CORVATEK", "#!/bin/sh\n" + script, true);
    }

    void startTools() {
        pane_->typeLine(CV_LAUNCHER);
        ASSERT_TRUE(waitForText(kShellTitle)) << screen();
    }
    // Quit in the shell ends the tool set normally.
    void quitTools() {
        pane_->keys({"q"});
        ASSERT_TRUE(pane_->waitForFormat("#{alternate_on}", "0")) << screen();
        pane_->typeLine("echo exit=$?");
        ASSERT_TRUE(waitForText("exit=0")) << screen();
    }
};

TEST_F(HostProgramTerminalTest, CtrlCStopsOnlyTheBattleAndTheShellComesBack) {
    writeFile("CMDLINE.BAT", "CORVATEK\r\nEXIT\r\n");
    writeBattle("echo Battle running\nsleep 60\n");
    startTools();
    pane_->keys({"M-F10"});
    ASSERT_TRUE(waitForText("Battle running")) << screen();
    pane_->keys({"C-c"});
    ASSERT_TRUE(waitForText(kShellTitle)) << screen();
    quitTools();
}

TEST_F(HostProgramTerminalTest, KeysTheShellDidNotReadRunNoSecondBattle) {
    writeFile("CMDLINE.BAT", "CORVATEK\r\nEXIT\r\n");
    writeBattle("echo run >> RUNS\necho Battle running\nsleep 2\n");
    startTools();
    // Alt+F10 twice in one write, then once more while the battle runs.
    pane_->bytes(
        {"1b", "5b", "32", "31", "3b", "33", "7e", "1b", "5b", "32", "31", "3b", "33", "7e"});
    ASSERT_TRUE(waitForText("Battle running")) << screen();
    pane_->keys({"M-F10"});
    ASSERT_TRUE(waitForText(kShellTitle)) << screen();
    // A battle that the keys would start again runs before the shell reads the Quit.
    quitTools();
    EXPECT_EQ(readFile(pane_->dir() + "/RUNS"), "run\n");
}

TEST_F(HostProgramTerminalTest, ALongTypeShowsAsItGoesAndCtrlCStopsIt) {
    writeFile("CMDLINE.BAT", "COMMAND\r\n");
    {
        std::ofstream big(std::filesystem::path(pane_->dir()) / "BIG.TXT", std::ios::binary);
        const std::string filler(60, 'y');
        for (int i = 0; i < 200000; ++i) {
            big << "line " << i << ' ' << filler << "\r\n";
        }
    }
    startTools();
    pane_->keys({"M-F10"});
    ASSERT_TRUE(waitForText("C:\\>")) << screen();
    pane_->typeLine("TYPE BIG.TXT");
    ASSERT_TRUE(waitForText(" yyyyyyyyyy")) << "shown while it is written: " << screen();
    pane_->keys({"C-c"});
    ASSERT_TRUE(waitForText("^C")) << screen();
    ASSERT_TRUE(Pane::waitFor([&] { return screen().ends_with("C:\\>\n"); })) << screen();
    EXPECT_EQ(screen().find("line 199999 "), std::string::npos) << "stopped before the end";
    pane_->typeLine("EXIT");
    pane_->typeLine("EXIT");
    ASSERT_TRUE(waitForText(kShellTitle)) << screen();
    quitTools();
}

} // namespace
