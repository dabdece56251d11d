#include "platform/bios/keys.h"

#include <array>

#include "platform/bios/key_table.h"

namespace platform::bios {

namespace {

struct NamedKey {
    std::uint8_t scanCode;
    bool grey; // in the grey cursor block of an enhanced keyboard
};

// Indexed by Key.
constexpr std::array<NamedKey, 27> kNamedKeys{{
    {0x3B, false},         {0x3C, false},
    {0x3D, false},         {0x3E, false},
    {0x3F, false},         {0x40, false},
    {0x41, false},         {0x42, false},
    {0x43, false},         {0x44, false},
    {scan::kF11, false},   {scan::kF12, false},
    {scan::kUp, true},     {scan::kDown, true},
    {scan::kLeft, true},   {scan::kRight, true},
    {scan::kHome, true},   {scan::kEnd, true},
    {scan::kPageUp, true}, {scan::kPageDown, true},
    {scan::kInsert, true}, {scan::kDelete, true},
    {scan::kEnter, false}, {scan::kEscape, false},
    {scan::kTab, false},   {scan::kBackspace, false},
    {scan::kSpace, false},
}};

} // namespace

std::optional<KeyPress> keyPress(Key key, std::uint8_t modifiers, bool enhanced) {
    const NamedKey& k = kNamedKeys.at(static_cast<std::size_t>(key));
    if (!enhanced && (k.scanCode == scan::kF11 || k.scanCode == scan::kF12)) {
        return std::nullopt;
    }
    return KeyPress{k.scanCode, k.grey && enhanced,
                    static_cast<std::uint8_t>(modifiers & modifier::kAll)};
}

std::optional<KeyPress> keyPressFor(std::uint8_t character) {
    if (character == 0) {
        return KeyPress{0x03, false, modifier::kCtrl}; // Ctrl+2 is the one key that types 00h
    }
    // The unshifted keys first, so that 08h is Backspace rather than Ctrl+H, then Shift, then Ctrl.
    const std::array<std::pair<std::uint16_t KeyCodes::*, std::uint8_t>, 3> columns{{
        {&KeyCodes::normal, 0},
        {&KeyCodes::shift, modifier::kShift},
        {&KeyCodes::ctrl, modifier::kCtrl},
    }};
    for (const auto& [column, modifiers] : columns) {
        // The main block only: keypad keys depend on Num Lock, and 56h is missing on US keyboards.
        for (std::uint8_t sc = 1; sc < 0x47; ++sc) {
            if (sc == 0x37) {
                continue; // keypad *
            }
            const KeyCodes& codes = keyCodes(sc);
            const std::uint16_t code = codes.*column;
            if (codes.kind != KeyKind::None && code != kNoKey && (code & 0xFF) == character &&
                (code & 0xFF) != 0xF0) {
                return KeyPress{sc, false, modifiers};
            }
        }
    }
    return std::nullopt;
}

} // namespace platform::bios
