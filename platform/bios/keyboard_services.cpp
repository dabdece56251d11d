/*
 * Implements the BIOS keyboard interrupt and services over the circular key buffer in the BIOS
 * data area. The constructor empties the buffer and installs ROM routines for INT 09h (returning
 * with IRET) and INT 16h. INT 09h reads a byte from the controller, offers it to INT 15h 4Fh, and
 * passes it to scanCode, which tracks prefix, shift, lock and Insert state and hands make codes to
 * keyDown for translation and storing. INT 16h reads the same buffer through peek and take, and
 * when the buffer is empty it calls waitForInput, which drains the keyboard's queue or idles the
 * machine.
 */
#include "platform/bios/keyboard_services.h"

#include "platform/bios/data_area.h"
#include "platform/bios/key_table.h"

namespace platform::bios {

namespace {

// Either Shift key held.
constexpr std::uint8_t kShiftBits = shift::kLeftShift | shift::kRightShift;

} // namespace

KeyboardServices::KeyboardServices(Machine& machine, Keyboard& keyboard)
    : machine_(machine), keyboard_(keyboard) {
    BiosData bda(machine_.memory());
    const std::uint16_t start = bda::keyBuffer.offset;
    // Two bytes per slot; head equal to tail means the buffer is empty.
    const auto end = static_cast<std::uint16_t>(start + 2 * bda::keyBuffer.size());
    bda.set(bda::keyBufferStart, start);
    bda.set(bda::keyBufferEnd, end);
    bda.set(bda::keyBufferHead, start);
    bda.set(bda::keyBufferTail, start);
    // Also clears the prefix and right Ctrl/Alt bits kept in this byte.
    bda.set(bda::keyboardFlags3, keyboard_.enhanced() ? kbd3::kEnhanced : 0);

    machine_.setVector(0x09,
                       machine_.addRomRoutine(
                           "BIOS keyboard interrupt",
                           [this](Machine&, Registers& r) { hardwareInterrupt(r); }, Return::Iret));
    machine_.setVector(0x16,
                       machine_.addRomRoutine("BIOS keyboard services",
                                              [this](Machine&, Registers& r) { service(r); }));
}

// --- INT 09h ---

void KeyboardServices::hardwareInterrupt(Registers& r) {
    PortBus& ports = machine_.ports();
    std::uint8_t code = ports.in8(Keyboard::kDataPort);
    // The hook gets a copy with AH=4Fh, AL=code and carry set. It may change AL, or clear carry to
    // swallow the byte; only the caller's registers go on to scanCode.
    Registers intercept = r;
    intercept.setAh(0x4F);
    intercept.setAl(code);
    intercept.setCarry(true);
    machine_.interrupt(0x15, intercept);
    if (intercept.carry()) {
        code = intercept.al();
        scanCode(r, code);
    }
    // The end of interrupt is sent whether or not the byte was swallowed, and it lets the Keyboard
    // latch its next byte.
    ports.out8(InterruptController::kCommandPort, 0x20);
}

void KeyboardServices::scanCode(Registers& r, std::uint8_t code) {
    BiosData bda(machine_.memory());
    // Prefix bytes only set a flag for the byte that follows.
    if (code == scan::kExtendedPrefix) {
        bda.setBits(bda::keyboardFlags3, kbd3::kE0Prefix, true);
        return;
    }
    if (code == scan::kPausePrefix) {
        bda.setBits(bda::keyboardFlags3, kbd3::kE1Prefix, true);
        return;
    }
    const bool extended = bda.anySet(bda::keyboardFlags3, kbd3::kE0Prefix);
    // The E0 flag covers exactly one following byte, so it is cleared before any later return.
    bda.setBits(bda::keyboardFlags3, kbd3::kE0Prefix, false);
    const std::uint8_t key = code & ~scan::kBreakBit;
    const bool isBreak = (code & scan::kBreakBit) != 0;
    // While E1 is set, bytes are dropped. Ctrl (1Dh/9Dh) keeps the flag, and the next other key
    // (45h/C5h) clears it, so all six bytes of Pause are swallowed.
    if (bda.anySet(bda::keyboardFlags3, kbd3::kE1Prefix)) {
        // Pause sends E1 1D 45 E1 9D C5; the machine does not stop for it.
        if (key != scan::kCtrl) {
            bda.setBits(bda::keyboardFlags3, kbd3::kE1Prefix, false);
        }
        return;
    }
    if (extended && (key == scan::kLeftShift || key == scan::kRightShift)) {
        return; // the shifts a keyboard adds around grey keys, not real ones
    }
    switch (key) {
    case scan::kCtrl:
    case scan::kAlt:
    case scan::kLeftShift:
    case scan::kRightShift:
        shiftKey(key, extended, isBreak);
        return;
    case scan::kScrollLock:
        // Ctrl+Scroll Lock is Break: its make calls controlBreak and its break is dropped. Without
        // Ctrl it is handled as a lock key.
        if (bda.anySet(bda::shiftFlags, shift::kCtrl)) {
            if (!isBreak) {
                controlBreak(r);
            }
            return;
        }
        [[fallthrough]];
    case scan::kCapsLock:
    case scan::kNumLock:
        // E0-prefixed lock codes toggle nothing.
        if (!extended) {
            lockKey(key, isBreak);
        }
        return;
    default:
        break;
    }
    // Insert updates its flag here and still goes on to keyDown, so its key code is stored too.
    if (key == scan::kInsert) {
        insertKey(extended, isBreak);
    }
    if (!isBreak) {
        keyDown(r, key, extended);
    }
}

void KeyboardServices::shiftKey(std::uint8_t key, bool extended, bool isBreak) {
    BiosData bda(machine_.memory());
    const bool down = !isBreak;
    switch (key) {
    case scan::kLeftShift:
        bda.setBits(bda::shiftFlags, shift::kLeftShift, down);
        break;
    case scan::kRightShift:
        bda.setBits(bda::shiftFlags, shift::kRightShift, down);
        break;
    case scan::kCtrl:
        if (extended) {
            bda.setBits(bda::keyboardFlags3, kbd3::kRightCtrl, down);
        } else {
            bda.setBits(bda::shiftFlags2, shift2::kLeftCtrl, down);
        }
        // Left and right Ctrl are kept apart, and the combined bit is their OR, so releasing one
        // while the other is held keeps Ctrl on. Alt works the same way below.
        bda.setBits(bda::shiftFlags, shift::kCtrl,
                    bda.anySet(bda::keyboardFlags3, kbd3::kRightCtrl) ||
                        bda.anySet(bda::shiftFlags2, shift2::kLeftCtrl));
        break;
    case scan::kAlt: {
        if (extended) {
            bda.setBits(bda::keyboardFlags3, kbd3::kRightAlt, down);
        } else {
            bda.setBits(bda::shiftFlags2, shift2::kLeftAlt, down);
        }
        const bool anyAlt = bda.anySet(bda::keyboardFlags3, kbd3::kRightAlt) ||
                            bda.anySet(bda::shiftFlags2, shift2::kLeftAlt);
        bda.setBits(bda::shiftFlags, shift::kAlt, anyAlt);
        if (!anyAlt) {
            // Releasing Alt ends a character code typed on the keypad.
            if (const std::uint8_t composed = bda.get(bda::altKeypad); composed != 0) {
                store(composed);
            }
            bda.set(bda::altKeypad, 0);
        }
        break;
    }
    default:
        break;
    }
}

void KeyboardServices::lockKey(std::uint8_t key, bool isBreak) {
    BiosData bda(machine_.memory());
    std::uint8_t lock = shift::kCapsLock;
    std::uint8_t down = shift2::kCapsLockDown;
    if (key == scan::kNumLock) {
        lock = shift::kNumLock;
        down = shift2::kNumLockDown;
    } else if (key == scan::kScrollLock) {
        lock = shift::kScrollLock;
        down = shift2::kScrollLockDown;
    }
    if (isBreak) {
        bda.setBits(bda::shiftFlags2, down, false);
        return;
    }
    if (!bda.anySet(bda::shiftFlags2, down)) { // a held key repeats its make: toggle once
        bda.set(bda::shiftFlags, static_cast<std::uint8_t>(bda.get(bda::shiftFlags) ^ lock));
        bda.setBits(bda::shiftFlags2, down, true);
    }
}

void KeyboardServices::insertKey(bool extended, bool isBreak) {
    BiosData bda(machine_.memory());
    // wasDown filters typematic repeats so Insert toggles once per press. Held Alt or Ctrl
    // suppresses the toggle.
    const bool wasDown = bda.anySet(bda::shiftFlags2, shift2::kInsertDown);
    bda.setBits(bda::shiftFlags2, shift2::kInsertDown, !isBreak);
    const std::uint8_t flags = bda.get(bda::shiftFlags);
    if (isBreak || wasDown || (flags & (shift::kAlt | shift::kCtrl)) != 0) {
        return;
    }
    // Keypad 0 types a digit while Num Lock and Shift disagree; otherwise it is Insert.
    const bool digit =
        !extended && (((flags & shift::kNumLock) != 0) != ((flags & kShiftBits) != 0));
    if (!digit) {
        bda.set(bda::shiftFlags, static_cast<std::uint8_t>(flags ^ shift::kInsert));
    }
}

void KeyboardServices::controlBreak(Registers& r) {
    BiosData bda(machine_.memory());
    // Empties the buffer, sets the break flag, calls INT 1Bh with a copy of the registers, then
    // stores a 0000h key code, which peek passes through for either set of functions.
    const std::uint16_t start = bda.get(bda::keyBufferStart);
    bda.set(bda::keyBufferHead, start);
    bda.set(bda::keyBufferTail, start);
    bda.set(bda::breakFlag, 0x80);
    Registers user = r;
    machine_.interrupt(0x1B, user);
    store(0x0000);
}

void KeyboardServices::keyDown(Registers& r, std::uint8_t key, bool extended) {
    BiosData bda(machine_.memory());
    const std::uint8_t flags = bda.get(bda::shiftFlags);
    const KeyCodes& codes = extended ? extendedKeyCodes(key) : keyCodes(key);
    const bool alt = (flags & shift::kAlt) != 0;
    const bool ctrl = (flags & shift::kCtrl) != 0;

    // Ctrl+PrtSc stores 7200h, Alt+PrtSc does nothing, and plain PrtSc calls INT 05h. On an
    // enhanced keyboard, an unprefixed 37h is always keypad *.
    if (key == 0x37 && (extended || (!keyboard_.enhanced() && (flags & kShiftBits) != 0))) {
        // Print Screen: E0 37 on a 101-key keyboard, Shift with keypad * on an older one.
        if (ctrl) {
            store(0x7200);
        } else if (!alt) {
            Registers user = r;
            machine_.interrupt(0x05, user);
        }
        return;
    }
    // This is checked before translation, so the prefixed and unprefixed Delete both reset.
    if (alt && ctrl && key == scan::kDelete) {
        bda.set(bda::resetFlag, 0x1234);
        if (resetHandler_) {
            resetHandler_();
        }
        return;
    }

    std::uint16_t code = kNoKey;
    if (alt) {
        // Alt with unprefixed keypad digits accumulates a decimal value. Alt, keypad 6, keypad 5
        // takes altKeypad from 0 to 6 to 65, stored on Alt release. Grey keys use their Alt code
        // instead.
        if (!extended && codes.kind == KeyKind::Keypad) {
            const int digit = keypadDigit(key);
            bda.set(bda::altKeypad,
                    static_cast<std::uint8_t>(bda.get(bda::altKeypad) * 10 + digit));
            return;
        }
        // Any other key under Alt discards a partly composed value.
        bda.set(bda::altKeypad, 0);
        code = codes.alt;
    } else if (ctrl) {
        code = codes.ctrl;
    } else {
        bool shifted = (flags & kShiftBits) != 0;
        if (codes.kind == KeyKind::Letter && (flags & shift::kCapsLock) != 0) {
            shifted = !shifted;
        }
        // Grey keys (prefixed) ignore Num Lock; Caps Lock affects letters only.
        if (codes.kind == KeyKind::Keypad && !extended && (flags & shift::kNumLock) != 0) {
            shifted = !shifted;
        }
        code = shifted ? codes.shift : codes.normal;
    }
    // A combination with no key code stores nothing.
    if (code != kNoKey) {
        store(code);
    }
}

// One slot behind head always stays empty so that full and empty differ: n slots hold at most n-1
// keys. When full, the code is dropped and false is returned.
bool KeyboardServices::store(std::uint16_t code) {
    BiosData bda(machine_.memory());
    const std::uint16_t tail = bda.get(bda::keyBufferTail);
    auto next = static_cast<std::uint16_t>(tail + 2);
    if (next >= bda.get(bda::keyBufferEnd)) {
        next = bda.get(bda::keyBufferStart);
    }
    if (next == bda.get(bda::keyBufferHead)) {
        return false; // full: the key is lost
    }
    bda.set(bda::keyBufferSlot(tail), code);
    bda.set(bda::keyBufferTail, next);
    return true;
}

std::size_t KeyboardServices::bufferedKeys() const {
    const BiosDataReader bda(machine_.memory());
    const int head = bda.get(bda::keyBufferHead);
    const int tail = bda.get(bda::keyBufferTail);
    const int size = bda.get(bda::keyBufferEnd) - bda.get(bda::keyBufferStart);
    // The byte difference is taken modulo the buffer size so a wrapped tail counts correctly. With
    // size 32, head at start+28 and tail at start+4: (4-28) mod 32 = 8 bytes, 4 keys. Unset
    // pointers (size not positive) give 0.
    return size <= 0 ? 0 : static_cast<std::size_t>(((tail - head) % size + size) % size / 2);
}

bool KeyboardServices::bufferFull() const {
    const BiosDataReader bda(machine_.memory());
    const int slots = (bda.get(bda::keyBufferEnd) - bda.get(bda::keyBufferStart)) / 2;
    // Matches store's n-1 limit.
    return static_cast<int>(bufferedKeys()) >= slots - 1;
}

// --- INT 16h ---

std::optional<std::uint16_t> KeyboardServices::peek(bool enhanced) {
    BiosData bda(machine_.memory());
    // Entries this function set cannot report are removed for good, so the standard functions
    // discard enhanced-only keys. A raw 0000h is returned as is.
    while (bda.get(bda::keyBufferHead) != bda.get(bda::keyBufferTail)) {
        const std::uint16_t raw = bda.get(bda::keyBufferSlot(bda.get(bda::keyBufferHead)));
        const std::uint16_t code = enhanced ? asEnhancedKey(raw) : asStandardKey(raw);
        if (code != kNoKey || raw == 0x0000) {
            return code;
        }
        take(); // a key only the enhanced functions report
    }
    return std::nullopt;
}

void KeyboardServices::take() {
    BiosData bda(machine_.memory());
    // Advances head with the same wrap as store. It is called only after peek has found a key.
    auto next = static_cast<std::uint16_t>(bda.get(bda::keyBufferHead) + 2);
    if (next >= bda.get(bda::keyBufferEnd)) {
        next = bda.get(bda::keyBufferStart);
    }
    bda.set(bda::keyBufferHead, next);
}

void KeyboardServices::waitForInput(Registers& r, bool polling) {
    BiosData bda(machine_.memory());
    // Progress is either a queued byte consumed or a key stored; either way it returns so the
    // caller checks the buffer again. It idles only when draining moved nothing, and a poll with
    // no idle handler returns at once.
    const std::size_t pendingBefore = keyboard_.pendingBytes();
    const std::uint16_t tailBefore = bda.get(bda::keyBufferTail);
    keyboard_.drain(r);
    if (keyboard_.pendingBytes() != pendingBefore || bda.get(bda::keyBufferTail) != tailBefore) {
        return;
    }
    if (polling && machine_.idleHandler() == nullptr) {
        return; // nothing can bring input; a poll just finds none
    }
    machine_.idle(r, Wait{Wait::Kind::Input});
}

void KeyboardServices::service(Registers& r) {
    BiosData bda(machine_.memory());
    const std::uint8_t function = r.ah();
    // Bit 4 of the function number selects the enhanced variant.
    const bool enhanced = (function & 0x10) != 0;
    switch (function) {
    case 0x00:
    case 0x10:
        // Interrupts are enabled in the caller's flags so that IRQ 1 can be delivered while
        // waiting.
        r.setInterruptsEnabled(true);
        for (;;) {
            if (const auto code = peek(enhanced)) {
                take();
                r.ax = *code;
                return;
            }
            waitForInput(r, false);
        }
    case 0x01:
    case 0x11: {
        r.setInterruptsEnabled(true);
        auto code = peek(enhanced);
        if (!code) {
            waitForInput(r, true);
            code = peek(enhanced);
        }
        // The zero flag is set when there is no key, and AX is then left unchanged. A key found is
        // not removed.
        r.setZero(!code.has_value());
        if (code) {
            r.ax = *code;
        }
        return;
    }
    case 0x02:
        r.setAl(bda.get(bda::shiftFlags));
        return;
    case 0x12: {
        const std::uint8_t flags2 = bda.get(bda::shiftFlags2);
        const std::uint8_t flags3 = bda.get(bda::keyboardFlags3);
        // AH gathers the held left Ctrl, left Alt and lock keys, then adds right Ctrl (bit 2),
        // right Alt (bit 3) and SysReq (bit 7). AL matches function 02h.
        std::uint8_t held =
            flags2 & (shift2::kLeftCtrl | shift2::kLeftAlt | shift2::kScrollLockDown |
                      shift2::kNumLockDown | shift2::kCapsLockDown);
        if ((flags3 & kbd3::kRightCtrl) != 0) {
            held |= 0x04;
        }
        if ((flags3 & kbd3::kRightAlt) != 0) {
            held |= 0x08;
        }
        if ((flags2 & shift2::kSysReq) != 0) {
            held |= 0x80;
        }
        r.setAl(bda.get(bda::shiftFlags));
        r.setAh(held);
        return;
    }
    case 0x05:
        // AL is 0 when CX was stored, and 1 when the buffer was full.
        r.setAl(store(r.cx) ? 0 : 1);
        return;
    default:
        return; // typematic rate and the rest: nothing to do
    }
}

} // namespace platform::bios
