/*
 * Turns an IndexedImage into terminal output for the protocol in the capabilities. render first
 * decides whether anything must be sent: a new terminal size, or an earlier leave or invalidate,
 * forces a clear and a full redraw, and an unchanged picture sends nothing. Otherwise it takes one
 * of three paths. Kitty sends the whole picture as a base64 PNG, sixel scales it to the area's
 * pixels and writes bands of six rows, and blocks sample it on a grid of half cells and write only
 * the cells that differ from cells_. pictureArea places the picture, and xtermColour serves
 * terminals without 24-bit colour.
 */
#include "platform/host/graphics_renderer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/host/code_page_437.h"
#include "platform/host/png.h"

namespace platform::host {

namespace {

using bios::Rgb;

// Cells of unknown size are taken as twice as high as wide, 8 by 16 pixels.
constexpr int kDefaultCellWidth = 8;
// Used when the terminal did not report its cell size; pictureArea and renderSixel fall back to
// the same numbers, so both agree on the area's size in pixels.
constexpr int kDefaultCellHeight = 16;
// Base64 characters per kitty escape; it is a multiple of four, so every chunk but the last ends
// on a whole base64 group.
constexpr std::size_t kKittyChunk = 4096;

// Resets attributes, homes the cursor and erases the screen, so a full redraw starts from a blank
// terminal.
constexpr std::string_view kClear = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kKittyDeleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";

// The arguments are 0-based and the terminal counts from 1, so row 0, column 0 becomes ESC [1;1H.
void moveTo(int row, int column, std::string& out) {
    out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// Base64 with '=' padding: each group of up to three bytes becomes a 24-bit number cut into four
// 6-bit digits, and a missing byte shows as '='. The single byte 0x4D gives n = 0x4D0000, digits
// 19 and 16, so "TQ==".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = static_cast<std::uint32_t>(bytes[i] << 16) |
                                (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// The average colour of the image's pixels from (x0, y0) up to, not including, (x1, y1).
struct Sum {
    // 32-bit totals: at most 255 per pixel leaves room for over sixteen million pixels.
    std::uint32_t red = 0, green = 0, blue = 0, count = 0;
    void add(Rgb c) {
        red += c.red;
        green += c.green;
        blue += c.blue;
        ++count;
    }
    Rgb mean() const {
        // An empty sum gives black; in the quadrant search this is the foreground of mask 0, whose
        // glyph is a space and never shows it.
        if (count == 0) {
            return {};
        }
        return {static_cast<std::uint8_t>(red / count), static_cast<std::uint8_t>(green / count),
                static_cast<std::uint8_t>(blue / count)};
    }
};

// Each loop runs at least once: when the grid is finer than the picture, x1 can equal x0 (320
// pixels on 640 columns gives x0 = x1 = 0 for column 0), and the single pixel at (x0, y0) is used
// instead of an empty range.
Rgb average(const IndexedImage& image, int x0, int y0, int x1, int y1) {
    Sum sum;
    for (int y = y0; y < std::max(y1, y0 + 1); ++y) {
        for (int x = x0; x < std::max(x1, x0 + 1); ++x) {
            sum.add(image.palette[image.at(x, y)]);
        }
    }
    return sum.mean();
}

// The picture sampled on a grid of `columns` by `rows`.
std::vector<Rgb> sample(const IndexedImage& image, int columns, int rows) {
    // Edges come from integer division, so cells differ by a pixel when the grid does not divide
    // the picture: 320 pixels on 128 columns gives widths of 2 and 3 in turn.
    std::vector<Rgb> grid(static_cast<std::size_t>(columns * rows));
    for (int gy = 0; gy < rows; ++gy) {
        const int y0 = gy * image.height / rows;
        const int y1 = (gy + 1) * image.height / rows;
        for (int gx = 0; gx < columns; ++gx) {
            const int x0 = gx * image.width / columns;
            const int x1 = (gx + 1) * image.width / columns;
            grid[static_cast<std::size_t>(gy * columns + gx)] = average(image, x0, y0, x1, y1);
        }
    }
    return grid;
}

// Squared distance, used only to compare; at most 3 * 255 * 255, well inside an int.
int distance(Rgb a, Rgb b) {
    const int r = a.red - b.red;
    const int g = a.green - b.green;
    const int bl = a.blue - b.blue;
    return r * r + g * g + bl * bl;
}

// The quadrant characters by the quadrants they fill: bit 0 upper left, 1 upper right, 2 lower
// left, 3 lower right.
constexpr std::array<char32_t, 16> kQuadrants = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
};

} // namespace

// Compares the nearest corner of the 6x6x6 cube (16 + 36r + 6g + b) with the nearest of the 24
// greys (232 + grey, level 8 + 10 * grey); the grey wins only when strictly closer. For (128, 128,
// 128) the cube gives 135 each, distance 147, while grey (128 - 8 + 5) / 10 = 12 is level 128,
// distance 0, so the result is 244.
int xtermColour(Rgb c) {
    static constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
    const auto nearestLevel = [](int v) {
        int best = 0;
        // Strict comparison keeps the lower level on a tie: 115 is 20 from both 95 and 135 and
        // maps to 95.
        for (int i = 1; i < 6; ++i) {
            if (std::abs(kLevels[static_cast<std::size_t>(i)] - v) <
                std::abs(kLevels[static_cast<std::size_t>(best)] - v)) {
                best = i;
            }
        }
        return best;
    };
    const int r = nearestLevel(c.red);
    const int g = nearestLevel(c.green);
    const int b = nearestLevel(c.blue);
    const Rgb cube{static_cast<std::uint8_t>(kLevels[static_cast<std::size_t>(r)]),
                   static_cast<std::uint8_t>(kLevels[static_cast<std::size_t>(g)]),
                   static_cast<std::uint8_t>(kLevels[static_cast<std::size_t>(b)])};
    // Mean brightness rounded to the nearest ramp step: subtracting 8 aligns with the first grey,
    // adding 5 rounds the division by 10, and the clamp pins very dark and very light colours to
    // the ramp's ends.
    const int grey = std::clamp(((c.red + c.green + c.blue) / 3 - 8 + 5) / 10, 0, 23);
    const auto level = static_cast<std::uint8_t>(8 + grey * 10);
    if (distance(c, Rgb{level, level, level}) < distance(c, cube)) {
        return 232 + grey;
    }
    return 16 + r * 36 + g * 6 + b;
}

// The largest 4:3 area of whole cells. For 80 by 24 cells of 8 by 16 pixels: rows = min(24, 1920 /
// 64) = 24, columns = (1536 + 12) / 24 = 64, the 12 rounding to nearest; left (80 - 64) / 2 = 8,
// top 0, and 512 by 384 pixels.
PictureArea pictureArea(TerminalSize terminal, const GraphicsCapabilities& capabilities) {
    const int cellWidth = capabilities.cellWidth > 0 ? capabilities.cellWidth : kDefaultCellWidth;
    const int cellHeight =
        capabilities.cellHeight > 0 ? capabilities.cellHeight : kDefaultCellHeight;
    // Sixels move the cursor below the picture: keep the last row free, or the screen scrolls.
    const int available =
        capabilities.protocol == GraphicsProtocol::Sixel ? terminal.rows - 1 : terminal.rows;
    // columns * cellWidth : rows * cellHeight = 4 : 3
    int rows = std::min(available, terminal.columns * cellWidth * 3 / (4 * cellHeight));
    // At least one row even on a terminal too small for any, so the area is never empty.
    rows = std::max(rows, 1);
    const int columns = std::clamp((rows * cellHeight * 4 + cellWidth * 3 / 2) / (3 * cellWidth), 1,
                                   terminal.columns);
    // Centred within the rows used for the picture; with sixels the kept-free last row lies
    // outside them.
    return {(terminal.columns - columns) / 2, (available - rows) / 2, columns, rows};
}

void GraphicsRenderer::render(const IndexedImage& image, TerminalSize terminal, std::string& out) {
    // A new size moves and resizes the area, so what the terminal shows no longer fits and
    // everything is drawn again.
    if (terminal != terminal_) {
        terminal_ = terminal;
        valid_ = false;
    }
    // Equality ignores the image's origin, so a re-read screen with the same content sends
    // nothing.
    if (valid_ && image == picture_) {
        return;
    }
    const PictureArea area = pictureArea(terminal, capabilities_);
    // After a size change, leave or invalidate, the terminal is cleared and cells_ emptied, so
    // renderBlocks writes every cell rather than only changes.
    if (!valid_) {
        if (capabilities_.protocol == GraphicsProtocol::Kitty) {
            out += kKittyDeleteAll;
        }
        out += kClear;
        out += kHideCursor;
        cells_.clear();
    }
    // Quadrants and HalfBlocks both go to renderBlocks, which tells them apart.
    switch (capabilities_.protocol) {
    case GraphicsProtocol::Kitty:
        renderKitty(image, area, out);
        break;
    case GraphicsProtocol::Sixel:
        renderSixel(image, area, out);
        break;
    default:
        renderBlocks(image, area, out);
        break;
    }
    // Kept for the comparison above; shown_ tells leave that there is a picture to take away.
    picture_ = image;
    valid_ = true;
    shown_ = true;
}

void GraphicsRenderer::leave(std::string& out) {
    // Nothing is sent when no picture has been drawn since the last leave.
    if (!shown_) {
        return;
    }
    if (capabilities_.protocol == GraphicsProtocol::Kitty) {
        out += kKittyDeleteAll;
    }
    out += kClear;
    // With valid_ false and cells_ empty, the next render clears and redraws everything.
    shown_ = false;
    valid_ = false;
    cells_.clear();
}

// The whole picture goes out each time it changes; the earlier image is deleted first, so only one
// stays on the terminal.
void GraphicsRenderer::renderKitty(const IndexedImage& image, const PictureArea& area,
                                   std::string& out) {
    const std::string data = base64(encodePng(image));
    out += kKittyDeleteAll;
    moveTo(area.top, area.left, out);
    // The PNG in chunks; the first says what it is and where it goes, each but the last m=1.
    for (std::size_t at = 0; at < data.size(); at += kKittyChunk) {
        out += "\x1b_G";
        if (at == 0) {
            // c and r give the size in cells, so the PNG fills the area whatever its pixel size.
            out += "a=T,f=100,i=1,q=2,C=1,c=" + std::to_string(area.columns) +
                   ",r=" + std::to_string(area.rows) + ",";
        }
        out += at + kKittyChunk < data.size() ? "m=1;" : "m=0;";
        // append stops at the end of the string, so 10000 characters go as 4096, 4096 and 1808,
        // the last with m=0.
        out.append(data, at, kKittyChunk);
        out += "\x1b\\";
    }
}

void GraphicsRenderer::renderSixel(const IndexedImage& image, const PictureArea& area,
                                   std::string& out) {
    const int cellWidth = capabilities_.cellWidth > 0 ? capabilities_.cellWidth : kDefaultCellWidth;
    const int cellHeight =
        capabilities_.cellHeight > 0 ? capabilities_.cellHeight : kDefaultCellHeight;
    // The sixel picture is exactly the area in pixels, so it fills the cells pictureArea chose.
    const int width = area.columns * cellWidth;
    const int height = area.rows * cellHeight;
    // The picture scaled to the area, nearest pixel.
    std::vector<std::uint8_t> scaled(static_cast<std::size_t>(width * height));
    std::array<bool, 256> used{};
    // Nearest pixel: target x reads source x * image.width / width; used records which indexes
    // appear at all.
    for (int y = 0; y < height; ++y) {
        const int sy = y * image.height / height;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t index = image.at(x * image.width / width, sy);
            scaled[static_cast<std::size_t>(y * width + x)] = index;
            used[index] = true;
        }
    }
    moveTo(area.top, area.left, out);
    // Starts the sixel data, then raster attributes with a 1:1 aspect and the size in pixels.
    out += "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
    // Only indexes in use are defined, each as RGB in percent: 255 becomes 100, 128 becomes 50.
    for (int i = 0; i < 256; ++i) {
        if (used[static_cast<std::size_t>(i)]) {
            const Rgb c = image.palette[static_cast<std::size_t>(i)];
            out += "#" + std::to_string(i) + ";2;" + std::to_string(c.red * 100 / 255) + ";" +
                   std::to_string(c.green * 100 / 255) + ";" + std::to_string(c.blue * 100 / 255);
        }
    }
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(width));
    // Six rows at a time: each colour in the band is one pass across the width, and bit k of a
    // column means row band + k has that colour. A last band of fewer rows uses only its low bits.
    for (int band = 0; band < height; band += 6) {
        std::array<bool, 256> inBand{};
        for (int y = band; y < std::min(band + 6, height); ++y) {
            for (int x = 0; x < width; ++x) {
                inBand[scaled[static_cast<std::size_t>(y * width + x)]] = true;
            }
        }
        bool first = true;
        for (int colour = 0; colour < 256; ++colour) {
            if (!inBand[static_cast<std::size_t>(colour)]) {
                continue;
            }
            std::fill(bits.begin(), bits.end(), 0);
            for (int y = band; y < std::min(band + 6, height); ++y) {
                for (int x = 0; x < width; ++x) {
                    if (scaled[static_cast<std::size_t>(y * width + x)] == colour) {
                        bits[static_cast<std::size_t>(x)] |=
                            static_cast<std::uint8_t>(1 << (y - band));
                    }
                }
            }
            // '$' returns to the start of the band so the next colour's pass overlays the earlier
            // ones; the first pass needs none.
            out += first ? "#" : "$#";
            first = false;
            out += std::to_string(colour);
            for (int x = 0; x < width;) {
                int run = 1;
                while (x + run < width && bits[static_cast<std::size_t>(x + run)] ==
                                              bits[static_cast<std::size_t>(x)]) {
                    ++run;
                }
                // Sixel characters start at '?', so 63 plus the six bits runs from '?' (no rows)
                // to '~' (all six).
                const char sixel = static_cast<char>(63 + bits[static_cast<std::size_t>(x)]);
                // Runs of four or more use '!' count character; for three or fewer the plain
                // characters are no longer.
                if (run > 3) {
                    out += "!" + std::to_string(run) + sixel;
                } else {
                    out.append(static_cast<std::size_t>(run), sixel);
                }
                x += run;
            }
        }
        // '-' moves down to the next band.
        out += "-";
    }
    out += "\x1b\\";
}

// Appends only parameters such as 38;2;r;g;b or 48;5;n; renderBlocks joins them with ';' inside
// one escape.
void GraphicsRenderer::appendColour(bool foreground, Rgb c, std::string& out) const {
    out += foreground ? "38;" : "48;";
    if (capabilities_.trueColour) {
        out += "2;" + std::to_string(c.red) + ";" + std::to_string(c.green) + ";" +
               std::to_string(c.blue);
    } else {
        out += "5;" + std::to_string(xtermColour(c));
    }
}

void GraphicsRenderer::renderBlocks(const IndexedImage& image, const PictureArea& area,
                                    std::string& out) {
    const bool quadrants = capabilities_.protocol == GraphicsProtocol::Quadrants;
    const int across = area.columns * (quadrants ? 2 : 1);
    // Two samples down per cell and, for quadrants, two across; half blocks draw U+2580 with the
    // upper sample as foreground and the lower as background.
    const std::vector<Rgb> grid = sample(image, across, area.rows * 2);
    const auto at = [&](int gx, int gy) {
        return grid[static_cast<std::size_t>(gy * across + gx)];
    };

    std::vector<BlockCell> cells(static_cast<std::size_t>(area.columns * area.rows));
    for (int row = 0; row < area.rows; ++row) {
        for (int column = 0; column < area.columns; ++column) {
            BlockCell& cell = cells[static_cast<std::size_t>(row * area.columns + column)];
            if (!quadrants) {
                cell = {U'\u2580', at(column, row * 2), at(column, row * 2 + 1)};
                continue;
            }
            const std::array<Rgb, 4> q = {at(column * 2, row * 2), at(column * 2 + 1, row * 2),
                                          at(column * 2, row * 2 + 1),
                                          at(column * 2 + 1, row * 2 + 1)};
            // The split into two colours that keeps each quadrant nearest its own colour.
            int bestError = -1;
            // Bit 3 is never set, so the lower right quadrant is always background and eight masks
            // cover all sixteen splits. Ties keep the lower mask, so a cell of one colour has
            // error 0 at mask 0 and becomes a space on its background.
            for (int mask = 0; mask < 8; ++mask) { // a mask and its inverse split alike
                Sum set, unset;
                for (int i = 0; i < 4; ++i) {
                    ((mask >> i & 1) != 0 ? set : unset).add(q[static_cast<std::size_t>(i)]);
                }
                const Rgb fg = set.mean();
                const Rgb bg = unset.mean();
                int error = 0;
                for (int i = 0; i < 4; ++i) {
                    error +=
                        distance(q[static_cast<std::size_t>(i)], (mask >> i & 1) != 0 ? fg : bg);
                }
                if (bestError < 0 || error < bestError) {
                    bestError = error;
                    cell = {kQuadrants[static_cast<std::size_t>(mask)], fg, bg};
                }
            }
        }
    }

    // The colours last sent in this call, so neighbouring cells with the same colours need no
    // escape; they start unknown because the reset at the end clears the terminal's colours.
    std::optional<Rgb> pen[2]; // foreground, background
    for (int row = 0; row < area.rows; ++row) {
        int column = 0;
        // Whether the terminal's cursor already stands where the next cell goes: false at each row
        // start and after a skipped cell, so a cursor move is sent only then.
        bool placed = false;
        for (; column < area.columns; ++column) {
            const auto index = static_cast<std::size_t>(row * area.columns + column);
            // cells_ is empty after a clear, so every cell is then drawn.
            if (index < cells_.size() && cells_[index] == cells[index]) {
                placed = false;
                continue;
            }
            if (!placed) {
                moveTo(area.top + row, area.left + column, out);
                placed = true;
            }
            const BlockCell& cell = cells[index];
            std::string sgr;
            // A space shows no foreground, so its colour is neither sent nor recorded.
            if (cell.glyph != U' ' && pen[0] != cell.foreground) {
                appendColour(true, cell.foreground, sgr);
                pen[0] = cell.foreground;
            }
            if (pen[1] != cell.background) {
                sgr += sgr.empty() ? "" : ";";
                appendColour(false, cell.background, sgr);
                pen[1] = cell.background;
            }
            if (!sgr.empty()) {
                out += "\x1b[" + sgr + "m";
            }
            appendUtf8(out, cell.glyph);
        }
    }
    // Resets attributes so later output does not inherit the picture's colours.
    out += "\x1b[0m";
    // What the terminal now shows, for the next call's comparison.
    cells_ = std::move(cells);
}

} // namespace platform::host
