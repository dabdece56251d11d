#include "platform/bios/key_table.h"

#include <array>

namespace platform::bios {

namespace {

constexpr KeyKind P = KeyKind::Plain;
constexpr KeyKind L = KeyKind::Letter;
constexpr KeyKind K = KeyKind::Keypad;
constexpr KeyKind N = KeyKind::None;

// Indexed by scan code. Columns: normal, Shift, Ctrl, Alt. An F0h character marks a code only the
// enhanced services report.
constexpr std::array<KeyCodes, 0x59> kKeys{{
    {N, 0, 0, 0, 0},                     // 00
    {P, 0x011B, 0x011B, 0x011B, 0x01F0}, // 01 Esc
    {P, 0x0231, 0x0221, 0, 0x7800},      // 02 1 !
    {P, 0x0332, 0x0340, 0x0300, 0x7900}, // 03 2 @
    {P, 0x0433, 0x0423, 0, 0x7A00},      // 04 3 #
    {P, 0x0534, 0x0524, 0, 0x7B00},      // 05 4 $
    {P, 0x0635, 0x0625, 0, 0x7C00},      // 06 5 %
    {P, 0x0736, 0x075E, 0x071E, 0x7D00}, // 07 6 ^
    {P, 0x0837, 0x0826, 0, 0x7E00},      // 08 7 &
    {P, 0x0938, 0x092A, 0, 0x7F00},      // 09 8 *
    {P, 0x0A39, 0x0A28, 0, 0x8000},      // 0A 9 (
    {P, 0x0B30, 0x0B29, 0, 0x8100},      // 0B 0 )
    {P, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200}, // 0C - _
    {P, 0x0D3D, 0x0D2B, 0, 0x8300},      // 0D = +
    {P, 0x0E08, 0x0E08, 0x0E7F, 0x0EF0}, // 0E Backspace
    {P, 0x0F09, 0x0F00, 0x9400, 0xA500}, // 0F Tab
    {L, 0x1071, 0x1051, 0x1011, 0x1000}, // 10 q
    {L, 0x1177, 0x1157, 0x1117, 0x1100}, // 11 w
    {L, 0x1265, 0x1245, 0x1205, 0x1200}, // 12 e
    {L, 0x1372, 0x1352, 0x1312, 0x1300}, // 13 r
    {L, 0x1474, 0x1454, 0x1414, 0x1400}, // 14 t
    {L, 0x1579, 0x1559, 0x1519, 0x1500}, // 15 y
    {L, 0x1675, 0x1655, 0x1615, 0x1600}, // 16 u
    {L, 0x1769, 0x1749, 0x1709, 0x1700}, // 17 i
    {L, 0x186F, 0x184F, 0x180F, 0x1800}, // 18 o
    {L, 0x1970, 0x1950, 0x1910, 0x1900}, // 19 p
    {P, 0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0}, // 1A [ {
    {P, 0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0}, // 1B ] }
    {P, 0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0}, // 1C Enter
    {N, 0, 0, 0, 0},                     // 1D Ctrl
    {L, 0x1E61, 0x1E41, 0x1E01, 0x1E00}, // 1E a
    {L, 0x1F73, 0x1F53, 0x1F13, 0x1F00}, // 1F s
    {L, 0x2064, 0x2044, 0x2004, 0x2000}, // 20 d
    {L, 0x2166, 0x2146, 0x2106, 0x2100}, // 21 f
    {L, 0x2267, 0x2247, 0x2207, 0x2200}, // 22 g
    {L, 0x2368, 0x2348, 0x2308, 0x2300}, // 23 h
    {L, 0x246A, 0x244A, 0x240A, 0x2400}, // 24 j
    {L, 0x256B, 0x254B, 0x250B, 0x2500}, // 25 k
    {L, 0x266C, 0x264C, 0x260C, 0x2600}, // 26 l
    {P, 0x273B, 0x273A, 0, 0x27F0},      // 27 ; :
    {P, 0x2827, 0x2822, 0, 0x28F0},      // 28 ' "
    {P, 0x2960, 0x297E, 0, 0x29F0},      // 29 ` ~
    {N, 0, 0, 0, 0},                     // 2A left Shift
    {P, 0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0}, // 2B \ |
    {L, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00}, // 2C z
    {L, 0x2D78, 0x2D58, 0x2D18, 0x2D00}, // 2D x
    {L, 0x2E63, 0x2E43, 0x2E03, 0x2E00}, // 2E c
    {L, 0x2F76, 0x2F56, 0x2F16, 0x2F00}, // 2F v
    {L, 0x3062, 0x3042, 0x3002, 0x3000}, // 30 b
    {L, 0x316E, 0x314E, 0x310E, 0x3100}, // 31 n
    {L, 0x326D, 0x324D, 0x320D, 0x3200}, // 32 m
    {P, 0x332C, 0x333C, 0, 0x33F0},      // 33 , <
    {P, 0x342E, 0x343E, 0, 0x34F0},      // 34 . >
    {P, 0x352F, 0x353F, 0, 0x35F0},      // 35 / ?
    {N, 0, 0, 0, 0},                     // 36 right Shift
    {P, 0x372A, 0x372A, 0x9600, 0x37F0}, // 37 keypad *
    {N, 0, 0, 0, 0},                     // 38 Alt
    {P, 0x3920, 0x3920, 0x3920, 0x3920}, // 39 Space
    {N, 0, 0, 0, 0},                     // 3A Caps Lock
    {P, 0x3B00, 0x5400, 0x5E00, 0x6800}, // 3B F1
    {P, 0x3C00, 0x5500, 0x5F00, 0x6900}, // 3C F2
    {P, 0x3D00, 0x5600, 0x6000, 0x6A00}, // 3D F3
    {P, 0x3E00, 0x5700, 0x6100, 0x6B00}, // 3E F4
    {P, 0x3F00, 0x5800, 0x6200, 0x6C00}, // 3F F5
    {P, 0x4000, 0x5900, 0x6300, 0x6D00}, // 40 F6
    {P, 0x4100, 0x5A00, 0x6400, 0x6E00}, // 41 F7
    {P, 0x4200, 0x5B00, 0x6500, 0x6F00}, // 42 F8
    {P, 0x4300, 0x5C00, 0x6600, 0x7000}, // 43 F9
    {P, 0x4400, 0x5D00, 0x6700, 0x7100}, // 44 F10
    {N, 0, 0, 0, 0},                     // 45 Num Lock
    {N, 0, 0, 0, 0},                     // 46 Scroll Lock
    {K, 0x4700, 0x4737, 0x7700, 0},      // 47 keypad 7 Home
    {K, 0x4800, 0x4838, 0x8D00, 0},      // 48 keypad 8 Up
    {K, 0x4900, 0x4939, 0x8400, 0},      // 49 keypad 9 PgUp
    {P, 0x4A2D, 0x4A2D, 0x8E00, 0x4AF0}, // 4A keypad -
    {K, 0x4B00, 0x4B34, 0x7300, 0},      // 4B keypad 4 Left
    {K, 0x4CF0, 0x4C35, 0x8F00, 0},      // 4C keypad 5
    {K, 0x4D00, 0x4D36, 0x7400, 0},      // 4D keypad 6 Right
    {P, 0x4E2B, 0x4E2B, 0x9000, 0x4EF0}, // 4E keypad +
    {K, 0x4F00, 0x4F31, 0x7500, 0},      // 4F keypad 1 End
    {K, 0x5000, 0x5032, 0x9100, 0},      // 50 keypad 2 Down
    {K, 0x5100, 0x5133, 0x7600, 0},      // 51 keypad 3 PgDn
    {K, 0x5200, 0x5230, 0x9200, 0},      // 52 keypad 0 Ins
    {K, 0x5300, 0x532E, 0x9300, 0},      // 53 keypad . Del
    {N, 0, 0, 0, 0},                     // 54 SysReq
    {N, 0, 0, 0, 0},                     // 55
    {P, 0x565C, 0x567C, 0, 0},           // 56 the 102nd key (\ | on the US layout)
    {P, 0x8500, 0x8700, 0x8900, 0x8B00}, // 57 F11
    {P, 0x8600, 0x8800, 0x8A00, 0x8C00}, // 58 F12
}};

constexpr KeyCodes kNone{};

// The grey keys, sent with E0h; normal and Shift alike, Num Lock does not apply.
struct ExtendedKey {
    std::uint8_t scanCode;
    KeyCodes codes;
};
constexpr std::array<ExtendedKey, 12> kExtendedKeys{{
    {0x1C, {P, 0xE00D, 0xE00D, 0xE00A, 0xA600}}, // keypad Enter
    {0x35, {P, 0xE02F, 0xE02F, 0x9500, 0xA400}}, // keypad /
    {0x47, {P, 0x47E0, 0x47E0, 0x77E0, 0x9700}}, // Home
    {0x48, {P, 0x48E0, 0x48E0, 0x8DE0, 0x9800}}, // Up
    {0x49, {P, 0x49E0, 0x49E0, 0x84E0, 0x9900}}, // PgUp
    {0x4B, {P, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00}}, // Left
    {0x4D, {P, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00}}, // Right
    {0x4F, {P, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00}}, // End
    {0x50, {P, 0x50E0, 0x50E0, 0x91E0, 0xA000}}, // Down
    {0x51, {P, 0x51E0, 0x51E0, 0x76E0, 0xA100}}, // PgDn
    {0x52, {P, 0x52E0, 0x52E0, 0x92E0, 0xA200}}, // Ins
    {0x53, {P, 0x53E0, 0x53E0, 0x93E0, 0xA300}}, // Del
}};

// Keypad keys of the digits 0-9.
constexpr std::array<std::uint8_t, 10> kKeypadDigits{0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                     0x4C, 0x4D, 0x47, 0x48, 0x49};

constexpr std::uint8_t low(std::uint16_t v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}
constexpr std::uint8_t high(std::uint16_t v) {
    return static_cast<std::uint8_t>(v >> 8);
}

} // namespace

const KeyCodes& keyCodes(std::uint8_t scanCode) {
    return scanCode < kKeys.size() ? kKeys[scanCode] : kNone;
}

const KeyCodes& extendedKeyCodes(std::uint8_t scanCode) {
    for (const auto& k : kExtendedKeys) {
        if (k.scanCode == scanCode) {
            return k.codes;
        }
    }
    return kNone;
}

int keypadDigit(std::uint8_t scanCode) {
    for (int d = 0; d < 10; ++d) {
        if (kKeypadDigits[static_cast<std::size_t>(d)] == scanCode) {
            return d;
        }
    }
    return -1;
}

std::uint8_t keypadKeyOf(int digit) {
    return kKeypadDigits.at(static_cast<std::size_t>(digit));
}

std::uint16_t asStandardKey(std::uint16_t code) {
    const std::uint8_t sc = high(code);
    const std::uint8_t ch = low(code);
    if (sc > 0x84 && sc != 0xE0) {
        return kNoKey;
    }
    if (ch == 0xF0 && sc != 0) {
        return kNoKey;
    }
    if (sc == 0xE0) { // keypad Enter and slash look like their main-block keys
        return static_cast<std::uint16_t>(((ch == 0x2F ? 0x35 : 0x1C) << 8) | ch);
    }
    if (ch == 0xE0 && sc != 0) {
        return static_cast<std::uint16_t>(sc << 8);
    }
    return code;
}

std::uint16_t asEnhancedKey(std::uint16_t code) {
    if (low(code) == 0xF0 && high(code) != 0) {
        return static_cast<std::uint16_t>(code & 0xFF00);
    }
    return code;
}

} // namespace platform::bios
