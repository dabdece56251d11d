/*
 * Implements key tables and keyboard reading through the BIOS. `altLetter` maps an Alt+letter
 * extended key back to its letter by looking up its scan code in rows of consecutive scan codes.
 * `KeyTable::lookup` searches the runtime bindings before the base table, so `bind` overrides a
 * base binding. `Keyboard` checks the BIOS data area on each call to choose between the enhanced
 * and the original INT 16h functions.
 */
#include "platform/toolkit/keys.h"

#include <algorithm>
#include <array>

#include "platform/bios/data_area.h"
#include "platform/toolkit/types.h"

namespace platform::toolkit {

namespace {

constexpr std::uint8_t kKeyboardInterrupt = 0x16;

// Alt+letter gives the letter's scan code and no character; the scan codes follow the rows of
// the keyboard.
struct ScanRow {
    std::uint8_t firstScan;
    const char* letters;
};
// In each row the letters have consecutive scan codes from `firstScan`; for example, 0x1E + 2 is
// the third letter of "ASDFGHJKL", 'D'.
constexpr std::array<ScanRow, 3> kLetterRows{{
    {0x10, "QWERTYUIOP"},
    {0x1E, "ASDFGHJKL"},
    {0x2C, "ZXCVBNM"},
}};

} // namespace

// Returns 0 for character keys and for extended keys whose scan code falls in no row.
std::uint8_t altLetter(KeyCode k) {
    if (!isExtended(k)) {
        return 0;
    }
    const auto scan = static_cast<std::uint8_t>(k & 0xFF);
    for (const auto& row : kLetterRows) {
        const std::string_view letters = row.letters;
        if (scan >= row.firstScan && scan < row.firstScan + letters.size()) {
            return static_cast<std::uint8_t>(letters[scan - row.firstScan]);
        }
    }
    return 0;
}

// Replaces the command when the key is already among the added bindings, so there is never more
// than one added entry per key. The base table is never changed; because added entries are
// searched first, a binding here overrides the base.
void KeyTable::bind(KeyCode key, int command) {
    for (auto& b : added_) {
        if (b.key == key) {
            b.command = command;
            return;
        }
    }
    added_.push_back({key, command});
}

// Both tables are searched linearly, and the first match wins. Added bindings come before base
// bindings, and a key in neither gives `command::kNone`.
int KeyTable::lookup(KeyCode key) const {
    const auto find = [key](std::span<const KeyBinding> table) -> const KeyBinding* {
        const auto it = std::find_if(table.begin(), table.end(),
                                     [key](const KeyBinding& b) { return b.key == key; });
        return it == table.end() ? nullptr : &*it;
    };
    if (const KeyBinding* b = find(added_)) {
        return b->command;
    }
    if (const KeyBinding* b = find(base_)) {
        return b->command;
    }
    return command::kNone;
}

// The flag is read on every call, so the function numbers follow the BIOS data area as it stands.
bool Keyboard::enhanced() const {
    return bios::BiosDataReader(machine_.memory()).get(bios::bda::keyboardFlags3) &
           bios::kbd3::kEnhanced;
}

// The status function sets the zero flag when no key is waiting. Otherwise it leaves the key in
// the buffer, so `read` is called to take it out.
std::optional<KeyCode> Keyboard::poll() {
    Registers r = machine_.registers();
    r.setAh(enhanced() ? 0x11 : 0x01);
    machine_.interrupt(kKeyboardInterrupt, r);
    if (r.zero()) {
        return std::nullopt;
    }
    return read();
}

// AH 00h or 10h waits for a key and removes it; the returned AX word is folded into a `KeyCode` by
// `keyFromBios`.
KeyCode Keyboard::read() {
    Registers r = machine_.registers();
    r.setAh(enhanced() ? 0x10 : 0x00);
    machine_.interrupt(kKeyboardInterrupt, r);
    return keyFromBios(r.ax);
}

} // namespace platform::toolkit
