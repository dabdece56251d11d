// Swapping to expanded and extended memory: which medium is chosen, how much of it, and the bytes
// it holds before, during and after a pop-up, read back through the drivers as a program would.

#include <memory>
#include <vector>

#include "tests/popup/popup_fixture.h"

namespace popup::testing {
namespace {

namespace kernel_data = kernel::kernel_data;
namespace kernel_segment = kernel::kernel_segment;
namespace swap_flag = kernel::swap_flag;
using platform::Machine;

// Bytes of an EMS handle's storage, as a program reads them: page by page through the frame.
std::vector<std::uint8_t> readEms(Process& p, std::uint16_t handle, std::uint32_t offset,
                                  std::uint32_t count) {
    // The EMS functions are called through INT 67h: 41h returns the page frame segment in BX, 47h
    // saves the page map, 44h maps a logical page into physical page 0, and 48h restores the map.
    std::vector<std::uint8_t> bytes;
    const std::uint16_t frame = call(p, 0x67, 0x4100).bx;
    // The page map is saved before any page is mapped and restored at the end, so the caller's
    // mapping is put back.
    call(p, 0x67, 0x4700, [&](Registers& r) { r.dx = handle; });
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = offset + i;
        // A new logical page is mapped at the first byte and whenever a 16 KB boundary is crossed.
        // For offset 16380 and count 8, page 0 is mapped for frame offsets 16380–16383, then page
        // 1 for offsets 0–3.
        if (i == 0 || at % 16384 == 0) {
            call(p, 0x67, 0x4400, [&](Registers& r) {
                r.bx = static_cast<std::uint16_t>(at / 16384);
                r.dx = handle;
            });
        }
        bytes.push_back(
            p.machine().memory().read8(FarPtr{frame, static_cast<std::uint16_t>(at % 16384)}));
    }
    call(p, 0x67, 0x4800, [&](Registers& r) { r.dx = handle; });
    return bytes;
}

// Bytes of an XMS block, moved to conventional memory by the driver.
std::vector<std::uint8_t> readXms(Process& p, std::uint16_t handle, std::uint32_t offset,
                                  std::uint32_t count) {
    // INT 2Fh with AX=4310h returns the XMS driver's entry point in ES:BX.
    const Registers entry = call(p, 0x2F, 0x4310);
    auto& m = p.machine().memory();
    // The move record and the buffer are both placed in the reading program's own segment, at
    // 0x400 and 0x800.
    const FarPtr record{p.imageSegment(), 0x400};
    const FarPtr buffer{p.imageSegment(), 0x800};
    // XMS moves take an even length, so odd counts are rounded up: 7 becomes 8. The extra byte is
    // copied into the buffer but never returned.
    m.write32(record, (count + 1) & ~1u);
    m.write16(record + 4, handle);
    m.write32(record + 6, offset);
    // Destination handle 0 makes the destination offset a segment:offset pointer into conventional
    // memory.
    m.write16(record + 10, 0);
    m.write32(record + 12, buffer.dword());
    Registers r = p.registers();
    // AH=0Bh is the XMS move function; DS:SI points at the move record.
    r.ax = 0x0B00;
    r.ds = record.segment;
    r.si = record.offset;
    p.machine().callFar(FarPtr{entry.es, entry.bx}, r);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        bytes[i] = m.read8(buffer + static_cast<std::uint16_t>(i));
    }
    return bytes;
}

// These are the bytes the foreground program's pattern should hold at offsets 0 through count−1.
std::vector<std::uint8_t> patternBytes(std::uint32_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        bytes[i] = pattern(i);
    }
    return bytes;
}

// The name as a length byte, 6, followed by its six characters. The tests expect these bytes at
// the start of the program's data segment in the stored image.
const std::vector<std::uint8_t> kProgramName{6, 'H', 'O', 'P', 'O', 'U', 'T'};

class MemorySwapTest : public PopupTest {
  protected:
    // The harness options are passed through so that subclasses can give the machine different
    // memory.
    explicit MemorySwapTest(platform::host::HarnessOptions options = Options())
        : PopupTest(std::move(options)) {}

    // Offsets in the stored image, with the region starting at `regionStart`: the foreground's
    // pattern (while it runs), and the start of the program's data segment.
    std::uint32_t regionLinear(std::uint16_t regionStart) {
        // The kernel segment lies image::kKernel paragraphs above the resident PSP, and the region
        // starts regionStart bytes into that segment.
        return FarPtr{static_cast<std::uint16_t>(residentPsp() + image::kKernel), regionStart}
            .linear();
    }
    // The pattern is located by finding the self-owned memory block named FRONT and going 0x110
    // paragraphs past it. The result is a distance from the region start, which is the pattern's
    // offset in the stored image.
    std::uint32_t patternOffset(std::uint16_t regionStart = kernel_segment::kRegionStart) {
        std::uint16_t front = 0;
        pc().dos().arena().forEachBlock([&](platform::dos::Mcb mcb) {
            // A block that owns itself is a program's own block. If there are several matches, the
            // last one wins; if there is none, front stays 0.
            if (mcb.owner() == mcb.block() && mcb.name() == "FRONT") {
                front = mcb.block();
            }
        });
        return FarPtr{static_cast<std::uint16_t>(front + 0x110), 0}.linear() -
               regionLinear(regionStart);
    }
    // This is where the start of the data segment falls in the stored image, measured from the
    // normal region start.
    std::uint32_t dataOffset() {
        return FarPtr{static_cast<std::uint16_t>(residentPsp() + image::kData), 0}.linear() -
               regionLinear(kernel_segment::kRegionStart);
    }

    // Runs `look` inside a program of its own, now, and returns what it read.
    std::vector<std::uint8_t> peek(std::function<std::vector<std::uint8_t>(Process&)> look) {
        // The result is shared between this function and the lambda copied into the installed
        // program, so what the program writes can be read back after start returns.
        auto seen = std::make_shared<std::vector<std::uint8_t>>();
        pc().install("PEEK.EXE", {[look, seen](Process& p) {
                                      *seen = look(p);
                                      return 0;
                                  },
                                  0x0100, 0x0800, 0, 0x1000});
        pc().start("PEEK.EXE");
        return *seen;
    }
};

// EMS is chosen when plain hopout runs on this machine with both EMS and XMS available.
TEST_F(MemorySwapTest, ExpandedMemoryIsTheFirstChoiceAndHoldsTheImageOrTheForeground) {
    EXPECT_EQ(hopout(""), std::string(kSignOn) + kGoingResident);
    EXPECT_FALSE(pc().fileExists("!HOPOUT1.SWP"));
    View d = kernelData();
    EXPECT_EQ(swapFlags() & (swap_flag::kEms | swap_flag::kXms), swap_flag::kEms);
    // SwapBytes is rounded up to whole 16 KB pages. For example, 40000 bytes gives
    // (40000+16383)/16384 = 3 pages.
    EXPECT_EQ(d.get(kernel_data::EmsPagesNeeded), (d.get(kernel_data::SwapBytes) + 16383) / 16384);
    // The resident part is the kernel plus 401 paragraphs, which is kRegionStart rounded up.
    EXPECT_EQ(residentParagraphs(), image::kKernel + 401);
    // The memory is fast: the swap messages are not worth showing.
    EXPECT_EQ(d.get(kernel_data::SwapMessagesOn), 0);
    const std::uint16_t handle = d.get(kernel_data::SwapHandle);

    // While the pop-up runs, the stand-in command processor looks at the handle's pages.
    std::vector<std::uint8_t> during;
    // The shell's lambda captures at by reference. It is only set once FRONT is running, before
    // the pop-up reads it.
    std::uint32_t at = 0;
    pc().install("TESTSHEL.COM",
                 TestShell([&](Process& p) { during = readEms(p, handle, at, 256); }));
    const std::uint32_t data = dataOffset();
    // Before FRONT starts, the handle already holds the program's image, and its data segment
    // begins with the name.
    EXPECT_EQ(peek([&](Process& p) { return readEms(p, handle, data, 7); }), kProgramName);
    pc().start("FRONT.EXE");
    at = patternOffset();
    popUp();
    EXPECT_FALSE(pc().fileExists("!HOPOUT3.SWP")); // the shell swap is in expanded memory too
    pc().press(Key::Enter);
    // During the pop-up, the handle held FRONT's pattern at its image offset, meaning the
    // foreground had been moved into expanded memory.
    EXPECT_EQ(during, patternBytes(256));
    pc().type("q");
    // The last 21 characters of output are FRONT's own report after it is back in memory.
    EXPECT_EQ(pc().output().substr(pc().output().size() - 21), "got q, memory intact\n");
    // After the pop-up, the handle holds the program's image again.
    EXPECT_EQ(peek([&](Process& p) { return readEms(p, handle, data, 7); }), kProgramName);
}

TEST_F(MemorySwapTest, OneSwapFileMeansNothingToExpandedMemory) {
    // The /1 option leaves the single-file flag clear when EMS is in use, and the resident size
    // stays at 401 paragraphs.
    hopout(" /1");
    EXPECT_EQ(swapFlags() & (swap_flag::kEms | swap_flag::kSingleFile), swap_flag::kEms);
    EXPECT_EQ(residentParagraphs(), image::kKernel + 401);
}

TEST_F(MemorySwapTest, ExtendedMemoryKeepsTwoImagesAndSwitchesBetweenThem) {
    hopout(" /X");
    View d = kernelData();
    EXPECT_EQ(swapFlags() & (swap_flag::kEms | swap_flag::kXms | swap_flag::kUpperXmsImage),
              swap_flag::kXms);
    const std::uint32_t swapBytes = d.get(kernel_data::SwapBytes);
    // With XMS, the count is in KB and covers two images. For example, a SwapBytes of 30001 gives
    // (60002+1023)/1024 = 59.
    EXPECT_EQ(d.get(kernel_data::EmsPagesNeeded), (2 * swapBytes + 1023) / 1024);
    const std::uint16_t handle = d.get(kernel_data::SwapHandle);
    // The upper image starts at SwapBytes rounded up to an even number, for example 30001 becomes
    // 30002, which keeps XMS offsets even.
    const std::uint32_t upper = (swapBytes + 1) & ~1u;
    std::vector<std::uint8_t> during;
    std::uint16_t flagsDuring = 0;
    std::uint32_t at = 0;
    pc().install("TESTSHEL.COM", TestShell([&](Process& p) {
                     during = readXms(p, handle, upper + at, 256);
                     flagsDuring = swapFlags();
                 }));
    const std::uint32_t data = dataOffset();
    EXPECT_EQ(peek([&](Process& p) { return readXms(p, handle, data, 7); }), kProgramName);
    pc().start("FRONT.EXE");
    at = patternOffset();
    popUp();
    pc().press(Key::Enter);
    EXPECT_NE(flagsDuring & swap_flag::kUpperXmsImage, 0); // the foreground is in the upper image
    EXPECT_EQ(during, patternBytes(256));
    EXPECT_EQ(swapFlags() & swap_flag::kUpperXmsImage, 0);
    pc().type("q");
    EXPECT_EQ(pc().output().substr(pc().output().size() - 21), "got q, memory intact\n");
}

TEST_F(MemorySwapTest, ExtendedMemoryInOneBlockExchangesThroughTheBuffer) {
    // With /X /1 there is a single image. The KB count covers just that one image, and the
    // resident part grows to 554 paragraphs.
    hopout(" /X /1");
    View d = kernelData();
    EXPECT_EQ(swapFlags() & (swap_flag::kXms | swap_flag::kSingleFile),
              swap_flag::kXms | swap_flag::kSingleFile);
    EXPECT_EQ(d.get(kernel_data::EmsPagesNeeded), (d.get(kernel_data::SwapBytes) + 1023) / 1024);
    EXPECT_EQ(residentParagraphs(), image::kKernel + 554);
    const std::uint16_t handle = d.get(kernel_data::SwapHandle);
    std::vector<std::uint8_t> during;
    pc().start("FRONT.EXE");
    // Here the offset is measured from the single-file region start, because that is where the
    // stored image begins in this mode.
    const std::uint32_t patternAt = patternOffset(kernel_segment::kSingleFileRegionStart);
    pc().install("TESTSHEL.COM",
                 TestShell([&](Process& p) { during = readXms(p, handle, patternAt, 256); }));
    popUp();
    pc().press(Key::Enter);
    EXPECT_EQ(during, patternBytes(256));
    pc().type("q");
    EXPECT_EQ(pc().output().substr(pc().output().size() - 21), "got q, memory intact\n");
}

TEST_F(MemorySwapTest, UnloadingGivesTheMemoryBack) {
    const auto freeEmsPages = [&] {
        return peek([](Process& p) {
            // INT 67h function 42h returns the number of unallocated pages in BX. It is packed low
            // byte first into the byte vector that peek returns.
            const std::uint16_t pages = call(p, 0x67, 0x4200).bx;
            return std::vector<std::uint8_t>{static_cast<std::uint8_t>(pages & 0xFF),
                                             static_cast<std::uint8_t>(pages >> 8)};
        });
    };
    const auto before = freeEmsPages();
    hopout("");
    // Loading takes EMS pages, and unloading with /U must return exactly as many as were taken.
    EXPECT_NE(freeEmsPages(), before);
    EXPECT_EQ(hopout(" /U"), std::string(kSignOn) + "HOPOUT unloaded\n");
    EXPECT_EQ(freeEmsPages(), before);
}

class SmallExpandedMemoryTest : public MemorySwapTest {
  protected:
    // This machine has only 64 KB of EMS and no extended memory.
    SmallExpandedMemoryTest()
        : MemorySwapTest(Options([](auto& o) {
              o.machine.expandedKb = 64;
              o.machine.extendedKb = 0;
          })) {}
};

// With too little memory available, no memory flag is set. Swapping goes to the disk file, and the
// swap messages are switched on.
TEST_F(SmallExpandedMemoryTest, TooLittleMemoryLeavesTheDisk) {
    hopout("");
    EXPECT_EQ(swapFlags() & (swap_flag::kEms | swap_flag::kXms), 0);
    EXPECT_TRUE(pc().fileExists("!HOPOUT1.SWP"));
    EXPECT_EQ(kernelData().get(kernel_data::SwapMessagesOn), 1);
}

} // namespace
} // namespace popup::testing
