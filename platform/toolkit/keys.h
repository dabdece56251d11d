#pragma once
// Keys and key tables. A key is what INT 16h returns, folded into one number: the character
// for keys that have one, 100h plus the scan code for extended keys (function keys, cursor
// keys, Alt combinations). A key table binds keys to command codes; a component looks up every
// key it reads in its table and acts on the command.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/scan_codes.h"

namespace platform::toolkit {

using KeyCode = std::uint16_t;

constexpr KeyCode characterKey(std::uint8_t c) {
    return c;
}
constexpr KeyCode extendedKey(std::uint8_t scan) {
    return static_cast<KeyCode>(0x100 | scan);
}
constexpr bool isExtended(KeyCode k) {
    return (k & 0x100) != 0;
}
// The key for a word from INT 16h (scan code high, character low). Enhanced keyboards give
// E0h as the character of the grey cursor keys; those are extended keys too.
constexpr KeyCode keyFromBios(std::uint16_t word) {
    const auto ch = static_cast<std::uint8_t>(word & 0xFF);
    const auto scan = static_cast<std::uint8_t>(word >> 8);
    if (ch == 0 || (ch == 0xE0 && scan != 0)) {
        return extendedKey(scan);
    }
    return characterKey(ch);
}

namespace key {
constexpr KeyCode kEnter = characterKey(0x0D);
constexpr KeyCode kEscape = characterKey(0x1B);
constexpr KeyCode kTab = characterKey(0x09);
constexpr KeyCode kBackspace = characterKey(0x08);
constexpr KeyCode kShiftTab = extendedKey(scan::kTab); // Shift+Tab has no character
constexpr KeyCode kF1 = extendedKey(scan::kF1);
constexpr KeyCode kF10 = extendedKey(scan::kF10);
constexpr KeyCode kHome = extendedKey(scan::kHome);
constexpr KeyCode kUp = extendedKey(scan::kUp);
constexpr KeyCode kPageUp = extendedKey(scan::kPageUp);
constexpr KeyCode kLeft = extendedKey(scan::kLeft);
constexpr KeyCode kRight = extendedKey(scan::kRight);
constexpr KeyCode kEnd = extendedKey(scan::kEnd);
constexpr KeyCode kDown = extendedKey(scan::kDown);
constexpr KeyCode kPageDown = extendedKey(scan::kPageDown);
constexpr KeyCode kInsert = extendedKey(scan::kInsert);
constexpr KeyCode kDelete = extendedKey(scan::kDelete);
} // namespace key

// The letter of an Alt+letter key, or 0.
std::uint8_t altLetter(KeyCode k);

struct KeyBinding {
    KeyCode key;
    int command;
};

class KeyTable {
  public:
    // `base` is a component's own table, usually constexpr; bindings added later come first.
    explicit KeyTable(std::span<const KeyBinding> base = {}) : base_(base) {}

    void bind(KeyCode key, int command);
    // The command bound to `key`, or command::kNone.
    int lookup(KeyCode key) const;

    // Whether the component reading through this table also takes mouse input.
    void enableMouse(bool on) { mouse_ = on; }
    bool mouseEnabled() const { return mouse_; }

  private:
    std::span<const KeyBinding> base_;
    std::vector<KeyBinding> added_;
    bool mouse_ = false;
};

// The keyboard through INT 16h: the enhanced functions (10h, 11h) when the BIOS reports a
// 101/102-key keyboard, the original ones otherwise.
class Keyboard {
  public:
    explicit Keyboard(Machine& machine) : machine_(machine) {}

    // The next key if one is waiting, without waiting.
    std::optional<KeyCode> poll();
    // Waits for the next key.
    KeyCode read();

  private:
    bool enhanced() const;

    Machine& machine_;
};

} // namespace platform::toolkit
