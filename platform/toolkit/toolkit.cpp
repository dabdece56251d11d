/*
 * Owns one program's mouse, screen and keyboard, and adds timed waits, a speaker tone and one
 * stream of input events. delay asks the BIOS for the wait and falls back to the machine's idle.
 * beep programs timer channel 2 and gates it onto the speaker for the length of a delay. nextEvent
 * reads keys directly, or, when mouse input is on, takes turns between the keyboard and a queue of
 * button events that pollMouse refills from the driver's press and release counts.
 */
#include "platform/toolkit/toolkit.h"

namespace platform::toolkit {

namespace {
constexpr std::uint16_t kTimerControlPort = 0x43;
constexpr std::uint16_t kTimerChannel2Port = 0x42;
constexpr std::uint16_t kSpeakerPort = 0x61;
constexpr std::uint8_t kSpeakerGates = 0x03; // timer 2 gate and speaker data
} // namespace

// screen_ is handed &mouse_, which works because mouse_ is declared, and so constructed, before
// screen_.
Toolkit::Toolkit(Machine& machine, Heap& heap)
    : machine_(machine), heap_(heap), mouse_(machine), screen_(machine, &mouse_),
      keyboard_(machine) {
    mouse_.detect();
}

void Toolkit::delay(std::chrono::microseconds time) {
    // The count is cut to 32 bits and split across two registers, CX the high word and DX the low:
    // 100 ms = 100000 = 186A0h gives CX 1 and DX 86A0h.
    const auto micros = static_cast<std::uint32_t>(time.count());
    Registers r = machine_.registers();
    r.setAh(0x86);
    r.cx = static_cast<std::uint16_t>(micros >> 16);
    r.dx = static_cast<std::uint16_t>(micros & 0xFFFF);
    machine_.interrupt(0x15, r);
    // A set carry flag is the BIOS's failure report.
    if (r.carry()) {
        // A BIOS without the service: wait on the clock as a busy loop would.
        Registers context = machine_.registers();
        machine_.idle(context, Wait{Wait::Kind::Time, time});
    }
}

void Toolkit::beep(int hertz, std::chrono::milliseconds length) {
    auto& ports = machine_.ports();
    // hertz must not be zero. The quotient is cut to 16 bits for the two byte writes that follow.
    const auto divisor = static_cast<std::uint16_t>(Clock::kPitHz / static_cast<unsigned>(hertz));
    ports.out8(kTimerControlPort, 0xB6); // channel 2, low then high byte, square wave
    ports.out8(kTimerChannel2Port, static_cast<std::uint8_t>(divisor & 0xFF));
    ports.out8(kTimerChannel2Port, static_cast<std::uint8_t>(divisor >> 8));
    // The port is read first so that its other bits are kept when the gates are set, and restored
    // as they were when the gates are cleared.
    const std::uint8_t speaker = ports.in8(kSpeakerPort);
    ports.out8(kSpeakerPort, speaker | kSpeakerGates);
    delay(length);
    ports.out8(kSpeakerPort, speaker & static_cast<std::uint8_t>(~kSpeakerGates));
}

std::optional<Event> Toolkit::pollMouse() {
    if (mouseEvents_.empty()) {
        const int columns = screen_.width();
        // Each button is asked for presses and then releases. A non-zero count gives one event,
        // whatever the count, at the cell the driver reports; the button's bit is 1 << index.
        for (const int button : {0, 1, 2}) {
            for (const bool press : {true, false}) {
                const Mouse::Clicks c =
                    press ? mouse_.presses(button, columns) : mouse_.releases(button, columns);
                if (c.count == 0) {
                    continue;
                }
                Event e;
                e.kind = press ? Event::Kind::MousePress : Event::Kind::MouseRelease;
                e.button = static_cast<std::uint16_t>(1 << button);
                e.row = c.row;
                e.col = c.col;
                mouseEvents_.push_back(e);
            }
        }
    }
    // The queue is refilled only when it is empty, so every event from one poll is handed out, one
    // per call, before the driver is asked again.
    if (mouseEvents_.empty()) {
        return std::nullopt;
    }
    const Event e = mouseEvents_.front();
    mouseEvents_.pop_front();
    return e;
}

Event Toolkit::nextEvent(const KeyTable& keys) {
    const bool mouse = keys.mouseEnabled() && mouse_.installed();
    if (!mouse) {
        Event e;
        e.key = keyboard_.read();
        e.command = keys.lookup(e.key);
        return e;
    }
    // Polling the keyboard with no key waiting lets the machine idle until there is input of
    // any kind, so this loop waits without spinning.
    for (;;) {
        // Queued mouse events go out before the keyboard is read, so a batch from one poll is
        // finished first.
        if (!mouseEvents_.empty()) {
            return *pollMouse();
        }
        if (const auto k = keyboard_.poll()) {
            Event e;
            e.key = *k;
            e.command = keys.lookup(e.key);
            return e;
        }
        if (auto e = pollMouse()) {
            return *e;
        }
    }
}

} // namespace platform::toolkit
