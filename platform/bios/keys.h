#pragma once
// The keys of a US-layout PC keyboard as the host names them: scan codes (set 1, the codes the
// CPU reads from port 60h), the modifiers held with a key, and the named keys a terminal has.

#include <cstdint>
#include <optional>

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

// Make codes of the keys the BIOS treats specially; a break code is the make code + 80h.
namespace scan {
constexpr std::uint8_t kEscape = 0x01;
constexpr std::uint8_t kBackspace = 0x0E;
constexpr std::uint8_t kTab = 0x0F;
constexpr std::uint8_t kEnter = 0x1C;
constexpr std::uint8_t kCtrl = 0x1D;
constexpr std::uint8_t kLeftShift = 0x2A;
constexpr std::uint8_t kRightShift = 0x36;
constexpr std::uint8_t kAlt = 0x38;
constexpr std::uint8_t kSpace = 0x39;
constexpr std::uint8_t kCapsLock = 0x3A;
constexpr std::uint8_t kF1 = 0x3B;
constexpr std::uint8_t kF10 = 0x44;
constexpr std::uint8_t kNumLock = 0x45;
constexpr std::uint8_t kScrollLock = 0x46;
constexpr std::uint8_t kHome = 0x47; // keypad 7
constexpr std::uint8_t kUp = 0x48;   // keypad 8
constexpr std::uint8_t kPageUp = 0x49;
constexpr std::uint8_t kKeypadMinus = 0x4A;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kKeypad5 = 0x4C;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kKeypadPlus = 0x4E;
constexpr std::uint8_t kEnd = 0x4F;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kPageDown = 0x51;
constexpr std::uint8_t kInsert = 0x52; // keypad 0
constexpr std::uint8_t kDelete = 0x53; // keypad .
constexpr std::uint8_t kF11 = 0x57;
constexpr std::uint8_t kF12 = 0x58;
constexpr std::uint8_t kBreakBit = 0x80;
constexpr std::uint8_t kExtendedPrefix = 0xE0;
constexpr std::uint8_t kPausePrefix = 0xE1;
} // namespace scan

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
