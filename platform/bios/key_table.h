#pragma once
// The US-layout translation from scan codes to the key codes the BIOS puts in its buffer
// (scan code in the high byte, character in the low byte).
//
// Key codes that only the enhanced services (INT 16h 10h-12h) report are kept apart from the
// others as the BIOS always has: either their scan code is above 84h, or their character byte
// is F0h (shown as 00h by the enhanced services). Grey keys have the character E0h, which the
// older services show as 00h; the keypad Enter and slash have the scan code E0h.

#include <cstdint>

namespace platform::bios {

// No key code: the combination types nothing.
constexpr std::uint16_t kNoKey = 0x0000;

enum class KeyKind : std::uint8_t {
    None,   // no key, or a shift or lock key handled apart
    Plain,  // shift state as it is
    Letter, // Caps Lock swaps the shift state
    Keypad, // Num Lock swaps the shift state; Alt composes character codes from the digits
};

struct KeyCodes {
    KeyKind kind = KeyKind::None;
    std::uint16_t normal = kNoKey;
    std::uint16_t shift = kNoKey;
    std::uint16_t ctrl = kNoKey;
    std::uint16_t alt = kNoKey;
};

// The codes of a key without the E0h prefix.
const KeyCodes& keyCodes(std::uint8_t scanCode);
// The codes of a key sent with the E0h prefix (grey keys, keypad Enter and slash).
const KeyCodes& extendedKeyCodes(std::uint8_t scanCode);
// The digit a keypad key stands for when Alt composes a character code, or -1.
int keypadDigit(std::uint8_t scanCode);
// The keypad key of a digit 0-9.
std::uint8_t keypadKeyOf(int digit);

// The key code as the older services (00h-02h) report it, or kNoKey when they do not see it.
std::uint16_t asStandardKey(std::uint16_t code);
// The key code as the enhanced services (10h-12h) report it.
std::uint16_t asEnhancedKey(std::uint16_t code);

} // namespace platform::bios
