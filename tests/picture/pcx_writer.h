#pragma once
// The PCX writer for the tests, and a palette for their pictures.

#include <array>
#include <cstdint>

#include "picture/pcx_writer.h"

namespace picture::testing {

using picture::pcxFile;
using picture::PcxImage;

// A header palette of 16 distinct colours.
inline std::array<std::uint8_t, 48> rainbowPalette() {
    std::array<std::uint8_t, 48> p{};
    for (int i = 0; i < 16; ++i) {
        p[static_cast<std::size_t>(i * 3)] = static_cast<std::uint8_t>(i * 16);
        p[static_cast<std::size_t>(i * 3 + 1)] = static_cast<std::uint8_t>(255 - i * 16);
        p[static_cast<std::size_t>(i * 3 + 2)] = static_cast<std::uint8_t>((i * 80) % 256);
    }
    return p;
}

} // namespace picture::testing
