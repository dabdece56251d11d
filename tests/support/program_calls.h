#pragma once
// Calls from inside a small test program, made the way real programs make them: through the
// interrupts, with the program's registers as the base.

#include <functional>

#include "platform/dos/programs.h"

namespace platform::testing {

inline Registers call(dos::Process& p, std::uint8_t interrupt, std::uint16_t ax,
                      const std::function<void(Registers&)>& set = {}) {
    Registers r = p.registers();
    r.ax = ax;
    if (set) {
        set(r);
    }
    p.machine().interrupt(interrupt, r);
    return r;
}

} // namespace platform::testing
