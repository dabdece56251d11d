/*
 * Drives the expanded memory driver of a PcHardware through INT 67h. Calls are made directly with
 * register sets built by int67, and tests check the status in AH along with the bytes seen through
 * the page frame. The frame at kFrame holds four physical pages of 16 KiB, 0x400 paragraphs apart.
 * Mapping a handle's logical page into one makes memory reads and writes there reach that page,
 * while unmapped physical pages read FFh and drop writes. Tests allocate handles, map pages, and
 * check that save, restore, reallocation, release and the array functions keep the frame in step
 * with each handle's pages.
 */
#include <gtest/gtest.h>

#include "tests/bios/bios_test_support.h"

namespace platform::drivers {
namespace {

using platform::testing::programRegisters;

// Segment of physical page 0; pages 1 to 3 follow at 0x400-paragraph steps.
constexpr std::uint16_t kFrame = ExpandedMemory::kFrameSegment;

// Only the input registers. Designated initializers let each call set just the ones it uses and
// leave the rest 0.
struct Regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint16_t ds = 0, si = 0, es = 0, di = 0;
};

Registers int67(Machine& m, Regs in) {
    // Starts from programRegisters so the registers not in Regs hold program values. Results are
    // read from the returned copy after the interrupt.
    Registers r = programRegisters();
    r.ax = in.ax;
    r.bx = in.bx;
    r.cx = in.cx;
    r.dx = in.dx;
    r.ds = in.ds;
    r.si = in.si;
    r.es = in.es;
    r.di = in.di;
    m.interrupt(0x67, r);
    return r;
}

// A PC with 256 KiB (16 pages) of expanded memory.
class Ems : public ::testing::Test {
  protected:
    static MachineConfig config() {
        MachineConfig c;
        c.expandedKb = 256;
        return c;
    }
    Machine& m() { return pc.machine(); }
    Memory& memory() { return m().memory(); }
    // Function 43h asks for BX pages and returns the handle in DX. A status other than 0 adds a
    // test failure, but DX is still returned.
    std::uint16_t allocate(std::uint16_t pages) {
        const Registers r = int67(m(), {.ax = 0x4300, .bx = pages});
        EXPECT_EQ(r.ah(), 0) << "allocation of " << pages << " pages";
        return r.dx;
    }
    // Function 44h maps logical page BX of handle DX into the physical page in AL, and returns the
    // AH status.
    std::uint8_t mapPage(std::uint8_t physical, std::uint16_t logical, std::uint16_t handle) {
        return int67(m(), {.ax = static_cast<std::uint16_t>(0x4400 | physical),
                           .bx = logical,
                           .dx = handle})
            .ah();
    }
    // Physical page 2, for example, starts at segment kFrame + 0x800.
    static FarPtr frame(int physical, std::uint16_t offset = 0) {
        return {static_cast<std::uint16_t>(kFrame + physical * 0x400), offset};
    }

    // 256 KiB / 16 KiB = 16 logical pages in all.
    PcHardware pc{config()};
};

TEST(EmsPresence, NoExpandedMemoryLeavesInt67Empty) {
    MachineConfig c;
    c.expandedKb = 0;
    PcHardware pc(c);
    // Without expanded memory there is no driver object and the INT 67h vector stays null.
    EXPECT_EQ(pc.expandedMemory(), nullptr);
    EXPECT_TRUE(pc.machine().vector(0x67).isNull());
}

TEST_F(Ems, TheVectorSegmentCarriesTheDriverName) {
    // Reads eight bytes at offset 0Ah of the vector's segment, where programs look for the driver
    // name.
    const FarPtr v = m().vector(0x67);
    std::string name;
    for (std::uint16_t i = 0; i < 8; ++i) {
        name.push_back(static_cast<char>(memory().read8(FarPtr{v.segment, 0x0A} + i)));
    }
    EXPECT_EQ(name, "EMMXXXX0");
}

TEST_F(Ems, StatusFrameVersionAndPageCounts) {
    // 40h returns the status. 41h returns the frame segment in BX. 46h returns the version in AL
    // as BCD, 0x40 for 4.0.
    EXPECT_EQ(int67(m(), {.ax = 0x4000}).ah(), 0);
    const Registers frameCall = int67(m(), {.ax = 0x4100});
    EXPECT_EQ(frameCall.ah(), 0);
    EXPECT_EQ(frameCall.bx, kFrame);
    const Registers version = int67(m(), {.ax = 0x4600});
    EXPECT_EQ(version.ah(), 0);
    EXPECT_EQ(version.al(), 0x40);

    // 42h returns free pages in BX and total pages in DX. After 5 of 16 pages are allocated, 11
    // are free. 4Ch gives a handle's page count and 4Bh the number of open handles. Releasing with
    // 45h returns all 16 pages.
    Registers pages = int67(m(), {.ax = 0x4200});
    EXPECT_EQ(pages.bx, 16);
    EXPECT_EQ(pages.dx, 16);
    const std::uint16_t handle = allocate(5);
    pages = int67(m(), {.ax = 0x4200});
    EXPECT_EQ(pages.bx, 11);
    EXPECT_EQ(pages.dx, 16);
    EXPECT_EQ(int67(m(), {.ax = 0x4C00, .dx = handle}).bx, 5);
    EXPECT_EQ(int67(m(), {.ax = 0x4B00}).bx, 2) << "the system handle and the new one";
    EXPECT_EQ(int67(m(), {.ax = 0x4500, .dx = handle}).ah(), 0);
    EXPECT_EQ(int67(m(), {.ax = 0x4200}).bx, 16);
    EXPECT_EQ(int67(m(), {.ax = 0x4B00}).bx, 1);
}

// With 5 of 16 pages in use and 11 free: 0 pages, 17 pages (more than the 16 in all) and 12 pages
// (more than the 11 free) each fail with their own status.
TEST_F(Ems, AllocationErrors) {
    struct Case {
        const char* name;
        std::uint16_t pages;
        std::uint8_t status;
    };
    const Case cases[] = {
        {"zero pages", 0, ems_status::kZeroPages},
        {"more than there are", 17, ems_status::kMoreThanTotal},
        {"more than are free", 12, ems_status::kMoreThanFree},
    };
    allocate(5);
    for (const auto& c : cases) {
        const Registers r = int67(m(), {.ax = 0x4300, .bx = c.pages});
        EXPECT_EQ(r.ah(), c.status) << c.name;
    }
    EXPECT_EQ(int67(m(), {.ax = 0x4200}).bx, 11) << "failed allocations take nothing";
    // Function 5Ah accepts 0 pages, where 43h refuses them.
    EXPECT_EQ(int67(m(), {.ax = 0x5A00, .bx = 0}).ah(), 0) << "function 5Ah allows zero pages";
}

TEST_F(Ems, HandleErrors) {
    const std::uint16_t handle = allocate(2);
    struct Case {
        const char* name;
        Regs in;
        std::uint8_t status;
    };
    // Handle 77 was never given. Logical page 2 lies past a 2-page handle (pages 0 and 1).
    // Physical page 4 lies past pages 0 to 3. 48h restores before any 47h save. Function 60h is
    // undefined.
    const Case cases[] = {
        {"map with a handle never given", {.ax = 0x4400, .bx = 0, .dx = 77}, 0x83},
        {"map a page beyond the handle", {.ax = 0x4400, .bx = 2, .dx = handle}, 0x8A},
        {"map into a fifth physical page", {.ax = 0x4404, .bx = 0, .dx = handle}, 0x8B},
        {"release a handle never given", {.ax = 0x4500, .dx = 77}, 0x83},
        {"pages of a handle never given", {.ax = 0x4C00, .dx = 77}, 0x83},
        {"restore without a saved map", {.ax = 0x4800, .dx = handle}, 0x8E},
        {"an undefined function", {.ax = 0x6000}, 0x84},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(int67(m(), c.in).ah(), c.status) << c.name;
    }
}

// 0x3FFF is the last byte of each 16 KiB physical page.
TEST_F(Ems, UnmappedPhysicalPagesReadFF) {
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(memory().read8(frame(p)), 0xFF);
        EXPECT_EQ(memory().read8(frame(p, 0x3FFF)), 0xFF);
        memory().write8(frame(p, 7), 0x12);
        EXPECT_EQ(memory().read8(frame(p, 7)), 0xFF) << "writes to nothing are lost";
    }
}

TEST_F(Ems, ThePageFrameIsAWindowOntoTheMappedPage) {
    const std::uint16_t handle = allocate(3);
    ASSERT_EQ(mapPage(0, 1, handle), 0);
    // Little-endian: EFh goes to 0x10 and BEh to 0x11. The write of 0x42 at 0x11 through page 3
    // turns the word into 0x42EF.
    memory().write16(frame(0, 0x10), 0xBEEF);
    // The same logical page in a second physical page shows the same bytes, at once.
    ASSERT_EQ(mapPage(3, 1, handle), 0);
    EXPECT_EQ(memory().read16(frame(3, 0x10)), 0xBEEF);
    memory().write8(frame(3, 0x11), 0x42);
    EXPECT_EQ(memory().read8(frame(0, 0x11)), 0x42);

    // Another logical page replaces the window's contents; mapping back brings them again.
    ASSERT_EQ(mapPage(0, 2, handle), 0);
    // Logical page 2 holds other bytes, so the word at 0x10 differs from what was written to
    // logical page 1.
    EXPECT_NE(memory().read16(frame(0, 0x10)), 0x42EF);
    memory().write8(frame(0, 0), 0x99);
    ASSERT_EQ(mapPage(0, 1, handle), 0);
    EXPECT_EQ(memory().read16(frame(0, 0x10)), 0x42EF);
    ASSERT_EQ(mapPage(1, 2, handle), 0);
    EXPECT_EQ(memory().read8(frame(1, 0)), 0x99);

    // Logical page FFFFh unmaps.
    ASSERT_EQ(mapPage(0, 0xFFFF, handle), 0);
    // FFFFh as the logical page unmaps the physical page, so both bytes read FFh.
    EXPECT_EQ(memory().read16(frame(0, 0x10)), 0xFFFF);
}

// Releasing a handle while one of its pages is mapped leaves that physical page reading FFh.
TEST_F(Ems, ReleasingAMappedHandleLeavesNothingInTheFrame) {
    const std::uint16_t handle = allocate(1);
    ASSERT_EQ(mapPage(2, 0, handle), 0);
    memory().write8(frame(2), 0x00);
    ASSERT_EQ(int67(m(), {.ax = 0x4500, .dx = handle}).ah(), 0);
    EXPECT_EQ(memory().read8(frame(2)), 0xFF);
    EXPECT_EQ(mapPage(2, 0, handle), 0x83) << "the handle is gone";
}

// mine saves the page map (47h) while theirs has logical pages 0 and 1 in physical pages 0 and 1.
// mine then maps its own pages, and restoring (48h) brings theirs back. A second save gives 8Dh.
// Releasing a handle that has a saved map gives 86h.
TEST_F(Ems, SaveAndRestoreThePageMap) {
    const std::uint16_t mine = allocate(2);
    const std::uint16_t theirs = allocate(2);
    ASSERT_EQ(mapPage(0, 0, theirs), 0);
    memory().write8(frame(0), 0x71);
    ASSERT_EQ(mapPage(1, 1, theirs), 0);

    ASSERT_EQ(int67(m(), {.ax = 0x4700, .dx = mine}).ah(), 0);
    EXPECT_EQ(int67(m(), {.ax = 0x4700, .dx = mine}).ah(), 0x8D) << "one saved map per handle";
    EXPECT_EQ(int67(m(), {.ax = 0x4500, .dx = mine}).ah(), 0x86)
        << "a handle with a saved map cannot be released";
    ASSERT_EQ(mapPage(0, 1, mine), 0);
    ASSERT_EQ(mapPage(1, 0xFFFF, mine), 0);
    memory().write8(frame(0), 0x33);

    ASSERT_EQ(int67(m(), {.ax = 0x4800, .dx = mine}).ah(), 0);
    EXPECT_EQ(memory().read8(frame(0)), 0x71) << "the other program's page is back";
    EXPECT_NE(memory().read8(frame(1)), 0xFF) << "and so is its second one";
    EXPECT_EQ(int67(m(), {.ax = 0x4800, .dx = mine}).ah(), 0x8E) << "the saved map is used up";
    ASSERT_EQ(mapPage(0, 1, mine), 0);
    // Logical page 1 of mine kept the 0x33 written while it was mapped.
    EXPECT_EQ(memory().read8(frame(0)), 0x33) << "the own page kept what was written";
}

TEST_F(Ems, CopyingARegionPageByPageThroughPhysicalPageZero) {
    // What a swap to expanded memory does: pages through one window, and back again.
    constexpr std::uint32_t bytes = 40000;
    const Linear region = FarPtr{0x3000, 0}.linear();
    for (std::uint32_t i = 0; i < bytes; ++i) {
        // i * 7 + i / 256, cut to a byte, shifts the pattern every 256 bytes, so bytes copied to
        // the wrong place would show.
        memory().write8(region + i, static_cast<std::uint8_t>(i * 7 + i / 256));
    }
    const std::uint16_t handle = allocate(static_cast<std::uint16_t>((bytes + 16383) / 16384));
    for (std::uint16_t page = 0; page * 16384u < bytes; ++page) {
        ASSERT_EQ(mapPage(0, page, handle), 0);
        const std::uint32_t n = std::min<std::uint32_t>(16384, bytes - page * 16384u);
        memory().copy(region + page * 16384u, frame(0).linear(), n);
    }
    // The region is zeroed between the two passes, so only the copy back from expanded memory can
    // restore it.
    memory().fill(region, bytes, 0);
    for (std::uint16_t page = 0; page * 16384u < bytes; ++page) {
        ASSERT_EQ(mapPage(0, page, handle), 0);
        const std::uint32_t n = std::min<std::uint32_t>(16384, bytes - page * 16384u);
        memory().copy(frame(0).linear(), region + page * 16384u, n);
    }
    for (std::uint32_t i = 0; i < bytes; ++i) {
        ASSERT_EQ(memory().read8(region + i), static_cast<std::uint8_t>(i * 7 + i / 256))
            << "byte " << i;
    }
}

// 51h resizes a handle and returns the new count in BX. Growing from 2 to 4 keeps page 0's byte.
// Shrinking to 1 drops logical page 1, which was mapped in physical page 1, leaving 16 - 1 = 15
// pages free.
TEST_F(Ems, ReallocateKeepsThePagesItKeeps) {
    const std::uint16_t handle = allocate(2);
    ASSERT_EQ(mapPage(0, 0, handle), 0);
    memory().write8(frame(0), 0x5C);
    ASSERT_EQ(mapPage(1, 1, handle), 0);
    Registers r = int67(m(), {.ax = 0x5100, .bx = 4, .dx = handle});
    EXPECT_EQ(r.ah(), 0);
    EXPECT_EQ(r.bx, 4);
    EXPECT_EQ(memory().read8(frame(0)), 0x5C);
    r = int67(m(), {.ax = 0x5100, .bx = 1, .dx = handle});
    EXPECT_EQ(r.ah(), 0);
    EXPECT_EQ(memory().read8(frame(1)), 0xFF) << "the dropped page leaves the frame";
    EXPECT_EQ(memory().read8(frame(0)), 0x5C);
    EXPECT_EQ(int67(m(), {.ax = 0x4200}).bx, 15);
}

// 4Dh writes a handle and page-count pair per handle to ES:DI and returns the number of handles in
// BX: system handle 0 with 0 pages, then the new handle with 3.
TEST_F(Ems, HandlePagesAndPageMapArrays) {
    const std::uint16_t handle = allocate(3);
    const FarPtr buffer{0x3000, 0};
    Registers r = int67(m(), {.ax = 0x4D00, .es = buffer.segment, .di = buffer.offset});
    ASSERT_EQ(r.ah(), 0);
    ASSERT_EQ(r.bx, 2);
    EXPECT_EQ(memory().read16(buffer), 0);
    EXPECT_EQ(memory().read16(buffer + 2), 0);
    EXPECT_EQ(memory().read16(buffer + 4), handle);
    EXPECT_EQ(memory().read16(buffer + 6), 3);

    // The whole page map out and in again (function 4Eh), and the mappable pages (58h).
    ASSERT_EQ(mapPage(2, 1, handle), 0);
    // 4E00h saves the map to ES:DI and 4E01h restores it from DS:SI. After the restore, physical
    // page 2 shows logical page 1 again, which is checked by reading the same byte through
    // physical page 0. 4E03h returns the save size, 16, in AL.
    ASSERT_EQ(int67(m(), {.ax = 0x4E00, .es = 0x3000, .di = 0x100}).ah(), 0);
    ASSERT_EQ(mapPage(2, 0xFFFF, handle), 0);
    ASSERT_EQ(int67(m(), {.ax = 0x4E01, .ds = 0x3000, .si = 0x100}).ah(), 0);
    memory().write8(frame(2), 0x44);
    ASSERT_EQ(mapPage(0, 1, handle), 0);
    EXPECT_EQ(memory().read8(frame(0)), 0x44);
    EXPECT_EQ(int67(m(), {.ax = 0x4E03}).al(), 16);

    // 58h returns the number of mappable pages in CX and writes 4-byte entries to ES:DI. Only the
    // first word of each entry, the segment kFrame + p * 0x400, is checked.
    r = int67(m(), {.ax = 0x5800, .es = 0x3000, .di = 0x200});
    ASSERT_EQ(r.ah(), 0);
    ASSERT_EQ(r.cx, 4);
    for (std::uint16_t p = 0; p < 4; ++p) {
        EXPECT_EQ(memory().read16(FarPtr{0x3000, static_cast<std::uint16_t>(0x200 + 4 * p)}),
                  kFrame + p * 0x400);
    }
}

} // namespace
} // namespace platform::drivers
