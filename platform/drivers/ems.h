#pragma once
// The expanded memory manager: pages of 16 KiB behind INT 67h, seen through a page frame of
// four physical pages at E000h. A mapped physical page is a window onto the logical page's
// storage (nothing is copied when a page is mapped); a physical page with nothing mapped reads
// FFh.
//
// The manager is a character device driver named "EMMXXXX0": its device header is at the start
// of its segment (C800h), where a program that looks at the INT 67h vector's segment finds the
// name at offset 0Ah, and DOS lists it among its devices, so that opening "EMMXXXX0" finds it.
//
// Functions (AH; AH = 00h on return is success, else the error code):
//   40h status; 41h page frame segment (BX); 42h unallocated and total pages (BX, DX);
//   43h allocate BX pages (handle in DX); 44h map logical page BX of handle DX into physical
//   page AL (BX = FFFFh unmaps); 45h release handle DX; 46h version (AL = 40h);
//   47h/48h save and restore the page map for handle DX; 4Bh open handles (BX);
//   4Ch pages of handle DX (BX); 4Dh pages of every handle (ES:DI, count in BX);
//   4Eh get/set the whole page map (AL = 00h-03h); 50h map several pages (AL = 00h by physical
//   page, 01h by segment; CX pairs at DS:SI); 51h reallocate handle DX to BX pages;
//   52h handle attributes (volatile only); 53h/54h handle names and directory;
//   58h mappable physical address array; 59h hardware information; 5Ah allocate (0 pages
//   allowed).
// Handle 0 belongs to the system: it is always open and holds no pages unless given some.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace platform::drivers {

// Status codes of the expanded memory manager (AH).
namespace ems_status {
constexpr std::uint8_t kOk = 0x00;
constexpr std::uint8_t kSoftwareFault = 0x80;
constexpr std::uint8_t kInvalidHandle = 0x83;
constexpr std::uint8_t kUndefinedFunction = 0x84;
constexpr std::uint8_t kNoHandles = 0x85;
constexpr std::uint8_t kSavedContext = 0x86; // the handle still has a saved page map
constexpr std::uint8_t kMoreThanTotal = 0x87;
constexpr std::uint8_t kMoreThanFree = 0x88;
constexpr std::uint8_t kZeroPages = 0x89;
constexpr std::uint8_t kLogicalPageRange = 0x8A;
constexpr std::uint8_t kPhysicalPageRange = 0x8B;
constexpr std::uint8_t kAlreadySaved = 0x8D;
constexpr std::uint8_t kNothingSaved = 0x8E;
constexpr std::uint8_t kBadSubfunction = 0x8F;
constexpr std::uint8_t kAttributeUnsupported = 0x91;
constexpr std::uint8_t kNameNotFound = 0xA0;
constexpr std::uint8_t kNameExists = 0xA1;
constexpr std::uint8_t kBadMappingArgument = 0xA3;
} // namespace ems_status

class ExpandedMemory {
  public:
    static constexpr std::uint32_t kPageBytes = Memory::kPageSize;
    static constexpr std::uint16_t kFrameSegment = 0xE000;
    static constexpr int kPhysicalPages = 4;
    static constexpr std::uint16_t kDriverSegment = 0xC800;
    static constexpr int kHandles = 255; // handle 0 included
    static constexpr std::uint8_t kVersion = 0x40;

    // `kb` is rounded down to whole pages.
    ExpandedMemory(Machine& machine, std::uint32_t kb);
    ExpandedMemory(const ExpandedMemory&) = delete;
    ExpandedMemory& operator=(const ExpandedMemory&) = delete;

    // The device header ("EMMXXXX0" at offset 0Ah), for DOS's device chain.
    static constexpr FarPtr deviceHeader() { return {kDriverSegment, 0}; }
    std::uint16_t totalPages() const { return static_cast<std::uint16_t>(storage_.size()); }
    std::uint16_t freePages() const;

  private:
    using Page = std::array<std::uint8_t, kPageBytes>;
    // What a physical page shows: a logical page of a handle, or nothing.
    struct Mapping {
        std::uint16_t handle = 0;
        std::uint16_t logical = 0;
        friend bool operator==(const Mapping&, const Mapping&) = default;
    };
    using PageMap = std::array<std::optional<Mapping>, kPhysicalPages>;
    struct Handle {
        bool open = false;
        std::vector<std::uint16_t> pages; // indices into storage_
        std::array<char, 8> name{};
        std::optional<PageMap> saved; // functions 47h and 48h
    };

    void service(Registers& r);
    std::uint8_t allocate(Registers& r, bool zeroAllowed);
    std::uint8_t map(std::uint8_t physical, std::uint16_t logical, std::uint16_t handle);
    std::uint8_t release(std::uint16_t handle);
    std::uint8_t reallocate(std::uint16_t handle, std::uint16_t pages);
    std::uint8_t pageMap(Registers& r);
    std::uint8_t mapMultiple(Registers& r);
    std::uint8_t handleName(Registers& r);
    std::uint8_t handleDirectory(Registers& r);
    std::uint8_t mappableAddresses(Registers& r);
    std::uint8_t hardwareInformation(Registers& r);

    bool validHandle(std::uint16_t handle) const;
    std::uint16_t openHandles() const;
    // Gives `count` free pages to the handle; false (and nothing given) when there are not so many.
    bool givePages(Handle& handle, std::uint16_t count);
    // Shows the mapping in the frame: the logical page's storage, or nothing (FFh).
    void show(int physical);
    void setMap(const PageMap& map);
    void writeMap(FarPtr to) const;
    PageMap readMap(FarPtr from) const;

    Machine& machine_;
    std::vector<std::unique_ptr<Page>> storage_; // a page's bytes are made when first given out
    std::vector<bool> pageInUse_;
    std::array<Handle, kHandles> handles_;
    PageMap map_;
};

} // namespace platform::drivers
