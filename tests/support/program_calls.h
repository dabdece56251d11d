#pragma once
// Calls from inside a small test program, made the way real programs make them: through the
// interrupts, with the program's registers as the base.

#include <functional>
#include <string_view>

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

// Writes text through DOS to standard output (function 40h), from the program's image.
inline void print(dos::Process& p, std::string_view text) {
    const FarPtr at{p.imageSegment(), 0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        p.machine().memory().write8(at + static_cast<std::uint16_t>(i),
                                    static_cast<std::uint8_t>(text[i]));
    }
    call(p, 0x21, 0x4000, [&](Registers& r) {
        r.bx = 1;
        r.cx = static_cast<std::uint16_t>(text.size());
        r.ds = at.segment;
        r.dx = at.offset;
    });
}

// Writes text at a row and column through the video BIOS.
inline void show(dos::Process& p, int row, int column, std::string_view text,
                 std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        call(p, 0x10, 0x0200, [&](Registers& r) {
            r.setBh(0);
            r.setDh(static_cast<std::uint8_t>(row));
            r.setDl(static_cast<std::uint8_t>(column + static_cast<int>(i)));
        });
        call(p, 0x10, static_cast<std::uint16_t>(0x0900 | static_cast<std::uint8_t>(text[i])),
             [&](Registers& r) {
                 r.bx = attribute;
                 r.cx = 1;
             });
    }
}

} // namespace platform::testing
