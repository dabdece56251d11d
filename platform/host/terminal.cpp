#include "platform/host/terminal.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform::host {

namespace {

constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

} // namespace

Terminal::Terminal(int in, int out) : in_(in), out_(out) {
    interactive_ = isatty(in_) == 1 && isatty(out_) == 1 && tcgetattr(in_, &saved_) == 0;
    wakeFd_ = terminal_signals::install();
    if (interactive_) {
        terminfo_ = loadTerminfo(out_);
    }
}

Terminal::~Terminal() {
    setMode(Mode::Ordinary);
}

TerminalSize Terminal::size() const {
    winsize ws{};
    if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        return {ws.ws_col, ws.ws_row};
    }
    return {80, 25};
}

bool Terminal::brightColours() const {
    // Terminals that announce true colour have the sixteen as well, whatever the entry says.
    const char* colourTerm = std::getenv("COLORTERM");
    return terminfo_.colours >= 16 || (colourTerm != nullptr && *colourTerm != '\0');
}

std::string Terminal::leaveFullScreenBytes() const {
    std::string bytes = "\x1b[0m";
    if (mouse_) {
        bytes += kMouseOff;
    }
    bytes += terminfo_.showCursor;
    if (terminfo_.cursorShapes) {
        bytes += "\x1b[0 q"; // the terminal's own cursor shape
    }
    if (terminfo_.leaveAlternateScreen.empty()) {
        bytes += "\x1b[H\x1b[2J"; // no alternate screen: leave a clean one
    } else {
        bytes += terminfo_.leaveAlternateScreen;
    }
    return bytes;
}

void Terminal::setMode(Mode mode, bool mouse) {
    if (!interactive_ || (mode == mode_ && mouse == mouse_)) {
        return;
    }
    if (mode_ == Mode::FullScreen) {
        write(leaveFullScreenBytes());
    }
    mouse_ = mode == Mode::FullScreen && mouse;
    applyModes(mode);
    mode_ = mode;
    if (mode == Mode::FullScreen) {
        std::string bytes = terminfo_.enterAlternateScreen;
        if (mouse_) {
            bytes += kMouseOn;
        }
        write(bytes);
    }
}

void Terminal::reapplyMode() {
    if (!interactive_ || mode_ == Mode::Ordinary) {
        return;
    }
    applyModes(mode_);
    if (mode_ == Mode::FullScreen) {
        std::string bytes = terminfo_.enterAlternateScreen;
        if (mouse_) {
            bytes += kMouseOn;
        }
        write(bytes);
    }
}

void Terminal::applyModes(Mode mode) {
    if (mode == Mode::Ordinary) {
        terminal_signals::disarm();
        tcsetattr(in_, TCSADRAIN, &saved_);
        return;
    }
    termios raw = saved_;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (mode == Mode::FullScreen) {
        // Line feeds move straight down: the renderer counts on it.
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    }
    terminal_signals::arm(out_, saved_, mode == Mode::FullScreen ? leaveFullScreenBytes() : "");
    tcsetattr(in_, TCSADRAIN, &raw);
}

void Terminal::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(out_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{out_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return; // the terminal is gone; nothing more can be shown
        }
    }
}

void Terminal::discardInput() {
    if (interactive_) {
        tcflush(in_, TCIFLUSH);
    }
}

Terminal::Input Terminal::read(std::chrono::milliseconds timeout, std::string& bytes) {
    Input result;
    std::array<pollfd, 2> fds = {pollfd{inputClosed_ ? -1 : in_, POLLIN, 0},
                                 pollfd{wakeFd_, POLLIN, 0}};
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        std::array<char, 4096> buffer{};
        const ssize_t n = ::read(in_, buffer.data(), buffer.size());
        if (n > 0) {
            bytes.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            inputClosed_ = true;
        }
    }
    result.closed = inputClosed_;
    result.signals = terminal_signals::take();
    return result;
}

} // namespace platform::host
