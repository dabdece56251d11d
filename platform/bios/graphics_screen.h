#pragma once
// What a graphics mode shows, for the host: the terminal front end draws it, tests read it.
// Like `TextScreen`, it reads the machine as the display would and changes nothing (reading
// planar memory through the A000h window would fill the latches; this reads the planes).
//
// A pixel is its colour index as the program wrote it: 0-3 in the 4-colour CGA modes, 0-1 in
// the 2-colour modes, 0-15 in the 16-colour modes (the four planes' bits, plane 0 lowest; planes
// 0 and 2 in mode 0Fh), 0-255 in mode 13h. `colour` says how the display shows an index: through
// the CGA's colour select register in modes 04h-06h, the palette registers as EGA colours on the
// EGA, the palette registers and the DAC on the VGA, the DAC alone on the MCGA and in mode 13h.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/bios/graphics_hardware.h"
#include "platform/bios/video.h"
#include "platform/machine/machine.h"

namespace platform::bios {

class GraphicsScreen {
  public:
    GraphicsScreen(const Machine& machine, const Video& video) : machine_(machine), video_(video) {}

    const GraphicsHardware& hardware() const { return video_.graphics(); }
    // False in a text mode; the accessors then report an empty picture.
    bool isGraphics() const;
    std::uint8_t mode() const;
    int width() const;
    int height() const;
    // How many colour indexes the mode has: 2, 4, 16 or 256.
    int colours() const;
    // x and y 0-based; outside the picture gives 0.
    std::uint8_t pixel(int x, int y) const;
    Rgb colour(std::uint8_t index) const;
    // Every index's colour (indexes past `colours()` are black).
    std::array<Rgb, 256> palette() const;
    // The whole picture, row by row, width x height indexes, into `out`.
    void readPixels(std::uint8_t* out) const;
    // The adapter's write count (GraphicsHardware::writeCount) when every pixel of the mode is
    // in the adapter's memory; nothing in the CGA modes, whose plain memory nothing counts.
    std::optional<std::uint64_t> writeCount() const;
    // Like readPixels over a picture read before at write count `since`: only the rows with a
    // byte written after it are read again (every row where nothing counts the writes).
    void readChangedPixels(std::uint8_t* out, std::uint64_t since) const;

  private:
    std::uint8_t pixelOf(const VideoModeInfo& mode, int x, int y) const;
    void readRow(const VideoModeInfo& mode, int y, std::uint8_t* out) const;

    const Machine& machine_;
    const Video& video_;
};

} // namespace platform::bios
