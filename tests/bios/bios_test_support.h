#pragma once
// What the BIOS tests share: a booted PC, a program's registers, and calls into it.

#include <functional>
#include <vector>

#include "platform/drivers/pc_hardware.h"

namespace platform::testing {

// A program context with its own stack, as a program's entry would have.
inline Registers programRegisters() {
    Registers r;
    r.ss = 0x2000;
    r.sp = 0x1000;
    r.cs = 0x1000;
    r.ip = 0x0100;
    return r;
}

// INT n from a program with AX = ax (and the other registers from `r`).
inline Registers call(Machine& m, std::uint8_t n, std::uint16_t ax,
                      Registers r = programRegisters()) {
    r.ax = ax;
    m.interrupt(n, r);
    return r;
}

// An idle handler that records each wait and runs a step of the test in it.
class ScriptedIdle : public IdleHandler {
  public:
    std::vector<Wait> waits;
    std::vector<bool> interruptsEnabled;
    std::function<void(Machine&, Registers&, const Wait&)> step;

    void idle(Machine& m, Registers& context, const Wait& wait) override {
        waits.push_back(wait);
        interruptsEnabled.push_back(context.interruptsEnabled());
        if (step) {
            step(m, context, wait);
        }
    }
};

} // namespace platform::testing
