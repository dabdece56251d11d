#pragma once
// Pictures of the screen for the host: the graphics screen as colour indexes and a palette,
// the text screen as cells, and the text screen drawn in pixels with the 8x16 font. The
// terminal front end shows them; a PNG file keeps them (png.h).

#include <array>
#include <cstdint>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/host/screen_renderer.h"

namespace platform::host {

// Which state of a graphics screen an image holds, so that reading it again can take only what
// was written since.
struct ScreenOrigin {
    const bios::GraphicsHardware* adapter = nullptr; // null: not read from a screen
    std::uint8_t mode = 0;
    std::uint64_t writeCount = 0;
};

// A picture of colour indexes, row by row, and the colour of each index.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::array<bios::Rgb, 256> palette{};
    int colours = 0; // indexes in use: 0 to colours - 1
    ScreenOrigin origin;

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    // Two images are the same picture wherever they came from.
    friend bool operator==(const IndexedImage& a, const IndexedImage& b) {
        return a.width == b.width && a.height == b.height && a.colours == b.colours &&
               a.palette == b.palette && a.pixels == b.pixels;
    }
};

// The graphics screen now; false (and `image` unchanged) in a text mode. An image that holds an
// earlier read of the same screen is brought up to date: only the rows written since are read.
bool readGraphics(const bios::GraphicsScreen& screen, IndexedImage& image);
// The text screen now: cells, cursor, monochrome or colour; false (`image` unchanged) in a
// graphics mode.
bool readText(const bios::TextScreen& screen, TextImage& image);
// The text screen drawn with the 8x16 font in the sixteen colours (the blink bit as a bright
// background), underlines and the cursor included.
IndexedImage drawText(const TextImage& text);
// Whatever the screen shows: the graphics picture, or the text drawn.
IndexedImage screenImage(const bios::Bios& bios);

} // namespace platform::host
