#include "platform/host/terminal_host.h"

#include <algorithm>

#include "platform/host/code_page_437.h"

namespace platform::host {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using Clock = std::chrono::steady_clock;

// The longest a wait blocks in the terminal before it looks at the clock again.
constexpr milliseconds kLongestBlock{100};
// How often a program busy without waiting gets its screen shown and its input read.
constexpr milliseconds kPulseInterval{40};
// After a long time without a wait (the process stopped, a long computation) the virtual
// clock catches up at most this much; the rest is lost, as on a machine that was switched off.
constexpr nanoseconds kLongestCatchUp = std::chrono::seconds(2);

// Marks the front end busy for a scope: safe points reached meanwhile leave it alone.
class BusyScope {
  public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    bool& busy_;
};

// Characters typed ahead as a terminal sends them: Backspace as DEL, the other control
// characters and ASCII as themselves, the rest of code page 437 as UTF-8.
std::string typedAheadText(std::string_view codes) {
    std::string text;
    for (const char c : codes) {
        const auto code = static_cast<std::uint8_t>(c);
        if (code == 0x08) {
            text += '\x7f';
        } else if (code < 0x80) {
            text += c;
        } else {
            appendUtf8(text, kCodePage437[code]);
        }
    }
    return text;
}

} // namespace

std::string terminalText(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t b : bytes) {
        switch (b) {
        case 0x07:
        case 0x08:
        case 0x09:
        case 0x0A:
        case 0x0D:
            text += static_cast<char>(b);
            break;
        default:
            appendUtf8(text, kCodePage437[b]);
        }
    }
    return text;
}

TerminalHost::TerminalHost(Terminal& terminal, HostDevices& devices, TerminalHostOptions options)
    : terminal_(terminal), devices_(devices), options_(options),
      renderer_(terminal.brightColours(), terminal.terminfo().cursorShapes),
      decoder_(terminal.terminfo().keys) {
    terminal_signals::deferEnding(true);
}

TerminalHost::~TerminalHost() {
    terminal_signals::deferEnding(false);
    finish();
}

void TerminalHost::finish() {
    terminal_.setMode(Terminal::Mode::Ordinary);
}

void TerminalHost::takeOverScreen() {
    if (fullScreen()) {
        return;
    }
    if (!terminal_.interactive()) {
        throw MachineFault("the program takes over the screen, and standard input or output is "
                           "not a terminal");
    }
    terminal_.setMode(Terminal::Mode::FullScreen, options_.mouse);
    renderer_.invalidate();
    if (graphics_) {
        graphics_->invalidate();
    }
    render();
}

void TerminalHost::checkScreen() {
    if (!fullScreen() && devices_.screenTouched()) {
        takeOverScreen();
    }
}

bool TerminalHost::writeStandardOutput(std::string_view text) {
    if (fullScreen()) {
        return false;
    }
    terminal_.write(
        terminalText({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    return true;
}

void TerminalHost::lendTerminal(const std::function<void()>& use) {
    std::string typedAhead = devices_.takeUnreadKeys();
    for (const InputEvent& event : pending_) {
        if (const auto* typed = std::get_if<TypedCharacter>(&event)) {
            typedAhead += static_cast<char>(typed->code);
        }
    }
    pending_.clear();
    decoder_ = InputDecoder(terminal_.terminfo().keys);
    const Terminal::Mode mode = terminal_.mode();
    if (mode == Terminal::Mode::FullScreen) {
        render();
        terminal_.setMode(Terminal::Mode::Lent);
    } else {
        terminal_.setMode(Terminal::Mode::Ordinary);
    }
    terminal_.typeAhead(typedAheadText(typedAhead));
    // The host program has the terminal: nothing of the machine runs to act on a signal.
    terminal_signals::deferEnding(false);
    use();
    terminal_signals::deferEnding(true);
    terminal_.discardInput();
    terminal_.setMode(mode, options_.mouse);
    renderer_.invalidate();
    if (graphics_) {
        graphics_->invalidate();
    }
    // The machine waited meanwhile; it does not catch up on that time.
    clockAnchored_ = false;
    render();
}

void TerminalHost::render() {
    if (!fullScreen()) {
        screenShown_ = true;
        return;
    }
    frame_.clear();
    if (devices_.readGraphics(picture_)) {
        if (!graphics_) {
            graphics_.emplace(detectGraphics());
        }
        graphics_->render(picture_, terminal_.size(), frame_);
        showingGraphics_ = true;
        screenShown_ = true;
    } else {
        if (showingGraphics_) {
            // Back to text: the picture goes, and the text is drawn anew on a clean screen.
            graphics_->leave(frame_);
            renderer_ =
                ScreenRenderer(terminal_.brightColours(), terminal_.terminfo().cursorShapes);
            showingGraphics_ = false;
        }
        devices_.readScreen(image_);
        screenShown_ = renderer_.render(image_, terminal_.size(), frame_);
    }
    terminal_.write(frame_);
}

// Asks the terminal how it shows pictures, unless the environment has decided. Keys typed
// while the answers are awaited still reach the machine.
GraphicsCapabilities TerminalHost::detectGraphics() {
    if (options_.graphics.protocol) {
        return decideGraphics(options_.graphics, nullptr);
    }
    terminal_.write(graphicsQuery());
    GraphicsAnswers answers;
    const auto deadline = Clock::now() + options_.graphicsQueryTimeout;
    while (!answers.complete()) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
        if (left <= milliseconds(0)) {
            break;
        }
        std::string bytes;
        const Terminal::Input input = terminal_.read(left, bytes);
        handleSignals(input);
        answers.feed(bytes);
        if (input.closed) {
            break;
        }
    }
    if (const std::string others = answers.takeOthers(); !others.empty()) {
        decoder_.feed(others);
        queueDecoded();
    }
    return decideGraphics(options_.graphics, &answers);
}

void TerminalHost::idle(Machine& machine, Registers& context, const Wait& wait) {
    const BusyScope busy(busy_);
    endIfAsked(machine);
    keepTime(machine, context);
    checkScreen();
    if (!fullScreen() && terminal_.mode() == Terminal::Mode::Ordinary && terminal_.interactive()) {
        terminal_.setMode(Terminal::Mode::Keyboard);
    }
    const nanoseconds until =
        wait.kind == Wait::Kind::Time ? machine.clock().now() + wait.duration : nanoseconds::max();
    for (;;) {
        const bool delivered = deliverPending(machine, &context);
        render();
        beepForSpeaker();
        if (wait.kind == Wait::Kind::Input && delivered) {
            break; // the program has something to read at once
        }
        nanoseconds block = std::min<nanoseconds>(realTimeUntilNextTick(machine), kLongestBlock);
        if (wait.kind == Wait::Kind::Time) {
            block = std::min(block, until - machine.clock().now());
        }
        const bool gotInput = readInput(machine, context, std::max(block, nanoseconds(0)));
        endIfAsked(machine);
        if (inputEnded_ && wait.kind == Wait::Kind::Input && pending_.empty()) {
            machine.fault("the program waits for input, and the terminal's input has ended");
        }
        const std::uint64_t ticks = keepTime(machine, context);
        if (wait.kind == Wait::Kind::Input && (gotInput || ticks > 0)) {
            break;
        }
        if (wait.kind == Wait::Kind::Time && machine.clock().now() >= until) {
            break;
        }
    }
    deliverPending(machine, &context);
    render();
    beepForSpeaker();
    lastPulse_ = Clock::now();
}

void TerminalHost::pulse(Machine& machine) {
    if (busy_ || machine.idleHandler() != this || terminal_.mode() == Terminal::Mode::Ordinary) {
        return;
    }
    const auto now = Clock::now();
    if (now - lastPulse_ < kPulseInterval) {
        return;
    }
    lastPulse_ = now;
    const BusyScope busy(busy_);
    checkScreen();
    render();
    beepForSpeaker();
    std::string bytes;
    const Terminal::Input input = terminal_.read(milliseconds(0), bytes);
    takeInput(input, bytes);
    deliverPending(machine, nullptr);
}

// Reads what the terminal sends within `timeout` and queues the events. True when an event
// reached the machine.
bool TerminalHost::readInput(Machine& machine, Registers& context, nanoseconds timeout) {
    if (decoder_.hasPartial()) {
        const auto waited = Clock::now() - partialSince_;
        const nanoseconds left = options_.escapeDelay - waited;
        timeout = std::min(timeout, std::max(left, nanoseconds(0)));
    }
    // Round up, so that a wait for less than a millisecond does not spin.
    const auto ms = std::chrono::ceil<milliseconds>(timeout);
    std::string bytes;
    const Terminal::Input input = terminal_.read(ms, bytes);
    const std::size_t before = pending_.size();
    takeInput(input, bytes);
    const bool got = pending_.size() > before;
    deliverPending(machine, &context);
    return got;
}

// Acts on the signals that came with a read and queues the events its bytes make up. A sequence
// that has only begun waits for the rest, up to the escape delay.
void TerminalHost::takeInput(const Terminal::Input& input, std::string_view bytes) {
    handleSignals(input);
    if (input.signals.resized) {
        render(); // whether the screen fits now decides what becomes of the keys
    }
    const bool hadPartial = decoder_.hasPartial();
    if (!bytes.empty()) {
        decoder_.feed(bytes);
        queueDecoded();
    }
    if (decoder_.hasPartial()) {
        if (!hadPartial || !bytes.empty()) {
            partialSince_ = Clock::now();
        } else if (Clock::now() - partialSince_ >= options_.escapeDelay || input.closed) {
            decoder_.flushPartial();
            queueDecoded();
        }
    }
    inputEnded_ = input.closed && !decoder_.hasPartial();
}

// Queues the decoded events for the machine. While the terminal is too small to show the screen
// they are dropped, with a beep: nobody could see what they would do.
void TerminalHost::queueDecoded() {
    bool dropped = false;
    while (auto event = decoder_.next()) {
        if (fullScreen() && !screenShown_) {
            dropped = true;
            continue;
        }
        pending_.push_back(*event);
    }
    if (dropped) {
        terminal_.write("\a");
    }
}

// Hands queued events to the machine as fast as its keyboard takes them: the next key as soon as
// the keyboard has sent the last one and the BIOS's buffer has room. Without a context (at a safe
// point) the keyboard sends what it was given by itself, at the safe points that follow. True
// when an event was handed over.
bool TerminalHost::deliverPending(Machine& machine, Registers* context) {
    bool delivered = false;
    while (!pending_.empty()) {
        const InputEvent event = pending_.front();
        if (const auto* key = std::get_if<bios::KeyPress>(&event)) {
            if (!devices_.acceptsKey()) {
                return delivered;
            }
            devices_.pressKey(*key);
        } else if (const auto* typed = std::get_if<TypedCharacter>(&event)) {
            if (!devices_.acceptsKey()) {
                return delivered;
            }
            devices_.typeCharacter(typed->code);
        } else {
            devices_.moveMouse(std::get<MouseReport>(event));
        }
        pending_.pop_front();
        delivered = true;
        if (context != nullptr) {
            devices_.letThrough(machine, *context);
        }
    }
    return delivered;
}

// Moves the virtual clock up to real time; returns the timer ticks that passed.
std::uint64_t TerminalHost::keepTime(Machine& machine, Registers& context) {
    if (!clockAnchored_) {
        clockAnchored_ = true;
        anchorReal_ = Clock::now();
        anchorVirtual_ = machine.clock().now();
        return 0;
    }
    const nanoseconds real = Clock::now() - anchorReal_;
    nanoseconds behind = anchorVirtual_ + real - machine.clock().now();
    if (behind <= nanoseconds(0)) {
        return 0;
    }
    if (behind > kLongestCatchUp) {
        anchorReal_ += behind - kLongestCatchUp;
        behind = kLongestCatchUp;
    }
    const std::uint64_t before = machine.clock().ticks();
    machine.advanceTime(behind, context);
    return machine.clock().ticks() - before;
}

nanoseconds TerminalHost::realTimeUntilNextTick(const Machine& machine) const {
    if (!clockAnchored_) {
        return machine.clock().untilNextTick();
    }
    const nanoseconds real = Clock::now() - anchorReal_;
    const nanoseconds behind = anchorVirtual_ + real - machine.clock().now();
    return std::max(machine.clock().untilNextTick() - behind, nanoseconds(0));
}

// A signal asked the process to end: the program waits, so nothing is half done; what it has
// not saved is kept, and the process ends as the signal would have ended it.
void TerminalHost::endIfAsked(Machine& machine) {
    if (endingSignal_ == 0) {
        return;
    }
    machine.preserveWork();
    finish();
    terminal_signals::endBy(endingSignal_);
}

void TerminalHost::handleSignals(Terminal::Input input) {
    if (input.signals.ending != 0) {
        endingSignal_ = input.signals.ending;
    }
    if (input.signals.continued || input.signals.resized) {
        if (graphics_) {
            graphics_->invalidate();
        }
    }
    if (input.signals.continued) {
        terminal_.reapplyMode();
        renderer_.invalidate();
        // The stop is time the machine did not see.
        clockAnchored_ = false;
    }
    if (input.signals.resized) {
        renderer_.invalidate();
    }
}

void TerminalHost::beepForSpeaker() {
    if (devices_.speakerStarted()) {
        terminal_.write("\a");
    }
}

} // namespace platform::host
