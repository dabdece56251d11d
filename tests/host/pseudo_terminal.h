#pragma once
// A pseudo-terminal for tests of the terminal front end: the test types into one end and reads
// what the front end sent from it; the front end has the other end as its terminal.

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <string>
#include <string_view>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform::host {

class PseudoTerminal {
  public:
    PseudoTerminal(unsigned short columns = 80, unsigned short rows = 25) {
        winsize size{};
        size.ws_col = columns;
        size.ws_row = rows;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
        }
        tcgetattr(slave_, &original_);
    }
    ~PseudoTerminal() {
        close(slave_);
        closeKeyboard();
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The front end's end.
    int terminal() const { return slave_; }
    const termios& originalModes() const { return original_; }
    termios modes() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }

    void type(std::string_view bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // All the front end has sent since the last call.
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
    void resize(unsigned short columns, unsigned short rows) {
        winsize size{};
        size.ws_col = columns;
        size.ws_row = rows;
        ioctl(master_, TIOCSWINSZ, &size);
        raise(SIGWINCH);
    }

    // The user's side goes away: the front end's input ends.
    void closeKeyboard() {
        if (master_ >= 0) {
            close(master_);
            master_ = -1;
        }
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    termios original_{};
};

} // namespace platform::host
