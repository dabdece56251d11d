#pragma once
// The BIOS data area at 0040:0000: the fields the BIOS keeps for itself and that programs read
// and write directly. `BiosData` is the view that reads and writes them in the machine's memory.

#include <cstdint>

#include "platform/machine/address.h"
#include "platform/machine/memory.h"
#include "platform/machine/view.h"

namespace platform::bios {

constexpr std::uint16_t kBiosDataSegment = 0x0040;

// The fields, by the names the BIOS gives them.
namespace bda {
inline constexpr FieldArray<std::uint16_t, 4> serialBase{0x00};  // COM1-COM4 I/O base, 0 = none
inline constexpr FieldArray<std::uint16_t, 3> printerBase{0x08}; // LPT1-LPT3 I/O base, 0 = none
inline constexpr Field<std::uint16_t> equipment{0x10};           // what INT 11h returns
inline constexpr Field<std::uint16_t> memoryKb{0x13};            // what INT 12h returns

// Keyboard.
inline constexpr Field<std::uint8_t> shiftFlags{0x17};     // see namespace shift
inline constexpr Field<std::uint8_t> shiftFlags2{0x18};    // see namespace shift2
inline constexpr Field<std::uint8_t> altKeypad{0x19};      // Alt+keypad digits so far
inline constexpr Field<std::uint16_t> keyBufferHead{0x1A}; // offset from 0040h
inline constexpr Field<std::uint16_t> keyBufferTail{0x1C}; // offset from 0040h
inline constexpr FieldArray<std::uint16_t, 16> keyBuffer{0x1E};
// The slot of the key buffer that a head or tail offset points at (programs may move the
// buffer, so the slot is found by that offset, not by its index in keyBuffer).
constexpr Field<std::uint16_t> keyBufferSlot(std::uint16_t offset) {
    return {offset};
}

inline constexpr Field<std::uint8_t> motorTimeout{0x40};   // diskette motor turn-off countdown
inline constexpr Field<std::uint8_t> disketteStatus{0x41}; // of the last diskette operation

// Video.
inline constexpr Field<std::uint8_t> videoMode{0x49};
inline constexpr Field<std::uint16_t> columns{0x4A};
inline constexpr Field<std::uint16_t> pageSize{0x4C};   // bytes of one display page
inline constexpr Field<std::uint16_t> pageOffset{0x4E}; // offset of the active page
inline constexpr FieldArray<std::uint16_t, 8> cursorPosition{
    0x50};                                               // per page: column low, row high
inline constexpr Field<std::uint16_t> cursorShape{0x60}; // end scan line low, start high
inline constexpr Field<std::uint8_t> activePage{0x62};
inline constexpr Field<std::uint16_t> crtcBase{0x63};   // 3D4h colour, 3B4h monochrome
inline constexpr Field<std::uint8_t> modeControl{0x65}; // last value written to 3x8h
inline constexpr Field<std::uint8_t> cgaPalette{0x66};  // last value written to 3D9h

// Time.
inline constexpr Field<std::uint32_t> tickCount{0x6C};
inline constexpr Field<std::uint8_t> midnight{0x70}; // non-zero once the tick count has rolled over
inline constexpr Field<std::uint8_t> breakFlag{0x71};  // bit 7: Ctrl-Break was pressed
inline constexpr Field<std::uint16_t> resetFlag{0x72}; // 1234h: warm boot

// Fixed disks.
inline constexpr Field<std::uint8_t> diskStatus{0x74}; // of the last fixed disk operation
inline constexpr Field<std::uint8_t> fixedDisks{0x75};

// Busy-wait counts of the printer and serial services, per port.
inline constexpr FieldArray<std::uint8_t, 3> printerTimeout{0x78};
inline constexpr FieldArray<std::uint8_t, 4> serialTimeout{0x7C};

// Keyboard buffer bounds (offsets from 0040h); programs may move the buffer.
inline constexpr Field<std::uint16_t> keyBufferStart{0x80};
inline constexpr Field<std::uint16_t> keyBufferEnd{0x82};

// EGA and later.
inline constexpr Field<std::uint8_t> rowsMinusOne{0x84};
inline constexpr Field<std::uint16_t> characterHeight{0x85}; // scan lines per character
inline constexpr Field<std::uint8_t> egaInfo{0x87};          // see namespace ega
inline constexpr Field<std::uint8_t> egaSwitches{0x88};
inline constexpr Field<std::uint8_t> vgaFlags{0x89}; // see namespace vga
inline constexpr Field<std::uint8_t> dccIndex{0x8A}; // display combination code

inline constexpr Field<std::uint8_t> keyboardFlags3{0x96}; // see namespace kbd3
inline constexpr Field<std::uint8_t> keyboardLeds{0x97};

inline constexpr FieldArray<std::uint8_t, 16> interApplication{0xF0};
} // namespace bda

// Bits of 0040:0017.
namespace shift {
constexpr std::uint8_t kRightShift = 0x01;
constexpr std::uint8_t kLeftShift = 0x02;
constexpr std::uint8_t kCtrl = 0x04;
constexpr std::uint8_t kAlt = 0x08;
constexpr std::uint8_t kScrollLock = 0x10;
constexpr std::uint8_t kNumLock = 0x20;
constexpr std::uint8_t kCapsLock = 0x40;
constexpr std::uint8_t kInsert = 0x80;
constexpr std::uint8_t kModifierKeys = 0x0F; // the Shift keys, Ctrl and Alt
} // namespace shift

// Bits of 0040:0018: which keys are held down.
namespace shift2 {
constexpr std::uint8_t kLeftCtrl = 0x01;
constexpr std::uint8_t kLeftAlt = 0x02;
constexpr std::uint8_t kSysReq = 0x04;
constexpr std::uint8_t kPause = 0x08;
constexpr std::uint8_t kScrollLockDown = 0x10;
constexpr std::uint8_t kNumLockDown = 0x20;
constexpr std::uint8_t kCapsLockDown = 0x40;
constexpr std::uint8_t kInsertDown = 0x80;
} // namespace shift2

// Bits of 0040:0096.
namespace kbd3 {
constexpr std::uint8_t kE1Prefix = 0x01;
constexpr std::uint8_t kE0Prefix = 0x02;
constexpr std::uint8_t kRightCtrl = 0x04;
constexpr std::uint8_t kRightAlt = 0x08;
constexpr std::uint8_t kEnhanced = 0x10; // a 101/102-key keyboard is installed
} // namespace kbd3

// Bits of 0040:0087.
namespace ega {
constexpr std::uint8_t kCursorEmulationOff = 0x01; // cursor shapes are taken as they are
constexpr std::uint8_t kMonochromeMonitor = 0x02;
constexpr std::uint8_t kMemory256K = 0x60;
constexpr std::uint8_t kKeepMemory = 0x80; // the last mode set did not clear video memory
} // namespace ega

// Bits of 0040:0089.
namespace vga {
constexpr std::uint8_t kScanLines400 = 0x10; // with bit 7 clear: 400 lines; with it set: 200
constexpr std::uint8_t kScanLines200 = 0x80; // bits 7,4 = 00: 350 lines
} // namespace vga

// The BIOS data area as a view, and as one for code that only looks (the host's view of the
// screen).
constexpr FarPtr kBiosDataArea{kBiosDataSegment, 0};

class BiosData : public View {
  public:
    explicit BiosData(Memory& memory) : View(memory, kBiosDataArea) {}
};

class BiosDataReader : public ReadOnlyView {
  public:
    explicit BiosDataReader(const Memory& memory) : ReadOnlyView(memory, kBiosDataArea) {}
};

} // namespace platform::bios
