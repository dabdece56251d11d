#pragma once
// The machine's memory: 1 MiB of conventional and upper memory plus the HMA, as bytes.
//
// The address space is divided into 16 KiB pages. Each page is backed by the machine's own
// bytes, by storage lent by a device (an expanded-memory page mapped into the page frame:
// accesses go straight to that storage, nothing is copied), by a device handler (planar video
// memory behind the sequencer and graphics controller), or by nothing (reads FFh, writes are lost).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/address.h"

namespace platform {

// A device that decodes accesses to its pages itself.
class MemoryDevice {
  public:
    virtual ~MemoryDevice() = default;
    virtual std::uint8_t read(Linear address) = 0;
    virtual void write(Linear address, std::uint8_t value) = 0;
};

class Memory {
  public:
    static constexpr std::uint32_t kPageSize = 0x4000;
    static constexpr Linear kConventionalEnd = 0x100000; // 1 MiB
    static constexpr Linear kEnd = 0x10FFF0;             // FFFF:FFFF + 1, the end of the HMA
    static constexpr std::size_t kPageCount = 0x110000 / kPageSize;

    Memory();
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // The A20 gate: when off, addresses wrap at 1 MiB as on an 8086.
    bool a20() const { return a20_; }
    void setA20(bool on) { a20_ = on; }

    Linear linear(FarPtr p) const { return wrap(p.linear()); }

    std::uint8_t read8(Linear a) const;
    void write8(Linear a, std::uint8_t v);
    std::uint16_t read16(Linear a) const;
    void write16(Linear a, std::uint16_t v);
    std::uint32_t read32(Linear a) const;
    void write32(Linear a, std::uint32_t v);

    std::uint8_t read8(FarPtr p) const { return read8(p.linear()); }
    void write8(FarPtr p, std::uint8_t v) { write8(p.linear(), v); }
    // Word and dword accesses through a far pointer wrap inside the segment, as the CPU does.
    std::uint16_t read16(FarPtr p) const;
    void write16(FarPtr p, std::uint16_t v);
    std::uint32_t read32(FarPtr p) const;
    void write32(FarPtr p, std::uint32_t v);
    FarPtr readFar(FarPtr p) const { return FarPtr::fromDword(read32(p)); }
    void writeFar(FarPtr p, FarPtr v) { write32(p, v.dword()); }

    // Bulk moves go through the page mapping and the A20 gate exactly as byte accesses do, a
    // page at a time, so a swap of a whole program costs about what copying its bytes costs.
    void read(Linear a, std::span<std::uint8_t> out) const;
    void write(Linear a, std::span<const std::uint8_t> in);
    void fill(Linear a, std::uint32_t count, std::uint8_t value);
    void copy(Linear from, Linear to, std::uint32_t count); // correct for overlapping ranges
    // Swaps the contents of two ranges, which must not overlap.
    void exchange(Linear a, Linear b, std::uint32_t count);

    // Page mapping. `page` is linear address / kPageSize.
    void mapStorage(std::size_t page,
                    std::span<std::uint8_t> storage); // storage.size() == kPageSize
    void mapDevice(std::size_t page, MemoryDevice& device);
    void unmap(std::size_t page);
    void mapOwn(std::size_t page); // back to the machine's own bytes

  private:
    struct Page {
        std::uint8_t* bytes = nullptr; // direct storage, or null
        MemoryDevice* device = nullptr;
    };
    // A stretch of addresses that one page backs the same way: from `at` (wrapped) for
    // `length` bytes, in `bytes` when the page is direct storage.
    struct Run {
        Linear at;
        std::uint32_t length;
        std::uint8_t* bytes;
        MemoryDevice* device;
    };
    // The run that starts at `a`, at most `count` bytes long.
    Run run(Linear a, std::uint32_t count) const;

    Linear wrap(Linear a) const { return a20_ ? a : (a & (kConventionalEnd - 1)); }
    const Page& page(Linear a) const { return pages_[a / kPageSize]; }

    std::vector<std::uint8_t> own_;
    std::array<Page, kPageCount> pages_{};
    bool a20_ = false;
};

} // namespace platform
