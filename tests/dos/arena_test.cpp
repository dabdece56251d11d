#include <gtest/gtest.h>

#include "platform/dos/arena.h"

namespace platform::dos {
namespace {

class ArenaTest : public ::testing::Test {
  protected:
    static constexpr std::uint16_t kFirst = 0x1000;
    static constexpr std::uint16_t kEnd = 0x2000;

    std::uint16_t allocate(std::uint16_t paragraphs, std::uint16_t owner = 0x0500) {
        const auto result = arena.allocate(paragraphs, owner);
        EXPECT_TRUE(std::holds_alternative<std::uint16_t>(result));
        return std::get<std::uint16_t>(result);
    }
    // The chain as (owner, size) pairs.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> chain() {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
        arena.forEachBlock([&](Mcb m) { out.emplace_back(m.owner(), m.size()); });
        return out;
    }

    Memory memory;
    Arena arena{memory, kFirst, kEnd};
};

TEST_F(ArenaTest, StartsAsOneFreeLastBlock) {
    Mcb first(memory, kFirst);
    EXPECT_EQ(first.type(), Mcb::kLast);
    EXPECT_TRUE(first.free());
    EXPECT_EQ(first.size(), kEnd - kFirst - 1);
    EXPECT_EQ(arena.largestFree(), kEnd - kFirst - 1);
}

TEST_F(ArenaTest, AllocationSplitsFirstFitAndFreeingMerges) {
    const auto a = allocate(0x100);
    const auto b = allocate(0x200);
    const auto c = allocate(0x100);
    EXPECT_EQ(a, kFirst + 1);
    EXPECT_EQ(b, a + 0x101);
    EXPECT_EQ(c, b + 0x201);
    EXPECT_EQ(Mcb(memory, a - 1).type(), Mcb::kMiddle);

    EXPECT_EQ(arena.free(b), DosError::None);
    // First fit: the hole left by b takes a block that fits.
    EXPECT_EQ(allocate(0x80), b);
    EXPECT_EQ(arena.free(b), DosError::None);
    EXPECT_EQ(arena.free(a), DosError::None);
    // a and b's holes (with b's MCB) merge into one.
    EXPECT_EQ(allocate(0x301), a);
    const auto blocks = chain();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[2].first, Mcb::kFree);
    EXPECT_EQ(Mcb(memory, static_cast<std::uint16_t>(c + 0x100)).type(), Mcb::kLast);
}

TEST_F(ArenaTest, NotEnoughMemoryReportsTheLargestBlock) {
    allocate(0x800);
    const auto result = arena.allocate(0x900, 1);
    ASSERT_TRUE(std::holds_alternative<Arena::Failure>(result));
    const auto failure = std::get<Arena::Failure>(result);
    EXPECT_EQ(failure.error, DosError::NotEnoughMemory);
    EXPECT_EQ(failure.largest, kEnd - kFirst - 1 - 0x801);
}

TEST_F(ArenaTest, ResizeShrinksGrowsAndRefuses) {
    const auto a = allocate(0x400);
    const auto b = allocate(0x100);
    // Shrinking leaves a free block behind.
    ASSERT_TRUE(std::holds_alternative<std::uint16_t>(arena.resize(a, 0x100)));
    EXPECT_EQ(Mcb(memory, a - 1).size(), 0x100);
    // Growing into the free space after it.
    ASSERT_TRUE(std::holds_alternative<std::uint16_t>(arena.resize(a, 0x3FF)));
    EXPECT_EQ(Mcb(memory, a - 1).size(), 0x3FF);
    // Not past the next block; the block stays as it was.
    const auto refused = arena.resize(a, 0x500);
    ASSERT_TRUE(std::holds_alternative<Arena::Failure>(refused));
    EXPECT_EQ(std::get<Arena::Failure>(refused).largest, 0x400);
    EXPECT_EQ(Mcb(memory, a - 1).size(), 0x3FF);
    // The last block grows to the end of memory.
    ASSERT_TRUE(std::holds_alternative<std::uint16_t>(arena.resize(b, kEnd - b)));
    EXPECT_EQ(Mcb(memory, b - 1).type(), Mcb::kLast);
}

TEST_F(ArenaTest, InvalidBlocksAndABrokenChain) {
    const auto a = allocate(0x100);
    EXPECT_EQ(arena.free(a + 1), DosError::InvalidBlock);
    EXPECT_EQ(arena.free(0x0123), DosError::InvalidBlock);
    memory.write8(FarPtr{static_cast<std::uint16_t>(a + 0x100), 0}, 0x00); // trample the next MCB
    const auto result = arena.allocate(0x10, 1);
    ASSERT_TRUE(std::holds_alternative<Arena::Failure>(result));
    EXPECT_EQ(std::get<Arena::Failure>(result).error, DosError::ArenaTrashed);
}

} // namespace
} // namespace platform::dos
