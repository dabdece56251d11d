#pragma once
// The 8259 interrupt controller (master only): IRQ 0-7 on vectors 08h-0Fh, fixed priority
// (IRQ 0 highest), interrupt mask register on port 21h, end of interrupt (20h) on port 20h.

#include <cstdint>
#include <optional>

namespace platform {

class PortBus;

class InterruptController {
  public:
    static constexpr std::uint8_t kVectorBase = 0x08;
    static constexpr std::uint16_t kCommandPort = 0x20;
    static constexpr std::uint16_t kMaskPort = 0x21;

    void attach(PortBus& ports);

    void raise(int irq) { request_ |= bit(irq); }
    bool pending(int irq) const { return (request_ & bit(irq)) != 0; }
    bool inService(int irq) const { return (inService_ & bit(irq)) != 0; }
    std::uint8_t mask() const { return mask_; }
    void setMask(std::uint8_t m) { mask_ = m; }

    // The IRQ the CPU would be interrupted by now, if any; it moves from requested to in service.
    std::optional<int> acknowledge();
    // Non-specific end of interrupt: the highest-priority IRQ in service is finished.
    void endOfInterrupt();

  private:
    static std::uint8_t bit(int irq) { return static_cast<std::uint8_t>(1u << irq); }

    std::uint8_t request_ = 0;
    std::uint8_t inService_ = 0;
    std::uint8_t mask_ = 0;
};

} // namespace platform
