/*
 * Keeps the master 8259's request, in-service and mask bytes. attach ties ports 20h and 21h to
 * them, and raise sets a request bit. acknowledge gives the CPU the highest-priority unmasked
 * request and marks it in service. Any end of interrupt, from port 20h or a direct call, clears
 * the highest in-service bit.
 */
#include "platform/machine/interrupt_controller.h"

#include "platform/machine/ports.h"

namespace platform {

void InterruptController::attach(PortBus& ports) {
    ports.onWrite(kCommandPort, [this](std::uint16_t, std::uint8_t v) {
        if ((v & 0xE0) == 0x20) { // non-specific EOI (20h) and specific EOI (6xh) both end one
            endOfInterrupt();
        }
    });
    ports.onRead(kCommandPort, [this](std::uint16_t) { return request_; });
    ports.onWrite(kMaskPort, [this](std::uint16_t, std::uint8_t v) { mask_ = v; });
    ports.onRead(kMaskPort, [this](std::uint16_t) { return mask_; });
}

std::optional<int> InterruptController::acknowledge() {
    for (int irq = 0; irq < 8; ++irq) {
        // The scan runs from IRQ 0 upwards. With IRQ 1 in service and IRQ 3 requested, it stops at
        // 1 and returns nothing.
        if ((inService_ & bit(irq)) != 0) {
            return std::nullopt; // it and every lower priority wait for its end of interrupt
        }
        if ((request_ & bit(irq)) != 0 && (mask_ & bit(irq)) == 0) {
            request_ &= static_cast<std::uint8_t>(~bit(irq));
            inService_ |= bit(irq);
            return irq;
        }
    }
    return std::nullopt;
}

void InterruptController::endOfInterrupt() {
    for (int irq = 0; irq < 8; ++irq) {
        if ((inService_ & bit(irq)) != 0) {
            inService_ &= static_cast<std::uint8_t>(~bit(irq));
            return;
        }
    }
}

} // namespace platform
