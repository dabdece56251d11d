#pragma once
// The battle's one random generator (PCG32: a 64-bit linear congruential state with a permuted
// 32-bit output), so that a seed decides a battle on every platform and standard library.

#include <cstdint>

namespace battle {

// Spreads a seed over 64 bits; also derives the seed of battle `i` of a match.
constexpr std::uint64_t MixSeed(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

class Random {
  public:
    explicit Random(std::uint64_t seed = 0) : state_(MixSeed(seed)) { next(); }

    std::uint32_t next() {
        const std::uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto shifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
        const auto rotation = static_cast<unsigned>(old >> 59);
        return (shifted >> rotation) | (shifted << ((32 - rotation) & 31));
    }

    // 0 to n - 1; 0 when n <= 0.
    int below(int n) {
        if (n <= 0)
            return 0;
        return static_cast<int>((static_cast<std::uint64_t>(next()) * static_cast<unsigned>(n)) >>
                                32);
    }

    // A real in [low, high).
    double between(double low, double high) { return low + (high - low) * (next() / 4294967296.0); }

  private:
    std::uint64_t state_;
};

} // namespace battle
