/*
 * Turns the current mode and the adapter's state into colour indexes and host colours without
 * going through the A000h window, so reading never fills the latches. `pixelOf` decodes one pixel
 * for the mode's memory layout; `pixel`, `readPixels` and `colour` first check that a graphics
 * mode is set. `colour` maps an index through the colour select register, the palette registers or
 * the DAC, depending on layout and adapter. `readChangedPixels` pairs with `writeCount`: a caller
 * keeps the count from its last read and passes it back so only rows written since are decoded.
 */
#include "platform/bios/graphics_screen.h"

#include "platform/bios/data_area.h"
#include "platform/bios/video.h"

namespace platform::bios {

namespace {

// The colours of the 4-colour CGA modes for a colour select register value: index 0 is the
// background (bits 0-3); 1-3 come from the palette (bit 5), bright with bit 4. Mode 05h shows
// the third palette: cyan, red and light grey.
Rgb cgaFourColours(std::uint8_t select, bool fifth, std::uint8_t index) {
    // Index 0 is always the background colour from the low four bits, whatever the palette.
    if (index == 0) {
        return cgaColour(select & 0x0F);
    }
    static constexpr std::uint8_t kPalettes[3][3] = {{2, 4, 6}, {3, 5, 7}, {3, 4, 7}};
    // Rows of kPalettes are palette 0, palette 1 and mode 05h's fixed palette. Example: select 30h
    // gives palette 1 and bright 8, so index 2 becomes CGA colour 5 + 8 = 13.
    const int palette = fifth ? 2 : (select >> 5) & 1;
    const int bright = (select & 0x10) != 0 ? 8 : 0;
    return cgaColour(kPalettes[palette][index - 1] + bright);
}

// Mode 0Fh: video (bit 3 of the palette register) and intensity (bit 4) on a grey scale.
Rgb monochromeColour(std::uint8_t value) {
    // The two bits add up, so both set give FFh and neither gives black. Example: value 18h gives
    // AAh + 55h = FFh.
    const int level = ((value & 0x08) != 0 ? 0xAA : 0) + ((value & 0x10) != 0 ? 0x55 : 0);
    const auto l = static_cast<std::uint8_t>(level);
    return {l, l, l};
}

} // namespace

bool GraphicsScreen::isGraphics() const {
    const auto m = video_.mode();
    return m && m->kind == ModeKind::Graphics;
}

std::uint8_t GraphicsScreen::mode() const {
    return BiosDataReader(machine_.memory()).get(bda::videoMode);
}

int GraphicsScreen::width() const {
    return isGraphics() ? video_.mode()->width : 0;
}

int GraphicsScreen::height() const {
    return isGraphics() ? video_.mode()->height : 0;
}

int GraphicsScreen::colours() const {
    return isGraphics() ? video_.mode()->colours : 0;
}

std::uint8_t GraphicsScreen::pixel(int x, int y) const {
    const auto m = video_.mode();
    // Out-of-range coordinates stop here, so pixelOf never reads past a row or a plane.
    if (!m || m->kind != ModeKind::Graphics || x < 0 || y < 0 || x >= m->width || y >= m->height) {
        return 0;
    }
    return pixelOf(*m, x, y);
}

std::uint8_t GraphicsScreen::pixelOf(const VideoModeInfo& mode, int x, int y) const {
    const VideoModeInfo* m = &mode;
    const GraphicsHardware& hw = video_.graphics();
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    switch (m->layout) {
    case PixelLayout::CgaInterleaved: {
        const std::uint32_t perByte = 8u / static_cast<std::uint32_t>(m->bitsPerPixel);
        // Even rows start at B800:0000 and odd rows at B800:2000, 80 bytes a row. Example: y = 3
        // starts at 2000h + 1 * 80.
        const Linear row = FarPtr{0xB800, 0}.linear() + (uy & 1) * 0x2000 + (uy >> 1) * 80;
        const std::uint8_t byte = machine_.memory().read8(row + ux / perByte);
        // The leftmost pixel is in the byte's high bits. Example: 2 bits a pixel, x = 1 gives
        // perByte 4 and shift (4 - 1 - 1) * 2 = 4.
        const auto shift =
            (perByte - 1 - ux % perByte) * static_cast<std::uint32_t>(m->bitsPerPixel);
        return static_cast<std::uint8_t>((byte >> shift) & ((1u << m->bitsPerPixel) - 1));
    }
    case PixelLayout::Planar: {
        const std::uint32_t bytesPerRow = static_cast<std::uint32_t>(m->width) / 8;
        const std::uint32_t at = uy * bytesPerRow + ux / 8;
        const int bit = 7 - static_cast<int>(ux % 8);
        if (!hw.planar()) { // the MCGA's mode 11h: a plain bit a pixel
            return static_cast<std::uint8_t>((hw.plane(0)[at] >> bit) & 1);
        }
        std::uint8_t index = 0;
        for (int p = 0; p < 4; ++p) {
            // Plane p supplies bit p of the index.
            index |= static_cast<std::uint8_t>(((hw.plane(p)[at] >> bit) & 1) << p);
        }
        if (m->colours == 2) {
            index &= 0x01; // only plane 0 is shown
        } else if (m->colours == 4) {
            index &= 0x05; // planes 0 and 2
        }
        return index;
    }
    case PixelLayout::Linear: {
        const std::uint32_t at = uy * static_cast<std::uint32_t>(m->width) + ux;
        // With chain-4, byte n sits at offset n of plane n mod 4. Example: at = 5 reads plane 1,
        // offset 5.
        return hw.planar() ? hw.plane(static_cast<int>(at & 3))[at] : hw.plane(0)[at];
    }
    case PixelLayout::None:
        break;
    }
    return 0;
}

Rgb GraphicsScreen::colour(std::uint8_t index) const {
    const auto m = video_.mode();
    if (!m || m->kind != ModeKind::Graphics || index >= m->colours) {
        return {};
    }
    const GraphicsHardware& hw = video_.graphics();
    if (m->layout == PixelLayout::CgaInterleaved) {
        const std::uint8_t select = hw.colourSelect();
        if (m->colours == 2) {
            // In the 2-colour CGA mode, index 0 is black and index 1 takes its colour from the
            // select register's low four bits.
            return index == 0 ? Rgb{} : cgaColour(select & 0x0F);
        }
        return cgaFourColours(select, m->number == 0x05, index);
    }
    if (m->layout == PixelLayout::Linear) {
        return dacToRgb(hw.dac(index));
    }
    switch (hw.adapter()) {
    case VideoAdapter::Ega:
        if (m->number == 0x0F) {
            return monochromeColour(hw.paletteRegister(index));
        }
        return egaColour(hw.paletteRegister(index));
    case VideoAdapter::Vga:
        if (m->number == 0x0F) {
            return monochromeColour(hw.paletteRegister(index));
        }
        // On the VGA the palette register's value is a DAC index, so the colour passes through
        // both tables.
        return dacToRgb(hw.dac(hw.paletteRegister(index)));
    default: // the MCGA's mode 11h: black and the DAC's white
        return index == 0 ? dacToRgb(hw.dac(0)) : dacToRgb(hw.dac(15));
    }
}

std::array<Rgb, 256> GraphicsScreen::palette() const {
    std::array<Rgb, 256> all{};
    const int count = colours();
    for (int i = 0; i < count; ++i) {
        all[static_cast<std::size_t>(i)] = colour(static_cast<std::uint8_t>(i));
    }
    return all;
}

void GraphicsScreen::readRow(const VideoModeInfo& mode, int y, std::uint8_t* out) const {
    for (int x = 0; x < mode.width; ++x) {
        out[x] = pixelOf(mode, x, y);
    }
}

void GraphicsScreen::readPixels(std::uint8_t* out) const {
    const auto m = video_.mode();
    if (!m || m->kind != ModeKind::Graphics) {
        return;
    }
    for (int y = 0; y < m->height; ++y) {
        readRow(*m, y, out + static_cast<std::ptrdiff_t>(y) * m->width);
    }
}

std::optional<std::uint64_t> GraphicsScreen::writeCount() const {
    const auto m = video_.mode();
    // CGA memory lies outside the counted planes, so there is no write count and callers must
    // reread everything.
    if (!m || m->kind != ModeKind::Graphics || m->layout == PixelLayout::CgaInterleaved) {
        return std::nullopt;
    }
    return video_.graphics().writeCount();
}

void GraphicsScreen::readChangedPixels(std::uint8_t* out, std::uint64_t since) const {
    // With no count available, the whole picture is read again.
    if (!writeCount()) {
        readPixels(out);
        return;
    }
    const auto m = video_.mode();
    const GraphicsHardware& hw = video_.graphics();
    // A planar row spans width / 8 plane offsets, a linear row spans width. Example: 640 wide
    // planar gives 80, so row 2 covers offsets 160 to 239.
    const auto rowBytes =
        static_cast<std::uint32_t>(m->layout == PixelLayout::Planar ? m->width / 8 : m->width);
    for (int y = 0; y < m->height; ++y) {
        const std::uint32_t first = static_cast<std::uint32_t>(y) * rowBytes;
        // Rows with no write since `since` keep the values the caller already holds in `out`.
        if (hw.writtenSince(since, first, first + rowBytes - 1)) {
            readRow(*m, y, out + static_cast<std::ptrdiff_t>(y) * m->width);
        }
    }
}

} // namespace platform::bios
