/*
 * Checks that each named BiosData field reads and writes the byte, word or double word at its
 * expected linear address in Memory. Each field is written through the view and read from raw
 * memory, and byte fields are also checked the other way.
 */
#include <gtest/gtest.h>

#include "platform/bios/data_area.h"

namespace platform::bios {
namespace {

// Each field, written through the view, lands at its place in the BIOS data area.
TEST(BiosDataArea, FieldsSitAtTheirOffsets) {
    Memory memory;
    BiosData data(memory);
    struct Byte {
        const char* name;
        Field<std::uint8_t> field;
        Linear at;
    };
    // Arrays are checked at both ends, such as interApplication[0] at 0x4F0 and [15] at 0x4FF, so
    // the element stride is tested as well as the start.
    const Byte bytes[] = {
        {"shift flags", bda::shiftFlags, 0x417},
        {"shift flags 2", bda::shiftFlags2, 0x418},
        {"alt keypad", bda::altKeypad, 0x419},
        {"video mode", bda::videoMode, 0x449},
        {"active page", bda::activePage, 0x462},
        {"mode control", bda::modeControl, 0x465},
        {"midnight", bda::midnight, 0x470},
        {"break flag", bda::breakFlag, 0x471},
        {"rows - 1", bda::rowsMinusOne, 0x484},
        {"EGA info", bda::egaInfo, 0x487},
        {"EGA switches", bda::egaSwitches, 0x488},
        {"VGA flags", bda::vgaFlags, 0x489},
        {"keyboard flags 3", bda::keyboardFlags3, 0x496},
        {"inter-application area", bda::interApplication[0], 0x4F0},
        {"inter-application area end", bda::interApplication[15], 0x4FF},
    };
    for (const auto& b : bytes) {
        SCOPED_TRACE(b.name);
        // 0x5A is the bitwise complement of 0xA5, so reading through the view cannot pass by
        // returning the value written just before.
        data.set(b.field, 0xA5);
        EXPECT_EQ(memory.read8(b.at), 0xA5);
        memory.write8(b.at, 0x5A);
        EXPECT_EQ(data.get(b.field), 0x5A);
    }
    struct Word {
        const char* name;
        Field<std::uint16_t> field;
        Linear at;
    };
    // For word arrays the stride is 2: keyBuffer[15] sits 15 * 2 = 0x1E past keyBuffer[0], at
    // 0x41E + 0x1E = 0x43C.
    const Word words[] = {
        {"COM1", bda::serialBase[0], 0x400},
        {"COM4", bda::serialBase[3], 0x406},
        {"LPT1", bda::printerBase[0], 0x408},
        {"LPT3", bda::printerBase[2], 0x40C},
        {"equipment", bda::equipment, 0x410},
        {"memory size", bda::memoryKb, 0x413},
        {"buffer head", bda::keyBufferHead, 0x41A},
        {"buffer tail", bda::keyBufferTail, 0x41C},
        {"buffer", bda::keyBuffer[0], 0x41E},
        {"buffer end", bda::keyBuffer[15], 0x43C},
        {"columns", bda::columns, 0x44A},
        {"page size", bda::pageSize, 0x44C},
        {"page offset", bda::pageOffset, 0x44E},
        {"cursor page 0", bda::cursorPosition[0], 0x450},
        {"cursor page 7", bda::cursorPosition[7], 0x45E},
        {"cursor shape", bda::cursorShape, 0x460},
        {"CRT controller", bda::crtcBase, 0x463},
        {"reset flag", bda::resetFlag, 0x472},
        {"buffer start", bda::keyBufferStart, 0x480},
        {"buffer limit", bda::keyBufferEnd, 0x482},
        {"character height", bda::characterHeight, 0x485},
    };
    // Word fields are checked only in one direction, from the view to memory.
    for (const auto& w : words) {
        SCOPED_TRACE(w.name);
        data.set(w.field, 0xBEEF);
        EXPECT_EQ(memory.read16(w.at), 0xBEEF);
    }
    // The tick count is the one 32-bit field and is read back whole with read32.
    data.set(bda::tickCount, 0x12345678);
    EXPECT_EQ(memory.read32(0x46C), 0x12345678u);
}

} // namespace
} // namespace platform::bios
