/*
 * Emulates the keyboard and its controller: host calls (press, type, send) append scan code bytes
 * to a queue, and poll, run at each machine safe point, latches the front byte into the data port,
 * marks the output full and raises IRQ 1. The next byte is latched only once IRQ 1 is neither
 * pending nor in service, so every handler in the INT 09h chain reads the same byte. Reading port
 * 60h clears only the output-full bit that port 64h reports.
 */
#include "platform/bios/keyboard.h"

#include <array>
#include <string>

#include "platform/bios/data_area.h"
#include "platform/bios/key_table.h"

namespace platform::bios {

namespace {

// Status port bits: output buffer full, system flag (self test passed), keyboard not locked.
constexpr std::uint8_t kStatusOutputFull = 0x01;
// Always present in the status byte; only the output-full bit changes.
constexpr std::uint8_t kStatusIdle = 0x14;

// Pairs a KeyPress modifier bit with the scan code of the key that produces it.
struct ModifierKey {
    std::uint8_t bit;
    std::uint8_t scanCode;
};
// In the order they go down; they come up in the reverse order.
constexpr std::array<ModifierKey, 4> kModifierKeys{{
    {modifier::kCtrl, scan::kCtrl},
    {modifier::kAlt, scan::kAlt},
    {modifier::kLeftShift, scan::kLeftShift},
    {modifier::kRightShift, scan::kRightShift},
}};

bool isLetter(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

Keyboard::Keyboard(Machine& machine, bool enhanced) : machine_(machine), enhanced_(enhanced) {
    // Reading clears output-full but leaves data_ latched, so a second read in the same handler
    // chain returns the same byte.
    machine_.ports().onRead(kDataPort, [this](std::uint16_t) {
        outputFull_ = false;
        return data_;
    });
    machine_.ports().onRead(kStatusPort, [this](std::uint16_t) {
        return static_cast<std::uint8_t>(kStatusIdle | (outputFull_ ? kStatusOutputFull : 0));
    });
    machine_.onSafePoint([this](Machine&) { poll(); });
}

void Keyboard::poll() {
    InterruptController& pic = machine_.pic();
    // While the latched byte's IRQ is still pending or in service, nothing moves; once it has
    // ended, the wait is cleared and the next byte may be latched.
    if (awaitingEnd_) {
        if (pic.pending(kIrq) || pic.inService(kIrq)) {
            return;
        }
        awaitingEnd_ = false;
    }
    if (queue_.empty()) {
        return;
    }
    // Latching, setting awaitingEnd_ and raising IRQ 1 happen together, so data_ cannot be
    // replaced before that interrupt's end.
    data_ = queue_.front();
    queue_.pop_front();
    outputFull_ = true;
    awaitingEnd_ = true;
    pic.raise(kIrq);
}

bool Keyboard::drain(Registers& context) {
    // Each pass services interrupts once. It succeeds when nothing is queued or awaiting, and
    // fails when a pass changed neither the queue length nor the awaiting state, meaning the CPU
    // is not taking IRQ 1.
    for (;;) {
        const std::size_t before = queue_.size();
        const bool wasAwaiting = awaitingEnd_;
        machine_.serviceInterrupts(context);
        if (queue_.empty() && !awaitingEnd_) {
            return true;
        }
        if (queue_.size() == before && awaitingEnd_ == wasAwaiting) {
            return false;
        }
    }
}

void Keyboard::queueKey(std::uint8_t scanCode, bool extended, bool isBreak) {
    if (extended) {
        queue_.push_back(scan::kExtendedPrefix);
    }
    queue_.push_back(static_cast<std::uint8_t>(scanCode | (isBreak ? scan::kBreakBit : 0)));
}

void Keyboard::press(KeyPress key) {
    for (const auto& m : kModifierKeys) {
        if ((key.modifiers & m.bit) != 0) {
            queueKey(m.scanCode, false, false);
        }
    }
    queueKey(key.scanCode, key.extended, false);
    queueKey(key.scanCode, key.extended, true);
    // Breaks walk the modifiers backwards: Ctrl+Alt+X queues Ctrl, Alt, X make, X break, Alt
    // break, Ctrl break.
    for (auto m = kModifierKeys.rbegin(); m != kModifierKeys.rend(); ++m) {
        if ((key.modifiers & m->bit) != 0) {
            queueKey(m->scanCode, false, true);
        }
    }
}

bool Keyboard::press(Key key, std::uint8_t modifiers) {
    const auto k = keyPress(key, modifiers, enhanced_);
    if (!k) {
        return false;
    }
    press(*k);
    return true;
}

void Keyboard::type(std::uint8_t character) {
    if (auto k = keyPressFor(character)) {
        // Caps Lock is read from the BIOS data area when the bytes are queued. For letters, Shift
        // is flipped so that the BIOS's own Caps Lock swap restores the intended case.
        const bool capsLock =
            BiosDataReader(machine_.memory()).anySet(bda::shiftFlags, shift::kCapsLock);
        if (capsLock && isLetter(character)) {
            k->modifiers ^= modifier::kShift;
        }
        press(*k);
        return;
    }
    // No key types it, so Alt is held while the keypad digits of its decimal value are tapped. For
    // 233 this queues Alt make, then keypad 2, 3 and 3 make and break, then Alt break; the BIOS
    // stores 233 when Alt comes up.
    queueKey(scan::kAlt, false, false);
    for (char digit : std::to_string(character)) {
        const std::uint8_t key = keypadKeyOf(digit - '0');
        queueKey(key, false, false);
        queueKey(key, false, true);
    }
    queueKey(scan::kAlt, false, true);
}

void Keyboard::type(std::string_view text) {
    for (char c : text) {
        type(static_cast<std::uint8_t>(c));
    }
}

void Keyboard::send(std::span<const std::uint8_t> bytes) {
    // No modifier framing or make/break pairing is added.
    queue_.insert(queue_.end(), bytes.begin(), bytes.end());
}

} // namespace platform::bios
