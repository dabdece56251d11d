// The tool set in a real terminal: tmux runs a shell in an 80x25 pane in an empty directory that
// holds only the launch batch file and a small battle program (a host script named CORVATEK).
// The test starts corvatek-tools there, sees cv-shell's menu, presses Alt+F10, sees the battle
// program's output, and finds the menu back afterwards; Quit gives the terminal back.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/tmux_pane.h"

namespace {

using test_support::Pane;

class LauncherTerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::tmuxInstalled()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        pane_ = std::make_unique<Pane>();
        ASSERT_TRUE(pane_->started()) << pane_->capture();
    }

    void writeFile(const std::string& name, const std::string& text) {
        std::ofstream(std::filesystem::path(pane_->dir()) / name, std::ios::binary) << text;
    }
    std::string screen() { return pane_->capture(); }
    bool waitForText(const std::string& text) { return pane_->waitForText(text); }
    bool waitForGone(const std::string& text) {
        return Pane::waitFor([&] { return screen().find(text) == std::string::npos; });
    }

    std::unique_ptr<Pane> pane_;
};

TEST_F(LauncherTerminalTest, AltF10InTheShellRunsTheBattleAndTheShellComesBack) {
    writeFile("CMDLINE.BAT", "CORVATEK HUNTER SNIPER /S3 /U\r\nEXIT\r\n");
    // The battle program: it shows its arguments for a moment and ends.
    writeFile("CORVATEK", "#!/bin/sh\necho \"Battle: $*\"\nsleep 2\n");
    std::filesystem::permissions(std::filesystem::path(pane_->dir()) / "CORVATEK",
                                 std::filesystem::perms::owner_all);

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
