#include <array>

#include <gtest/gtest.h>

#include "platform/machine/memory.h"

namespace platform {
namespace {

TEST(Memory, WordsAreLittleEndianAndFarPointersWrapInTheirSegment) {
    Memory m;
    m.write16(0x1234, 0xBEEF);
    EXPECT_EQ(m.read8(0x1234), 0xEF);
    EXPECT_EQ(m.read8(0x1235), 0xBE);
    m.write16(FarPtr{0x2000, 0xFFFF}, 0x1122);
    EXPECT_EQ(m.read8(0x2FFFF), 0x22);
    EXPECT_EQ(m.read8(0x20000), 0x11); // offset FFFF+1 wraps to offset 0 of the same segment
    m.writeFar(FarPtr{0, 0x84}, FarPtr{0xC000, 0x0010});
    EXPECT_EQ(m.read16(0x84), 0x0010);
    EXPECT_EQ(m.read16(0x86), 0xC000);
    EXPECT_EQ(m.readFar(FarPtr{0, 0x84}), (FarPtr{0xC000, 0x0010}));
}

TEST(Memory, HighMemoryNeedsTheA20Gate) {
    Memory m;
    const FarPtr hma{0xFFFF, 0x0010}; // linear 100000h
    m.write8(0, 0x11);
    m.setA20(false);
    EXPECT_EQ(m.read8(hma), 0x11) << "without A20 the address wraps to 0";
    m.setA20(true);
    m.write8(hma, 0x22);
    EXPECT_EQ(m.read8(hma), 0x22);
    EXPECT_EQ(m.read8(0), 0x11);
    EXPECT_EQ(m.read8(FarPtr{0xFFFF, 0xFFFF}.linear()), 0x00) << "last byte of the HMA exists";
}

TEST(Memory, MappedStorageIsAliasedNotCopied) {
    Memory m;
    std::array<std::uint8_t, Memory::kPageSize> page{};
    page[5] = 0x42;
    const std::size_t frame = 0xD0000 / Memory::kPageSize;
    m.mapStorage(frame, page);
    EXPECT_EQ(m.read8(0xD0005), 0x42);
    m.write8(0xD0006, 0x43);
    EXPECT_EQ(page[6], 0x43);
    m.unmap(frame);
    EXPECT_EQ(m.read8(0xD0005), 0xFF) << "unmapped pages read FFh";
    m.write8(0xD0005, 0x00);
    EXPECT_EQ(page[5], 0x42);
    m.mapOwn(frame);
    EXPECT_EQ(m.read8(0xD0006), 0x00);
}

TEST(Memory, DevicePagesDecodeTheirOwnAccesses) {
    struct Latch : MemoryDevice {
        Linear last = 0;
        std::uint8_t value = 0;
        std::uint8_t read(Linear a) override { return static_cast<std::uint8_t>(a & 0xFF); }
        void write(Linear a, std::uint8_t v) override { last = a, value = v; }
    } device;
    Memory m;
    m.mapDevice(0xA0000 / Memory::kPageSize, device);
    EXPECT_EQ(m.read8(0xA0007), 0x07);
    m.write8(0xA0010, 0x99);
    EXPECT_EQ(device.last, 0xA0010u);
    EXPECT_EQ(device.value, 0x99);
}

TEST(Memory, OverlappingCopyMovesTheBytesIntact) {
    Memory m;
    for (std::uint8_t i = 0; i < 8; ++i) {
        m.write8(0x500 + i, i);
    }
    m.copy(0x500, 0x502, 8);
    for (std::uint8_t i = 0; i < 8; ++i) {
        EXPECT_EQ(m.read8(0x502 + i), i);
    }
    m.copy(0x502, 0x500, 8);
    for (std::uint8_t i = 0; i < 8; ++i) {
        EXPECT_EQ(m.read8(0x500 + i), i);
    }
}

} // namespace
} // namespace platform
