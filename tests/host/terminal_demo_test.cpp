// The demo program in a real terminal: tmux runs a shell in a pane of 80x25, the test types
// into it and reads the pane as a person would read the screen.

#include <gtest/gtest.h>

#include "tests/support/pane_test.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

using test_support::Pane;
using test_support::readFile;
using test_support::run;

// Each test runs the demo from the pane's shell and judges it only from outside: the captured pane
// text, tmux format variables and files the command line leaves in the pane's directory.
class TerminalDemo : public test_support::PaneTest {
  protected:
    // Starts the demo from the shell, with the terminal's modes noted before.
    void startDemo(const std::string& arguments = "") {
        // The pid file gets the shell's own $$, and exec keeps that pid for the demo, so it names
        // the demo. The "before" modes are compared later with "after". The arguments string is
        // pasted straight after the path, so it must start with a space, as " --fault" does.
        const std::string& d = pane_->dir();
        pane_->typeLine("stty -g > " + d + "/before; sh -c 'echo $$ > " + d + "/pid; exec " +
                        CV_TERMINAL_DEMO + arguments + "'; echo \"exit=$?\"");
    }

    void expectBoxShown() {
        // The demo writes the counter line with showCount only after the whole frame, so once it
        // shows, the rest of the box is drawn too.
        ASSERT_TRUE(pane_->waitForText("Alt+F10 pressed")) << pane_->capture();
        const std::string screen = pane_->capture();
        // The frame starts at column kLeft (14) and the title at kLeft+17 (31), so exactly 16
        // double lines sit between the corner and " Terminal demo ".
        EXPECT_NE(screen.find("╔════════════════ Terminal demo ═══"), std::string::npos) << screen;
        EXPECT_NE(screen.find("║ Press Alt+F10."), std::string::npos) << screen;
        // The demo writes this row as code page 437 bytes, so the terminal must receive these
        // Unicode characters.
        EXPECT_NE(screen.find("░▒▓█ ☺☻♥♦♣♠ αßΓπ ◄►▲▼"), std::string::npos) << screen;
        EXPECT_NE(screen.find("╚══════"), std::string::npos) << screen;
        // The box must be on the alternate screen, with SGR mouse reports turned on.
        EXPECT_EQ(pane_->show("#{alternate_on}"), "1");
        EXPECT_EQ(pane_->show("#{mouse_sgr_flag}"), "1");
    }

    // The shell has its prompt on the ordinary screen again, in the modes it had.
    void expectTerminalGivenBack(const std::string& lastLine) {
        // lastLine is the last thing printed after the demo: the shell's "exit=N" or the demo's
        // own summary.
        ASSERT_TRUE(pane_->waitForText(lastLine)) << pane_->capture();
        const std::string after = pane_->dir() + "/after";
        // Removing an old "after" file makes the wait below see only what this stty writes. The
        // shell writes it some time after the line is typed, hence the wait.
        std::filesystem::remove(after);
        pane_->typeLine("stty -g > " + after);
        ASSERT_TRUE(pane_->waitFor([&] { return readFile(after).size() > 0; }));
        EXPECT_EQ(pane_->show("#{alternate_on}"), "0");
        EXPECT_EQ(pane_->show("#{mouse_any_flag}"), "0");
        EXPECT_EQ(pane_->show("#{mouse_sgr_flag}"), "0");
        EXPECT_EQ(pane_->show("#{cursor_flag}"), "1");
        // Terminal modes, as stty -g prints them, match exactly those from before the demo
        // started.
        EXPECT_EQ(readFile(pane_->dir() + "/before"), readFile(pane_->dir() + "/after"));
        const std::string screen = pane_->capture();
        EXPECT_NE(screen.find("demo$ stty -g"), std::string::npos) << screen;
        // No frame character is left, so the box was only ever on the alternate screen.
        EXPECT_EQ(screen.find("╔"), std::string::npos) << screen;
    }

    pid_t demoPid() {
        pid_t pid = 0;
        Pane::waitFor([&] {
            // atoi gives 0 for a file not yet written, so the wait goes on until the shell has
            // written the pid.
            pid = std::atoi(readFile(pane_->dir() + "/pid").c_str());
            return pid > 0;
        });
        return pid;
    }

    void pressAltF10AndCount(int count) {
        // Only waits. The text matches showCount's "Alt+F10 pressed N times.", so each count is
        // checked exactly.
        ASSERT_TRUE(pane_->waitForText("Alt+F10 pressed " + std::to_string(count) + " times."))
            << pane_->capture();
    }
};

TEST_F(TerminalDemo, DrawsReadsAltF10InEveryFormThenAKeyAndGivesTheTerminalBack) {
    startDemo();
    expectBoxShown();
    pane_->keys({"x"});
    // Before any Alt+F10 the demo answers other keys this way and keeps waiting.
    ASSERT_TRUE(pane_->waitForText("That was not Alt+F10.")) << pane_->capture();
    pane_->keys({"M-F10"}); // tmux's own: ESC [ 21 ; 3 ~
    pressAltF10AndCount(1);
    pane_->bytes({"1b", "1b", "5b", "32", "31", "7e"}); // ESC prefix: ESC ESC [ 21 ~
    pressAltF10AndCount(2);
    pane_->bytes({"1b", "5b", "32", "31", "3b", "39", "7e"}); // Meta: ESC [ 21 ; 9 ~
    pressAltF10AndCount(3);
    // The mouse, as the terminal reports it: left button down at column 21, row 11 (1-based).
    pane_->bytes({"1b", "5b", "3c", "30", "3b", "32", "31", "3b", "31", "31", "4d"});
    // The report is 1-based column 21, row 11. The demo divides INT 33h's CX and DX by 8 and shows
    // 0-based row 10, column 20.
    ASSERT_TRUE(pane_->waitForText("Mouse at row 10, column 20, buttons 1.")) << pane_->capture();
    // The same report ending in 'm' instead of 'M' is the release, so the buttons drop to 0.
    pane_->bytes({"1b", "5b", "3c", "30", "3b", "32", "31", "3b", "31", "31", "6d"});
    ASSERT_TRUE(pane_->waitForText("Mouse at row 10, column 20, buttons 0.")) << pane_->capture();
    pane_->keys({"q"});
    // 1071h is scan code 10h in AH and the character 71h ('q') in AL, printed by the demo as %04X.
    ASSERT_TRUE(pane_->waitForText("You pressed 'q', key code 1071h.")) << pane_->capture();
    // Enter ends the demo's ten-second wait at once. The demo reads that key and discards it.
    pane_->keys({"Enter"});
    expectTerminalGivenBack("exit=0");
    EXPECT_NE(pane_->capture().find("Terminal demo: Alt+F10 3 times, then key code 1071h."),
              std::string::npos);
}

// fault() points INT 60h at bytes that are not code. main catches the MachineFault, prints
// "terminal demo: " and its text, and returns 1.
TEST_F(TerminalDemo, AMachineFaultIsReportedOnTheOrdinaryScreen) {
    startDemo(" --fault");
    expectTerminalGivenBack("exit=1");
    EXPECT_NE(pane_->capture().find("terminal demo: machine fault"), std::string::npos)
        << pane_->capture();
}

TEST_F(TerminalDemo, ATerminatingSignalGivesTheTerminalBack) {
    startDemo();
    expectBoxShown();
    ASSERT_EQ(kill(demoPid(), SIGTERM), 0);
    // The shell reports a death by SIGTERM (15) as 128+15 = 143.
    expectTerminalGivenBack("exit=143");
}

TEST_F(TerminalDemo, SuspendedAndContinuedItDrawsAgainAndReadsKeys) {
    startDemo();
    expectBoxShown();
    ASSERT_EQ(kill(demoPid(), SIGTSTP), 0);
    // A stop by SIGTSTP (20) shows as 128+20 = 148. The terminal must be given back while the demo
    // is stopped.
    expectTerminalGivenBack("exit=148");
    ASSERT_NE(pane_->capture().find("Stopped"), std::string::npos) << pane_->capture();
    pane_->typeLine("fg");
    ASSERT_TRUE(pane_->waitForFormat("#{alternate_on}", "1"));
    expectBoxShown();
    pane_->keys({"M-F10"});
    pressAltF10AndCount(1);
    // This first Enter is the ordinary key after Alt+F10 (1C0Dh: scan code 1Ch, character 0Dh).
    // The second Enter ends the ten-second wait.
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->waitForText("You pressed")) << pane_->capture();
    pane_->keys({"Enter"});
    expectTerminalGivenBack("Terminal demo: Alt+F10 1 times, then key code 1C0Dh.");
}

TEST_F(TerminalDemo, ATerminalTooSmallSaysSoAndGrowingBackRedraws) {
    startDemo();
    expectBoxShown();
    pane_->tmux({"resize-window", "-t", "demo", "-x", "60", "-y", "20"});
    // Below the 80x25 the demo's screen needs, the message is shown in place of the box, and the
    // box must come back whole afterwards.
    ASSERT_TRUE(pane_->waitForText("The terminal is too small: 60x20.")) << pane_->capture();
    pane_->tmux({"resize-window", "-t", "demo", "-x", "80", "-y", "25"});
    expectBoxShown();
    pane_->keys({"M-F10"});
    pressAltF10AndCount(1);
    pane_->keys({"z"});
    ASSERT_TRUE(pane_->waitForText("You pressed 'z'")) << pane_->capture();
    pane_->keys({"Enter"});
    expectTerminalGivenBack("exit=0");
}

} // namespace
