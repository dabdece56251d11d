// A booted PC in a terminal (a pseudo-terminal): keys typed reach INT 16h, the mouse INT 33h,
// console output the terminal as text until the program draws, and the speaker beeps.

#include "platform/host/terminal_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

#include <sys/ioctl.h>

#include "tests/host/pseudo_terminal.h"

namespace platform::host {
namespace {

using namespace std::chrono_literals;

// DOS puts console output on the screen through INT 29h; no DOS here, so a stand-in.
void installFastConsoleOutput(Machine& machine) {
    machine.setVector(0x29, machine.addRomRoutine(
                                "fast console output",
                                [](Machine& m, Registers& r) {
                                    Registers teletype = r;
                                    teletype.setAh(0x0E);
                                    teletype.bx = 0;
                                    m.interrupt(0x10, teletype);
                                },
                                Return::Iret));
}

void writeConsole(TerminalSession& session, Machine& machine, const std::string& text) {
    session.consoleOutput().write(
        machine, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

class TerminalSessionTest : public testing::Test {
  protected:
    TerminalSessionTest() {
        regs_.ss = 0x9000;
        regs_.sp = 0xFFFE;
    }

    static int useTerminalType(const char* type) { return setenv("TERM", type, 1); }

    Registers call(std::uint8_t n, std::uint16_t ax) {
        Registers r = regs_;
        r.ax = ax;
        pc_->machine().interrupt(n, r);
        return r;
    }

    void drawOnScreen() {
        call(0x10, 0x0200); // cursor to the top left
        Registers r = regs_;
        r.ax = 0x0941; // 'A'
        r.bx = 0x001E; // yellow on blue
        r.cx = 3;
        pc_->machine().interrupt(0x10, r);
    }

    // Types into the terminal and waits until the front end's end can read all of it.
    void typeAndWait(std::string_view bytes) {
        // A short wait first: the front end takes the keys one by one from then on.
        pc_->machine().idle(regs_, Wait{Wait::Kind::Time, std::chrono::milliseconds(1)});
        pty_.type(bytes);
        for (int i = 0; i < 1000; ++i) {
            int readable = 0;
            ioctl(pty_.terminal(), FIONREAD, &readable);
            if (readable >= static_cast<int>(bytes.size())) {
                return;
            }
            usleep(10000);
        }
        ADD_FAILURE() << "the typed bytes never arrived";
    }

    std::size_t keysInBiosBuffer() { return pc_->bios().keyboardServices().bufferedKeys(); }

    int terminalType_ = useTerminalType("xterm-256color"); // before the session reads it
    PseudoTerminal pty_;
    std::unique_ptr<PcHardware> pc_ = boot();
    Registers regs_;
    Machine::Context context_{pc_->machine(), regs_};
    TerminalSession session_{*pc_, pty_.terminal(), pty_.terminal()};
};

TEST_F(TerminalSessionTest, KeysTypedReachTheKeyboardServices) {
    pty_.type("\x1b[21;3~q\xc3\xa9\x1b");
    EXPECT_EQ(call(0x16, 0x1000).ax, 0x7100) << "Alt+F10";
    EXPECT_EQ(call(0x16, 0x1000).ax, 0x1071) << "q";
    EXPECT_EQ(call(0x16, 0x1000).ax & 0xFF, 0x82) << "é, composed on the keypad";
    EXPECT_EQ(call(0x16, 0x1000).ax, 0x011B) << "Escape, after its wait";
}

TEST_F(TerminalSessionTest, APasteReachesTheBiosBufferAsFastAsItHasRoom) {
    const std::string pasted = "abcdefghijklmnopqrstuvwxyz";
    typeAndWait(pasted);
    call(0x16, 0x1100); // one look at the keyboard, which waits for input once
    EXPECT_EQ(keysInBiosBuffer(), 15u) << "as many keys as the buffer holds, not one per tick";
    std::string read;
    for (std::size_t i = 0; i < pasted.size(); ++i) {
        read.push_back(static_cast<char>(call(0x16, 0x1000).ax & 0xFF));
    }
    EXPECT_EQ(read, pasted) << "nothing lost, in order";
}

TEST_F(TerminalSessionTest, KeysTheProgramHasNotReadAreNotCarriedOutAfterAHostProgram) {
    typeAndWait("\x1b[21;3~\x1b[21;3~q"); // Alt+F10 twice and a key, in one write
    EXPECT_EQ(call(0x16, 0x1000).ax, 0x7100);
    ASSERT_GT(keysInBiosBuffer(), 0u);
    const int exitCode = session_.runHostProgram({"/bin/sh", {"-c", "exit 3"}, {}});
    EXPECT_EQ(exitCode, 3);
    EXPECT_EQ(keysInBiosBuffer(), 0u);
    pty_.type("z");
    EXPECT_EQ(call(0x16, 0x1000).ax & 0xFF, 'z') << "the next key is one typed afterwards";
}

TEST_F(TerminalSessionTest, CtrlCDuringAHostProgramEndsOnlyThatProgram) {
    struct sigaction interruptBefore {};
    struct sigaction quitBefore {};
    sigaction(SIGINT, nullptr, &interruptBefore);
    sigaction(SIGQUIT, nullptr, &quitBefore);
    // The terminal's Ctrl-C reaches both processes, which share its foreground process group.
    const int exitCode =
        session_.runHostProgram({"/bin/sh", {"-c", "kill -INT $PPID; kill -INT $$; exit 0"}, {}});
    EXPECT_EQ(exitCode, 255) << "the host program ended by the signal";
    struct sigaction interruptAfter {};
    struct sigaction quitAfter {};
    sigaction(SIGINT, nullptr, &interruptAfter);
    sigaction(SIGQUIT, nullptr, &quitAfter);
    EXPECT_EQ(interruptAfter.sa_handler, interruptBefore.sa_handler) << "ours back afterwards";
    EXPECT_EQ(quitAfter.sa_handler, quitBefore.sa_handler);
}

TEST_F(TerminalSessionTest, ABusyProgramHasItsScreenShownAndGetsCtrlC) {
    drawOnScreen();
    call(0x16, 0x0100);
    pty_.received();
    Registers r = regs_;
    r.ax = 0x0942; // 'B', drawn while the program never waits
    r.bx = 0x001E;
    r.cx = 3;
    pc_->machine().interrupt(0x10, r);
    typeAndWait("\x03");
    std::string shown;
    for (int i = 0; i < 100000 && keysInBiosBuffer() == 0; ++i) {
        call(0x10, 0x0F00); // busy: a video call now and then, never a wait
        if (i % 1000 == 0) {
            shown += pty_.received();
        }
    }
    shown += pty_.received();
    ASSERT_EQ(keysInBiosBuffer(), 1u);
    EXPECT_EQ(call(0x16, 0x1000).ax, 0x2E03) << "Ctrl-C";
    EXPECT_NE(shown.find("BBB"), std::string::npos) << shown;
}

TEST_F(TerminalSessionTest, ConsoleOutputIsTextUntilTheProgramDraws) {
    const std::string line = "Caf\x82\r\n";
    session_.consoleOutput().write(
        pc_->machine(), {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
    EXPECT_EQ(pty_.received(), "Café\r\n");
    EXPECT_FALSE(session_.host().fullScreen());

    installFastConsoleOutput(pc_->machine());
    drawOnScreen();
    const std::string more = "xyz";
    session_.consoleOutput().write(
        pc_->machine(), {reinterpret_cast<const std::uint8_t*>(more.data()), more.size()});
    EXPECT_TRUE(session_.host().fullScreen());
    // Teletype output at the cursor, which writing the A's did not move.
    EXPECT_EQ(pc_->screen().rowText(0).substr(0, 4), "xyz ") << "on the simulated screen";
    call(0x16, 0x0100); // a look at the keyboard: the front end shows the screen meanwhile
    const std::string shown = pty_.received();
    EXPECT_NE(shown.find("\x1b[?1049h"), std::string::npos);
    const auto drawn = shown.find("\x1b[0;93;44mAAA");
    EXPECT_NE(drawn, std::string::npos) << "the screen as the program drew it: " << shown;
    EXPECT_NE(shown.find("xyz", drawn), std::string::npos) << "then the output on it: " << shown;
}

TEST_F(TerminalSessionTest, MouseReportsMoveTheMouse) {
    ASSERT_NE(pc_->mouse(), nullptr);
    EXPECT_EQ(call(0x33, 0x0000).ax, 0xFFFF);
    drawOnScreen();
    call(0x16, 0x0100);
    EXPECT_NE(pty_.received().find("\x1b[?1006h"), std::string::npos) << "mouse reports on";
    pty_.type("\x1b[<0;11;6M");
    call(0x16, 0x0100);
    Registers r = call(0x33, 0x0003);
    EXPECT_EQ(r.cx, 80) << "column 10";
    EXPECT_EQ(r.dx, 40) << "row 5";
    EXPECT_EQ(r.bx, 1) << "left button";
    pty_.type("\x1b[<0;11;6m");
    call(0x16, 0x0100);
    EXPECT_EQ(call(0x33, 0x0003).bx, 0);
}

TEST_F(TerminalSessionTest, TheSpeakerBeeps) {
    pty_.received();
    pc_->timer().beep(700, 100ms);
    pc_->machine().idle(regs_, Wait{Wait::Kind::Time, 1ms});
    EXPECT_EQ(pty_.received(), "\a");
}

TEST(TerminalSessionEnd, WhatAFullScreenProgramLastWroteIsShownAfterTheTerminalIsBack) {
    struct Case {
        const char* name;
        bool keyAfterOutput;
        bool shownAgain;
    };
    const Case cases[] = {
        {"a fatal message as the program's last words", false, true},
        {"output the user has since answered with a key", true, false},
    };
    setenv("TERM", "xterm-256color", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal pty;
        auto pc = boot();
        Registers regs;
        regs.ss = 0x9000;
        regs.sp = 0xFFFE;
        Machine::Context context(pc->machine(), regs);
        installFastConsoleOutput(pc->machine());
        {
            TerminalSession session(*pc, pty.terminal(), pty.terminal());
            Registers fill = regs;
            fill.ax = 0x09B0; // the screen filled with shade: the program has taken it over
            fill.bx = 0x0007;
            fill.cx = 80 * 25;
            pc->machine().interrupt(0x10, fill);
            writeConsole(session, pc->machine(), "Error initializing menu: 8\r\n");
            if (c.keyAfterOutput) {
                pty.type("q");
                Registers read = regs;
                read.ax = 0x1000;
                pc->machine().interrupt(0x16, read);
                EXPECT_EQ(read.ax & 0xFF, 'q');
            }
            EXPECT_TRUE(session.host().fullScreen());
        }
        const std::string shown = pty.received();
        const auto back = shown.rfind("\x1b[?1049l");
        ASSERT_NE(back, std::string::npos) << shown;
        EXPECT_EQ(shown.find("Error initializing menu: 8", back) != std::string::npos, c.shownAgain)
            << shown.substr(back);
    }
}

} // namespace
} // namespace platform::host
