#pragma once
// The program's heap: a range of paragraphs of the machine's memory from which the toolkit takes
// its objects and screen buffers, as a program's runtime heap would. Blocks are whole paragraphs
// and start at offset 0 of their segment; free blocks are merged when they meet again.

#include <cstdint>
#include <map>
#include <optional>

#include "platform/machine/address.h"

namespace platform::toolkit {

class Heap {
  public:
    Heap() = default; // no memory at all
    // The paragraphs from `first` up to, not including, `end`.
    Heap(std::uint16_t first, std::uint16_t end);

    std::optional<FarPtr> allocate(std::uint32_t bytes);
    // Returns a block that `allocate` gave; anything else is a programming error and is ignored.
    void release(FarPtr block);

    // Bytes in the largest free block, and in all free blocks together.
    std::uint32_t largestFree() const;
    std::uint32_t totalFree() const;

  private:
    std::map<std::uint16_t, std::uint32_t> free_; // segment -> paragraphs
    std::map<std::uint16_t, std::uint32_t> used_;
};

// A heap block owned by one object: released when the owner goes.
class HeapBlock {
  public:
    HeapBlock() = default;
    // A block of `bytes`, or an empty one (check `valid`) when the heap has none that large.
    HeapBlock(Heap& heap, std::uint32_t bytes);
    HeapBlock(HeapBlock&& other) noexcept;
    HeapBlock& operator=(HeapBlock&& other) noexcept;
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    ~HeapBlock() { reset(); }

    bool valid() const { return heap_ != nullptr; }
    FarPtr address() const { return address_; }
    std::uint32_t size() const { return size_; }
    void reset();

  private:
    Heap* heap_ = nullptr;
    FarPtr address_{};
    std::uint32_t size_ = 0;
};

} // namespace platform::toolkit
