#pragma once
// The screen routines: the video state as the BIOS keeps it, and fast reads and writes of the
// text screen straight in video memory (B800h, or B000h on a monochrome adapter). The cursor
// and the video mode go through the video BIOS (INT 10h).

#include <cstdint>
#include <string_view>

#include "platform/machine/machine.h"
#include "platform/toolkit/mouse.h"
#include "platform/toolkit/types.h"

namespace platform::toolkit {

class Screen {
  public:
    // Writes hide `mouse`'s cursor while they touch video memory.
    explicit Screen(Machine& machine, Mouse* mouse = nullptr);

    // Reads the video state again (after anyone may have changed the mode).
    void refresh();

    int width() const { return width_; }
    int height() const { return height_; }
    Rect whole() const { return {1, 1, width_, height_}; }
    // The BIOS mode number in the low byte; bit 8 set when an EGA or VGA text mode shows more
    // than 25 rows with the 8-line font.
    std::uint16_t modeWord() const { return modeWord_; }
    bool monochrome() const { return monochrome_; }
    bool textMode() const { return textMode_; }

    std::uint8_t attr(Attr a) const { return monochrome_ ? a.mono : a.colour; }
    std::uint8_t attr(std::uint8_t colour, std::uint8_t mono) const {
        return monochrome_ ? mono : colour;
    }

    // Sets a video mode given as a mode word (see modeWord) and reads the new state.
    void setMode(std::uint16_t modeWord);

    // Cells outside the screen are left alone by every write.
    void fill(const Rect& area, std::uint8_t character, std::uint8_t attribute);
    // Changes the attributes of `area` and keeps its characters.
    void paint(const Rect& area, std::uint8_t attribute);
    void write(int row, int col, std::string_view text, std::uint8_t attribute);
    void put(int row, int col, std::uint8_t character, std::uint8_t attribute);
    // Character in the low byte, attribute in the high byte; 0 off the screen.
    std::uint16_t cell(int row, int col) const;

    // Copies the cells of `area` (clipped to the screen) to and from memory at `buffer`, row by
    // row, two bytes a cell.
    static std::uint32_t bytesFor(const Rect& area);
    void save(const Rect& area, FarPtr buffer) const;
    void restore(const Rect& area, FarPtr buffer);

    // The hardware cursor of the active page, 1-based.
    struct Cursor {
        int row = 1, col = 1;
        std::uint16_t shape = 0x0607; // start scan line high, end low
    };
    Cursor cursor() const;
    void moveCursor(int row, int col);
    void setCursorShape(std::uint16_t shape);
    void hideCursor() { setCursorShape(0x2000); }

  private:
    Linear cellAddress(int row, int col) const;
    void copyCells(const Rect& area, FarPtr buffer, bool toBuffer) const;
    Rect clip(const Rect& area) const { return area.intersect(whole()); }
    std::uint8_t activePage() const;

    Machine& machine_;
    Mouse* mouse_;
    int width_ = 80;
    int height_ = 25;
    std::uint16_t modeWord_ = 3;
    bool monochrome_ = false;
    bool textMode_ = true;
    std::uint16_t segment_ = 0xB800;
    std::uint16_t pageOffset_ = 0;
};

} // namespace platform::toolkit
