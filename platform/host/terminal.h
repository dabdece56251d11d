#pragma once
// The real terminal the front end runs in: its modes, the alternate screen, mouse reporting,
// reading and writing. It starts as the user left it (an ordinary command-line program) and is
// given back that way on every way out: the destructor, std::exit, and the signals that end or
// stop the process.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <termios.h>

#include "platform/host/screen_renderer.h"
#include "platform/host/terminal_input.h"
#include "platform/host/terminal_signals.h"
#include "platform/host/terminfo.h"

namespace platform::host {

class Terminal {
  public:
    enum class Mode {
        Ordinary,   // as the user left it
        Keyboard,   // keys arrive one by one, unechoed; output is still the ordinary screen's
        FullScreen, // the alternate screen, keys and mouse reports raw, output unprocessed
        Lent,       // the alternate screen as it is, in the user's modes: a host program's turn
    };

    // The terminal on these descriptors (normally standard input and output).
    explicit Terminal(int in = 0, int out = 1);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Both ends are a terminal: it can go full-screen and read keys one by one.
    bool interactive() const { return interactive_; }
    TerminalSize size() const;
    const TerminfoEntry& terminfo() const { return terminfo_; }
    bool brightColours() const;
    Mode mode() const { return mode_; }

    // Switches modes. Full-screen reports the mouse when `mouse` is set. Full-screen after Lent
    // starts from a clean alternate screen with every mode the host program may have changed
    // set back.
    void setMode(Mode mode, bool mouse = false);
    // After the process was stopped and continued: the terminal is set up again for the mode.
    void reapplyMode();

    void write(std::string_view bytes);

    struct Input {
        bool closed = false; // the input ended (the terminal hung up, the pipe closed)
        terminal_signals::Events signals;
    };
    // Waits at most `timeout` for input and appends what came to `bytes`. Returns early when a
    // signal left an event.
    Input read(std::chrono::milliseconds timeout, std::string& bytes);
    // Throws away what has been typed and not read yet.
    void discardInput();
    // Puts bytes into the terminal's input as if typed, for whoever reads it next. False when
    // the system refuses (some kernels allow it to no one).
    bool typeAhead(std::string_view bytes);

  private:
    std::string ownSettingsOffBytes() const;
    std::string leaveFullScreenBytes() const;
    std::string enterFullScreenBytes() const;
    void applyModes(Mode mode);

    int in_;
    int out_;
    bool interactive_ = false;
    TerminfoEntry terminfo_;
    termios saved_{};
    int wakeFd_ = -1;
    Mode mode_ = Mode::Ordinary;
    bool mouse_ = false;
    bool inputClosed_ = false;
};

} // namespace platform::host
