#pragma once
// Virtual time and channel 0 of the programmable interval timer, which drives IRQ 0.
// Time moves only when the machine is told to move it, so every run can be repeated.

#include <chrono>
#include <cstdint>

namespace platform {

class Clock {
  public:
    static constexpr std::uint64_t kPitHz = 1193182;

    std::chrono::nanoseconds now() const { return std::chrono::nanoseconds(nanos_); }
    // Timer ticks (IRQ 0) since the machine started.
    std::uint64_t ticks() const { return cycles_ / divisor_; }
    // Time until the next timer tick.
    std::chrono::nanoseconds untilNextTick() const;
    // Moves time forward; returns how many timer ticks fell into the step.
    std::uint64_t advance(std::chrono::nanoseconds step);

    // Channel 0 divisor; 0 means 65536, as on the real chip (18.2 Hz).
    void setDivisor(std::uint32_t divisor) { divisor_ = divisor == 0 ? 65536 : divisor; }
    std::uint32_t divisor() const { return divisor_; }

  private:
    std::uint64_t nanos_ = 0;     // virtual time since start
    std::uint64_t cycles_ = 0;    // PIT input cycles since start
    std::uint64_t remainder_ = 0; // fraction of a cycle, in units of 1/1e9 cycle
    std::uint32_t divisor_ = 65536;
};

} // namespace platform
