/*
 * Tests the XMS driver of an emulated PC by reaching it as a program does: INT 2Fh function 4300h
 * confirms it, and 4310h returns its far entry. Every later call goes through that entry, with the
 * function in AH. Block moves take their arguments from a 16-byte record at 3000:0000, which DS:SI
 * points to on each call. Cases cover free-space accounting, handle and move errors, and moves
 * between conventional memory, blocks and the EMS page frame. They also cover the A20 gate and
 * HMA, and locking and reallocation.
 */
#include <gtest/gtest.h>

#include "tests/bios/bios_test_support.h"

namespace platform::drivers {
namespace {

using platform::testing::programRegisters;

// Only function 0Bh reads this record, though DS:SI points here on every call.
constexpr FarPtr kRecord{0x3000, 0x0000};

// A PC with 1 MiB of extended memory, and its XMS driver found as a program finds it.
class Xms : public ::testing::Test {
  protected:
    static MachineConfig config() {
        MachineConfig c;
        c.extendedKb = 1024;
        return c;
    }
    Xms() {
        Registers r = programRegisters();
        r.ax = 0x4300;
        m().interrupt(0x2F, r);
        // AL 80h means an XMS driver is installed.
        EXPECT_EQ(r.al(), 0x80);
        r = programRegisters();
        r.ax = 0x4310;
        m().interrupt(0x2F, r);
        entry = r.esbx();
    }
    Machine& m() { return pc.machine(); }
    Memory& memory() { return m().memory(); }

    // AX is passed whole, so the function number sits in AH, as in 0x0900.
    Registers xms(std::uint16_t ax, std::uint16_t dx = 0, std::uint16_t bx = 0) {
        Registers r = programRegisters();
        r.ax = ax;
        r.bx = bx;
        r.dx = dx;
        r.ds = kRecord.segment;
        r.si = kRecord.offset;
        m().callFar(entry, r);
        return r;
    }
    std::uint16_t allocate(std::uint16_t kb) {
        const Registers r = xms(0x0900, kb);
        // AX 1 means success; otherwise BL holds the error code, printed on failure.
        EXPECT_EQ(r.ax, 1) << "allocation of " << kb << " KiB, error " << int{r.bl()};
        return r.dx;
    }
    Registers move(std::uint32_t length, std::uint16_t fromHandle, std::uint32_t from,
                   std::uint16_t toHandle, std::uint32_t to) {
        // Record layout: length dword at 0, source handle at 4, source offset dword at 6,
        // destination handle at 10, destination offset dword at 12.
        memory().write32(kRecord, length);
        memory().write16(kRecord + 4, fromHandle);
        memory().write32(kRecord + 6, from);
        memory().write16(kRecord + 10, toHandle);
        memory().write32(kRecord + 12, to);
        return xms(0x0B00);
    }
    // For handle 0 the offset is a real-mode address with the segment in the high word, so
    // 1234:0005 becomes 12340005h.
    static std::uint32_t real(FarPtr p) { return p.dword(); }

    PcHardware pc{config()};
    FarPtr entry;
};

TEST(XmsPresence, NoExtendedMemoryNoDriver) {
    MachineConfig c;
    c.extendedKb = 0;
    PcHardware pc(c);
    EXPECT_EQ(pc.extendedMemory(), nullptr);
    EXPECT_TRUE(pc.machine().vector(0x2F).isNull()) << "nothing hooked the multiplex interrupt";
}

TEST_F(Xms, VersionAndFreeSpace) {
    const Registers version = xms(0x0000);
    EXPECT_EQ(version.ax, 0x0300);
    EXPECT_EQ(version.dx, 1) << "there is an HMA";
    Registers free = xms(0x0800);
    // AX is the largest free block and DX the total, both in KiB.
    EXPECT_EQ(free.ax, 1024);
    EXPECT_EQ(free.dx, 1024);
    EXPECT_EQ(free.bl(), 0);
    allocate(100);
    const std::uint16_t middle = allocate(200);
    allocate(300);
    ASSERT_EQ(xms(0x0A00, middle).ax, 1);
    free = xms(0x0800);
    // Freeing the 200 KiB middle block leaves holes of 200 and 1024 - 600 = 424 KiB. The largest
    // is 424 and the total 624.
    EXPECT_EQ(free.ax, 424) << "the largest free block";
    EXPECT_EQ(free.dx, 624) << "all free memory";
}

TEST_F(Xms, FreeSpaceFailsWhenAllIsAllocated) {
    allocate(1024);
    const Registers free = xms(0x0800);
    EXPECT_EQ(free.ax, 0);
    EXPECT_EQ(free.dx, 0);
    EXPECT_EQ(free.bl(), xms_error::kAllAllocated);
    const Registers more = xms(0x0900, 1);
    EXPECT_EQ(more.ax, 0);
    EXPECT_EQ(more.bl(), xms_error::kAllAllocated);
}

TEST_F(Xms, HandleErrors) {
    const std::uint16_t handle = allocate(4);
    struct Case {
        const char* name;
        std::uint16_t ax, dx;
        std::uint8_t error;
    };
    const Case cases[] = {
        {"free a handle never given", 0x0A00, 0x4242, xms_error::kInvalidHandle},
        {"lock a handle never given", 0x0C00, 0x4242, xms_error::kInvalidHandle},
        {"unlock a block that is not locked", 0x0D00, handle, xms_error::kNotLocked},
        {"information on handle 0", 0x0E00, 0, xms_error::kInvalidHandle},
        {"an undefined function", 0x4000, 0, xms_error::kNotImplemented},
        {"upper memory", 0x1000, 0x0100, xms_error::kNoUpperMemory},
    };
    for (const auto& c : cases) {
        const Registers r = xms(c.ax, c.dx);
        EXPECT_EQ(r.ax, 0) << c.name;
        EXPECT_EQ(r.bl(), c.error) << c.name;
    }
    // One handle is already taken, so kHandles - 1 zero-size allocations fill the table. Each
    // zero-size allocation succeeds and holds a handle, so the next one fails with kNoHandles even
    // though memory is free.
    for (int i = 1; i < ExtendedMemory::kHandles; ++i) {
        allocate(0);
    }
    const Registers r = xms(0x0900, 1);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bl(), xms_error::kNoHandles);
}

TEST_F(Xms, MovesBetweenConventionalMemoryAndBlocks) {
    const std::uint16_t handle = allocate(64);
    const FarPtr source{0x4000, 0x0010};
    // Each byte holds i * 3 truncated to 8 bits, so a misplaced copy shows up at the checked
    // positions.
    for (std::uint16_t i = 0; i < 1000; ++i) {
        memory().write8(source + i, static_cast<std::uint8_t>(i * 3));
    }
    ASSERT_EQ(move(1000, 0, real(source), handle, 5000).ax, 1);
    // Block to block, then back into conventional memory somewhere else.
    const std::uint16_t other = allocate(2);
    // other is 2 KiB, and offset 24 plus 1000 bytes fits within its 2048 bytes.
    ASSERT_EQ(move(1000, handle, 5000, other, 24).ax, 1);
    const FarPtr target{0x5000, 0x0002};
    ASSERT_EQ(move(1000, other, 24, 0, real(target)).ax, 1);
    for (std::uint16_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(memory().read8(target + i), static_cast<std::uint8_t>(i * 3)) << i;
    }
    // The byte just past the copied length must still read 0.
    EXPECT_EQ(memory().read8(target + 1000), 0) << "nothing beyond the length";
}

TEST_F(Xms, HandleZeroAddressesAreSegmentAndOffset) {
    // 1234:0005 is linear 12345h; the same bytes as 1000:2345.
    memory().write8(FarPtr{0x1000, 0x2345}, 0xA1);
    memory().write8(FarPtr{0x1000, 0x2346}, 0xB2);
    ASSERT_EQ(move(2, 0, real(FarPtr{0x1234, 0x0005}), 0, real(FarPtr{0x2000, 0})).ax, 1);
    EXPECT_EQ(memory().read16(FarPtr{0x2000, 0}), 0xB2A1);
}

TEST_F(Xms, MovesReachThePageFrameThroughItsMapping) {
    Registers r = programRegisters();
    r.ax = 0x4300;
    r.bx = 1;
    // EMS function 43h allocates BX pages and returns the handle in DX. Function 44h then maps
    // logical page BX=0 into physical page AL=0, at segment E000h.
    m().interrupt(0x67, r);
    ASSERT_EQ(r.ah(), 0);
    const std::uint16_t emsHandle = r.dx;
    r = programRegisters();
    r.ax = 0x4400;
    r.bx = 0;
    r.dx = emsHandle;
    m().interrupt(0x67, r);
    ASSERT_EQ(r.ah(), 0);
    memory().write16(FarPtr{0x2000, 0}, 0x1234);
    // The move writes through the current mapping, so a plain read at E000:0010 sees the bytes.
    ASSERT_EQ(move(2, 0, real(FarPtr{0x2000, 0}), 0, real(FarPtr{0xE000, 0x10})).ax, 1);
    EXPECT_EQ(memory().read16(FarPtr{0xE000, 0x10}), 0x1234);
}

TEST_F(Xms, MoveErrors) {
    const std::uint16_t handle = allocate(1);
    struct Case {
        const char* name;
        std::uint32_t length;
        std::uint16_t fromHandle;
        std::uint32_t from;
        std::uint16_t toHandle;
        std::uint32_t to;
        std::uint8_t error;
    };
    // 20000000h is 2000:0000, filled with 5555h. In the 1024-byte block, 4 bytes from 1022 end at
    // 1026, and a 1026-byte copy to offset 0 overruns. A copy from 0 to 50 within one block
    // overlaps with the destination above the source.
    const Case cases[] = {
        {"odd length", 3, 0, 0x20000000, handle, 0, xms_error::kInvalidLength},
        {"unknown source handle", 2, 99, 0, handle, 0, xms_error::kInvalidSourceHandle},
        {"unknown destination handle", 2, handle, 0, 99, 0, xms_error::kInvalidDestinationHandle},
        {"source beyond the block", 4, handle, 1022, 0, 0x20000000,
         xms_error::kInvalidSourceOffset},
        {"destination beyond the block", 1026, 0, 0x20000000, handle, 0,
         xms_error::kInvalidDestinationOffset},
        {"upwards over its own source", 100, handle, 0, handle, 50, xms_error::kInvalidOverlap},
    };
    memory().write16(FarPtr{0x2000, 0}, 0x5555);
    for (const auto& c : cases) {
        const Registers r = move(c.length, c.fromHandle, c.from, c.toHandle, c.to);
        EXPECT_EQ(r.ax, 0) << c.name;
        EXPECT_EQ(r.bl(), c.error) << c.name;
    }
    // Copying 50..150 down to 0 overwrites only bytes already read.
    EXPECT_EQ(move(100, handle, 50, handle, 0).ax, 1) << "downwards overlap is fine";
}

TEST_F(Xms, TheA20GateDecidesWhatTheHmaShows) {
    // FFFF0h + 10h = 100000h, the first byte past 1 MiB.
    const FarPtr hma{0xFFFF, 0x0010}; // linear 100000h
    memory().write8(FarPtr{0, 0}, 0x11);
    EXPECT_EQ(xms(0x0700).ax, 0) << "the gate is off after boot";
    // Function 07h returns the gate state in AX.
    EXPECT_EQ(memory().read8(hma), 0x11) << "with the gate off the HMA wraps to 0000:0000";

    // Function 01h requests the HMA, with DX FFFFh as the amount. A second request fails while it
    // is held.
    ASSERT_EQ(xms(0x0100, 0xFFFF).ax, 1) << "request the HMA";
    EXPECT_EQ(xms(0x0100, 0xFFFF).bl(), xms_error::kHmaInUse);
    ASSERT_EQ(xms(0x0300).ax, 1) << "global enable";
    EXPECT_EQ(xms(0x0700).ax, 1);
    memory().write8(hma, 0x22);
    // With the gate on, the write reaches 100000h, so 0000:0000 keeps 11h.
    EXPECT_EQ(memory().read8(hma), 0x22);
    EXPECT_EQ(memory().read8(FarPtr{0, 0}), 0x11) << "conventional memory is apart from the HMA";

    ASSERT_EQ(xms(0x0400).ax, 1) << "global disable";
    // With the gate off again, the address wraps back and reads 11h.
    EXPECT_EQ(memory().read8(hma), 0x11);

    // A move with handle 0 reaches the HMA whatever the gate says, and leaves the gate alone.
    ASSERT_EQ(move(2, 0, real(hma), 0, real(FarPtr{0x2000, 0})).ax, 1);
    EXPECT_EQ(memory().read8(FarPtr{0x2000, 0}), 0x22);
    EXPECT_EQ(xms(0x0700).ax, 0);

    // Function 02h releases the HMA; a second release reports it not allocated.
    ASSERT_EQ(xms(0x0200).ax, 1) << "release the HMA";
    EXPECT_EQ(xms(0x0200).bl(), xms_error::kHmaNotAllocated);
}

TEST_F(Xms, LocalEnablingCounts) {
    // Each 05h adds to a count, and each 06h takes one off. 06h returns AX 1 only when the count
    // reaches zero and the gate turns off; otherwise it returns AX 0 with kA20StillEnabled and the
    // gate stays on.
    ASSERT_EQ(xms(0x0500).ax, 1);
    ASSERT_EQ(xms(0x0500).ax, 1);
    Registers r = xms(0x0600);
    EXPECT_EQ(r.ax, 0) << "one local enable is still open";
    EXPECT_EQ(r.bl(), xms_error::kA20StillEnabled);
    EXPECT_EQ(xms(0x0700).ax, 1);
    EXPECT_EQ(xms(0x0600).ax, 1);
    EXPECT_EQ(xms(0x0700).ax, 0);
    EXPECT_TRUE(!m().memory().a20());
}

TEST_F(Xms, LockInformationAndReallocate) {
    const std::uint16_t first = allocate(10);
    const std::uint16_t second = allocate(10);
    // Function 0Ch locks the block and returns its 32-bit linear address in DX:BX.
    Registers r = xms(0x0C00, second);
    ASSERT_EQ(r.ax, 1);
    // The second block starts right after the first block's 10 KiB.
    EXPECT_EQ((std::uint32_t{r.dx} << 16) | r.bx, ExtendedMemory::kBase + 10 * 1024);
    r = xms(0x0E00, second);
    EXPECT_EQ(r.ax, 1);
    // Function 0Eh returns the lock count in BH, free handles in BL and the size in KiB in DX. Two
    // handles are in use.
    EXPECT_EQ(r.bh(), 1) << "lock count";
    EXPECT_EQ(r.bl(), ExtendedMemory::kHandles - 2) << "free handles";
    EXPECT_EQ(r.dx, 10);
    EXPECT_EQ(xms(0x0A00, second).bl(), xms_error::kLocked);
    // Function 0Fh takes the new size in BX and fails the same way while the block is locked.
    EXPECT_EQ(xms(0x0F00, second, 20).bl(), xms_error::kLocked);
    ASSERT_EQ(xms(0x0D00, second).ax, 1);

    // The first block cannot grow in place: it moves, and its contents go with it.
    memory().write32(FarPtr{0x2000, 0}, 0xCAFEF00D);
    // The value goes into the last 4 bytes of the first block, at 10 * 1024 - 4, so it must follow
    // the block when it moves.
    ASSERT_EQ(move(4, 0, real(FarPtr{0x2000, 0}), first, 10 * 1024 - 4).ax, 1);
    // The second block sits right after the first, so 30 KiB needs a new place.
    ASSERT_EQ(xms(0x0F00, first, 30).ax, 1);
    EXPECT_EQ(xms(0x0E00, first).dx, 30);
    ASSERT_EQ(move(4, first, 10 * 1024 - 4, 0, real(FarPtr{0x2000, 8})).ax, 1);
    EXPECT_EQ(memory().read32(FarPtr{0x2000, 8}), 0xCAFEF00D);
    const Registers free = xms(0x0800);
    // 30 + 10 KiB in use leaves 984 free. The hole after both blocks, 1024 - 50 = 974 KiB, is the
    // largest.
    EXPECT_EQ(free.dx, 1024 - 40);
    EXPECT_EQ(free.ax, 1024 - 50) << "the first block's old place is too small for the largest";
    // 2000 KiB exceeds all extended memory, so reallocation fails with kAllAllocated.
    EXPECT_EQ(xms(0x0F00, first, 2000).bl(), xms_error::kAllAllocated);
}

} // namespace
} // namespace platform::drivers
