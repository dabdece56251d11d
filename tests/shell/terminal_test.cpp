// cv-shell in a real terminal: tmux runs a shell in an 80x25 pane in an empty directory, the
// test starts build/bin/cv-shell there, works the menu with the keyboard, quits, and reads the
// pane as a person would.

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <sys/types.h>

#include <gtest/gtest.h>

#include "tests/support/pane_test.h"

namespace {

using test_support::Pane;

class TerminalTest : public test_support::PaneTest {
  protected:
    std::string format(const std::string& f) { return pane_->show(f); }
    void keys(const std::string& key) { pane_->keys({key}); }
    void typeLine(const std::string& line) { pane_->typeLine(line); }
    bool waitFor(const std::function<bool()>& condition) { return Pane::waitFor(condition); }
};

TEST_F(TerminalTest, MenuWorksFromTheKeyboardAndQuitGivesTheTerminalBack) {
    typeLine(CV_SHELL);
    ASSERT_TRUE(waitForText(" Corvatek Program Shell ")) << screen();
    EXPECT_NE(screen().find("│ File  Edit  Tournament  Demo  Calculator  Quit"), std::string::npos);
    EXPECT_EQ(format("#{alternate_on}"), "1");

    keys("f");
    ASSERT_TRUE(waitForText("│Save As  │")) << screen();
    EXPECT_TRUE(waitForText("Create a new robot")) << "the help line";
    keys("Escape");
    ASSERT_TRUE(waitFor([&] { return screen().find("Save As") == std::string::npos; }));

    keys("t");
    ASSERT_TRUE(waitForText("│Battle Options  │"));
    keys("o");
    ASSERT_TRUE(waitForText("│Unlimited Fuel  │"));
    keys("s");
    ASSERT_TRUE(waitForText("│√ 7 -- Default Speed   │")) << screen();
    EXPECT_NE(screen().find("│  10 -- Fastest Speed  │"), std::string::npos);

    for (int i = 0; i < 3; ++i) {
        keys("Escape");
    }
    keys("q");
    ASSERT_TRUE(waitFor([&] { return format("#{alternate_on}") == "0"; })) << screen();
    typeLine("echo exit=$?");
    ASSERT_TRUE(waitForText("exit=0")) << screen();
    EXPECT_EQ(format("#{cursor_flag} #{mouse_any_flag} #{keypad_cursor_flag}"), "1 0 0")
        << "cursor shown, mouse reporting and application keys off";
    EXPECT_EQ(screen().find("Corvatek"), std::string::npos) << "the shell's screen is gone";
}

// The terminal closes (SIGHUP) while a robot is being edited: the text that was not saved is
// kept beside the robot, the robot file is left as it was, and the terminal is given back.
TEST_F(TerminalTest, UnsavedTextOutlivesAClosedTerminal) {
    const std::string robot = "PROGRAM Robot;\r\nBEGIN\r\nEND.\r\n";
    writeFile("ROBOT.CV", robot);
    const std::string dir = pane_->dir();
    typeLine("sh -c 'echo $$ > " + dir + "/pid; exec " + CV_SHELL + " ROBOT.CV'; echo \"exit=$?\"");
    ASSERT_TRUE(waitForText("PROGRAM Robot;")) << screen();
    keys("X");
    ASSERT_TRUE(waitForText("XPROGRAM Robot;")) << screen();
    std::ifstream pidFile(dir + "/pid");
    pid_t pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGHUP), 0);
    ASSERT_TRUE(waitForText("exit=129")) << screen();
    EXPECT_EQ(format("#{alternate_on}"), "0");
    const auto read = [&](const std::string& name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read("ROBOT.SAV"), "X" + robot);
    EXPECT_EQ(read("ROBOT.CV"), robot);
}

} // namespace
