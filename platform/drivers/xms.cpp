/*
 * Implements the extended memory driver, which programs reach by a far call to a ROM stub, and the
 * multiplex hook that reports that stub's address. service dispatches on AH and finishes through
 * succeed or fail, which leave AX = 1, or AX = 0 with the error code in BL. Blocks live in a fixed
 * table of kHandles slots, and a slot's index plus one is its handle. Each block is placed by a
 * KiB offset from kBase inside one host buffer, which bytes creates on first use. The A20 gate is
 * recomputed from a global flag and a local count whenever either changes, and a move opens the
 * gate only for the length of its copy.
 */
#include "platform/drivers/xms.h"

#include <algorithm>
#include <cstring>

#include "platform/drivers/multiplex.h"

namespace platform::drivers {

namespace {

constexpr std::uint32_t kKb = 1024;
constexpr std::uint8_t kMultiplexId = 0x43;
// Conventional memory and the HMA: what a real-mode address can reach.
constexpr std::uint32_t kRealModeEnd = 0x110000;

} // namespace

// The service routine becomes a far-returning ROM stub whose address multiplex function 10h hands
// out. The final setA20 drives the gate closed, because no global or local enable is held yet.
ExtendedMemory::ExtendedMemory(Machine& machine, std::uint32_t kb)
    : machine_(machine), totalKb_(kb), blocks_(kHandles) {
    entry_ = machine_.romStub(machine_.addRoutine(
        "XMS driver", [this](Machine&, Registers& r) { service(r); }, Return::Far));
    hookMultiplex(machine_, kMultiplexId, "XMS driver installation",
                  [this](Registers& r) { multiplex(r); });
    setA20();
}

void ExtendedMemory::multiplex(Registers& r) {
    // AL 00h is the installation check, answered with 80h. AL 10h returns the entry point in
    // ES:BX. Any other subfunction leaves the registers untouched.
    switch (r.al()) {
    case 0x00:
        r.setAl(0x80);
        break;
    case 0x10:
        r.es = entry_.segment;
        r.bx = entry_.offset;
        break;
    default:
        break;
    }
}

// Only BL is written besides AX, so BH keeps whatever the caller had in it.
void ExtendedMemory::fail(Registers& r, std::uint8_t error) {
    r.ax = 0;
    r.setBl(error);
}

// The gate is open while the global enable is held or at least one local enable is outstanding.
// For example, two 05h calls and one 06h leave localA20_ at 1 and the gate open.
void ExtendedMemory::setA20() {
    machine_.memory().setA20(globalA20_ || localA20_ > 0);
}

// Each caller drops its own hold before coming here. The gate is then recomputed, and error 94h is
// reported when the other kind of hold keeps it open, as with 04h while a local enable is
// outstanding.
void ExtendedMemory::disableA20(Registers& r) {
    setA20();
    // Another enabling still holds the gate open.
    if (machine_.memory().a20()) {
        fail(r, xms_error::kA20StillEnabled);
    } else {
        succeed(r);
    }
}

void ExtendedMemory::service(Registers& r) {
    switch (r.ah()) {
    case 0x00:
        // The version and revision numbers go into AX and BX as they are, not as success codes.
        r.ax = kVersion;
        r.bx = kRevision;
        r.dx = 1; // the HMA exists
        break;
    case 0x01:
        // The HMA has a single owner, so a second request fails until 02h releases it. No size in
        // DX is checked.
        if (hmaInUse_) {
            fail(r, xms_error::kHmaInUse);
        } else {
            hmaInUse_ = true;
            succeed(r);
        }
        break;
    case 0x02:
        if (!hmaInUse_) {
            fail(r, xms_error::kHmaNotAllocated);
        } else {
            hmaInUse_ = false;
            succeed(r);
        }
        break;
    case 0x03:
        globalA20_ = true;
        setA20();
        succeed(r);
        break;
    case 0x04:
        // Only the global hold is cleared; local enables counted by 05h stay in force.
        globalA20_ = false;
        disableA20(r);
        break;
    case 0x05:
        ++localA20_;
        setA20();
        succeed(r);
        break;
    case 0x06:
        // Unbalanced 06h calls stop at zero instead of wrapping the unsigned count.
        if (localA20_ > 0) {
            --localA20_;
        }
        disableA20(r);
        break;
    case 0x07:
        // AX carries the gate state (1 open, 0 closed), and BL = 0 reports that the query itself
        // worked.
        r.ax = machine_.memory().a20() ? 1 : 0;
        r.setBl(0);
        break;
    case 0x08:
        // Both sizes are clamped to 16 bits, so with 70000 KiB free AX and DX both read FFFFh. AX
        // = 0 means no room is left and is reported as A0h.
        r.ax = static_cast<std::uint16_t>(std::min<std::uint32_t>(largestFreeKb(), 0xFFFF));
        r.dx = static_cast<std::uint16_t>(std::min<std::uint32_t>(freeKb(), 0xFFFF));
        r.setBl(r.ax == 0 ? xms_error::kAllAllocated : 0);
        break;
    case 0x09:
        allocate(r);
        break;
    case 0x0A:
        // A locked block can't be freed. Resetting the slot to a default Block clears used, which
        // makes the handle invalid and lets the slot be reused.
        if (Block* b = handleBlock(r.dx); b == nullptr) {
            fail(r, xms_error::kInvalidHandle);
        } else if (b->locks > 0) {
            fail(r, xms_error::kLocked);
        } else {
            *b = Block{};
            succeed(r);
        }
        break;
    case 0x0B:
        move(r);
        break;
    case 0x0C:
        if (Block* b = handleBlock(r.dx); b == nullptr) {
            fail(r, xms_error::kInvalidHandle);
        } else if (b->locks == 0xFF) {
            fail(r, xms_error::kLockOverflow);
        } else {
            ++b->locks;
            const std::uint32_t address = kBase + b->startKb * kKb;
            r.dx = static_cast<std::uint16_t>(address >> 16);
            r.bx = static_cast<std::uint16_t>(address & 0xFFFF);
            succeed(r);
        }
        break;
    case 0x0D:
        if (Block* b = handleBlock(r.dx); b == nullptr) {
            fail(r, xms_error::kInvalidHandle);
        } else if (b->locks == 0) {
            fail(r, xms_error::kNotLocked);
        } else {
            --b->locks;
            succeed(r);
        }
        break;
    case 0x0E:
        handleInformation(r);
        break;
    case 0x0F:
        reallocate(r);
        break;
    case 0x10:
        // DX = 0 reports that no upper memory block of any size exists.
        r.dx = 0; // the largest upper memory block there is
        fail(r, xms_error::kNoUpperMemory);
        break;
    case 0x11:
        fail(r, xms_error::kInvalidUpperBlock);
        break;
    default:
        fail(r, xms_error::kNotImplemented);
        break;
    }
}

ExtendedMemory::Block* ExtendedMemory::handleBlock(std::uint16_t handle) {
    // Handles run from 1 to kHandles. Handle 0, any handle beyond the table and a slot not in use
    // all give null.
    if (handle == 0 || handle > blocks_.size() || !blocks_[handle - 1u].used) {
        return nullptr;
    }
    return &blocks_[handle - 1u];
}

std::uint16_t ExtendedMemory::handleOf(const Block& block) const {
    // Works by pointer arithmetic from the table's start, so block must be an element of blocks_;
    // the third slot gives handle 3.
    return static_cast<std::uint16_t>(&block - blocks_.data() + 1);
}

// First fit: walks the used blocks in order of start and takes the first gap between the running
// end and the next start that holds kb, otherwise the tail up to totalKb_. With blocks at 0–10 and
// 30–40 KiB out of 100, asking for 15 gives 10 and asking for 25 gives 40. Leaving out except lets
// reallocate count the block's own space as free.
bool ExtendedMemory::findFree(std::uint32_t kb, const Block* except, std::uint32_t& startKb) const {
    std::vector<const Block*> used;
    for (const auto& b : blocks_) {
        if (b.used && &b != except) {
            used.push_back(&b);
        }
    }
    std::sort(used.begin(), used.end(),
              [](const Block* a, const Block* b) { return a->startKb < b->startKb; });
    std::uint32_t at = 0;
    for (const Block* b : used) {
        if (b->startKb - at >= kb) {
            startKb = at;
            return true;
        }
        // max keeps the running end from moving back when a block ends before one already passed.
        at = std::max(at, b->startKb + b->sizeKb);
    }
    if (totalKb_ - at >= kb) {
        startKb = at;
        return true;
    }
    return false;
}

// Does the same walk as findFree with nothing left out, keeping the widest gap including the tail;
// the example blocks above give 60.
std::uint32_t ExtendedMemory::largestFreeKb() const {
    std::vector<const Block*> used;
    for (const auto& b : blocks_) {
        if (b.used) {
            used.push_back(&b);
        }
    }
    std::sort(used.begin(), used.end(),
              [](const Block* a, const Block* b) { return a->startKb < b->startKb; });
    std::uint32_t largest = 0;
    std::uint32_t at = 0;
    for (const Block* b : used) {
        largest = std::max(largest, b->startKb - at);
        at = std::max(at, b->startKb + b->sizeKb);
    }
    return std::max(largest, totalKb_ - at);
}

// Total minus the sum of the used sizes, so every gap counts; the example above gives 80 while the
// largest free block is 60.
std::uint32_t ExtendedMemory::freeKb() const {
    std::uint32_t used = 0;
    for (const auto& b : blocks_) {
        if (b.used) {
            used += b.sizeKb;
        }
    }
    return totalKb_ - used;
}

std::uint8_t* ExtendedMemory::bytes(const Block& block) {
    // The host store of totalKb_ KiB is made on first need and is never shrunk afterwards.
    if (memory_.empty()) {
        memory_.resize(std::size_t{totalKb_} * kKb);
    }
    return memory_.data() + std::size_t{block.startKb} * kKb;
}

void ExtendedMemory::allocate(Registers& r) {
    // A free slot is looked for before room, so a full table reports A1h even while memory is
    // left. A request for 0 KiB always finds a gap and gets a handle with no space.
    const auto free =
        std::find_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return !b.used; });
    if (free == blocks_.end()) {
        fail(r, xms_error::kNoHandles);
        return;
    }
    std::uint32_t start = 0;
    if (!findFree(r.dx, nullptr, start)) {
        fail(r, xms_error::kAllAllocated);
        return;
    }
    *free = Block{true, start, r.dx, 0};
    r.dx = handleOf(*free);
    succeed(r);
}

void ExtendedMemory::reallocate(Registers& r) {
    Block* b = handleBlock(r.dx);
    if (b == nullptr) {
        fail(r, xms_error::kInvalidHandle);
        return;
    }
    // A locked block can't change, because 0Ch has handed out its address.
    if (b->locks > 0) {
        fail(r, xms_error::kLocked);
        return;
    }
    const std::uint32_t size = r.bx;
    // Stay in place when the block still fits where it is; move the contents otherwise.
    std::uint32_t end = totalKb_;
    // end becomes the start of the nearest other block at or above this one, or the end of memory,
    // which bounds growth in place.
    for (const auto& other : blocks_) {
        if (other.used && &other != b && other.startKb >= b->startKb) {
            end = std::min(end, other.startKb);
        }
    }
    std::uint32_t start = b->startKb;
    // Shrinking, or growing into room behind the block, keeps its start and contents. Only when it
    // doesn't fit is a new place sought with this block left out, so the block may slide down over
    // its own space.
    if (b->startKb + size > end) {
        if (!findFree(size, b, start)) {
            fail(r, xms_error::kAllAllocated);
            return;
        }
        // bytes runs before memory_.data() is read, so the store exists. memmove copies the old
        // size and copes when the new place overlaps the old one.
        std::uint8_t* from = bytes(*b);
        std::memmove(memory_.data() + std::size_t{start} * kKb, from, std::size_t{b->sizeKb} * kKb);
    }
    b->startKb = start;
    b->sizeKb = size;
    succeed(r);
}

void ExtendedMemory::handleInformation(Registers& r) {
    Block* b = handleBlock(r.dx);
    if (b == nullptr) {
        fail(r, xms_error::kInvalidHandle);
        return;
    }
    // BH gets the lock count and BL the number of free handles; DX gets the size in KiB, cut to 16
    // bits.
    r.setBh(b->locks);
    r.setBl(static_cast<std::uint8_t>(
        std::count_if(blocks_.begin(), blocks_.end(), [](const Block& x) { return !x.used; })));
    r.dx = static_cast<std::uint16_t>(b->sizeKb);
    succeed(r);
}

// Resolves one side of a move to a block and offset, or to a linear address. Returns 0, or the
// error code that belongs to that side.
std::uint8_t ExtendedMemory::side(std::uint16_t handle, std::uint32_t offset, std::uint32_t length,
                                  bool source, Side& out) {
    const std::uint8_t badHandle =
        source ? xms_error::kInvalidSourceHandle : xms_error::kInvalidDestinationHandle;
    const std::uint8_t badOffset =
        source ? xms_error::kInvalidSourceOffset : xms_error::kInvalidDestinationOffset;
    if (handle == 0) {
        // The dword is read as segment:offset, so 1234:0010 gives linear 12350h. The whole range
        // must end at or below 110000h.
        const FarPtr p = FarPtr::fromDword(offset);
        out = {nullptr, p.linear()};
        return out.address + length <= kRealModeEnd ? 0 : badOffset;
    }
    const Block* b = handleBlock(handle);
    if (b == nullptr) {
        return badHandle;
    }
    out = {b, offset};
    // The 64-bit end keeps offset + length from wrapping. A range that ends exactly at the block's
    // end is accepted.
    const std::uint64_t end = std::uint64_t{offset} + length;
    if (offset > b->sizeKb * kKb || end > std::uint64_t{b->sizeKb} * kKb) {
        return badOffset;
    }
    return 0;
}

void ExtendedMemory::move(Registers& r) {
    const Memory& m = machine_.memory();
    const FarPtr record = r.dssi();
    // Record layout: length at +0, source handle at +4, source offset at +6, destination handle at
    // +10, destination offset at +12. The source is checked first, so when both sides are bad its
    // error is the one reported.
    const std::uint32_t length = m.read32(record);
    if (length % 2 != 0) {
        fail(r, xms_error::kInvalidLength);
        return;
    }
    Side from;
    Side to;
    if (const auto e = side(m.read16(record + 4), m.read32(record + 6), length, true, from)) {
        fail(r, e);
        return;
    }
    if (const auto e = side(m.read16(record + 10), m.read32(record + 12), length, false, to)) {
        fail(r, e);
        return;
    }
    // Copying upwards over its own source would spread the first bytes: refused, as published.
    if (from.block == to.block && from.address < to.address && to.address < from.address + length) {
        fail(r, xms_error::kInvalidOverlap);
        return;
    }
    // The driver reaches the HMA through a real-mode address whatever the gate's state.
    Memory& memory = machine_.memory();
    // The caller's gate state is saved here and put back after the copy, so a move leaves A20 as
    // it found it.
    const bool gate = memory.a20();
    memory.setA20(true);
    // There are four cases, by which sides are conventional memory: memory to memory, into a
    // block, out of a block, and block to block, where memmove allows overlap.
    if (from.block == nullptr && to.block == nullptr) {
        memory.copy(from.address, to.address, length);
    } else if (from.block == nullptr) {
        memory.read(from.address, {bytes(*to.block) + to.address, length});
    } else if (to.block == nullptr) {
        memory.write(to.address, {bytes(*from.block) + from.address, length});
    } else {
        std::memmove(bytes(*to.block) + to.address, bytes(*from.block) + from.address, length);
    }
    memory.setA20(gate);
    succeed(r);
}

} // namespace platform::drivers
