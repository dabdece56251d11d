#pragma once
// Small value types shared by the toolkit's components: rectangles of screen cells, attributes
// with their monochrome counterparts, border character sets, colour sets and command codes.

#include <array>
#include <cstdint>

namespace platform::toolkit {

// A rectangle of character cells, 1-based and inclusive, as screen rows and columns are counted.
struct Rect {
    int x1 = 1, y1 = 1, x2 = 1, y2 = 1;

    constexpr int width() const { return x2 - x1 + 1; }
    constexpr int height() const { return y2 - y1 + 1; }
    constexpr bool empty() const { return x2 < x1 || y2 < y1; }
    constexpr bool contains(int col, int row) const {
        return col >= x1 && col <= x2 && row >= y1 && row <= y2;
    }
    // The rectangle grown by `n` cells on every side.
    constexpr Rect grown(int n) const { return {x1 - n, y1 - n, x2 + n, y2 + n}; }
    constexpr Rect intersect(const Rect& o) const {
        return {x1 > o.x1 ? x1 : o.x1, y1 > o.y1 ? y1 : o.y1, x2 < o.x2 ? x2 : o.x2,
                y2 < o.y2 ? y2 : o.y2};
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// An attribute for a colour screen and the one to use instead on a monochrome screen.
struct Attr {
    std::uint8_t colour = 0x07;
    std::uint8_t mono = 0x07;
};

// Border characters in the order top-left, bottom-left, top-right, bottom-right, top line,
// bottom line, left side, right side.
struct Border {
    std::array<std::uint8_t, 8> chars{};

    constexpr std::uint8_t topLeft() const { return chars[0]; }
    constexpr std::uint8_t bottomLeft() const { return chars[1]; }
    constexpr std::uint8_t topRight() const { return chars[2]; }
    constexpr std::uint8_t bottomRight() const { return chars[3]; }
    constexpr std::uint8_t top() const { return chars[4]; }
    constexpr std::uint8_t bottom() const { return chars[5]; }
    constexpr std::uint8_t left() const { return chars[6]; }
    constexpr std::uint8_t right() const { return chars[7]; }
};

// Double lines across, single lines down.
inline constexpr Border kDoubleAcrossBorder{{0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3}};
inline constexpr Border kSingleBorder{{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3}};
inline constexpr Border kDoubleBorder{{0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA}};

// The attributes a component draws with. Each component uses the entries it needs.
struct ColourSet {
    Attr frame{0x1F, 0x07};          // border
    Attr text{0x1F, 0x07};           // ordinary text and items
    Attr title{0x1E, 0x0F};          // border titles
    Attr hotKey{0x1E, 0x0F};         // the highlighted character of an item
    Attr selected{0x70, 0x70};       // the highlighted item
    Attr selectedHotKey{0x74, 0x70}; // its hot-key character
    Attr disabled{0x17, 0x07};       // an item that cannot be chosen
    Attr shadow{0x08, 0x07};         // cells under a drop shadow keep their characters
    Attr button{0x20, 0x70};         // a dialog button's face
    Attr buttonHotKey{0x2E, 0x7F};   // its hot-key character
    Attr buttonFocused{0x2F, 0x0F};  // the button Enter presses
    Attr field{0x1F, 0x07};          // input lines, lists and displays inside a dialog
};

// Command codes returned by the components, and the toolkit's own navigation commands that key
// tables bind keys to. Codes 0 to 99 belong to the toolkit; programs bind their own codes
// (200 and up, for example) to keys and get them back from the component that read the key.
namespace command {
constexpr int kNone = 0;
constexpr int kAccept = 3; // an item was chosen, a dialog accepted
constexpr int kEscape = 4; // Escape
constexpr int kClose = 5;  // the close box was clicked
constexpr int kExit = 6;   // the component's exit key
constexpr int kLeft = 10;
constexpr int kRight = 11;
constexpr int kUp = 12;
constexpr int kDown = 13;
constexpr int kHome = 14;
constexpr int kEnd = 15;
constexpr int kPageUp = 16;
constexpr int kPageDown = 17;
constexpr int kTab = 18;
constexpr int kBackTab = 19;
constexpr int kEnter = 20;
} // namespace command

// Status values of operations that can fail: 0 is success.
namespace status {
constexpr int kOk = 0;
constexpr int kNoMemory = 8;     // the heap has no block large enough
constexpr int kBadNesting = 101; // a submenu without the item that opens it, or unbalanced ends
constexpr int kTooDeep = 102;    // deeper than the menu's levels
constexpr int kTooMany = 103;    // more items or frames than the menu holds
constexpr int kDisabled = 104;   // the item or control cannot be chosen now
constexpr int kTooLarge = 105;   // a file larger than the buffer it is to be loaded into
// Failures of DOS calls report DOS's own error code (2 file not found, 5 access denied...).
} // namespace status

} // namespace platform::toolkit
