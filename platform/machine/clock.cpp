#include "platform/machine/clock.h"

namespace platform {

namespace {
constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;
// Largest step whose cycle product cannot overflow 64 bits.
constexpr std::uint64_t kMaxStepNanos = UINT64_MAX / Clock::kPitHz / 2;
} // namespace

std::chrono::nanoseconds Clock::untilNextTick() const {
    const std::uint64_t cycles = divisor_ - cycles_ % divisor_;
    // Round up, so that advancing by this much always reaches the tick.
    const std::uint64_t owed = cycles * kNanosPerSecond;
    const std::uint64_t nanos = (owed > remainder_ ? owed - remainder_ : 0) + kPitHz - 1;
    return std::chrono::nanoseconds(nanos / kPitHz);
}

std::uint64_t Clock::advance(std::chrono::nanoseconds step) {
    const std::uint64_t before = ticks();
    auto nanos = static_cast<std::uint64_t>(step.count() < 0 ? 0 : step.count());
    nanos_ += nanos;
    while (nanos > 0) {
        const std::uint64_t chunk = nanos < kMaxStepNanos ? nanos : kMaxStepNanos;
        nanos -= chunk;
        const std::uint64_t total = chunk * kPitHz + remainder_;
        cycles_ += total / kNanosPerSecond;
        remainder_ = total % kNanosPerSecond;
    }
    return ticks() - before;
}

} // namespace platform
