/*
 * Checks the paragraph heap over a segment range. allocate rounds each size up to whole 16-byte
 * paragraphs and hands them out from the start of the range. release merges free neighbours and
 * ignores pointers it did not hand out. HeapBlock gives its memory back when it goes out of scope.
 */
#include <gtest/gtest.h>

#include "platform/toolkit/heap.h"

namespace platform::toolkit {
namespace {

TEST(Heap, BlocksAreWholeParagraphsInsideTheRange) {
    // 0x10 paragraphs of 16 bytes make 256 bytes; one byte takes a paragraph, and 17 bytes take
    // two, hence 256 - 16 - 32.
    Heap heap(0x2000, 0x2010); // 256 bytes
    const auto a = heap.allocate(1);
    const auto b = heap.allocate(17);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, (FarPtr{0x2000, 0}));
    EXPECT_EQ(*b, (FarPtr{0x2001, 0}));
    EXPECT_EQ(heap.totalFree(), 256u - 16 - 32);
    EXPECT_FALSE(heap.allocate(256)) << "more than is left";
}

TEST(Heap, ReleasedBlocksMergeWithTheirNeighbours) {
    Heap heap(0x2000, 0x2030);
    const auto a = heap.allocate(0x100);
    const auto b = heap.allocate(0x100);
    const auto c = heap.allocate(0x100);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(heap.largestFree(), 0u);
    heap.release(*a);
    heap.release(*c);
    EXPECT_EQ(heap.largestFree(), 0x100u) << "two blocks apart";
    EXPECT_EQ(heap.totalFree(), 0x200u);
    heap.release(*b);
    EXPECT_EQ(heap.largestFree(), 0x300u) << "one block again";
    EXPECT_TRUE(heap.allocate(0x300));
}

TEST(Heap, ReleasingWhatWasNotGivenChangesNothing) {
    Heap heap(0x2000, 0x2010);
    const auto a = heap.allocate(16);
    ASSERT_TRUE(a);
    heap.release(FarPtr{0x2005, 0});
    // Neither pointer was returned by allocate: one lies in free space, and the other has a
    // nonzero offset.
    heap.release(FarPtr{0x2000, 4});
    heap.release(*a);
    heap.release(*a); // twice
    EXPECT_EQ(heap.totalFree(), 256u);
    EXPECT_EQ(heap.largestFree(), 256u);
}

TEST(Heap, BlockOwnersGiveTheirMemoryBack) {
    Heap heap(0x2000, 0x2010);
    {
        HeapBlock a(heap, 100);
        EXPECT_TRUE(a.valid());
        // After the move only b owns the block, so only b releases it at the end of the scope.
        HeapBlock b = std::move(a);
        EXPECT_FALSE(a.valid());
        EXPECT_TRUE(b.valid());
        HeapBlock tooLarge(heap, 1000);
        EXPECT_FALSE(tooLarge.valid());
    }
    EXPECT_EQ(heap.totalFree(), 256u);
}

TEST(Heap, AnEmptyHeapGivesNothing) {
    Heap heap;
    EXPECT_FALSE(heap.allocate(1));
    EXPECT_EQ(heap.largestFree(), 0u);
}

} // namespace
} // namespace platform::toolkit
