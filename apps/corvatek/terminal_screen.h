#pragma once
// The terminal while the battle is shown: the alternate screen, keys one by one, and the
// terminal given back as it was on every way out (the destructor, and through the shared signal
// handlers Ctrl-C, a kill or a hang-up).

#include <chrono>
#include <string>
#include <string_view>

#include <termios.h>

namespace corvatek {

struct ScreenSize {
    int columns = 80;
    int rows = 24;
};

class TerminalScreen {
  public:
    TerminalScreen(); // takes over standard input and output
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    ScreenSize size() const;
    void write(std::string_view bytes);

    struct Input {
        std::string bytes;
        bool resized = false;
        bool closed = false;
    };
    // Waits at most `timeout` for keys or a change of size.
    Input read(std::chrono::milliseconds timeout);

  private:
    termios saved_{};
    termios raw_{};
    int wake_ = -1;
};

// Whether standard input and output are both a terminal.
bool Interactive();

// Waits for one key on the ordinary screen (the results table stays in view).
void WaitForKeyPress();

} // namespace corvatek
