/*
 * Checks the emulated interrupt controller on the port bus. acknowledge returns the pending,
 * unmasked IRQ with the lowest number, unless an IRQ of higher priority is still in service. A
 * write of 20h to port 20h ends the IRQ in service, and the mask written to port 21h keeps IRQs
 * pending without delivering them.
 */
#include <gtest/gtest.h>

#include "platform/machine/interrupt_controller.h"
#include "platform/machine/ports.h"

namespace platform {
namespace {

TEST(InterruptController, HigherPriorityFirstAndNothingBelowAnIrqInService) {
    PortBus ports;
    InterruptController pic;
    pic.attach(ports);
    pic.raise(1);
    pic.raise(0);
    EXPECT_EQ(pic.acknowledge(), 0);
    EXPECT_EQ(pic.acknowledge(), std::nullopt) << "IRQ 1 waits for the timer's end of interrupt";
    ports.out8(0x20, 0x20);
    EXPECT_EQ(pic.acknowledge(), 1);
    pic.raise(0);
    EXPECT_EQ(pic.acknowledge(), 0) << "the timer may interrupt the keyboard handler";
}

TEST(InterruptController, MaskedIrqsStayPending) {
    PortBus ports;
    InterruptController pic;
    pic.attach(ports);
    // Mask bit 1 blocks IRQ 1. Clearing the mask later releases the request, which was kept
    // pending all along.
    ports.out8(0x21, 0x02);
    pic.raise(1);
    EXPECT_EQ(pic.acknowledge(), std::nullopt);
    EXPECT_TRUE(pic.pending(1));
    ports.out8(0x21, 0x00);
    EXPECT_EQ(pic.acknowledge(), 1);
}

} // namespace
} // namespace platform
