#pragma once
// Scan codes of a US-layout PC keyboard (set 1, the codes the CPU reads from port 60h): the make
// code of a key; its break code is the make code + 80h. INT 16h reports the same numbers in the
// high byte of a key word, so the keyboard, the BIOS and programs all name keys by these.

#include <cstdint>

namespace platform::scan {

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
constexpr std::uint8_t kF2 = 0x3C;
constexpr std::uint8_t kF3 = 0x3D;
constexpr std::uint8_t kF4 = 0x3E;
constexpr std::uint8_t kF5 = 0x3F;
constexpr std::uint8_t kF6 = 0x40;
constexpr std::uint8_t kF7 = 0x41;
constexpr std::uint8_t kF8 = 0x42;
constexpr std::uint8_t kF9 = 0x43;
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

} // namespace platform::scan
