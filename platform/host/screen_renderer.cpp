/*
 * Turns a snapshot of the PC's text screen into terminal escape sequences appended to a caller's
 * string. render checks the terminal and image sizes, redraws everything when the remembered state
 * is not valid, and otherwise lets drawRow compare each cell with shown_ and send only the changed
 * runs. drawCell and changeStyle keep shown_, pen_ and the tracked cursor in step with the bytes
 * sent, so later moves and colour changes are computed from what the terminal really shows. moveTo
 * and shortestMove pick the cheapest cursor motion, and appendStyleChange sends only the SGR
 * parameters that differ.
 */
#include "platform/host/screen_renderer.h"

#include <algorithm>
#include <array>

#include "platform/host/code_page_437.h"

namespace platform::host {

namespace {

// Unchanged cells between two changed ones are written again rather than skipped when that is
// shorter; beyond this many it never is.
constexpr int kLongestGap = 8;

// ANSI colour numbers of the PC's colours 0-7.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int n) {
    out += std::to_string(n);
}

// ESC [ n letter, where n is left out when it is 1.
void appendCsi(std::string& out, int n, char letter) {
    out += "\x1b[";
    // Terminals take a missing parameter as 1, so (1, 'C') gives ESC[C and (3, 'C') gives ESC[3C.
    if (n != 1) {
        appendNumber(out, n);
    }
    out += letter;
}

void appendGlyph(std::string& out, std::uint8_t character) {
    // 00h and FFh look like a space, and a space is one byte.
    const char32_t glyph = character == 0xFF ? U' ' : kCodePage437[character];
    appendUtf8(out, glyph);
}

} // namespace

// In colour, bit 7 adds 8 to the background: 9Eh gives foreground 14 and background 1 | 8 = 9.
CellStyle styleOf(std::uint8_t attribute, bool monochrome) {
    const std::uint8_t blinkAsBright = (attribute & 0x80) ? 8 : 0;
    if (!monochrome) {
        return {static_cast<std::uint8_t>(attribute & 0x0F),
                static_cast<std::uint8_t>(((attribute >> 4) & 0x07) | blinkAsBright), false};
    }
    const int foreground = attribute & 0x07;
    const int background = (attribute >> 4) & 0x07;
    const std::uint8_t intensity = attribute & 0x08;
    if (foreground == 0 && background == 7) { // reverse video
        return {intensity, static_cast<std::uint8_t>(7 | blinkAsBright), false};
    }
    if (foreground == 0) { // 00h, 08h, 80h, 88h: nothing shows
        return {blinkAsBright, blinkAsBright, false};
    }
    // A foreground of 1 means underline; any other nonzero one is light grey, bright with bit 3,
    // so 09h gives foreground 15, underlined.
    return {static_cast<std::uint8_t>(7 | intensity), blinkAsBright, foreground == 1};
}

bool ScreenRenderer::render(const TextImage& image, TerminalSize terminal, std::string& out) {
    if (terminal != terminal_) {
        terminal_ = terminal;
        valid_ = false;
        tooSmallShown_ = false;
    }
    // The size check comes before the image size is stored, so a too-small terminal leaves
    // columns_ and rows_ as they were.
    if (terminal.columns < image.columns || terminal.rows < image.rows) {
        showTooSmall(image, terminal, out);
        return false;
    }
    if (image.columns != columns_ || image.rows != rows_) {
        columns_ = image.columns;
        rows_ = image.rows;
        valid_ = false;
    }
    if (!valid_) {
        redrawAll(out);
    }
    for (int row = 0; row < rows_; ++row) {
        drawRow(image, row, out);
    }
    // valid_ is set only after every row is drawn, so during a full redraw drawRow's check reports
    // every cell as changed.
    valid_ = true;

    // A hidden cursor or one outside the image is hidden in the terminal too.
    const bool cursorOnScreen = image.cursorVisible && image.cursorRow >= 0 &&
                                image.cursorRow < rows_ && image.cursorColumn >= 0 &&
                                image.cursorColumn < columns_;
    if (cursorOnScreen) {
        if (cursorRow_ != image.cursorRow || cursorColumn_ != image.cursorColumn) {
            moveTo(image.cursorRow, image.cursorColumn, out);
        }
        // cursorBlock_ is reset by redrawAll, so the first frame after a redraw always sends the
        // shape.
        if (cursorShapes_ && cursorBlock_ != image.cursorBlock) {
            out += image.cursorBlock ? "\x1b[1 q" : "\x1b[3 q"; // blinking, as the PC's
            cursorBlock_ = image.cursorBlock;
        }
        // cursorShown_ may be unknown, which compares unequal to true, so after a redraw the show
        // sequence is always sent.
        if (cursorShown_ != true) {
            out += "\x1b[?25h";
            cursorShown_ = true;
        }
    } else if (cursorShown_ != false) {
        out += "\x1b[?25l";
        cursorShown_ = false;
    }
    return true;
}

void ScreenRenderer::redrawAll(std::string& out) {
    // After this clear, pen_ is unknown and the cursor is known to be at the top left, so the next
    // style change starts with a full reset.
    out += "\x1b[0m\x1b[H\x1b[2J";
    pen_.reset();
    cursorShown_.reset();
    cursorBlock_.reset();
    cursorRow_ = 0;
    cursorColumn_ = 0;
    shown_.assign(static_cast<std::size_t>(columns_ * rows_), Cell{});
}

void ScreenRenderer::showTooSmall(const TextImage& image, TerminalSize terminal, std::string& out) {
    // valid_ is cleared on every call, so once the terminal fits, the whole screen is drawn again;
    // tooSmallShown_ keeps the message from being resent each frame until the terminal size
    // changes.
    valid_ = false;
    if (tooSmallShown_) {
        return;
    }
    tooSmallShown_ = true;
    out += "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
    pen_.reset();
    cursorShown_ = false;
    // The cursor position is unknown after the message, so the next move is an absolute address.
    cursorRow_ = -1;
    cursorColumn_ = -1;
    const std::array<std::string, 2> lines = {
        "The terminal is too small: " + std::to_string(terminal.columns) + "x" +
            std::to_string(terminal.rows) + ".",
        "The screen needs " + std::to_string(image.columns) + "x" + std::to_string(image.rows) +
            "; enlarge the window to go on."};
    for (int row = 0; row < std::min<int>(terminal.rows, lines.size()); ++row) {
        if (row > 0) {
            out += "\r\n";
        }
        // Each line is cut to one less than the terminal's width, so it never fills the last
        // column; a 40-column terminal keeps 39 characters.
        out += lines[row].substr(0, static_cast<std::size_t>(std::max(terminal.columns - 1, 0)));
    }
}

void ScreenRenderer::drawRow(const TextImage& image, int row, std::string& out) {
    const auto changed = [&](int column) {
        return !valid_ || image.at(row, column) != shown_[row * columns_ + column];
    };
    int column = 0;
    while (column < columns_) {
        if (!changed(column)) {
            ++column;
            continue;
        }
        moveTo(row, column, out);
        drawCell(image, row, column, out);
        ++column;
        // Extend the run over the next changed cells of the row, across short gaps of
        // unchanged ones when writing them again costs less than moving over them.
        while (column < columns_) {
            int next = column;
            // At most the cells column to column + 8 are skipped as unchanged; next then stops at
            // column + 9 at most.
            while (next < columns_ && next - column <= kLongestGap && !changed(next)) {
                ++next;
            }
            // At the row's end or after too long a gap, the run ends; the outer loop finds the
            // next changed cell and moves there.
            if (next >= columns_ || !changed(next)) {
                break;
            }
            // fill is the cost of writing the gap cells again plus the change to the target's
            // style, from a copy of pen_; skip is the cost of a move plus that style change. Two
            // unchanged spaces in the current style cost 2 bytes against ESC[2C at 4, so they are
            // written again.
            if (next > column) {
                const CellStyle target = styleOf(image.at(row, next).attribute, image.monochrome);
                std::string fill;
                std::optional<CellStyle> pen = pen_;
                for (int c = column; c < next; ++c) {
                    const CellStyle style = styleOf(image.at(row, c).attribute, image.monochrome);
                    appendStyleChange(pen, style, fill);
                    pen = style;
                    appendGlyph(fill, image.at(row, c).character);
                }
                appendStyleChange(pen, target, fill);
                std::string skip = shortestMove(row, next);
                appendStyleChange(pen_, target, skip);
                if (skip.size() < fill.size()) {
                    break;
                }
                // The gap cells go through drawCell rather than appending fill, so shown_, pen_
                // and the cursor column stay correct.
                for (int c = column; c < next; ++c) {
                    drawCell(image, row, c, out);
                }
            }
            drawCell(image, row, next, out);
            column = next + 1;
        }
    }
}

void ScreenRenderer::drawCell(const TextImage& image, int row, int column, std::string& out) {
    const Cell cell = image.at(row, column);
    changeStyle(styleOf(cell.attribute, image.monochrome), out);
    appendGlyph(out, cell.character);
    shown_[row * columns_ + column] = cell;
    // After the terminal's last column the cursor waits to wrap: its column is not to be used.
    cursorColumn_ = column + 1 < terminal_.columns ? column + 1 : -1;
}

void ScreenRenderer::changeStyle(const CellStyle& style, std::string& out) {
    appendStyleChange(pen_, style, out);
    pen_ = style;
}

void ScreenRenderer::appendStyleChange(const std::optional<CellStyle>& from, const CellStyle& to,
                                       std::string& out) const {
    // An unknown pen starts with parameter 0, since the terminal's colours and attributes cannot
    // be assumed.
    if (from == to) {
        return;
    }
    std::string parameters;
    const auto add = [&parameters](int n) {
        if (!parameters.empty()) {
            parameters += ';';
        }
        appendNumber(parameters, n);
    };
    const auto foreground = [this](std::uint8_t c) {
        const int base = (c & 8) && brightColours_ ? 90 : 30;
        return base + kAnsiColour[c & 7];
    };
    const auto background = [this](std::uint8_t c) {
        const int base = (c & 8) && brightColours_ ? 100 : 40;
        return base + kAnsiColour[c & 7];
    };
    // Without bright colours, a bright foreground is shown as bold and a bright background loses
    // its bright bit (base 40).
    const auto bold = [this](std::uint8_t c) { return !brightColours_ && (c & 8) != 0; };

    if (!from) {
        parameters = "0";
        if (to.underline) {
            add(4);
        }
        if (bold(to.foreground)) {
            add(1);
        }
        add(foreground(to.foreground));
        add(background(to.background));
    } else {
        if (from->underline != to.underline) {
            add(to.underline ? 4 : 24);
        }
        // From foreground 7 on 0 to 15 on 1: with bright colours this gives ESC[97;44m; without
        // them the foreground stays 37 and only ESC[1;44m is sent.
        if (bold(from->foreground) != bold(to.foreground)) {
            add(bold(to.foreground) ? 1 : 22);
        }
        if (foreground(from->foreground) != foreground(to.foreground)) {
            add(foreground(to.foreground));
        }
        if (background(from->background) != background(to.background)) {
            add(background(to.background));
        }
        // Styles can differ and still map to the same parameters, such as backgrounds 1 and 9
        // without bright colours; then nothing is sent.
        if (parameters.empty()) {
            return;
        }
    }
    out += "\x1b[";
    out += parameters;
    out += 'm';
}

void ScreenRenderer::moveTo(int row, int column, std::string& out) {
    if (row == cursorRow_ && column == cursorColumn_) {
        return;
    }
    out += shortestMove(row, column);
    cursorRow_ = row;
    cursorColumn_ = column;
}

// The shortest way from the terminal's cursor to the cell: an absolute address, or a vertical
// step (line feeds, up or down) followed by a horizontal one (carriage return, left, right, an
// absolute column).
std::string ScreenRenderer::shortestMove(int row, int column) const {
    // The 1-based absolute address is built first as the fallback: (0, 0) gives ESC[H and (2, 0)
    // gives ESC[3H.
    std::string best = "\x1b[";
    if (row > 0 || column > 0) {
        appendNumber(best, row + 1);
    }
    if (column > 0) {
        best += ';';
        appendNumber(best, column + 1);
    }
    best += 'H';
    // With the cursor position unknown, only the absolute address can be trusted.
    if (cursorRow_ < 0) {
        return best;
    }

    std::vector<std::string> vertical;
    const int down = row - cursorRow_;
    if (down == 0) {
        vertical.emplace_back();
    } else if (down > 0) {
        // The image never reaches past the terminal's last row, so a line feed cannot scroll.
        if (down <= 4) {
            vertical.emplace_back(static_cast<std::size_t>(down), '\n');
        }
        appendCsi(vertical.emplace_back(), down, 'B');
    } else {
        appendCsi(vertical.emplace_back(), -down, 'A');
    }

    std::vector<std::string> horizontal;
    // An empty horizontal step is possible only when the column is already right.
    if (column == cursorColumn_) {
        horizontal.emplace_back();
    }
    std::string home = "\r";
    if (column > 0) {
        appendCsi(home, column, 'C');
    }
    horizontal.push_back(home);
    // Relative moves need a known column; after the last column the position is -1, so only a
    // carriage return or an absolute column applies.
    if (cursorColumn_ >= 0 && column > cursorColumn_) {
        appendCsi(horizontal.emplace_back(), column - cursorColumn_, 'C');
    } else if (cursorColumn_ >= 0 && column < cursorColumn_) {
        appendCsi(horizontal.emplace_back(), cursorColumn_ - column, 'D');
    }
    appendCsi(horizontal.emplace_back(), column + 1, 'G');

    // Every vertical step is tried with every horizontal one and only a strictly shorter candidate
    // replaces the best; from (5, 10) to (6, 0), a line feed and a carriage return (2 bytes) beat
    // ESC[7H (4 bytes).
    for (const std::string& v : vertical) {
        for (const std::string& h : horizontal) {
            if (v.size() + h.size() < best.size()) {
                best = v + h;
            }
        }
    }
    return best;
}

} // namespace platform::host
