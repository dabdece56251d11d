/*
 * Checks the key layer: keyFromBios folds a BIOS keyboard word into one KeyCode, altLetter gives
 * the letter of an Alt chord, and KeyTable looks keys up, with bindings added by bind taking
 * precedence over the base table it is built from.
 */
#include <gtest/gtest.h>

#include "platform/toolkit/keys.h"
#include "platform/toolkit/types.h"

namespace platform::toolkit {
namespace {

TEST(Keys, BiosWordsFoldIntoOneKeyCode) {
    struct Case {
        std::uint16_t word;
        KeyCode key;
    };
    // The high byte of each word is the scan code and the low byte the character. The grey and
    // keypad forms of a key must give the same code, while a zero scan code with E0h keeps E0h as
    // a typed character.
    const Case cases[] = {
        {0x1E61, characterKey('a')},  {0x1C0D, key::kEnter},
        {0xE00D, key::kEnter},                            // keypad Enter on an enhanced keyboard
        {0x3B00, key::kF1},           {0x48E0, key::kUp}, // grey cursor key
        {0x4800, key::kUp},                               // keypad cursor key
        {0x00E0, characterKey(0xE0)}, // the character E0h typed with Alt and the keypad
        {0x2100, extendedKey(0x21)},  // Alt+F
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyFromBios(c.word), c.key) << std::hex << c.word;
    }
}

// One scan code is taken from each letter row; a function key and a plain character have no Alt
// letter and give 0.
TEST(Keys, AltLettersFollowTheKeyboardRows) {
    EXPECT_EQ(altLetter(extendedKey(0x21)), 'F');
    EXPECT_EQ(altLetter(extendedKey(0x10)), 'Q');
    EXPECT_EQ(altLetter(extendedKey(0x26)), 'L');
    EXPECT_EQ(altLetter(extendedKey(0x32)), 'M');
    EXPECT_EQ(altLetter(key::kF1), 0);
    EXPECT_EQ(altLetter(characterKey('f')), 0);
}

// Unbound keys fall through to command::kNone.
TEST(Keys, AddedBindingsComeBeforeTheComponentsOwn) {
    constexpr KeyBinding base[] = {{key::kEscape, command::kEscape}, {key::kF1, 50}};
    KeyTable table(base);
    EXPECT_EQ(table.lookup(key::kF1), 50);
    table.bind(key::kF1, 201);
    EXPECT_EQ(table.lookup(key::kF1), 201);
    table.bind(key::kF1, 202);
    EXPECT_EQ(table.lookup(key::kF1), 202) << "binding again replaces";
    EXPECT_EQ(table.lookup(key::kEscape), command::kEscape);
    EXPECT_EQ(table.lookup(characterKey('x')), command::kNone);
}

} // namespace
} // namespace platform::toolkit
