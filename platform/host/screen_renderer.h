#pragma once
// Draws the PC's text screen into a terminal: code page 437 as Unicode, the sixteen colours,
// the blink bit as a bright background, the hardware cursor. The renderer keeps a copy of what
// the terminal shows and sends only the cells that changed, with as few cursor moves and
// colour changes as it can.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::host {

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The text screen at one moment.
struct TextImage {
    int columns = 80;
    int rows = 25;
    std::vector<Cell> cells; // row by row, rows x columns
    bool monochrome = false; // attributes mean intensity, underline and reverse
    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorVisible = true;
    bool cursorBlock = false; // a block cursor (insert mode, say) rather than an underline

    Cell& at(int row, int column) {
        return cells[static_cast<std::size_t>(row * columns + column)];
    }
    const Cell& at(int row, int column) const {
        return cells[static_cast<std::size_t>(row * columns + column)];
    }
};

struct TerminalSize {
    int columns = 80;
    int rows = 25;
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// How a PC attribute looks: colours 0-15 in the PC's order (0 black, 1 blue ... 7 light grey,
// 8 dark grey ... 15 white).
struct CellStyle {
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    bool underline = false;
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};
CellStyle styleOf(std::uint8_t attribute, bool monochrome);

class ScreenRenderer {
  public:
    // `brightColours`: the terminal has sixteen foreground and background colours (SGR 90-97
    // and 100-107). Without them, bright foregrounds are bold and backgrounds are never bright.
    // `cursorShapes`: the terminal sets its cursor's shape (DECSCUSR).
    explicit ScreenRenderer(bool brightColours = true, bool cursorShapes = false)
        : brightColours_(brightColours), cursorShapes_(cursorShapes) {}

    // Appends to `out` what brings the terminal from what it shows to `image`. A terminal
    // smaller than the image gets a message that says so instead, and the result is false.
    bool render(const TextImage& image, TerminalSize terminal, std::string& out);
    // What the terminal shows is no longer known (a resize, a suspend): draw everything next.
    void invalidate() { valid_ = false; }

  private:
    void redrawAll(std::string& out);
    void showTooSmall(const TextImage& image, TerminalSize terminal, std::string& out);
    void drawRow(const TextImage& image, int row, std::string& out);
    void drawCell(const TextImage& image, int row, int column, std::string& out);
    void changeStyle(const CellStyle& style, std::string& out);
    void appendStyleChange(const std::optional<CellStyle>& from, const CellStyle& to,
                           std::string& out) const;
    void moveTo(int row, int column, std::string& out);
    std::string shortestMove(int row, int column) const;

    bool brightColours_;
    bool cursorShapes_;
    bool valid_ = false;
    bool tooSmallShown_ = false;
    TerminalSize terminal_;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<Cell> shown_;      // what the terminal shows, when valid_
    std::optional<CellStyle> pen_; // the terminal's current colours, when known
    int cursorRow_ = -1;           // the terminal's cursor; -1 when not known
    int cursorColumn_ = -1;        // -1 also after the last column, where a wrap is pending
    std::optional<bool> cursorShown_;
    std::optional<bool> cursorBlock_;
};

} // namespace platform::host
