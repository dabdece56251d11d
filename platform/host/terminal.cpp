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

// Every mode a full-screen program may leave set, back to how a terminal starts: the scroll
// region, origin, insert and auto-wrap modes, cursor keys and keypad, the character set in
// use, colours and attributes, every mouse and focus report, bracketed paste. The scroll
// region and origin mode also move the cursor home.
constexpr std::string_view kResetModes = "\x1b[r\x1b[?6l\x1b[4l\x1b[?7h"
                                         "\x1b[?1l\x1b>"
                                         "\x1b(B\x0f"
                                         "\x1b[0m"
                                         "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l"
                                         "\x1b[?1006l\x1b[?1015l\x1b[?1004l"
                                         "\x1b[?2004l";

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

// Our own settings of the full screen off, the screen itself left as it is.
std::string Terminal::ownSettingsOffBytes() const {
    std::string bytes = "\x1b[0m";
    if (mouse_) {
        bytes += kMouseOff;
    }
    bytes += terminfo_.showCursor;
    if (terminfo_.cursorShapes) {
        bytes += "\x1b[0 q"; // the terminal's own cursor shape
    }
    return bytes;
}

// Also written when a signal ends the process while a host program has the screen, so it sets
// back whatever that program may have set.
std::string Terminal::leaveFullScreenBytes() const {
    std::string bytes(kResetModes);
    bytes += terminfo_.showCursor;
    if (terminfo_.cursorShapes) {
        bytes += "\x1b[0 q";
    }
    if (terminfo_.leaveAlternateScreen.empty()) {
        bytes += "\x1b[H\x1b[2J"; // no alternate screen: leave a clean one
    } else {
        bytes += terminfo_.leaveAlternateScreen;
    }
    return bytes;
}

std::string Terminal::enterFullScreenBytes() const {
    std::string bytes = terminfo_.enterAlternateScreen;
    if (mouse_) {
        bytes += kMouseOn;
    }
    return bytes;
}

void Terminal::setMode(Mode mode, bool mouse) {
    if (!interactive_ || (mode == mode_ && mouse == mouse_)) {
        return;
    }
    if (mode_ == Mode::FullScreen && mode == Mode::Lent) {
        write(ownSettingsOffBytes());
    } else if (mode_ == Mode::FullScreen || mode_ == Mode::Lent) {
        // From Lent to full-screen too: leaving and entering again gives a clean alternate
        // screen, whichever screen the host program left the terminal on.
        write(leaveFullScreenBytes());
    }
    mouse_ = mode == Mode::FullScreen && mouse;
    applyModes(mode);
    mode_ = mode;
    if (mode == Mode::FullScreen) {
        write(enterFullScreenBytes());
    }
}

void Terminal::reapplyMode() {
    if (!interactive_ || mode_ == Mode::Ordinary) {
        return;
    }
    applyModes(mode_);
    if (mode_ == Mode::FullScreen || mode_ == Mode::Lent) {
        write(enterFullScreenBytes());
    }
}

void Terminal::applyModes(Mode mode) {
    if (mode == Mode::Ordinary) {
        terminal_signals::disarm();
        tcsetattr(in_, TCSADRAIN, &saved_);
        return;
    }
    if (mode == Mode::Lent) {
        terminal_signals::arm(out_, saved_, leaveFullScreenBytes());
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

bool Terminal::typeAhead(std::string_view bytes) {
    for (const char c : bytes) {
        if (ioctl(in_, TIOCSTI, &c) != 0) {
            return false;
        }
    }
    return true;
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
