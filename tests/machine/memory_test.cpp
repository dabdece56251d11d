/*
 * Tests the emulated address space: byte and word access by linear address or segment:offset, the
 * A20 gate in front of the high memory area, and pages that are the memory's own, aliased to
 * outside storage, unmapped or decoded by a device. The bulk read, write, fill, copy and exchange
 * operations must end exactly as the same work done byte by byte. BulkAgainstBytes checks this by
 * running both on two identically mapped memories and comparing everything a program could
 * observe. Copies must also move overlapping ranges intact in either direction, within one page
 * and across many.
 */
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine/memory.h"

namespace platform {
namespace {

TEST(Memory, WordsAreLittleEndianAndFarPointersWrapInTheirSegment) {
    Memory m;
    m.write16(0x1234, 0xBEEF);
    EXPECT_EQ(m.read8(0x1234), 0xEF);
    EXPECT_EQ(m.read8(0x1235), 0xBE);
    // The word at offset FFFFh straddles the segment end. Its low byte lands at 2FFFFh and its
    // high byte wraps to offset 0 (linear 20000h), not to 30000h.
    m.write16(FarPtr{0x2000, 0xFFFF}, 0x1122);
    EXPECT_EQ(m.read8(0x2FFFF), 0x22);
    EXPECT_EQ(m.read8(0x20000), 0x11); // offset FFFF+1 wraps to offset 0 of the same segment
    // A far pointer is stored offset first and segment second, as the two word reads below show.
    m.writeFar(FarPtr{0, 0x84}, FarPtr{0xC000, 0x0010});
    EXPECT_EQ(m.read16(0x84), 0x0010);
    EXPECT_EQ(m.read16(0x86), 0xC000);
    EXPECT_EQ(m.readFar(FarPtr{0, 0x84}), (FarPtr{0xC000, 0x0010}));
}

TEST(Memory, HighMemoryNeedsTheA20Gate) {
    Memory m;
    const FarPtr hma{0xFFFF, 0x0010}; // linear 100000h
    m.write8(0, 0x11);
    // With A20 off, FFFF:0010 (linear 100000h) folds back to 0, so the read returns the 11h
    // written there.
    m.setA20(false);
    EXPECT_EQ(m.read8(hma), 0x11) << "without A20 the address wraps to 0";
    m.setA20(true);
    m.write8(hma, 0x22);
    EXPECT_EQ(m.read8(hma), 0x22);
    EXPECT_EQ(m.read8(0), 0x11);
    // FFFF:FFFF is linear 10FFEFh. Reading 00h there rather than the FFh of an unmapped page shows
    // the address is backed.
    EXPECT_EQ(m.read8(FarPtr{0xFFFF, 0xFFFF}.linear()), 0x00) << "last byte of the HMA exists";
}

TEST(Memory, MappedStorageIsAliasedNotCopied) {
    Memory m;
    // mapStorage aliases this array, so the array must outlive the mapping.
    std::array<std::uint8_t, Memory::kPageSize> page{};
    page[5] = 0x42;
    // A frame number is a linear address divided by kPageSize.
    const std::size_t frame = 0xD0000 / Memory::kPageSize;
    m.mapStorage(frame, page);
    EXPECT_EQ(m.read8(0xD0005), 0x42);
    m.write8(0xD0006, 0x43);
    EXPECT_EQ(page[6], 0x43);
    m.unmap(frame);
    EXPECT_EQ(m.read8(0xD0005), 0xFF) << "unmapped pages read FFh";
    // After unmap, a write at this address does not reach the array.
    m.write8(0xD0005, 0x00);
    EXPECT_EQ(page[5], 0x42);
    m.mapOwn(frame);
    // The 43h written earlier went into the array, not into the frame's own memory, which still
    // reads 00h after mapOwn.
    EXPECT_EQ(m.read8(0xD0006), 0x00);
}

TEST(Memory, DevicePagesDecodeTheirOwnAccesses) {
    struct Latch : MemoryDevice {
        Linear last = 0;
        std::uint8_t value = 0;
        // Returning the low byte of the address lets the test see that the full linear address
        // reaches the device.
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
    // The destination starts 2 bytes above the source. A front-to-back copy would overwrite bytes
    // 2 to 7 before reading them, so a correct result shows the overlap is handled.
    m.copy(0x500, 0x502, 8);
    for (std::uint8_t i = 0; i < 8; ++i) {
        EXPECT_EQ(m.read8(0x502 + i), i);
    }
    m.copy(0x502, 0x500, 8);
    for (std::uint8_t i = 0; i < 8; ++i) {
        EXPECT_EQ(m.read8(0x500 + i), i);
    }
}

// Two memories with the same mapping: the bulk operation runs on one, byte accesses on the other,
// and both must end the same. The pages around D0000h are an expanded-memory window (one page
// lent, the next unmapped), A0000h is a device, and the HMA ends short of its last page.
class BulkAgainstBytes : public ::testing::Test {
  protected:
    struct Recorder : MemoryDevice {
        std::map<Linear, std::uint8_t> cells;
        std::uint8_t read(Linear a) override {
            const auto it = cells.find(a);
            // Cells never written read a value derived from the address (a * 7), so reads from
            // different addresses are told apart. Writes are recorded per address so both devices
            // can be compared.
            return it != cells.end() ? it->second : static_cast<std::uint8_t>(a * 7);
        }
        void write(Linear a, std::uint8_t v) override { cells[a] = v; }
    };
    struct Pc {
        Memory memory;
        std::array<std::uint8_t, Memory::kPageSize> lent{};
        Recorder device;
        explicit Pc(bool a20) {
            memory.setA20(a20);
            // Each 4 KiB step gets a byte taken from its address bits 12 and up, so bytes that
            // land in the wrong place show up.
            for (Linear a = 0; a < Memory::kEnd; a += 0x1000) {
                memory.write8(a, static_cast<std::uint8_t>(a >> 12));
            }
            for (std::size_t i = 0; i < lent.size(); ++i) {
                lent[i] = static_cast<std::uint8_t>(i * 3);
            }
            // The filler writes above went to the frames' own memory. Mapping afterwards replaces
            // D0000h with the lent page, D4000h with nothing and A0000h with the device.
            memory.mapStorage(0xD0000 / Memory::kPageSize, lent);
            memory.unmap(0xD4000 / Memory::kPageSize);
            memory.mapDevice(0xA0000 / Memory::kPageSize, device);
        }
    };
    struct Range {
        Linear at;
        std::uint32_t count;
    };

    static std::vector<std::uint8_t> pattern(std::uint32_t count, std::uint8_t seed) {
        std::vector<std::uint8_t> bytes(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            bytes[i] = static_cast<std::uint8_t>(seed + i * 5);
        }
        return bytes;
    }
    // Everything a program could see: the bytes around the ranges, where they wrap to, and what
    // reached the lent page and the device.
    static void expectSame(Pc& bulk, Pc& bytes, std::initializer_list<Range> ranges) {
        EXPECT_EQ(bulk.lent, bytes.lent);
        EXPECT_EQ(bulk.device.cells, bytes.device.cells);
        std::vector<Range> seen(ranges);
        // The first 100h bytes are always compared as well, because addresses that wrap without
        // A20 land there.
        seen.push_back({0, 0x100});
        for (const Range& r : seen) {
            // Bytes are compared for 40h on either side of each range, so a bulk operation that
            // spills past its ends is caught. The start is clamped at 0.
            const Linear from = r.at > 0x40 ? r.at - 0x40 : 0;
            for (Linear a = from; a < r.at + r.count + 0x40; ++a) {
                ASSERT_EQ(bulk.memory.read8(a), bytes.memory.read8(a)) << std::hex << "at " << a;
            }
        }
    }
};

TEST_F(BulkAgainstBytes, EveryKindOfPageAndTheAddressWrap) {
    struct Case {
        const char* what;
        bool a20;
        Range a, b;
    };
    // Most ranges start just before a page boundary or at 1 MiB, so a single operation crosses
    // between two kinds of page. The last case spans 48000h bytes from 90000h to D8000h, across
    // the device and both window pages.
    const Case cases[] = {
        {"own bytes into a lent page", true, {0xCFFF0, 0x20}, {0x20000, 0x20}},
        {"a lent page into an unmapped one", true, {0xD3FF0, 0x20}, {0x30000, 0x20}},
        {"own bytes into a device", true, {0x9FFF0, 0x20}, {0xA0100, 0x20}},
        {"across 1 MiB without A20", false, {0xFFFF0, 0x40}, {0x50000, 0x40}},
        {"across 1 MiB into the HMA", true, {0xFFFF0, 0x40}, {0x50000, 0x40}},
        {"past the end of the HMA", true, {0x10FFE0, 0x30}, {0x60000, 0x30}},
        {"many pages, between window and device", true, {0x90000, 0x48000}, {0x10000, 0x48000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In every case both ranges have the same count, so n taken from a serves for b too.
        const std::uint32_t n = c.a.count;
        {
            // Each operation gets a fresh pair of memories, so its writes cannot colour the next
            // check.
            Pc bulk(c.a20), bytes(c.a20);
            std::vector<std::uint8_t> got(n), want(n);
            bulk.memory.read(c.a.at, got);
            for (std::uint32_t i = 0; i < n; ++i) {
                want[i] = bytes.memory.read8(c.a.at + i);
            }
            EXPECT_EQ(got, want) << "read";
        }
        {
            Pc bulk(c.a20), bytes(c.a20);
            const auto in = pattern(n, 0x11);
            bulk.memory.write(c.a.at, in);
            for (std::uint32_t i = 0; i < n; ++i) {
                bytes.memory.write8(c.a.at + i, in[i]);
            }
            expectSame(bulk, bytes, {c.a});
        }
        {
            Pc bulk(c.a20), bytes(c.a20);
            bulk.memory.fill(c.a.at, n, 0x5A);
            for (std::uint32_t i = 0; i < n; ++i) {
                bytes.memory.write8(c.a.at + i, 0x5A);
            }
            expectSame(bulk, bytes, {c.a});
        }
        for (const bool towards : {true, false}) {
            SCOPED_TRACE(towards ? "copy there" : "copy back");
            Pc bulk(c.a20), bytes(c.a20);
            const Linear from = towards ? c.a.at : c.b.at;
            const Linear to = towards ? c.b.at : c.a.at;
            bulk.memory.copy(from, to, n);
            for (std::uint32_t i = 0; i < n; ++i) {
                // The reference copies front to back. That is correct here because the two ranges
                // of each case never overlap.
                bytes.memory.write8(to + i, bytes.memory.read8(from + i));
            }
            expectSame(bulk, bytes, {c.a, c.b});
        }
        {
            Pc bulk(c.a20), bytes(c.a20);
            bulk.memory.exchange(c.a.at, c.b.at, n);
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint8_t x = bytes.memory.read8(c.a.at + i);
                bytes.memory.write8(c.a.at + i, bytes.memory.read8(c.b.at + i));
                bytes.memory.write8(c.b.at + i, x);
            }
            expectSame(bulk, bytes, {c.a, c.b});
        }
    }
}

TEST(Memory, OverlappingCopyOverManyPagesMovesTheBytesIntact) {
    Memory m;
    // Three pages plus 100 bytes, so the copy crosses several page boundaries and ends partway
    // into a page.
    constexpr std::uint32_t kCount = 3 * Memory::kPageSize + 100;
    // A shift of 1 overlaps almost every byte. A shift of kPageSize + 3 puts source and
    // destination at different offsets within their pages.
    for (const std::uint32_t shift : {1u, Memory::kPageSize + 3}) {
        for (const bool upwards : {true, false}) {
            for (std::uint32_t i = 0; i < kCount; ++i) {
                // The source is refilled before each copy, because the previous copy overwrote
                // part of it.
                m.write8(0x20000 + i, static_cast<std::uint8_t>(i % 251));
            }
            const Linear to = upwards ? 0x20000 + shift : 0x20000 - shift;
            m.copy(0x20000, to, kCount);
            for (std::uint32_t i = 0; i < kCount; ++i) {
                ASSERT_EQ(m.read8(to + i), i % 251) << "shift " << shift << " at " << i;
            }
        }
    }
}

} // namespace
} // namespace platform
