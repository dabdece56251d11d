#pragma once
// The machine's front end in a real terminal: the idle handler that, whenever a program waits,
// shows the text screen (or the graphics screen, through `GraphicsRenderer`), reads the terminal's
// keys and mouse into the machine, keeps the virtual clock in step with real time and beeps for the
// speaker.
//
// Until a program takes over the screen (its first screen write or mode set), the front end is
// an ordinary command-line program: standard output goes to the terminal as text. From then on
// it is full-screen, until it ends and gives the terminal back. A program cannot take over the
// screen when standard output (or input) is not a terminal: that is a machine fault, which ends
// the run with a message rather than leaving it to run unseen.
//
// A signal that ends the process (SIGINT, SIGTERM, SIGHUP) is acted on only where a program
// waits, never in the middle of what it does (a save completes): the machine's keepers of
// unsaved work keep it, the terminal is given back, and the process ends by that signal.
//
// Keys are handed to the machine as fast as its keyboard takes them. While the terminal is too
// small to show the screen, keys and mouse reports are dropped (with a beep): nobody sees what
// they would do. A program busy without waiting still gets its screen shown and its keys (a
// Ctrl-C to stop it) through `pulse`, which the machine's safe points call.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/host/graphics_image.h"
#include "platform/host/graphics_renderer.h"
#include "platform/host/graphics_terminal.h"
#include "platform/host/screen_renderer.h"
#include "platform/host/terminal.h"
#include "platform/host/terminal_input.h"
#include "platform/machine/machine.h"

namespace platform::host {

// The machine's devices as the front end sees them. An implementation binds them to the BIOS,
// the keyboard controller and the mouse driver.
class HostDevices {
  public:
    virtual ~HostDevices() = default;
    // The text screen now.
    virtual void readScreen(TextImage& image) = 0;
    // The graphics screen now, when a graphics mode is set; false in a text mode.
    virtual bool readGraphics(IndexedImage&) { return false; }
    // A program has written to the screen or set a video mode since the machine started.
    virtual bool screenTouched() = 0;
    // The keyboard can take another key now (its buffers are not full).
    virtual bool acceptsKey() = 0;
    virtual void pressKey(const bios::KeyPress& key) = 0;
    virtual void typeCharacter(std::uint8_t code) = 0;
    // Lets what the keyboard (and mouse) were given through to the machine at its safe points.
    virtual void letThrough(Machine& machine, Registers& context) {
        machine.serviceInterrupts(context);
    }
    virtual void moveMouse(const MouseReport& report) = 0;
    // A host program takes over the keyboard: keys the machine holds that the program has not
    // read yet leave it, so that none is carried out after the host program ends. Returns the
    // characters among them, as code page 437, in the order typed.
    virtual std::string takeUnreadKeys() { return {}; }
    // The PC speaker has begun to sound since the last call.
    virtual bool speakerStarted() = 0;
};

// Text for an ordinary terminal from code page 437 output: the glyphs as UTF-8, and BEL,
// backspace, tab, line feed and carriage return as themselves.
std::string terminalText(std::span<const std::uint8_t> bytes);

struct TerminalHostOptions {
    bool mouse = true; // the machine has a mouse driver: report the terminal's mouse to it
    // How long a lone Escape waits for the rest of a sequence before it is the Escape key.
    std::chrono::milliseconds escapeDelay{50};
    // How graphics modes are shown: what the environment says, and how long the terminal's
    // answers to the graphics queries are awaited when it leaves the choice open.
    GraphicsHints graphics;
    std::chrono::milliseconds graphicsQueryTimeout{300};
};

class TerminalHost final : public IdleHandler {
  public:
    TerminalHost(Terminal& terminal, HostDevices& devices, TerminalHostOptions options = {});
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    void idle(Machine& machine, Registers& context, const Wait& wait) override;
    // A safe point while a program runs: every so often the screen is shown and the terminal's
    // input read, and a key is handed to the keyboard, which passes it on at the next safe point.
    void pulse(Machine& machine);

    bool fullScreen() const { return terminal_.mode() == Terminal::Mode::FullScreen; }
    // A program took over the screen: the front end goes full-screen (when the terminal can).
    void takeOverScreen();
    // Goes full-screen if a program has written to the screen or set a mode meanwhile.
    void checkScreen();
    // Standard output of a program that has not taken over the screen, with host line ends:
    // code page 437 is shown as UTF-8. Returns false once the front end is full-screen: the
    // output then belongs on the simulated screen.
    bool writeStandardOutput(std::string_view text);
    // Shows the screen as it is now, when full-screen.
    void render();
    // Hands the terminal over as the user had it (a host program runs in it meanwhile), then
    // takes it back and shows the screen again. Full-screen, the program starts on the screen
    // as the machine shows it, with the cursor where the machine's is; afterwards every mode it
    // may have set is set back and every cell drawn again. Input the machine has not read by
    // then is the program's, as keys typed ahead wait for the program that runs next on a PC:
    // the characters among it are typed into the terminal for the program (where the system
    // allows), the rest is dropped; what the terminal holds that the program left unread is
    // discarded when it ends.
    void lendTerminal(const std::function<void()>& use);
    // Gives the terminal back (also done by the destructor).
    void finish();

  private:
    void handleSignals(Terminal::Input input);
    void endIfAsked(Machine& machine);
    bool readInput(Machine& machine, Registers& context, std::chrono::nanoseconds timeout);
    void takeInput(const Terminal::Input& input, std::string_view bytes);
    void queueDecoded();
    bool deliverPending(Machine& machine, Registers* context);
    std::uint64_t keepTime(Machine& machine, Registers& context);
    std::chrono::nanoseconds realTimeUntilNextTick(const Machine& machine) const;
    void beepForSpeaker();
    GraphicsCapabilities detectGraphics();

    Terminal& terminal_;
    HostDevices& devices_;
    TerminalHostOptions options_;
    ScreenRenderer renderer_;
    std::optional<GraphicsRenderer> graphics_; // once a graphics mode has been shown
    IndexedImage picture_;
    bool showingGraphics_ = false;
    bool screenShown_ = true; // false while the terminal is too small for the screen
    InputDecoder decoder_;
    TextImage image_;
    std::string frame_;
    std::deque<InputEvent> pending_;
    std::chrono::steady_clock::time_point partialSince_{};
    bool inputEnded_ = false;
    int endingSignal_ = 0;
    bool busy_ = false; // in idle or pulse: a safe point reached meanwhile is theirs
    std::chrono::steady_clock::time_point lastPulse_{};
    bool clockAnchored_ = false;
    std::chrono::steady_clock::time_point anchorReal_{};
    std::chrono::nanoseconds anchorVirtual_{0};
};

} // namespace platform::host
