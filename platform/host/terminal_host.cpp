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
// After a long time without a wait (the process stopped, a long computation) the virtual
// clock catches up at most this much; the rest is lost, as on a machine that was switched off.
constexpr nanoseconds kLongestCatchUp = std::chrono::seconds(2);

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
      decoder_(terminal.terminfo().keys) {}

TerminalHost::~TerminalHost() {
    finish();
}

void TerminalHost::finish() {
    terminal_.setMode(Terminal::Mode::Ordinary);
}

void TerminalHost::takeOverScreen() {
    if (fullScreen() || !terminal_.interactive()) {
        return;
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
    const Terminal::Mode mode = terminal_.mode();
    terminal_.setMode(Terminal::Mode::Ordinary);
    use();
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
        return;
    }
    frame_.clear();
    if (devices_.readGraphics(picture_)) {
        if (!graphics_) {
            graphics_.emplace(detectGraphics());
        }
        graphics_->render(picture_, terminal_.size(), frame_);
        showingGraphics_ = true;
    } else {
        if (showingGraphics_) {
            // Back to text: the picture goes, and the text is drawn anew on a clean screen.
            graphics_->leave(frame_);
            renderer_ =
                ScreenRenderer(terminal_.brightColours(), terminal_.terminfo().cursorShapes);
            showingGraphics_ = false;
        }
        devices_.readScreen(image_);
        renderer_.render(image_, terminal_.size(), frame_);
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
        while (auto event = decoder_.next()) {
            pending_.push_back(*event);
        }
    }
    return decideGraphics(options_.graphics, &answers);
}

void TerminalHost::idle(Machine& machine, Registers& context, const Wait& wait) {
    keepTime(machine, context);
    checkScreen();
    if (!fullScreen() && terminal_.mode() == Terminal::Mode::Ordinary && terminal_.interactive()) {
        terminal_.setMode(Terminal::Mode::Keyboard);
    }
    const nanoseconds until =
        wait.kind == Wait::Kind::Time ? machine.clock().now() + wait.duration : nanoseconds::max();
    for (;;) {
        deliverPending(machine, context);
        render();
        beepForSpeaker();
        nanoseconds block = std::min<nanoseconds>(realTimeUntilNextTick(machine), kLongestBlock);
        if (wait.kind == Wait::Kind::Time) {
            block = std::min(block, until - machine.clock().now());
        }
        const bool gotInput = readInput(machine, context, std::max(block, nanoseconds(0)));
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
    deliverPending(machine, context);
    render();
    beepForSpeaker();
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
    const bool hadPartial = decoder_.hasPartial();
    const Terminal::Input input = terminal_.read(ms, bytes);
    handleSignals(input);
    const std::size_t before = pending_.size();
    if (!bytes.empty()) {
        decoder_.feed(bytes);
        while (auto event = decoder_.next()) {
            pending_.push_back(*event);
        }
    }
    if (decoder_.hasPartial()) {
        if (!hadPartial || !bytes.empty()) {
            partialSince_ = Clock::now();
        } else if (Clock::now() - partialSince_ >= options_.escapeDelay || input.closed) {
            decoder_.flushPartial();
            while (auto event = decoder_.next()) {
                pending_.push_back(*event);
            }
        }
    }
    inputEnded_ = input.closed && !decoder_.hasPartial();
    const bool got = pending_.size() > before;
    deliverPending(machine, context);
    return got;
}

// Hands queued events to the machine as fast as its keyboard takes them.
void TerminalHost::deliverPending(Machine& machine, Registers& context) {
    while (!pending_.empty()) {
        const InputEvent event = pending_.front();
        if (const auto* key = std::get_if<bios::KeyPress>(&event)) {
            if (!devices_.acceptsKey()) {
                return;
            }
            devices_.pressKey(*key);
        } else if (const auto* typed = std::get_if<TypedCharacter>(&event)) {
            if (!devices_.acceptsKey()) {
                return;
            }
            devices_.typeCharacter(typed->code);
        } else {
            devices_.moveMouse(std::get<MouseReport>(event));
        }
        pending_.pop_front();
        machine.serviceInterrupts(context);
    }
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

void TerminalHost::handleSignals(Terminal::Input input) {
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
