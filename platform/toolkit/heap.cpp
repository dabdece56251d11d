/*
 * Hands out whole paragraphs from a fixed range of segments, keeping free and used blocks in two
 * maps keyed by segment with their lengths in paragraphs. allocate takes the first free block
 * large enough, in ascending segment order, and splits off what remains. release accepts only a
 * block recorded as used and merges it with free neighbours on either side. HeapBlock owns one
 * allocation and returns it on reset or destruction; moving transfers that ownership.
 */
#include "platform/toolkit/heap.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace platform::toolkit {

Heap::Heap(std::uint16_t first, std::uint16_t end) {
    // When end is not above first, the heap is left with no free memory.
    if (end > first) {
        free_[first] = end - first;
    }
}

std::optional<FarPtr> Heap::allocate(std::uint32_t bytes) {
    // Even a zero-byte request takes one paragraph, so every block has its own segment as its key
    // in used_.
    const std::uint32_t paragraphs = std::max<std::uint32_t>(1, paragraphsFor(bytes));
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->second < paragraphs) {
            continue;
        }
        const std::uint16_t segment = it->first;
        const std::uint32_t left = it->second - paragraphs;
        free_.erase(it);
        // Only a nonzero remainder is kept. A free block at 0x1000 of 0x40 paragraphs, asked for
        // 0x10, leaves a free block at 0x1010 of 0x30.
        if (left > 0) {
            free_[static_cast<std::uint16_t>(segment + paragraphs)] = left;
        }
        used_[segment] = paragraphs;
        return FarPtr{segment, 0};
    }
    return std::nullopt;
}

void Heap::release(FarPtr block) {
    const auto used = used_.find(block.segment);
    // Unknown segments and nonzero offsets are ignored, so releasing the same block twice does
    // nothing the second time.
    if (used == used_.end() || block.offset != 0) {
        return;
    }
    std::uint16_t segment = used->first;
    std::uint32_t paragraphs = used->second;
    used_.erase(used);

    // The block joins the free block that starts where it ends, then the one that ends where it
    // starts, so neighbouring free blocks never stay split.
    auto next = free_.lower_bound(segment);
    if (next != free_.end() && segment + paragraphs == next->first) {
        paragraphs += next->second;
        next = free_.erase(next);
    }
    if (next != free_.begin()) {
        const auto before = std::prev(next);
        if (before->first + before->second == segment) {
            segment = before->first;
            paragraphs += before->second;
            free_.erase(before);
        }
    }
    free_[segment] = paragraphs;
}

std::uint32_t Heap::largestFree() const {
    std::uint32_t largest = 0;
    for (const auto& [segment, paragraphs] : free_) {
        largest = std::max(largest, paragraphs);
    }
    return largest * kParagraph;
}

std::uint32_t Heap::totalFree() const {
    std::uint32_t total = 0;
    for (const auto& [segment, paragraphs] : free_) {
        total += paragraphs;
    }
    return total * kParagraph;
}

HeapBlock::HeapBlock(Heap& heap, std::uint32_t bytes) {
    if (const auto at = heap.allocate(bytes)) {
        heap_ = &heap;
        address_ = *at;
        size_ = bytes;
    }
}

// The moved-from block's heap pointer is cleared, so its destructor releases nothing.
HeapBlock::HeapBlock(HeapBlock&& other) noexcept
    : heap_(std::exchange(other.heap_, nullptr)), address_(other.address_), size_(other.size_) {}

HeapBlock& HeapBlock::operator=(HeapBlock&& other) noexcept {
    if (this != &other) {
        // Any block this object already holds is released before it takes over the other's.
        reset();
        heap_ = std::exchange(other.heap_, nullptr);
        address_ = other.address_;
        size_ = other.size_;
    }
    return *this;
}

void HeapBlock::reset() {
    if (heap_ != nullptr) {
        heap_->release(address_);
        heap_ = nullptr;
    }
}

} // namespace platform::toolkit
