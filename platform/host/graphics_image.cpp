/*
 * Captures the BIOS screen into host images. A graphics mode is copied as indexed pixels, and a
 * text mode as a grid of cells with its cursor. drawText renders that grid with the 8x16 font into
 * an indexed image in the 16 CGA colours, and screenImage tries graphics first before falling back
 * to text. readGraphics reuses an image's earlier pixels while the same adapter, mode and size are
 * shown, reading only pixels written since the recorded write count.
 */
#include "platform/host/graphics_image.h"

#include <optional>

#include "platform/host/font.h"

namespace platform::host {

namespace {

// The glyph row that is painted solid for underlined cells.
constexpr int kUnderlineRow = 14;
// The first row of the underline-style cursor. It covers rows 13 and 14, because row 15 is never
// painted by the cursor.
constexpr int kCursorTop = 13;

} // namespace

bool readGraphics(const bios::GraphicsScreen& screen, IndexedImage& image) {
    if (!screen.isGraphics()) {
        return false;
    }
    // A screen that can't report its writes gives no count. The image is then always read in full
    // and its origin cleared.
    const std::optional<std::uint64_t> writes = screen.writeCount();
    const ScreenOrigin origin{&screen.hardware(), screen.mode(), writes.value_or(0)};
    const bool update = writes && image.origin.adapter == origin.adapter &&
                        image.origin.mode == origin.mode && image.width == screen.width() &&
                        image.height == screen.height();
    image.width = screen.width();
    image.height = screen.height();
    image.colours = screen.colours();
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
    if (update) {
        // Equal counts mean nothing was drawn since the last capture, so the kept pixels stand as
        // they are.
        if (image.origin.writeCount != origin.writeCount) {
            screen.readChangedPixels(image.pixels.data(), image.origin.writeCount);
        }
    } else {
        screen.readPixels(image.pixels.data());
    }
    image.origin = writes ? origin : ScreenOrigin{};
    image.palette = screen.palette();
    return true;
}

bool readText(const bios::TextScreen& screen, TextImage& image) {
    if (!screen.isText()) {
        return false;
    }
    image.columns = screen.columns();
    image.rows = screen.rows();
    image.monochrome = screen.monochrome();
    image.cells.resize(static_cast<std::size_t>(image.columns * image.rows));
    for (int row = 0; row < image.rows; ++row) {
        for (int column = 0; column < image.columns; ++column) {
            const auto cell = screen.cell(row, column);
            image.at(row, column) = {cell.character, cell.attribute};
        }
    }
    const auto cursor = screen.cursor();
    image.cursorRow = cursor.row;
    image.cursorColumn = cursor.column;
    image.cursorVisible = cursor.visible;
    // A cursor over half the cell or more is a block, as insert mode shows it.
    image.cursorBlock = (cursor.endLine - cursor.startLine + 1) * 2 >= screen.characterHeight();
    return true;
}

IndexedImage drawText(const TextImage& text) {
    IndexedImage image;
    image.width = text.columns * kGlyphWidth;
    image.height = text.rows * kGlyphHeight;
    image.colours = 16;
    for (int i = 0; i < 16; ++i) {
        image.palette[static_cast<std::size_t>(i)] = bios::cgaColour(i);
    }
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height), 0);
    for (int row = 0; row < text.rows; ++row) {
        for (int column = 0; column < text.columns; ++column) {
            const Cell cell = text.at(row, column);
            const CellStyle style = styleOf(cell.attribute, text.monochrome);
            const auto rows = glyph(cell.character);
            const bool cursor =
                text.cursorVisible && text.cursorRow == row && text.cursorColumn == column;
            for (int y = 0; y < kGlyphHeight; ++y) {
                std::uint8_t bits = rows[static_cast<std::size_t>(y)];
                // An underline or the cursor replaces the glyph's row with a full row of
                // foreground.
                if ((style.underline && y == kUnderlineRow) ||
                    (cursor && (text.cursorBlock || y >= kCursorTop) && y < kGlyphHeight - 1)) {
                    bits = 0xFF;
                }
                std::uint8_t* out = &image.pixels[static_cast<std::size_t>(
                    (row * kGlyphHeight + y) * image.width + column * kGlyphWidth)];
                for (int x = 0; x < kGlyphWidth; ++x) {
                    // Bit 7 is the leftmost pixel, so x = 0 tests 80h.
                    out[x] = (bits & (0x80 >> x)) != 0 ? style.foreground : style.background;
                }
            }
        }
    }
    return image;
}

IndexedImage screenImage(const bios::Bios& bios) {
    IndexedImage image;
    if (readGraphics(bios.graphicsScreen(), image)) {
        return image;
    }
    TextImage text;
    // The size is zeroed first, so when the screen is not in text mode either, drawText yields an
    // empty image.
    text.columns = 0;
    text.rows = 0;
    readText(bios.screen(), text);
    return drawText(text);
}

} // namespace platform::host
