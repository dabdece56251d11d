// The tool set in a real terminal: tmux runs a shell in an 80x25 pane in an empty directory that
// holds only the launch batch file and a small battle program (a host script named CORVATEK).
// The test starts corvatek-tools there, sees cv-shell's menu, presses Alt+F10, sees the battle
// program's output, and finds the menu back afterwards; Quit gives the terminal back.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/pane_test.h"

namespace {

using test_support::Pane;

constexpr const char* kShellTitle = " Corvatek Program Shell ";

class LauncherTerminalTest : public test_support::PaneTest {
  protected:
    bool waitForGone(const std::string& text) {
        return Pane::waitFor([&] { return screen().find(text) == std::string::npos; });
    }
    // A launch batch and a battle program that shows its arguments for a moment.
    void writeBattle() {
        writeFile("CMDLINE.BAT", "CORVATEK HUNTER SNIPER\r\nEXIT\r\n");
        writeFile("CORVATEK", "#!/bin/sh\necho \"Battle: $*\"\nsleep 2\n", true);
    }
    void start(const std::string& arguments = "") {
        pane_->typeLine(std::string(CV_LAUNCHER) + arguments);
        ASSERT_TRUE(waitForText(kShellTitle)) << screen();
    }
    // The hot key runs the battle, and the shell comes back.
    void fightWith(const std::string& key) {
        pane_->keys({key});
        ASSERT_TRUE(waitForText("Battle: HUNTER SNIPER")) << screen();
        ASSERT_TRUE(waitForText(kShellTitle)) << screen();
    }
    // Quit, and the wait until the launcher has ended: it leaves the terminal before it unloads
    // the resident copy.
    void quit() {
        pane_->keys({"q"});
        ASSERT_TRUE(pane_->waitForFormat("#{alternate_on}", "0")) << screen();
        pane_->typeLine("echo ended=$?");
        ASSERT_TRUE(waitForText("ended=")) << screen();
    }
    // The names of the files in a directory of the pane's, upper-cased as DOS shows them.
    std::string filesIn(const std::string& directory) {
        std::string names;
        for (const auto& e : std::filesystem::directory_iterator(pane_->dir() + "/" + directory)) {
            for (const char c : e.path().filename().string()) {
                names += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            names += ' ';
        }
        return names;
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

TEST(LauncherHelp, SaysHowToGiveHopoutItsOptions) {
    int status = -1;
    const std::string help = test_support::run({CV_LAUNCHER, "--help"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(help.find("--hopout \"OPTIONS\""), std::string::npos) << help;
    EXPECT_NE(help.find("AUTOEXEC.BAT"), std::string::npos) << help;
}

TEST_F(LauncherTerminalTest, HopoutTakesTheOptionsGivenToTheLauncher) {
    writeBattle();
    std::filesystem::create_directory(pane_->dir() + "/SWAP");
    start(" --hopout '/D /S C:\\SWAP /H 3B'");
    EXPECT_NE(filesIn("SWAP").find("!HOPOUT1.SWP"), std::string::npos) << "swapped to disk there";
    fightWith("F1");
    quit();
    EXPECT_EQ(filesIn("SWAP"), "") << "unloaded at the end";
}

TEST_F(LauncherTerminalTest, ABadHopoutOptionShowsHopoutsMessageAndTheShellRunsAsBefore) {
    writeBattle();
    start(" --hopout /Z");
    quit();
    EXPECT_NE(screen().find("\n/Z\n"), std::string::npos) << screen();
}

TEST_F(LauncherTerminalTest, AnAutoexecRunsFirstAndDecidesWhatLoads) {
    writeBattle();
    writeFile("AUTOEXEC.BAT", "@ECHO OFF\r\nECHO ran> RAN.TXT\r\nHOPOUT /H 3B\r\n");
    start();
    EXPECT_EQ(test_support::readFile(pane_->dir() + "/RAN.TXT"), "ran\r\n");
    fightWith("F1");
    quit();
    EXPECT_EQ(screen().find("already installed"), std::string::npos) << screen();
}

// The tool set's own battle program, beside the launcher, runs by name; a CORVATEK of the user's
// in the start directory comes first.
TEST_F(LauncherTerminalTest, TheToolSetsOwnBattleProgramRunsUnlessTheUserHasOne) {
    const std::filesystem::path dir = pane_->dir();
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::create_directories(dir / "work");
    std::filesystem::copy_file(CV_LAUNCHER, dir / "bin/corvatek-tools");
    writeFile("bin/corvatek", "#!/bin/sh\necho \"Battle: $* (ours)\"\nsleep 2\n", true);
    writeFile("work/CMDLINE.BAT", "CORVATEK HUNTER SNIPER\r\nEXIT\r\n");
    pane_->typeLine("cd work && ../bin/corvatek-tools");
    ASSERT_TRUE(waitForText(kShellTitle)) << screen();
    pane_->keys({"M-F10"});
    ASSERT_TRUE(waitForText("Battle: HUNTER SNIPER (ours)")) << screen();
    ASSERT_TRUE(waitForText(kShellTitle)) << screen();
    writeFile("work/CORVATEK", "#!/bin/sh\necho \"Battle: $* (the user's)\"\nsleep 2\n", true);
    pane_->keys({"M-F10"});
    ASSERT_TRUE(waitForText("Battle: HUNTER SNIPER (the user's)")) << screen();
    ASSERT_TRUE(waitForText(kShellTitle)) << screen();
    quit();
}

} // namespace
