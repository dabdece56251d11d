// The terminal front end on a pseudo-terminal: what the program side of the machine sees of
// the keys typed, and what the terminal receives of the screen.

#include "platform/host/terminal_host.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform::host {
namespace {

using namespace std::chrono_literals;

class FakeDevices : public HostDevices {
  public:
    void readScreen(TextImage& image) override { image = screen; }
    bool screenTouched() override { return touched; }
    bool acceptsKey() override { return events.size() < room; }
    void pressKey(const bios::KeyPress& key) override { events.emplace_back(key); }
    void typeCharacter(std::uint8_t code) override { events.emplace_back(TypedCharacter{code}); }
    void moveMouse(const MouseReport& report) override { events.emplace_back(report); }
    bool speakerStarted() override { return std::exchange(speakerStarts, 0) > 0; }

    TextImage screen;
    bool touched = false;
    int speakerStarts = 0;
    std::size_t room = 100;
    std::vector<InputEvent> events;
};

class TerminalHostTest : public testing::Test {
  protected:
    void SetUp() override {
        setenv("TERM", "xterm-256color", 1);
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        tcgetattr(slave_, &original_);
        devices_.screen.cells.assign(80 * 25, Cell{' ', 0x07});
        devices_.screen.at(0, 0) = {0xC9, 0x1F};
        devices_.screen.at(0, 1) = {0xCD, 0x1F};
        terminal_ = std::make_unique<Terminal>(slave_, slave_);
        host_ = std::make_unique<TerminalHost>(*terminal_, devices_);
        machine_.setIdleHandler(host_.get());
        const FarPtr timer = machine_.addRomRoutine(
            "timer",
            [this](Machine& m, Registers&) {
                ++timerInterrupts_;
                m.ports().out8(0x20, 0x20);
            },
            Return::Iret);
        machine_.setVector(0x08, timer);
        context_.ss = 0x2000;
        context_.sp = 0xFFFE;
    }

    void TearDown() override {
        host_.reset();
        terminal_.reset();
        close(slave_);
        close(master_);
    }

    void type(std::string_view bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // All the terminal has received so far.
    std::string received() {
        std::string all;
        std::array<char, 4096> buffer{};
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) {
                return all;
            }
            const ssize_t n = read(master_, buffer.data(), buffer.size());
            if (n <= 0) {
                return all;
            }
            all.append(buffer.data(), static_cast<std::size_t>(n));
        }
    }

    // The window changes size, as the user drags it.
    void resizeTo(unsigned short columns, unsigned short rows) {
        winsize size{};
        size.ws_col = columns;
        size.ws_row = rows;
        ioctl(master_, TIOCSWINSZ, &size);
        raise(SIGWINCH);
        machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    }

    // Waits for input until `count` events have reached the machine.
    void waitForEvents(std::size_t count) {
        for (int i = 0; i < 200 && devices_.events.size() < count; ++i) {
            machine_.idle(context_, Wait{Wait::Kind::Input, {}});
        }
    }

    int master_ = -1;
    int slave_ = -1;
    termios original_{};
    FakeDevices devices_;
    Machine machine_;
    Registers context_;
    int timerInterrupts_ = 0;
    std::unique_ptr<Terminal> terminal_;
    std::unique_ptr<TerminalHost> host_;
};

TEST_F(TerminalHostTest, TypedKeysReachTheMachine) {
    type("a\x1b[21;3~\x1b\x1b[21~é");
    waitForEvents(4);
    EXPECT_EQ(
        devices_.events,
        (std::vector<InputEvent>{
            TypedCharacter{'a'}, bios::KeyPress{bios::scan::kF10, false, bios::modifier::kAlt},
            bios::KeyPress{bios::scan::kF10, false, bios::modifier::kAlt}, TypedCharacter{0x82}}));
}

TEST_F(TerminalHostTest, ALoneEscapeIsTheEscapeKeyAfterAShortWait) {
    type("\x1b");
    waitForEvents(1);
    EXPECT_EQ(devices_.events,
              (std::vector<InputEvent>{bios::KeyPress{bios::scan::kEscape, false, 0}}));
}

TEST_F(TerminalHostTest, KeysWaitWhileTheKeyboardIsFull) {
    devices_.room = 1;
    type("abc");
    waitForEvents(1);
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    EXPECT_EQ(devices_.events.size(), 1u);
    devices_.room = 3;
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    EXPECT_EQ(devices_.events.size(), 3u);
}

TEST_F(TerminalHostTest, OutputBeforeTheScreenIsTakenOverIsOrdinaryText) {
    const std::uint8_t text[] = {'C', 'a', 'f', 0x82, '\r', '\n'};
    EXPECT_TRUE(host_->writeStandardOutput(text));
    EXPECT_NE(received().find("Café"), std::string::npos);
    EXPECT_FALSE(host_->fullScreen());
}

TEST_F(TerminalHostTest, TheFirstScreenWriteGoesFullScreenAndTheEndGivesTheTerminalBack) {
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    EXPECT_FALSE(host_->fullScreen());
    devices_.touched = true;
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    ASSERT_TRUE(host_->fullScreen());
    const std::string shown = received();
    EXPECT_NE(shown.find("\x1b[?1049h"), std::string::npos) << "the alternate screen";
    EXPECT_NE(shown.find("\x1b[?1006h"), std::string::npos) << "mouse reports";
    EXPECT_NE(shown.find("╔═"), std::string::npos) << "the screen";
    const std::uint8_t text[] = {'x'};
    EXPECT_FALSE(host_->writeStandardOutput(text));

    host_->finish();
    const std::string after = received();
    EXPECT_NE(after.find("\x1b[?1006l"), std::string::npos);
    EXPECT_NE(after.find("\x1b[?1000l"), std::string::npos);
    EXPECT_NE(after.find("\x1b[?1049l"), std::string::npos);
    termios now{};
    tcgetattr(slave_, &now);
    EXPECT_EQ(now.c_lflag, original_.c_lflag);
    EXPECT_EQ(now.c_iflag, original_.c_iflag);
    EXPECT_EQ(now.c_oflag, original_.c_oflag);
}

TEST_F(TerminalHostTest, AWaitForTimeMovesTheClockWithRealTime) {
    const auto start = machine_.clock().now();
    machine_.idle(context_, Wait{Wait::Kind::Time, 200ms});
    EXPECT_GE(machine_.clock().now() - start, 200ms);
    EXPECT_GE(timerInterrupts_, 3);
}

TEST_F(TerminalHostTest, TheSpeakerBeeps) {
    received();
    devices_.speakerStarts = 1;
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    EXPECT_EQ(received(), "\a") << "one beep for each time the speaker starts";
}

TEST_F(TerminalHostTest, AResizeBelowTheScreenSizeSaysSoAndBackRedraws) {
    devices_.touched = true;
    machine_.idle(context_, Wait{Wait::Kind::Time, 1ms});
    received();
    resizeTo(60, 20);
    EXPECT_NE(received().find("too small"), std::string::npos);
    resizeTo(80, 25);
    EXPECT_NE(received().find("╔═"), std::string::npos);
}

TEST_F(TerminalHostTest, AWaitForInputWhenTheInputHasEndedIsAFault) {
    close(master_);
    master_ = -1;
    EXPECT_THROW(waitForEvents(1), MachineFault);
}

} // namespace
} // namespace platform::host
