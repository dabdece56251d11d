#pragma once
// The memory arena: the chain of memory control blocks from the first MCB to the last ('Z').
// Allocation is first fit, as DOS does by default; free neighbours are merged as the chain is
// walked. A chain that does not hold together is reported, never followed blindly.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <variant>

#include "platform/dos_interface/errors.h"
#include "platform/dos_interface/layout.h"
#include "platform/machine/memory.h"

namespace platform::dos {

class Arena {
  public:
    struct Failure {
        DosError error;
        std::uint16_t largest = 0; // the largest block that could be had, for error 8
    };
    // The segment of the block (its MCB is the paragraph before), or why there is none.
    using Result = std::variant<std::uint16_t, Failure>;

    Arena(Memory& memory, std::uint16_t firstMcb, std::uint16_t endSegment);

    std::uint16_t firstMcb() const { return firstMcb_; }
    std::uint16_t endSegment() const { return end_; }

    Result allocate(std::uint16_t paragraphs, std::uint16_t owner);
    // The largest free block, allocated whole.
    Result allocateLargest(std::uint16_t owner);
    DosError free(std::uint16_t block);
    Result resize(std::uint16_t block, std::uint16_t paragraphs);
    // Paragraphs in the largest free block (after merging free neighbours).
    std::uint16_t largestFree();
    // Every block of the chain, in address order.
    void forEachBlock(const std::function<void(Mcb)>& visit);
    // Whether `block` is the block right after a valid MCB of the chain.
    bool isBlock(std::uint16_t block);

  private:
    // Walks the chain, merging free neighbours; false when it is broken.
    bool merge();
    bool walk(const std::function<bool(Mcb&)>& visit);
    void split(Mcb& mcb, std::uint16_t paragraphs);

    Memory& memory_;
    std::uint16_t firstMcb_;
    std::uint16_t end_;
};

} // namespace platform::dos
