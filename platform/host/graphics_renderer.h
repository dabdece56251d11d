#pragma once
// Shows a graphics screen in the terminal, centred in the largest area of the terminal that
// keeps the PC display's 4:3 shape: as an image of the kitty graphics protocol (PNG), as sixels,
// or as coloured Unicode blocks (quadrants, two colours a cell, or upper half blocks), in
// 24-bit colour or the 256 of xterm. It sends something only when the picture or the terminal's
// size changed, and for blocks only the cells that changed.

#include <string>
#include <vector>

#include "platform/host/graphics_image.h"
#include "platform/host/graphics_terminal.h"
#include "platform/host/screen_renderer.h"

namespace platform::host {

// Where the picture goes, in character cells (0-based).
struct PictureArea {
    int left = 0, top = 0, columns = 0, rows = 0;
    friend bool operator==(const PictureArea&, const PictureArea&) = default;
};
PictureArea pictureArea(TerminalSize terminal, const GraphicsCapabilities& capabilities);

class GraphicsRenderer {
  public:
    explicit GraphicsRenderer(GraphicsCapabilities capabilities) : capabilities_(capabilities) {}

    const GraphicsCapabilities& capabilities() const { return capabilities_; }
    // Appends to `out` what brings the terminal to show `image`.
    void render(const IndexedImage& image, TerminalSize terminal, std::string& out);
    // Appends what takes the picture away again (before the text screen is drawn).
    void leave(std::string& out);
    // What the terminal shows is no longer known: draw everything next time.
    void invalidate() { valid_ = false; }

  private:
    struct BlockCell {
        std::uint32_t glyph = ' '; // a code point
        bios::Rgb foreground, background;
        friend bool operator==(const BlockCell&, const BlockCell&) = default;
    };

    void renderKitty(const IndexedImage& image, const PictureArea& area, std::string& out);
    void renderSixel(const IndexedImage& image, const PictureArea& area, std::string& out);
    void renderBlocks(const IndexedImage& image, const PictureArea& area, std::string& out);
    void appendColour(bool foreground, bios::Rgb colour, std::string& out) const;

    GraphicsCapabilities capabilities_;
    bool valid_ = false;
    bool shown_ = false;
    TerminalSize terminal_;
    IndexedImage picture_;
    std::vector<BlockCell> cells_; // what the terminal shows, for blocks
};

// The xterm colour (16-255) nearest to a colour.
int xtermColour(bios::Rgb colour);

} // namespace platform::host
