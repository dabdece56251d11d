#pragma once
// The 8x16 font of code page 437 the host draws text screens with (in PNG pictures of a
// screen): 256 glyphs of 16 rows, one byte a row, bit 7 the leftmost pixel. Letters, digits,
// signs and symbols are drawn on an 8x8 grid whose rows are doubled; the line-drawing
// characters are drawn at full height so that they join their neighbours above and below.

#include <array>
#include <cstdint>
#include <span>

namespace platform::host {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

// The rows of one character's glyph.
std::span<const std::uint8_t, kGlyphHeight> glyph(std::uint8_t character);

} // namespace platform::host
