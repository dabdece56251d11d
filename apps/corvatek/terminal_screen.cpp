/*
 * Puts the terminal into a raw mode for the battle view and gives it back. The constructor saves
 * the settings, turns off line input, echo, flow control and CR translation, and writes kEnter;
 * the destructor writes kLeave and restores the saved settings. read polls standard input together
 * with the descriptor from signals::install, and reports resizes and resumes after a stop through
 * signals::take. WaitForKeyPress changes the settings for a single blocking key read.
 */
#include "apps/corvatek/terminal_screen.h"

#include <cerrno>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/host/terminal_signals.h"

namespace corvatek {

namespace signals = platform::host::terminal_signals;

namespace {

constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr std::string_view kLeave = "\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l";

// write may take only part of the bytes, so the loop continues from where it stopped; EINTR
// retries, while any other failure or a zero-byte write drops the rest.
void WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(1, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace

bool Interactive() {
    return isatty(0) && isatty(1);
}

void WaitForKeyPress() {
    termios saved{};
    if (tcgetattr(0, &saved) != 0)
        return;
    signals::install();
    signals::arm(1, saved, "");
    termios keys = saved;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    tcsetattr(0, TCSADRAIN, &keys);
    char buffer[64];
    // Blocks for one read of at least one byte and retries only when a signal interrupts it; the
    // bytes themselves are thrown away.
    while (::read(0, buffer, sizeof buffer) < 0 && errno == EINTR) {
    }
    tcsetattr(0, TCSADRAIN, &saved);
    signals::disarm();
}

TerminalScreen::TerminalScreen() {
    wake_ = signals::install();
    tcgetattr(0, &saved_);
    raw_ = saved_;
    raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    // VMIN and VTIME of 0 make read return at once with whatever is there, so poll does the
    // waiting.
    raw_.c_cc[VMIN] = 0;
    raw_.c_cc[VTIME] = 0;
    signals::arm(1, saved_, kLeave);
    tcsetattr(0, TCSADRAIN, &raw_);
    WriteAll(kEnter);
}

TerminalScreen::~TerminalScreen() {
    WriteAll(kLeave);
    tcsetattr(0, TCSADRAIN, &saved_);
    signals::disarm();
}

ScreenSize TerminalScreen::size() const {
    winsize ws{};
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
        return {ws.ws_col, ws.ws_row};
    return {};
}

void TerminalScreen::write(std::string_view bytes) {
    WriteAll(bytes);
}

TerminalScreen::Input TerminalScreen::read(std::chrono::milliseconds timeout) {
    Input input;
    pollfd fds[2] = {{0, POLLIN, 0}, {wake_, POLLIN, 0}};
    // The wake descriptor is polled only when install returned a non-negative one, and its
    // becoming ready ends the wait early.
    const int ready = poll(fds, wake_ >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
    if (ready > 0 && (fds[0].revents & POLLIN)) {
        char buffer[256];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n > 0)
            input.bytes.assign(buffer, static_cast<std::size_t>(n));
        else if (n == 0)
            input.closed = true;
    }
    // A hang-up or error counts as closed only when this call read no bytes, so the last keys
    // still reach the caller.
    if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR)) && input.bytes.empty())
        input.closed = true;
    const signals::Events events = signals::take();
    if (events.continued) {
        // The stop gave the terminal back; take it again.
        tcsetattr(0, TCSADRAIN, &raw_);
        WriteAll(kEnter);
    }
    // A resume is reported as a resize too, so Watch invalidates the view and repaints the whole
    // screen.
    input.resized = events.resized || events.continued;
    return input;
}

} // namespace corvatek
