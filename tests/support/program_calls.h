#pragma once
// Calls from inside a small test program, made the way real programs make them: through the
// interrupts, with the program's registers as the base.

#include <functional>
#include <string_view>

#include "platform/dos/programs.h"
#include "platform/dos_client/client.h"

namespace platform::testing {

inline Registers call(dos::Process& p, std::uint8_t interrupt, std::uint16_t ax,
                      const std::function<void(Registers&)>& set = {}) {
    const dos_client::Client program(p.machine(), p.registers());
    Registers r = program.request(ax);
    if (set) {
        set(r);
    }
    return program.interrupt(interrupt, r);
}

// Writes text through DOS to standard output, from the program's image.
inline void print(dos::Process& p, std::string_view text) {
    constexpr std::uint16_t kImageBytes = 0x800;
    const dos_client::Client program(p.machine(), p.registers(),
                                     {{p.imageSegment(), 0}, kImageBytes});
    program.write(dos_client::handle::kOutput, text);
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
