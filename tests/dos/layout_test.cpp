/*
 * Checks the memory views over DOS structures (PSP, MCB, find data, DOS data area, list of lists,
 * drive parameter block) against the raw bytes in a Memory. The first test stores each field's
 * value byte by byte into cleared memory and reads it back through its view. The second checks the
 * bytes Psp::initialise and setCommandTail lay down. The third reads variables out of an
 * environment block.
 */
#include <gtest/gtest.h>

#include "platform/dos_interface/layout.h"

namespace platform::dos {
namespace {

// Every field read through its view must be the bytes at the offset programs use.
TEST(MemoryLayout, FieldsSitAtTheirOffsets) {
    Memory memory;
    const std::uint16_t segment = 0x2000;
    // Linear address of segment 2000h offset 0; every case offset below is added to it, so all
    // views share the same 100h bytes.
    const Linear base = FarPtr{segment, 0}.linear();
    // One row per field: where its bytes sit, what value to store, how many bytes wide it is and
    // how to read it back through its view.
    struct Case {
        const char* field;
        std::uint16_t offset;
        std::uint32_t value;
        int width; // bytes
        std::function<std::uint32_t()> read;
    };
    Psp psp(memory, segment);
    Mcb mcb(memory, segment);
    FindData find(memory, FarPtr{segment, 0});
    DosDataArea area(memory, FarPtr{segment, 0});
    // This view starts at offset 10h, so the first MCB word at 0Eh lies two bytes before its
    // pointer, just as the first MCB word lies before the address function 52h returns; the
    // offsets in its rows are counted from the segment start, not from the view.
    ListOfLists lol(memory, FarPtr{segment, 0x10});
    DriveParameterBlock dpb(memory, FarPtr{segment, 0});
    const Case cases[] = {
        {"PSP top of memory", 0x02, 0x9FFF, 2, [&] { return psp.topOfMemory(); }},
        {"PSP terminate address", 0x0A, 0x12345678, 4,
         [&] { return psp.terminateAddress().dword(); }},
        {"PSP Ctrl-C address", 0x0E, 0x11223344, 4, [&] { return psp.breakAddress().dword(); }},
        {"PSP critical error address", 0x12, 0x55667788, 4,
         [&] { return psp.criticalErrorAddress().dword(); }},
        {"PSP parent", 0x16, 0x1234, 2, [&] { return psp.parent(); }},
        {"PSP environment", 0x2C, 0x0ABC, 2, [&] { return psp.environment(); }},
        {"PSP stack at call", 0x2E, 0x20000100, 4, [&] { return psp.stackAtCall().dword(); }},
        {"PSP handle count", 0x32, 20, 2, [&] { return psp.handleCount(); }},
        {"PSP DOS version", 0x40, 0x0005, 2, [&] { return psp.dosVersion(); }},
        {"MCB type", 0x00, 0x5A, 1, [&] { return mcb.type(); }},
        {"MCB owner", 0x01, 0x0123, 2, [&] { return mcb.owner(); }},
        {"MCB size", 0x03, 0x0456, 2, [&] { return mcb.size(); }},
        {"find drive", 0x00, 3, 1, [&] { return find.drive(); }},
        {"find attributes", 0x15, 0x10, 1, [&] { return find.attributes(); }},
        {"find time", 0x16, 0x6000, 2, [&] { return find.time(); }},
        {"find date", 0x18, 0x1CCF, 2, [&] { return find.date(); }},
        {"find size", 0x1A, 0x00012345, 4, [&] { return find.fileSize(); }},
        {"critical-error flag", 0x00, 1, 1, [&] { return area.criticalError(); }},
        {"InDOS", 0x01, 2, 1, [&] { return area.inDos(); }},
        {"DTA", 0x0C, 0x20000080, 4, [&] { return area.dta().dword(); }},
        {"current PSP", 0x10, 0x0BEE, 2, [&] { return area.currentPsp(); }},
        {"return code", 0x14, 0x0301, 2, [&] { return area.returnCode(); }},
        {"first MCB", 0x0E, 0x00F0, 2, [&] { return lol.firstMcb(); }},
        {"first DPB", 0x10, 0x00700200, 4, [&] { return lol.firstDpb().dword(); }},
        {"block devices", 0x30, 2, 1, [&] { return lol.blockDevices(); }},
        {"last drive", 0x31, 26, 1, [&] { return lol.lastDrive(); }},
        {"DPB drive", 0x00, 2, 1, [&] { return dpb.drive(); }},
        {"DPB FAT count", 0x08, 2, 1, [&] { return dpb.fatCount(); }},
        {"DPB highest cluster", 0x0D, 0x0B20, 2, [&] { return dpb.highestCluster(); }},
        {"DPB sectors per FAT", 0x0F, 9, 2, [&] { return dpb.sectorsPerFat(); }},
        {"DPB media", 0x17, 0xF0, 1, [&] { return dpb.media(); }},
        {"DPB media before DOS 4", 0x16, 0xF9, 1,
         [&] { return dpb.get(dpb_field::mediaBeforeDos4); }},
        {"DPB sectors per FAT before DOS 4", 0x0F, 3, 1,
         [&] { return dpb.get(dpb_field::sectorsPerFatBeforeDos4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Clearing before each row keeps bytes of an earlier row from showing through a narrower
        // or overlapping field, such as the one-byte sectors per FAT at 0Fh that shares its offset
        // with the two-byte one.
        memory.fill(base, 0x100, 0);
        for (int i = 0; i < c.width; ++i) {
            // Little-endian store: 12345678h at 0Ah becomes 78h, 56h, 34h, 12h at 0Ah to 0Dh.
            memory.write8(base + c.offset + i, static_cast<std::uint8_t>(c.value >> (8 * i)));
        }
        EXPECT_EQ(c.read(), c.value);
    }
}

TEST(MemoryLayout, NewPspHasTheFixedBytesAndAnEmptyHandleTable) {
    Memory memory;
    Psp psp(memory, 0x1000);
    psp.initialise(0x9FFF, 0x0800, 0x0900, 0x0005);
    EXPECT_EQ(memory.read8(FarPtr{0x1000, 0}), 0xCD); // INT 20h
    EXPECT_EQ(memory.read8(FarPtr{0x1000, 1}), 0x20);
    EXPECT_EQ(memory.read8(FarPtr{0x1000, 0x50}), 0xCD); // INT 21h, RETF
    EXPECT_EQ(memory.read8(FarPtr{0x1000, 0x52}), 0xCB);
    // The handle table lives inside the PSP at 18h, and all 20 entries start free.
    EXPECT_EQ(psp.handleTable(), (FarPtr{0x1000, 0x18}));
    for (std::uint16_t h = 0; h < 20; ++h) {
        EXPECT_EQ(psp.handle(h), Psp::kFreeHandle);
    }
    psp.setCommandTail(" /U");
    // The length byte at 80h counts the 3 characters of " /U", which fill 81h to 83h, so the
    // carriage return lands at 84h.
    EXPECT_EQ(memory.read8(FarPtr{0x1000, 0x80}), 3);
    EXPECT_EQ(memory.read8(FarPtr{0x1000, 0x84}), '\r');
    EXPECT_EQ(psp.commandTail(), " /U");
}

TEST(MemoryLayout, EnvironmentVariables) {
    Memory memory;
    const std::string block =
        std::string("PATH=C:\\\0COMSPEC=C:\\COMMAND.COM\0\0\x01\0C:\\X.EXE\0", 45);
    memory.write(FarPtr{0x3000, 0}.linear(),
                 std::span(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()));
    EXPECT_EQ(environmentVariable(memory, 0x3000, "COMSPEC"), "C:\\COMMAND.COM");
    EXPECT_EQ(environmentVariable(memory, 0x3000, "PATH"), "C:\\");
    // A prefix of a variable's name does not match it, so "PAT" finds nothing and gives an empty
    // string.
    EXPECT_EQ(environmentVariable(memory, 0x3000, "PAT"), "");
}

} // namespace
} // namespace platform::dos
