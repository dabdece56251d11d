#pragma once
// The keys of a US-layout PC keyboard as the host names them: scan codes (set 1, the codes the
// CPU reads from port 60h), the modifiers held with a key, and the named keys a terminal has.

#include <cstdint>
#include <optional>

#include "platform/machine/scan_codes.h"

namespace platform::bios {

// Modifier bits of a key press. They are the low bits of the BIOS shift flags (0040:0017), so a
// press with `modifiers` m finds exactly m in those bits while its key goes down.
namespace modifier {
constexpr std::uint8_t kRightShift = 0x01;
constexpr std::uint8_t kLeftShift = 0x02;
constexpr std::uint8_t kShift = kLeftShift;
constexpr std::uint8_t kCtrl = 0x04;
constexpr std::uint8_t kAlt = 0x08;
constexpr std::uint8_t kAll = kRightShift | kLeftShift | kCtrl | kAlt;
} // namespace modifier

// One key pressed and released with modifiers held. `extended` keys are sent with the E0h
// prefix: the grey cursor block, right Ctrl and Alt, keypad Enter and slash.
struct KeyPress {
    std::uint8_t scanCode = 0;
    bool extended = false;
    std::uint8_t modifiers = 0; // bits of namespace modifier
    friend constexpr bool operator==(KeyPress, KeyPress) = default;
};

// The keys a terminal names.
enum class Key {
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    Enter,
    Escape,
    Tab,
    Backspace,
    Space,
};

// The key press for a named key. On an enhanced (101/102-key) keyboard the cursor block is the
// grey, extended one; an older keyboard has only the keypad's keys and no F11 and F12 (nullopt).
std::optional<KeyPress> keyPress(Key key, std::uint8_t modifiers = 0, bool enhanced = true);

// A plain key, with Shift or Ctrl as needed, that types `character` (US layout, Caps Lock off).
// Characters no key types (most of 80h-FFh) have none; they are typed with Alt and keypad digits.
std::optional<KeyPress> keyPressFor(std::uint8_t character);

} // namespace platform::bios
