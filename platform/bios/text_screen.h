#pragma once
// What the screen shows, for the host: the terminal front end renders it, tests read it.
// It reads the machine as the display hardware would (the displayed page, the CRT controller's
// cursor) and changes nothing.

#include <cstdint>
#include <string>

#include "platform/machine/machine.h"

namespace platform::bios {

class Video;

class TextScreen {
  public:
    struct Cell {
        std::uint8_t character = ' '; // code page 437
        std::uint8_t attribute = 0x07;
        friend constexpr bool operator==(Cell, Cell) = default;
    };
    struct Cursor {
        int row = 0; // 0-based, on the screen
        int column = 0;
        bool visible = false; // enabled, with a shape that shows, and on the screen
        int startLine = 0;    // scan lines within the character cell
        int endLine = 0;
    };

    TextScreen(const Machine& machine, const Video& video) : machine_(machine), video_(video) {}

    // False while a graphics mode is set; the text accessors then report an empty screen.
    bool isText() const;
    bool monochrome() const;
    int columns() const;
    int rows() const;
    int characterHeight() const;
    // Attribute bit 7: blinking (true) or a bright background (false).
    bool blink() const;
    // Row and column 0-based; outside the screen gives a blank cell.
    Cell cell(int row, int column) const;
    // The characters of a row, as bytes of code page 437.
    std::string rowText(int row) const;
    Cursor cursor() const;

  private:
    const Machine& machine_;
    const Video& video_;
};

} // namespace platform::bios
