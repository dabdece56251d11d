/*
 * Reads the video state from the BIOS data area, and reads and writes text cells directly in video
 * memory; mode changes and the hardware cursor go through INT 10h. refresh caches the width,
 * height, segment, page offset and mode word that every cell address is computed from. So refresh
 * must run again after anything changes the mode; setMode does this itself. Every routine that
 * touches video memory holds a Mouse::Hidden guard while it works, and nothing is written outside
 * the screen.
 */
#include "platform/toolkit/screen.h"

#include <algorithm>

#include "platform/bios/data_area.h"

namespace platform::toolkit {

namespace {
constexpr std::uint8_t kVideoInterrupt = 0x10;
constexpr std::uint8_t kMonochromeMode = 7;
} // namespace

Screen::Screen(Machine& machine, Mouse* mouse) : machine_(machine), mouse_(mouse) {
    refresh();
}

void Screen::refresh() {
    const bios::BiosDataReader bda(machine_.memory());
    const std::uint8_t mode = bda.get(bios::bda::videoMode);
    // max keeps the width at least 1 even when the data area holds 0.
    width_ = std::max<int>(1, bda.get(bios::bda::columns));
    // Only EGA and later BIOSes keep the row count; the others always show 25 rows.
    const std::uint8_t rowsMinusOne = bda.get(bios::bda::rowsMinusOne);
    // The byte holds rows minus one, so 49 means 50 rows; 0 is taken to mean a BIOS that does not
    // keep the count.
    height_ = rowsMinusOne == 0 ? 25 : rowsMinusOne + 1;
    monochrome_ = mode == kMonochromeMode || mode == 0x0F;
    textMode_ = mode <= 3 || mode == kMonochromeMode;
    segment_ = mode == kMonochromeMode ? 0xB000 : 0xB800;
    pageOffset_ = bda.get(bios::bda::pageOffset);
    // Bit 8 marks a text mode of more than 25 rows, so setMode loads the 8-line font again; mode 3
    // at 50 rows gives 0x103.
    modeWord_ = static_cast<std::uint16_t>(mode | (textMode_ && height_ > 25 ? 0x100 : 0));
}

void Screen::setMode(std::uint16_t modeWord) {
    Registers r = machine_.registers();
    // Leaves AH at 0, the set-mode function, with the mode number in AL; bit 8 of the word is kept
    // out of the BIOS call.
    r.ax = modeWord & 0x7F;
    machine_.interrupt(kVideoInterrupt, r);
    if ((modeWord & 0x100) != 0) {
        r = machine_.registers();
        r.ax = 0x1112; // the 8-line character set: 43 rows on an EGA, 50 on a VGA
        r.bx = 0x0000;
        machine_.interrupt(kVideoInterrupt, r);
    }
    // The new mode and font change rows, columns and segment, so the cached state is read again.
    refresh();
}

Linear Screen::cellAddress(int row, int col) const {
    // Two bytes per cell, row after row from the page's start: row 2, column 3 on an 80-wide
    // screen lies (80 + 2) * 2 = 164 bytes past the page offset.
    return FarPtr{segment_, 0}.linear() + pageOffset_ +
           static_cast<Linear>(((row - 1) * width_ + (col - 1)) * 2);
}

void Screen::fill(const Rect& area, std::uint8_t character, std::uint8_t attribute) {
    const Rect r = clip(area);
    Mouse::Hidden hidden(mouse_);
    for (int row = r.y1; row <= r.y2; ++row) {
        for (int col = r.x1; col <= r.x2; ++col) {
            const Linear at = cellAddress(row, col);
            machine_.memory().write8(at, character);
            machine_.memory().write8(at + 1, attribute);
        }
    }
}

void Screen::paint(const Rect& area, std::uint8_t attribute) {
    const Rect r = clip(area);
    Mouse::Hidden hidden(mouse_);
    for (int row = r.y1; row <= r.y2; ++row) {
        for (int col = r.x1; col <= r.x2; ++col) {
            machine_.memory().write8(cellAddress(row, col) + 1, attribute);
        }
    }
}

void Screen::write(int row, int col, std::string_view text, std::uint8_t attribute) {
    // A row off the screen is dropped whole. Columns are checked one by one, so text starting left
    // of column 1 still shows its visible part.
    if (row < 1 || row > height_) {
        return;
    }
    Mouse::Hidden hidden(mouse_);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = col + static_cast<int>(i);
        if (c > width_) {
            break;
        }
        if (c >= 1) {
            const Linear at = cellAddress(row, c);
            machine_.memory().write8(at, static_cast<std::uint8_t>(text[i]));
            machine_.memory().write8(at + 1, attribute);
        }
    }
}

void Screen::put(int row, int col, std::uint8_t character, std::uint8_t attribute) {
    if (!whole().contains(col, row)) {
        return;
    }
    Mouse::Hidden hidden(mouse_);
    const Linear at = cellAddress(row, col);
    machine_.memory().write8(at, character);
    machine_.memory().write8(at + 1, attribute);
}

std::uint16_t Screen::cell(int row, int col) const {
    if (!whole().contains(col, row)) {
        // Off-screen reads return 0 without touching memory.
        return 0;
    }
    Mouse::Hidden hidden(mouse_);
    // The read is guarded too, since a visible software cursor has put its own character and
    // attribute in this cell.
    return machine_.memory().read16(cellAddress(row, col));
}

std::uint32_t Screen::bytesFor(const Rect& area) {
    // An 8x3 area takes 8 * 3 * 2 = 48 bytes; this matches what save writes only when the area
    // lies wholly on the screen, since copyCells clips first.
    return area.empty() ? 0 : static_cast<std::uint32_t>(area.width() * area.height() * 2);
}

void Screen::copyCells(const Rect& area, FarPtr buffer, bool toBuffer) const {
    const Rect r = clip(area);
    if (r.empty()) {
        return;
    }
    Mouse::Hidden hidden(mouse_);
    const auto rowBytes = static_cast<std::uint32_t>(r.width() * 2);
    Linear at = buffer.linear();
    for (int row = r.y1; row <= r.y2; ++row) {
        const Linear cells = cellAddress(row, r.x1);
        // One loop serves both ways, with toBuffer picking the source. Screen rows lie width_
        // cells apart while the buffer is packed, so the copy goes one row at a time.
        machine_.memory().copy(toBuffer ? cells : at, toBuffer ? at : cells, rowBytes);
        at += rowBytes;
    }
}

void Screen::save(const Rect& area, FarPtr buffer) const {
    copyCells(area, buffer, true);
}

void Screen::restore(const Rect& area, FarPtr buffer) {
    copyCells(area, buffer, false);
}

std::uint8_t Screen::activePage() const {
    return bios::BiosDataReader(machine_.memory()).get(bios::bda::activePage);
}

Screen::Cursor Screen::cursor() const {
    Registers r = machine_.registers();
    r.setAh(0x03);
    r.setBh(activePage());
    machine_.interrupt(kVideoInterrupt, r);
    // The BIOS gives a 0-based row in DH and column in DL, and the shape in CX; both positions get
    // one added.
    return {r.dh() + 1, r.dl() + 1, r.cx};
}

void Screen::moveCursor(int row, int col) {
    Registers r = machine_.registers();
    r.setAh(0x02);
    r.setBh(activePage());
    // Clamped to 1..256 so that the 0-based value fits in a byte; row 0 becomes row 1.
    r.setDh(static_cast<std::uint8_t>(std::clamp(row, 1, 256) - 1));
    r.setDl(static_cast<std::uint8_t>(std::clamp(col, 1, 256) - 1));
    machine_.interrupt(kVideoInterrupt, r);
}

void Screen::setCursorShape(std::uint16_t shape) {
    Registers r = machine_.registers();
    r.setAh(0x01);
    r.cx = shape;
    machine_.interrupt(kVideoInterrupt, r);
}

} // namespace platform::toolkit
