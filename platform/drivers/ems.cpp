/*
 * Emulates an expanded memory manager reached through interrupt 67h: the constructor writes a
 * character-device header named EMMXXXX0 and points vector 67h at a stub that calls service, which
 * dispatches on AH. Backing pages live in storage_, are handed out first-fit by givePages and are
 * tracked in pageInUse_; each open handle lists its storage indices as its logical pages. map_
 * records which handle's logical page each physical frame page shows, and show copies one entry
 * into the machine's memory map, so every change to map_ or to a handle's page list must be
 * followed by show.
 */
#include "platform/drivers/ems.h"

#include <algorithm>
#include <string_view>

namespace platform::drivers {

namespace {

// Marks an unmapped physical page in both words of a saved map entry; given as a logical page
// number, it asks map to unmap.
constexpr std::uint16_t kNoPage = 0xFFFF;
constexpr std::uint16_t kStubOffset = 0x0012;
// Each physical page takes 4 bytes in a saved map, a handle word then a logical page word; with 4
// physical pages that is 16 bytes.
constexpr std::uint16_t kMapBytes = ExpandedMemory::kPhysicalPages * 4;
constexpr std::size_t kFirstFramePage = ExpandedMemory::kFrameSegment * 16u / Memory::kPageSize;

// Segment where a physical page starts; for example, with 16384-byte pages, physical page 2 sits
// 800h paragraphs above the frame segment.
std::uint16_t physicalSegment(int physical) {
    return static_cast<std::uint16_t>(ExpandedMemory::kFrameSegment +
                                      physical * (ExpandedMemory::kPageBytes / 16));
}

} // namespace

// The page count is kb/16, capped at 7FFFh, so 1024 KB gives 64 pages; storage entries stay empty
// until givePages first hands them out.
ExpandedMemory::ExpandedMemory(Machine& machine, std::uint32_t kb)
    : machine_(machine), storage_(std::min<std::uint32_t>(kb / 16, 0x7FFF)),
      pageInUse_(storage_.size(), false) {
    // Handle 0 is the system handle: it is open from the start, and allocate never hands it out.
    handles_[0].open = true;
    Memory& m = machine_.memory();
    // The device header: no next device, a character device, and the name programs look for.
    const FarPtr header = deviceHeader();
    m.write32(header, 0xFFFFFFFF);
    m.write16(header + 4, 0x8000);
    // The strategy and interrupt entries both hold the stub's offset.
    m.write16(header + 6, kStubOffset);
    m.write16(header + 8, kStubOffset);
    constexpr std::string_view name = "EMMXXXX0";
    for (std::size_t i = 0; i < name.size(); ++i) {
        m.write8(header + static_cast<std::uint16_t>(0x0A + i), static_cast<std::uint8_t>(name[i]));
    }
    const FarPtr entry{kDriverSegment, kStubOffset};
    // The stub runs service on the caller's registers, and vector 67h points to the same stub, so
    // every EMS call arrives at service.
    machine_.placeStub(entry, machine_.addRoutine("expanded memory manager",
                                                  [this](Machine&, Registers& r) { service(r); }));
    machine_.setVector(0x67, entry);
    for (int p = 0; p < kPhysicalPages; ++p) {
        show(p);
    }
}

std::uint16_t ExpandedMemory::freePages() const {
    return static_cast<std::uint16_t>(std::count(pageInUse_.begin(), pageInUse_.end(), false));
}

bool ExpandedMemory::validHandle(std::uint16_t handle) const {
    return handle < kHandles && handles_[handle].open;
}

std::uint16_t ExpandedMemory::openHandles() const {
    return static_cast<std::uint16_t>(
        std::count_if(handles_.begin(), handles_.end(), [](const Handle& h) { return h.open; }));
}

// Takes the lowest free storage indices first and appends them to the handle's list. The free
// count is checked before anything changes, so a false return leaves all state as it was. Page
// storage is created on first use and kept after release, so a reused page comes back with its old
// contents.
bool ExpandedMemory::givePages(Handle& handle, std::uint16_t count) {
    if (count > freePages()) {
        return false;
    }
    for (std::size_t i = 0; i < storage_.size() && count > 0; ++i) {
        if (pageInUse_[i]) {
            continue;
        }
        pageInUse_[i] = true;
        if (!storage_[i]) {
            storage_[i] = std::make_unique<Page>();
        }
        handle.pages.push_back(static_cast<std::uint16_t>(i));
        --count;
    }
    return true;
}

// Requires the entry to name an open handle and a logical page inside its list; map, setMap and
// reallocate keep that true before calling here.
void ExpandedMemory::show(int physical) {
    Memory& m = machine_.memory();
    const std::size_t page = kFirstFramePage + static_cast<std::size_t>(physical);
    const auto& mapping = map_[static_cast<std::size_t>(physical)];
    if (!mapping) {
        m.unmap(page);
        return;
    }
    const auto index = handles_[mapping->handle].pages[mapping->logical];
    m.mapStorage(page, *storage_[index]);
}

void ExpandedMemory::setMap(const PageMap& map) {
    for (int p = 0; p < kPhysicalPages; ++p) {
        auto mapping = map[static_cast<std::size_t>(p)];
        // A page released since the map was saved is no longer there to show.
        if (mapping && (!validHandle(mapping->handle) ||
                        mapping->logical >= handles_[mapping->handle].pages.size())) {
            mapping.reset();
        }
        map_[static_cast<std::size_t>(p)] = mapping;
        show(p);
    }
}

void ExpandedMemory::writeMap(FarPtr to) const {
    Memory& m = machine_.memory();
    for (int p = 0; p < kPhysicalPages; ++p) {
        const auto& mapping = map_[static_cast<std::size_t>(p)];
        const FarPtr at = to + static_cast<std::uint16_t>(4 * p);
        m.write16(at, mapping ? mapping->handle : kNoPage);
        m.write16(at + 2, mapping ? mapping->logical : kNoPage);
    }
}

// Only the handle word marks an empty entry; logical pages are not checked here, so callers either
// validate the result or pass it to setMap, which drops stale entries.
ExpandedMemory::PageMap ExpandedMemory::readMap(FarPtr from) const {
    const Memory& m = machine_.memory();
    PageMap map;
    for (int p = 0; p < kPhysicalPages; ++p) {
        const FarPtr at = from + static_cast<std::uint16_t>(4 * p);
        const std::uint16_t handle = m.read16(at);
        if (handle != kNoPage) {
            map[static_cast<std::size_t>(p)] = Mapping{handle, m.read16(at + 2)};
        }
    }
    return map;
}

// The status is written to AH last, overwriting the function number; functions that return data in
// AL, BX, CX or DX set it before that write.
void ExpandedMemory::service(Registers& r) {
    std::uint8_t status = ems_status::kOk;
    switch (r.ah()) {
    case 0x40:
        break;
    case 0x41:
        r.bx = kFrameSegment;
        break;
    case 0x42:
        r.bx = freePages();
        r.dx = totalPages();
        break;
    case 0x43:
        status = allocate(r, false);
        break;
    case 0x44:
        status = map(r.al(), r.bx, r.dx);
        break;
    case 0x45:
        status = release(r.dx);
        break;
    case 0x46:
        r.setAl(kVersion);
        break;
    // Saves the current frame map in the handle; a second save before a restore fails, and release
    // refuses a handle that holds a save.
    case 0x47:
        if (!validHandle(r.dx)) {
            status = ems_status::kInvalidHandle;
        } else if (handles_[r.dx].saved) {
            status = ems_status::kAlreadySaved;
        } else {
            handles_[r.dx].saved = map_;
        }
        break;
    case 0x48:
        if (!validHandle(r.dx)) {
            status = ems_status::kInvalidHandle;
        } else if (!handles_[r.dx].saved) {
            status = ems_status::kNothingSaved;
        } else {
            setMap(*handles_[r.dx].saved);
            handles_[r.dx].saved.reset();
        }
        break;
    case 0x4B:
        r.bx = openHandles();
        break;
    case 0x4C:
        if (!validHandle(r.dx)) {
            status = ems_status::kInvalidHandle;
        } else {
            r.bx = static_cast<std::uint16_t>(handles_[r.dx].pages.size());
        }
        break;
    // Writes one 4-byte entry per open handle at ES:DI, the handle number then its page count; BX
    // gets how many entries were written.
    case 0x4D: {
        FarPtr at = r.esdi();
        for (std::uint16_t h = 0; h < kHandles; ++h) {
            if (handles_[h].open) {
                machine_.memory().write16(at, h);
                machine_.memory().write16(at + 2,
                                          static_cast<std::uint16_t>(handles_[h].pages.size()));
                at = at + 4;
            }
        }
        r.bx = openHandles();
        break;
    }
    case 0x4E:
        status = pageMap(r);
        break;
    case 0x50:
        status = mapMultiple(r);
        break;
    // BX reports the handle's page count after the call, so after a failed grow it holds the
    // unchanged size.
    case 0x51:
        status = reallocate(r.dx, r.bx);
        if (validHandle(r.dx)) {
            r.bx = static_cast<std::uint16_t>(handles_[r.dx].pages.size());
        }
        break;
    case 0x52:
        switch (r.al()) {
        case 0x00:
            if (!validHandle(r.dx)) {
                status = ems_status::kInvalidHandle;
            } else {
                r.setAl(0); // volatile
            }
            break;
        case 0x01:
            status = !validHandle(r.dx) ? ems_status::kInvalidHandle
                     : r.bl() == 0      ? ems_status::kOk
                                        : ems_status::kAttributeUnsupported;
            break;
        case 0x02:
            r.setAl(0); // only volatile handles
            break;
        default:
            status = ems_status::kBadSubfunction;
            break;
        }
        break;
    case 0x53:
        status = handleName(r);
        break;
    case 0x54:
        status = handleDirectory(r);
        break;
    case 0x58:
        status = mappableAddresses(r);
        break;
    case 0x59:
        status = hardwareInformation(r);
        break;
    case 0x5A:
        if (r.al() > 0x01) {
            status = ems_status::kBadSubfunction;
        } else {
            status = allocate(r, true);
        }
        break;
    default:
        status = ems_status::kUndefinedFunction;
        break;
    }
    r.setAh(status);
}

// The checks run in a fixed order: zero pages, no free handle, more than total, more than free, so
// a request failing several ways reports the first. The chosen handle is reset, clearing any old
// name and saved map; givePages cannot fail afterwards because the free count was already checked.
std::uint8_t ExpandedMemory::allocate(Registers& r, bool zeroAllowed) {
    const std::uint16_t count = r.bx;
    if (count == 0 && !zeroAllowed) {
        return ems_status::kZeroPages;
    }
    const auto free =
        std::find_if(handles_.begin() + 1, handles_.end(), [](const Handle& h) { return !h.open; });
    if (free == handles_.end()) {
        return ems_status::kNoHandles;
    }
    if (count > totalPages()) {
        return ems_status::kMoreThanTotal;
    }
    if (count > freePages()) {
        return ems_status::kMoreThanFree;
    }
    *free = Handle{};
    free->open = true;
    givePages(*free, count);
    r.dx = static_cast<std::uint16_t>(free - handles_.begin());
    return ems_status::kOk;
}

// A logical page of FFFFh unmaps instead of selecting a page: AL = 1 with BX = FFFFh clears
// physical page 1 for any open handle. Any other logical number must be below the handle's page
// count.
std::uint8_t ExpandedMemory::map(std::uint8_t physical, std::uint16_t logical,
                                 std::uint16_t handle) {
    if (!validHandle(handle)) {
        return ems_status::kInvalidHandle;
    }
    if (physical >= kPhysicalPages) {
        return ems_status::kPhysicalPageRange;
    }
    auto& mapping = map_[physical];
    if (logical == kNoPage) {
        mapping.reset();
    } else if (logical >= handles_[handle].pages.size()) {
        return ems_status::kLogicalPageRange;
    } else {
        mapping = Mapping{handle, logical};
    }
    show(physical);
    return ems_status::kOk;
}

// A handle holding a saved map is refused before anything is freed; otherwise shrinking it to zero
// returns its pages and unmaps any frame page that showed them.
std::uint8_t ExpandedMemory::release(std::uint16_t handle) {
    if (!validHandle(handle)) {
        return ems_status::kInvalidHandle;
    }
    if (handles_[handle].saved) {
        return ems_status::kSavedContext;
    }
    reallocate(handle, 0);
    // The system handle stays open; its pages go back.
    if (handle != 0) {
        handles_[handle] = Handle{};
    }
    return ems_status::kOk;
}

// Growing appends pages and leaves the frame untouched. Shrinking, or asking for the same count,
// frees the pages at the end of the list and unmaps any physical page that showed one of them:
// shrinking a 5-page handle to 3 frees its logical pages 3 and 4.
std::uint8_t ExpandedMemory::reallocate(std::uint16_t handle, std::uint16_t pages) {
    if (!validHandle(handle)) {
        return ems_status::kInvalidHandle;
    }
    Handle& h = handles_[handle];
    if (pages > h.pages.size()) {
        const auto more = static_cast<std::uint16_t>(pages - h.pages.size());
        if (pages > totalPages()) {
            return ems_status::kMoreThanTotal;
        }
        if (!givePages(h, more)) {
            return ems_status::kMoreThanFree;
        }
        return ems_status::kOk;
    }
    for (std::size_t i = pages; i < h.pages.size(); ++i) {
        pageInUse_[h.pages[i]] = false;
    }
    h.pages.resize(pages);
    for (int p = 0; p < kPhysicalPages; ++p) {
        auto& mapping = map_[static_cast<std::size_t>(p)];
        if (mapping && mapping->handle == handle && mapping->logical >= pages) {
            mapping.reset();
            show(p);
        }
    }
    return ems_status::kOk;
}

std::uint8_t ExpandedMemory::pageMap(Registers& r) {
    switch (r.al()) {
    case 0x00:
        writeMap(r.esdi());
        return ems_status::kOk;
    case 0x01:
    case 0x02: {
        // The incoming map is read and fully checked before anything is written, so a bad entry
        // leaves the frame unchanged, and for AL 2 a save area that overlaps the source cannot
        // corrupt the map being loaded.
        const PageMap map = readMap(r.dssi());
        for (const auto& mapping : map) {
            if (mapping && (!validHandle(mapping->handle) ||
                            mapping->logical >= handles_[mapping->handle].pages.size())) {
                return ems_status::kBadMappingArgument;
            }
        }
        if (r.al() == 0x02) {
            writeMap(r.esdi());
        }
        setMap(map);
        return ems_status::kOk;
    }
    case 0x03:
        r.setAl(static_cast<std::uint8_t>(kMapBytes));
        return ems_status::kOk;
    default:
        return ems_status::kBadSubfunction;
    }
}

// Reads CX 4-byte entries from DS:SI for handle DX, each a logical page and then a physical page
// number (AL 0) or a segment (AL 1). It stops at the first failing entry, and the entries before
// it stay mapped.
std::uint8_t ExpandedMemory::mapMultiple(Registers& r) {
    if (r.al() > 0x01) {
        return ems_status::kBadSubfunction;
    }
    Memory& m = machine_.memory();
    for (std::uint16_t i = 0; i < r.cx; ++i) {
        const FarPtr entry = r.dssi() + static_cast<std::uint16_t>(4 * i);
        const std::uint16_t logical = m.read16(entry);
        std::uint16_t where = m.read16(entry + 2);
        if (r.al() == 0x01) {
            int physical = 0;
            // A segment must equal a frame page's start exactly; one that matches no page becomes
            // FFh.
            while (physical < kPhysicalPages && physicalSegment(physical) != where) {
                ++physical;
            }
            where = static_cast<std::uint16_t>(physical < kPhysicalPages ? physical : 0xFF);
        }
        const std::uint8_t status =
            map(static_cast<std::uint8_t>(std::min<std::uint16_t>(where, 0xFF)), logical, r.dx);
        if (status != ems_status::kOk) {
            return status;
        }
    }
    return ems_status::kOk;
}

std::uint8_t ExpandedMemory::handleName(Registers& r) {
    if (!validHandle(r.dx)) {
        return ems_status::kInvalidHandle;
    }
    Memory& m = machine_.memory();
    Handle& h = handles_[r.dx];
    switch (r.al()) {
    case 0x00:
        for (std::uint16_t i = 0; i < 8; ++i) {
            m.write8(r.esdi() + i, static_cast<std::uint8_t>(h.name[i]));
        }
        return ems_status::kOk;
    case 0x01: {
        std::array<char, 8> name{};
        for (std::uint16_t i = 0; i < 8; ++i) {
            name[i] = static_cast<char>(m.read8(r.dssi() + i));
        }
        // An all-zero name is left out of the duplicate check, so any number of handles may be
        // unnamed.
        const bool blank = name == std::array<char, 8>{};
        for (std::uint16_t other = 0; other < kHandles && !blank; ++other) {
            if (other != r.dx && handles_[other].open && handles_[other].name == name) {
                return ems_status::kNameExists;
            }
        }
        h.name = name;
        return ems_status::kOk;
    }
    default:
        return ems_status::kBadSubfunction;
    }
}

// AL 0 writes a 10-byte entry per open handle, its number then its 8 name bytes, and returns the
// count in AL; AL 1 returns in DX the handle with the given name, and an all-zero name never
// matches; AL 2 gives the handle table size in BX.
std::uint8_t ExpandedMemory::handleDirectory(Registers& r) {
    Memory& m = machine_.memory();
    switch (r.al()) {
    case 0x00: {
        FarPtr at = r.esdi();
        for (std::uint16_t h = 0; h < kHandles; ++h) {
            if (!handles_[h].open) {
                continue;
            }
            m.write16(at, h);
            for (std::uint16_t i = 0; i < 8; ++i) {
                m.write8(at + static_cast<std::uint16_t>(2 + i),
                         static_cast<std::uint8_t>(handles_[h].name[i]));
            }
            at = at + 10;
        }
        r.setAl(static_cast<std::uint8_t>(openHandles()));
        return ems_status::kOk;
    }
    case 0x01: {
        std::array<char, 8> name{};
        for (std::uint16_t i = 0; i < 8; ++i) {
            name[i] = static_cast<char>(m.read8(r.dssi() + i));
        }
        for (std::uint16_t h = 0; h < kHandles; ++h) {
            if (handles_[h].open && handles_[h].name == name && name != std::array<char, 8>{}) {
                r.dx = h;
                return ems_status::kOk;
            }
        }
        return ems_status::kNameNotFound;
    }
    case 0x02:
        r.bx = kHandles;
        return ems_status::kOk;
    default:
        return ems_status::kBadSubfunction;
    }
}

// AL 0 writes one 4-byte entry per physical page, its segment then its number, from the frame
// start upward; both forms return the page count in CX.
std::uint8_t ExpandedMemory::mappableAddresses(Registers& r) {
    switch (r.al()) {
    case 0x00:
        for (int p = 0; p < kPhysicalPages; ++p) {
            const FarPtr at = r.esdi() + static_cast<std::uint16_t>(4 * p);
            machine_.memory().write16(at, physicalSegment(p));
            machine_.memory().write16(at + 2, static_cast<std::uint16_t>(p));
        }
        r.cx = kPhysicalPages;
        return ems_status::kOk;
    case 0x01:
        r.cx = kPhysicalPages;
        return ems_status::kOk;
    default:
        return ems_status::kBadSubfunction;
    }
}

// Raw pages are the same as standard pages here, so AL 1 repeats function 42h's counts, and AL 0
// reports a raw page size in paragraphs, no alternate or DMA register sets, and a save area the
// size of one written map.
std::uint8_t ExpandedMemory::hardwareInformation(Registers& r) {
    switch (r.al()) {
    case 0x00: {
        Memory& m = machine_.memory();
        const FarPtr at = r.esdi();
        m.write16(at, static_cast<std::uint16_t>(kPageBytes / 16)); // raw page, paragraphs
        m.write16(at + 2, 0);                                       // alternate register sets
        m.write16(at + 4, kMapBytes);                               // context save area
        m.write16(at + 6, 0);                                       // DMA register sets
        m.write16(at + 8, 0);                                       // DMA channel operation
        return ems_status::kOk;
    }
    case 0x01:
        r.bx = freePages();
        r.dx = totalPages();
        return ems_status::kOk;
    default:
        return ems_status::kBadSubfunction;
    }
}

} // namespace platform::drivers
