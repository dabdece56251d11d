/*
 * Keeps DOS memory as a chain of memory control blocks in Memory, and the chain itself is the only
 * state. walk follows the chain and checks every MCB. merge, allocate, largestFree, isBlock,
 * resize and forEachBlock are all built on it. Allocation and resizing merge free neighbours
 * first, which is why free only has to mark a block's owner as free.
 */
#include "platform/dos/arena.h"

namespace platform::dos {

Arena::Arena(Memory& memory, std::uint16_t firstMcb, std::uint16_t endSegment)
    : memory_(memory), firstMcb_(firstMcb), end_(endSegment) {
    Mcb first(memory_, firstMcb_);
    first.setType(Mcb::kLast);
    first.setOwner(Mcb::kFree);
    // The MCB takes one paragraph of the range. With firstMcb 0x0100 and end 0xA000, the first
    // block is 0x9EFF paragraphs.
    first.setSize(static_cast<std::uint16_t>(end_ - firstMcb_ - 1));
    first.setName("");
}

bool Arena::walk(const std::function<bool(Mcb&)>& visit) {
    // Uses 32 bits so that adding 1 + size past segment 0xFFFF cannot wrap around.
    std::uint32_t segment = firstMcb_;
    while (true) {
        if (segment >= end_) {
            return false;
        }
        Mcb mcb(memory_, static_cast<std::uint16_t>(segment));
        // Stops with false on an invalid MCB or on a block that runs past the end. It also stops
        // with false when the chain passes the end without reaching a last block.
        if (!mcb.valid() || segment + 1 + mcb.size() > end_) {
            return false;
        }
        if (!visit(mcb)) {
            return true;
        }
        if (mcb.last()) {
            return true;
        }
        segment += 1u + mcb.size();
    }
}

bool Arena::merge() {
    return walk([this](Mcb& mcb) {
        while (mcb.free() && !mcb.last()) {
            Mcb next(memory_, mcb.next());
            if (!next.valid() || !next.free()) {
                break;
            }
            // The absorbed block's type passes to this one, so a last marker moves onto the merged
            // block. The size gains the neighbour's size plus its MCB paragraph, and the while
            // loop repeats this to collapse a run of free blocks.
            mcb.setType(next.type());
            mcb.setSize(static_cast<std::uint16_t>(mcb.size() + 1 + next.size()));
        }
        return true;
    });
}

void Arena::split(Mcb& mcb, std::uint16_t paragraphs) {
    if (mcb.size() <= paragraphs) {
        return;
    }
    // The new MCB sits right after the kept paragraphs. From size 100 split at 40, the rest starts
    // at block + 40 with size 59.
    Mcb rest(memory_, static_cast<std::uint16_t>(mcb.block() + paragraphs));
    rest.setType(mcb.type());
    rest.setOwner(Mcb::kFree);
    rest.setSize(static_cast<std::uint16_t>(mcb.size() - paragraphs - 1));
    rest.setName("");
    mcb.setType(Mcb::kMiddle);
    mcb.setSize(paragraphs);
}

Arena::Result Arena::allocate(std::uint16_t paragraphs, std::uint16_t owner) {
    if (!merge()) {
        return Failure{DosError::ArenaTrashed};
    }
    std::uint16_t found = 0;
    std::uint16_t largest = 0;
    // Uses first fit and stops at the first free block that is large enough. Only blocks too small
    // are counted in largest, so on failure largest is the biggest free block.
    walk([&](Mcb& mcb) {
        if (!mcb.free()) {
            return true;
        }
        if (mcb.size() >= paragraphs) {
            if (mcb.size() > paragraphs) {
                split(mcb, paragraphs);
            }
            mcb.setOwner(owner);
            mcb.setName("");
            found = mcb.block();
            return false;
        }
        largest = std::max(largest, mcb.size());
        return true;
    });
    // A block segment is always at least one past its MCB, so 0 can only mean nothing was found.
    if (found == 0) {
        return Failure{DosError::NotEnoughMemory, largest};
    }
    return found;
}

Arena::Result Arena::allocateLargest(std::uint16_t owner) {
    const std::uint16_t largest = largestFree();
    // A result of 0 also comes from a broken chain, because largestFree reports that as 0.
    if (largest == 0) {
        return Failure{DosError::NotEnoughMemory, 0};
    }
    return allocate(largest, owner);
}

std::uint16_t Arena::largestFree() {
    std::uint16_t largest = 0;
    if (!merge()) {
        return 0;
    }
    walk([&](Mcb& mcb) {
        if (mcb.free()) {
            largest = std::max(largest, mcb.size());
        }
        return true;
    });
    return largest;
}

bool Arena::isBlock(std::uint16_t block) {
    bool found = false;
    walk([&](Mcb& mcb) {
        found = mcb.block() == block;
        return !found;
    });
    return found;
}

DosError Arena::free(std::uint16_t block) {
    if (!isBlock(block)) {
        return DosError::InvalidBlock;
    }
    // Only the owner changes here. The block joins free neighbours at the next merge.
    Mcb mcb(memory_, static_cast<std::uint16_t>(block - 1));
    mcb.setOwner(Mcb::kFree);
    return DosError::None;
}

Arena::Result Arena::resize(std::uint16_t block, std::uint16_t paragraphs) {
    if (!isBlock(block)) {
        return Failure{DosError::InvalidBlock};
    }
    Mcb mcb(memory_, static_cast<std::uint16_t>(block - 1));
    // Shrinking splits off the tail, and merge joins that tail to a following free block.
    if (paragraphs <= mcb.size()) {
        split(mcb, paragraphs);
        merge();
        return block;
    }
    // Growing: only into the free block right after this one.
    if (!merge()) {
        return Failure{DosError::ArenaTrashed};
    }
    std::uint32_t available = mcb.size();
    const bool nextFree = !mcb.last() && Mcb(memory_, mcb.next()).free();
    if (nextFree) {
        // For size 10 followed by a free block of 20, the space available is 10 + 1 + 20 = 31. A
        // request for 25 absorbs the neighbour and then splits off a free rest of size 5.
        available += 1u + Mcb(memory_, mcb.next()).size();
    }
    if (available < paragraphs) {
        return Failure{DosError::NotEnoughMemory, static_cast<std::uint16_t>(available)};
    }
    if (nextFree) {
        mcb.setType(Mcb(memory_, mcb.next()).type());
        mcb.setSize(static_cast<std::uint16_t>(available));
    }
    split(mcb, paragraphs);
    return block;
}

void Arena::forEachBlock(const std::function<void(Mcb)>& visit) {
    walk([&](Mcb& mcb) {
        visit(mcb);
        return true;
    });
}

} // namespace platform::dos
