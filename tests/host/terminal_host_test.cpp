// The terminal front end on a pseudo-terminal: what the program side of the machine sees of
// the keys typed, and what the terminal receives of the screen.

#include "platform/host/terminal_host.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/host/pseudo_terminal.h"

namespace platform::host {
namespace {

using namespace std::chrono_literals;

// Records every input the host hands to the machine, in order, in events. It serves the screen the
// tests set, and counts the hand-overs in drops.
class FakeDevices : public HostDevices {
  public:
    void readScreen(TextImage& image) override { image = screen; }
    bool screenTouched() override { return touched; }
    // Keys are taken only while fewer than room events are recorded, so a small room acts like a
    // full keyboard buffer.
    bool acceptsKey() override { return events.size() < room; }
    void pressKey(const bios::KeyPress& key) override { events.emplace_back(key); }
    void typeCharacter(std::uint8_t code) override { events.emplace_back(TypedCharacter{code}); }
    void moveMouse(const MouseReport& report) override { events.emplace_back(report); }
    // Counts each call and gives back no unread keys.
    std::string takeUnreadKeys() override {
        ++drops;
        return {};
    }
    // Resetting to 0 reports each batch of starts once. TheSpeakerBeeps relies on that for a
    // single bell over two idles.
    bool speakerStarted() override { return std::exchange(speakerStarts, 0) > 0; }

    TextImage screen;
    bool touched = false;
    int speakerStarts = 0;
    std::size_t room = 100;
    int drops = 0;
    std::vector<InputEvent> events;
};

// Each test gets a pseudo-terminal whose terminal side is both input and output of the Terminal.
// The TerminalHost is the machine's idle handler, so machine_.idle is where the host reads keys,
// draws and waits.
class TerminalHostTest : public testing::Test {
  protected:
    void SetUp() override {
        // Set before the Terminal is made, so every run sees the same terminal type whatever
        // environment the tests run in.
        setenv("TERM", "xterm-256color", 1);
        // A blank 80x25 screen whose first two cells are what the tests later look for in the
        // output as "╔═".
        devices_.screen.cells.assign(80 * 25, Cell{' ', 0x07});
        devices_.screen.at(0, 0) = {0xC9, 0x1F};
        devices_.screen.at(0, 1) = {0xCD, 0x1F};
        terminal_ = std::make_unique<Terminal>(pty_.terminal(), pty_.terminal());
        host_ = std::make_unique<TerminalHost>(*terminal_, devices_);
        machine_.setIdleHandler(host_.get());
        // Counts timer interrupts for AWaitForTimeMovesTheClockWithRealTime. The write of 20h to
        // port 20h is the end-of-interrupt to the PC interrupt controller; without it the next
        // tick could not be delivered.
        const FarPtr timer = machine_.addRomRoutine(
            "timer",
            [this](Machine& m, Registers&) {
                ++timerInterrupts_;
                m.ports().out8(0x20, 0x20);
            },
            Return::Iret);
        machine_.setVector(0x08, timer);
        // A stack for the interrupts run while idle.
        context_.ss = 0x2000;
        context_.sp = 0xFFFE;
    }

    void TearDown() override {
        // The host holds a reference to the Terminal, so it is dropped first.
        host_.reset();
        terminal_.reset();
    }

    void resizeTo(unsigned short columns, unsigned short rows) {
        pty_.resize(columns, rows);
        // A short idle lets the host notice the new size.
        machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    }

    // Waits for input until `count` events have reached the machine.
    void waitForEvents(std::size_t count) {
        // At most 200 waits, so a test fails rather than hangs when events never come.
        for (int i = 0; i < 200 && devices_.events.size() < count; ++i) {
            machine_.idle(context_, Wait{Wait::Kind::Input, {}});
        }
    }

    PseudoTerminal pty_;
    FakeDevices devices_;
    Machine machine_;
    Registers context_;
    int timerInterrupts_ = 0;
    std::unique_ptr<Terminal> terminal_;
    std::unique_ptr<TerminalHost> host_;
};

TEST_F(TerminalHostTest, TypedKeysReachTheMachine) {
    // é typed as UTF-8 reaches the machine as the single byte 82h, the byte writeStandardOutput
    // turns back into é. Both Alt+F10 sequences give the same key press.
    pty_.type("a\x1b[21;3~\x1b\x1b[21~é");
    waitForEvents(4);
    EXPECT_EQ(
        devices_.events,
        (std::vector<InputEvent>{TypedCharacter{'a'},
                                 bios::KeyPress{platform::scan::kF10, false, bios::modifier::kAlt},
                                 bios::KeyPress{platform::scan::kF10, false, bios::modifier::kAlt},
                                 TypedCharacter{0x82}}));
}

TEST_F(TerminalHostTest, ALoneEscapeIsTheEscapeKeyAfterAShortWait) {
    pty_.type("\x1b");
    // waitForEvents keeps idling until the escape delay has passed with nothing following.
    waitForEvents(1);
    EXPECT_EQ(devices_.events,
              (std::vector<InputEvent>{bios::KeyPress{platform::scan::kEscape, false, 0}}));
}

TEST_F(TerminalHostTest, KeysWaitWhileTheKeyboardIsFull) {
    devices_.room = 1;
    pty_.type("abc");
    // With room 1 only 'a' goes through. 'b' and 'c' are held, not lost, and both arrive once room
    // grows to 3.
    waitForEvents(1);
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    EXPECT_EQ(devices_.events.size(), 1u);
    devices_.room = 3;
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    EXPECT_EQ(devices_.events.size(), 3u);
}

TEST_F(TerminalHostTest, OutputBeforeTheScreenIsTakenOverIsOrdinaryText) {
    // Before the screen is taken over, output goes through as text, with 82h shown as é.
    EXPECT_TRUE(host_->writeStandardOutput("Caf\x82\n"));
    EXPECT_NE(pty_.received().find("Café"), std::string::npos);
    EXPECT_FALSE(host_->fullScreen());
}

TEST_F(TerminalHostTest, TheFirstScreenWriteGoesFullScreenAndTheEndGivesTheTerminalBack) {
    // An idle alone does not take the terminal. Only a touched screen does.
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    EXPECT_FALSE(host_->fullScreen());
    devices_.touched = true;
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    ASSERT_TRUE(host_->fullScreen());
    const std::string shown = pty_.received();
    EXPECT_NE(shown.find("\x1b[?1049h"), std::string::npos) << "the alternate screen";
    EXPECT_NE(shown.find("\x1b[?1006h"), std::string::npos) << "mouse reports";
    EXPECT_NE(shown.find("╔═"), std::string::npos) << "the screen";
    // Once full screen, ordinary output is refused.
    EXPECT_FALSE(host_->writeStandardOutput("x"));

    // finish undoes each mode set above and restores the termios flags the terminal had.
    host_->finish();
    const std::string after = pty_.received();
    EXPECT_NE(after.find("\x1b[?1006l"), std::string::npos);
    EXPECT_NE(after.find("\x1b[?1000l"), std::string::npos);
    EXPECT_NE(after.find("\x1b[?1049l"), std::string::npos);
    const termios now = pty_.modes();
    EXPECT_EQ(now.c_lflag, pty_.originalModes().c_lflag);
    EXPECT_EQ(now.c_iflag, pty_.originalModes().c_iflag);
    EXPECT_EQ(now.c_oflag, pty_.originalModes().c_oflag);
}

TEST_F(TerminalHostTest, AHostProgramGetsTheTerminalAsTheUserHadItAndTheScreenComesBack) {
    devices_.touched = true;
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    pty_.received();
    std::string duringTheProgram;
    termios modesDuring{};
    // During the callback the program must see the machine's screen, with the terminal's original
    // modes, no mouse reports and default colours.
    host_->lendTerminal([&] {
        duringTheProgram = pty_.received();
        modesDuring = pty_.modes();
    });
    EXPECT_EQ(duringTheProgram.find("\x1b[?1049l"), std::string::npos)
        << "the program starts on the screen the machine shows";
    EXPECT_NE(duringTheProgram.find("\x1b[?1000l"), std::string::npos) << "no mouse reports";
    EXPECT_NE(duringTheProgram.find("\x1b[0m"), std::string::npos) << "no colours of ours";
    EXPECT_EQ(modesDuring.c_lflag, pty_.originalModes().c_lflag);
    EXPECT_EQ(modesDuring.c_oflag, pty_.originalModes().c_oflag);
    EXPECT_TRUE(host_->fullScreen());
    const std::string after = pty_.received();
    // Resets for scroll region, origin mode, insert mode, autowrap, cursor and keypad modes,
    // character set, any-motion mouse and bracketed paste.
    for (const char* reset : {"\x1b[r", "\x1b[?6l", "\x1b[4l", "\x1b[?7h", "\x1b[?1l\x1b>",
                              "\x1b(B\x0f", "\x1b[?1003l", "\x1b[?2004l"}) {
        EXPECT_NE(after.find(reset), std::string::npos) << "what the program may have set";
    }
    // Leaving and re-entering the alternate screen gives a fresh one, which is then cleared and
    // redrawn.
    const std::size_t left = after.find("\x1b[?1049l");
    EXPECT_NE(left, std::string::npos);
    EXPECT_NE(after.find("\x1b[?1049h", left), std::string::npos)
        << "a clean alternate screen, whichever screen the program left";
    EXPECT_NE(after.find("\x1b[2J"), std::string::npos) << "everything drawn again";
    EXPECT_NE(after.find("╔═"), std::string::npos);
}

TEST_F(TerminalHostTest, InputTheMachineHasNotReadDoesNotOutliveAHostProgram) {
    devices_.touched = true;
    devices_.room = 1;
    // With room 1, 'a' goes through. 'b' and the half-read Alt+F10 sequence stay held by the host.
    pty_.type("ab\x1b[21;3");
    waitForEvents(1);
    host_->lendTerminal([&] {
        EXPECT_EQ(devices_.drops, 1) << "the keys the machine holds go at the hand-over";
        pty_.type("typed for the host program, which did not read it\r");
        // Waits up to ten seconds until the typed line is readable, so the host must discard it on
        // return, not merely miss it.
        pollfd typed{pty_.terminal(), POLLIN, 0};
        ASSERT_EQ(poll(&typed, 1, 10000), 1);
    });
    devices_.room = 100;
    pty_.type("c");
    waitForEvents(2);
    // Any ESC the host still held would have come out as a key by now, so the check below covers
    // it too.
    machine_.idle(context_, Wait{Wait::Kind::Time, 60ms}); // past the escape delay
    EXPECT_EQ(devices_.events, (std::vector<InputEvent>{TypedCharacter{'a'}, TypedCharacter{'c'}}))
        << "neither the key queued nor half a sequence before it, nor the program's input";
}

TEST_F(TerminalHostTest, KeysAreDroppedWhileTheScreenCannotBeShown) {
    devices_.touched = true;
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    resizeTo(60, 20);
    pty_.received();
    // A key and an SGR mouse press, both sent while the terminal is 60x20.
    pty_.type("q\x1b[<0;11;6M");
    std::string shown;
    // Idles in 5 ms steps, collecting output, until a bell appears or 200 steps pass.
    for (int i = 0; i < 200 && shown.find('\a') == std::string::npos; ++i) {
        machine_.idle(context_, Wait{Wait::Kind::Time, 5ms});
        shown += pty_.received();
    }
    EXPECT_NE(shown.find('\a'), std::string::npos) << "a beep says they went nowhere";
    EXPECT_TRUE(devices_.events.empty());
    resizeTo(80, 25);
    pty_.type("x");
    waitForEvents(1);
    // Keys typed after the screen fits again reach the machine as before.
    EXPECT_EQ(devices_.events, (std::vector<InputEvent>{TypedCharacter{'x'}}));
}

TEST_F(TerminalHostTest, AWaitForTimeMovesTheClockWithRealTime) {
    const auto start = machine_.clock().now();
    machine_.idle(context_, Wait{Wait::Kind::Time, 200ms});
    EXPECT_GE(machine_.clock().now() - start, 200ms);
    // The PC timer ticks about every 55 ms, so 200 ms gives at least 3 ticks.
    EXPECT_GE(timerInterrupts_, 3);
}

TEST_F(TerminalHostTest, TheSpeakerBeeps) {
    pty_.received();
    devices_.speakerStarts = 1;
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    // The first idle reports the start and resets it. The second has nothing to report.
    EXPECT_EQ(pty_.received(), "\a") << "one beep for each time the speaker starts";
}

TEST_F(TerminalHostTest, AResizeBelowTheScreenSizeSaysSoAndBackRedraws) {
    devices_.touched = true;
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    pty_.received();
    resizeTo(60, 20);
    EXPECT_NE(pty_.received().find("too small"), std::string::npos);
    resizeTo(80, 25);
    EXPECT_NE(pty_.received().find("╔═"), std::string::npos);
}

TEST_F(TerminalHostTest, AScreenThatCannotBeShownIsAFault) {
    // Standard output is not a terminal (redirected to a file, say), standard input is.
    int outputEnds[2];
    ASSERT_EQ(pipe(outputEnds), 0);
    // Input is the pseudo-terminal but output is a pipe, so the screen has nowhere to be drawn.
    Terminal terminal(pty_.terminal(), outputEnds[1]);
    TerminalHost host(terminal, devices_);
    machine_.setIdleHandler(&host);
    EXPECT_TRUE(host.writeStandardOutput("Usage: ...\n")) << "a command-line program works";
    devices_.touched = true;
    // Touching the screen is then a MachineFault, raised from the idle.
    EXPECT_THROW(machine_.idle(context_, Wait{Wait::Kind::Time, 1ms}), MachineFault);
    close(outputEnds[1]);
    std::string written(64, '\0');
    // One read of up to 64 bytes takes everything written to the pipe.
    written.resize(static_cast<std::size_t>(read(outputEnds[0], written.data(), written.size())));
    close(outputEnds[0]);
    EXPECT_EQ(written, "Usage: ...\n") << "nothing drawn";
    EXPECT_EQ(pty_.modes().c_lflag, pty_.originalModes().c_lflag) << "the terminal left as it was";
    // machine_ must not keep pointing at the local host, which ends with this scope.
    machine_.setIdleHandler(host_.get());
}

// SIGTERM (or SIGINT, SIGHUP) in the middle of what a program does is only noted: the process
// ends where the program next waits, after the unsaved work was kept, by that signal.
TEST_F(TerminalHostTest, ASignalToEndIsActedOnWhereTheProgramWaits) {
    struct Keeper : WorkKeeper {
        // preserve writes "kept", so the death test's output shows when it ran.
        void preserve(Machine&) override { std::fputs("kept\n", stderr); }
    };
    const auto endInTheMiddleOfWork = [this] {
        Keeper keeper;
        machine_.addWorkKeeper(keeper);
        machine_.idle(context_, Wait{Wait::Kind::Time, 1ms}); // the terminal reads keys now
        std::raise(SIGTERM);
        std::this_thread::sleep_for(50ms);
        // pulse only notes the signal and the work goes on, so "went on" is printed before
        // anything ends.
        host_->pulse(machine_); // a safe point while the program works
        std::fputs("went on\n", stderr);
        machine_.idle(context_, Wait{Wait::Kind::Input, {}});
    };
    // The expected order shows that the process ends at the following wait, after preserve ran,
    // killed by SIGTERM itself.
    EXPECT_EXIT(endInTheMiddleOfWork(), testing::KilledBySignal(SIGTERM), "went on\nkept\n");
}

TEST_F(TerminalHostTest, AWaitForInputWhenTheInputHasEndedIsAFault) {
    // With the keyboard end closed, input can never come, so waiting for it is a fault instead of
    // a hang.
    pty_.closeKeyboard();
    EXPECT_THROW(waitForEvents(1), MachineFault);
}

} // namespace
} // namespace platform::host
