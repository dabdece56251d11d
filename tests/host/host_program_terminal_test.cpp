// The terminal handed to the battle program and back, in a real terminal: tmux runs a shell in an
// 80x25 pane in a directory with the launch batch file and a small battle program (a host script
// named CORVATEK). corvatek-tools runs there; Alt+F10 in the shell runs the battle.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/pane_test.h"

namespace {

using test_support::Pane;
using namespace std::chrono_literals;
using test_support::readFile;

constexpr const char* kShellTitle = " Corvatek Program Shell ";

// Running, not a zombie that no one reaps.
bool alive(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t state = stat.rfind(')');
    return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] != 'Z';
}

class HostProgramTerminalTest : public test_support::PaneTest {
  protected:
    void writeBattle(const std::string& script) {
        writeFile("CORVATEK", "#!/bin/sh\n" + script, true);
    }

    void startTools() {
        pane_->typeLine(CV_LAUNCHER);
        ASSERT_TRUE(waitForText(kShellTitle)) << screen();
    }
    // Alt+F10 runs the battle; it has ended when the shell's menu is back.
    void fight() {
        pane_->keys({"M-F10"});
        ASSERT_TRUE(waitForText("Battle over")) << screen();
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

// A battle program may leave any mode of the terminal set. The shell must come back drawn whole
// and in a terminal as it set it up: the next battle finds it so too.
TEST_F(HostProgramTerminalTest, WhatABattleLeftSetIsUndoneAndEveryCellDrawnAgain) {
    struct Case {
        const char* name;
        const char* leftSet;
    };
    const std::vector<Case> cases = {
        {"a scroll region", "\\033[5;10r"},
        {"origin mode", "\\033[5;10r\\033[?6h"},
        {"insert mode", "\\033[4h"},
        {"no auto-wrap", "\\033[?7l"},
        {"application cursor keys and keypad", "\\033[?1h\\033="},
        {"the line-drawing character set", "\\033(0\\033)0\\016"},
        {"colours and attributes", "\\033[1;5;7;31;44m"},
        {"a hidden cursor", "\\033[?25l"},
        {"every mouse report and bracketed paste", "\\033[?1003h\\033[?1015h\\033[?2004h"},
    };
    writeFile("CMDLINE.BAT", "CORVATEK\r\nEXIT\r\n");
    startTools();
    const std::string shell = screen();
    for (const Case& c : cases) {
        writeBattle(std::string("echo Battle over\nprintf '") + c.leftSet + "'\nsleep 1\n");
        fight();
        ASSERT_TRUE(Pane::waitFor([&] { return screen() == shell; })) << c.name << ":\n"
                                                                      << screen() << "instead of\n"
                                                                      << shell;
        EXPECT_EQ(pane_->show("#{scroll_region_upper},#{scroll_region_lower},#{origin_flag},"
                              "#{insert_flag},#{wrap_flag},#{keypad_cursor_flag},#{keypad_flag},"
                              "#{mouse_any_flag},#{mouse_all_flag},#{mouse_utf8_flag}"),
                  "0,24,0,0,1,0,0,1,0,0")
            << c.name;
    }
    quitTools();
}

// The battle starts on the pop-up's cleared screen, not on what the terminal showed before the
// tool set (HOPOUT's sign-on) or what an earlier battle wrote.
TEST_F(HostProgramTerminalTest, EachBattleStartsOnThePopUpsClearedScreen) {
    writeFile("CMDLINE.BAT", "@CORVATEK\r\n@EXIT\r\n");
    writeBattle("n=$(($(cat RUNS 2>/dev/null || echo 0) + 1))\necho $n > RUNS\n"
                "echo \"Battle number $n\"\nsleep 2\necho Battle over\n");
    startTools();
    for (const std::string run : {"1", "2"}) {
        pane_->keys({"M-F10"});
        ASSERT_TRUE(waitForText("Battle number " + run)) << screen();
        const std::string shown = screen();
        EXPECT_TRUE(shown.starts_with("Type EXIT to return to application\nBattle number " + run))
            << shown;
        EXPECT_EQ(shown.find("Going resident"), std::string::npos) << shown;
        if (run == "2") {
            EXPECT_EQ(shown.find("Battle number 1"), std::string::npos) << shown;
        }
        ASSERT_TRUE(waitForText(kShellTitle)) << screen();
    }
    quitTools();
}

// A key that comes in the same write as Alt+F10 waits for the program that runs next, as in the
// PC's keyboard buffer: the battle reads it, and the shell never sees it.
TEST_F(HostProgramTerminalTest, AKeyTypedWithTheHotKeyGoesToTheBattle) {
    if (readFile("/proc/sys/dev/tty/legacy_tiocsti") == "0\n" && ::geteuid() != 0) {
        GTEST_SKIP() << "this kernel lets no program type into a terminal";
    }
    writeFile("CMDLINE.BAT", "CORVATEK\r\nEXIT\r\n");
    writeBattle("stty -icanon -echo min 0 time 30\nkey=$(dd bs=1 count=1 2>/dev/null)\n"
                "stty sane\necho \"got [$key]\" > GOT\necho Battle over\n");
    startTools();
    const std::string shell = screen();
    pane_->bytes({"1b", "5b", "32", "31", "3b", "33", "7e", "63"}); // Alt+F10 and c
    ASSERT_TRUE(Pane::waitFor([&] { return !readFile(pane_->dir() + "/GOT").empty(); }))
        << screen();
    EXPECT_EQ(readFile(pane_->dir() + "/GOT"), "got [c]\n");
    ASSERT_TRUE(waitForText(kShellTitle)) << screen();
    ASSERT_TRUE(Pane::waitFor([&] { return screen() == shell; })) << "no Calculator opened:\n"
                                                                  << screen();
    quitTools();
}

// Without the battle program the launch batch's error stays on the screen until a key (or a few
// seconds), where before nothing at all was shown.
TEST_F(HostProgramTerminalTest, TheLaunchBatchsErrorStaysReadableUntilAKey) {
    writeFile("CMDLINE.BAT", "NOSUCH HUNTER SNIPER\r\nEXIT\r\n");
    startTools();
    const std::string shell = screen();
    pane_->keys({"M-F10"});
    ASSERT_TRUE(waitForText("Bad command or file name")) << screen();
    std::this_thread::sleep_for(1s);
    EXPECT_NE(screen().find("Bad command or file name"), std::string::npos) << "still there";
    pane_->keys({"x"});
    ASSERT_TRUE(Pane::waitFor([&] { return screen() == shell; }, 3s)) << screen();
    // Left alone, it goes by itself.
    pane_->keys({"M-F10"});
    ASSERT_TRUE(waitForText("Bad command or file name")) << screen();
    ASSERT_TRUE(Pane::waitFor([&] { return screen() == shell; }, 10s)) << screen();
    quitTools();
}

// A signal that ends the tool set ends the battle's whole process group with it.
TEST_F(HostProgramTerminalTest, KillingTheToolSetEndsTheBattlesProcessGroup) {
    writeFile("CMDLINE.BAT", "CORVATEK\r\nEXIT\r\n");
    writeBattle("sleep 300 &\necho $! > HELPER\necho Battle running\nwait\n");
    startTools();
    pane_->keys({"M-F10"});
    ASSERT_TRUE(waitForText("Battle running")) << screen();
    const pid_t helper = std::stoi(readFile(pane_->dir() + "/HELPER"));
    const std::string shellPid = pane_->show("#{pane_pid}");
    const std::string tools =
        test_support::run({"cat", "/proc/" + shellPid + "/task/" + shellPid + "/children"});
    ASSERT_FALSE(tools.empty());
    ASSERT_EQ(::kill(std::stoi(tools), SIGTERM), 0);
    ASSERT_TRUE(pane_->waitForFormat("#{alternate_on}", "0")) << screen();
    EXPECT_TRUE(Pane::waitFor([&] { return !alive(helper); }, 10s))
        << "the battle's helper process outlived the tool set";
    pane_->typeLine("echo status=$?");
    EXPECT_TRUE(waitForText("status=143")) << screen();
}

} // namespace
