/*
 * Turns a battle::World into a grid of terminal cells, then into the bytes that draw that grid.
 * Frame sizes the arena field from the screen and draws the wall box. It then draws obstructions,
 * bursts, bombs, missiles and robots in that order, so a later layer overwrites an earlier one in
 * a shared cell, and adds the per-robot panel to the right, the status line at the bottom and any
 * banner across the field's middle. render compares the grid with the one kept from the previous
 * call and emits cursor moves, colour changes and glyphs only for cells that differ, or clears and
 * repaints when the grid's shape changed.
 */
#include "apps/corvatek/arena_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "battle/rules.h"

namespace corvatek {

namespace {

using Cell = ArenaView::Cell;
using Cells = std::vector<std::vector<Cell>>;

// Columns kept right of the arena for the panel; fault lines in the panel are cut to this many
// bytes.
constexpr int kPanelWidth = 28;
// SGR foreground codes chosen by robot index modulo 4, so a robot, its missiles and its bombs
// share a colour and a fifth robot reuses the first colour.
constexpr std::array<int, 4> kRobotColours = {91, 92, 93, 96};
constexpr int kWallColour = 37;
constexpr int kBurstColour = 33;
// Headings in 45-degree steps turning counterclockwise from east, indexed by the sector that
// DrawField computes.
constexpr std::array<const char*, 8> kArrows = {"→", "↗", "↑", "↖", "←", "↙", "↓", "↘"};

// The cells of a UTF-8 string, one glyph each.
std::vector<std::string> Glyphs(const std::string& text) {
    std::vector<std::string> glyphs;
    // The lead byte alone sets the length: 0xF0 and up takes four bytes, 0xE0 three, 0xC0 two,
    // anything else one. Continuation bytes are not checked, and every glyph is taken to fill one
    // terminal column.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        glyphs.push_back(text.substr(i, n));
        i += n;
    }
    return glyphs;
}

// Writes one glyph per column starting at column, clipping without error: a row outside the frame
// writes nothing, and glyphs left or right of the row are skipped while the rest still land, so
// text starting at column -2 shows from its third glyph.
void Put(Cells& frame, int row, int column, const std::string& text, int colour = 0,
         bool bold = false) {
    if (row < 0 || row >= static_cast<int>(frame.size()))
        return;
    for (const std::string& glyph : Glyphs(text)) {
        if (column >= 0 && column < static_cast<int>(frame[row].size()))
            frame[row][column] = {glyph, colour, bold};
        ++column;
    }
}

// printf-style formatting into a 128-byte buffer; snprintf truncates anything longer.
std::string Format(const char* format, auto... values) {
    char line[128];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

// Maps arena coordinates to cells and back; y grows upwards in the arena while rows grow
// downwards, hence the flip in row and y.
struct Field {
    int top;  // row of the arena's first inner row
    int left; // column of its first inner column
    int rows;
    int columns;

    // Scales x from 0..kArenaSize onto 0..columns-1 and clamps, so a coordinate at or past either
    // edge lands in the edge cell.
    int column(double x) const {
        return left + std::clamp(static_cast<int>(x / battle::rules::kArenaSize * columns), 0,
                                 columns - 1);
    }
    // With 20 rows, y equal to kArenaSize gives 0, the top row, and y of 0 gives 20, which is
    // clamped to 19, the bottom row.
    int row(double y) const {
        return top + std::clamp(static_cast<int>((battle::rules::kArenaSize - y) /
                                                 battle::rules::kArenaSize * rows),
                                0, rows - 1);
    }
    // The arena coordinates of a cell's centre, the inverse of column and row; DrawField uses them
    // to test which cells fall inside a burst.
    double x(int c) const { return (c - left + 0.5) * battle::rules::kArenaSize / columns; }
    double y(int r) const {
        return battle::rules::kArenaSize - (r - top + 0.5) * battle::rules::kArenaSize / rows;
    }
};

// The walls sit one cell outside the field on each side, so the field needs a margin of one row
// and one column; Frame gives it that by placing the field at 1,1.
void DrawBox(Cells& frame, const Field& f) {
    Put(frame, f.top - 1, f.left - 1, "┌", kWallColour);
    Put(frame, f.top - 1, f.left + f.columns, "┐", kWallColour);
    Put(frame, f.top + f.rows, f.left - 1, "└", kWallColour);
    Put(frame, f.top + f.rows, f.left + f.columns, "┘", kWallColour);
    for (int c = 0; c < f.columns; ++c) {
        Put(frame, f.top - 1, f.left + c, "─", kWallColour);
        Put(frame, f.top + f.rows, f.left + c, "─", kWallColour);
    }
    for (int r = 0; r < f.rows; ++r) {
        Put(frame, f.top + r, f.left - 1, "│", kWallColour);
        Put(frame, f.top + r, f.left + f.columns, "│", kWallColour);
    }
}

void DrawField(Cells& frame, const Field& f, const battle::World& world) {
    // Rows run from the block's high y to its low y, because a higher y maps to a smaller row
    // number.
    for (const battle::Obstruction& block : world.obstructions)
        for (int r = f.row(block.high.y); r <= f.row(block.low.y); ++r)
            for (int c = f.column(block.low.x); c <= f.column(block.high.x); ++c)
                Put(frame, r, c, "█", kWallColour);
    // Fills the cells of the burst's bounding square whose centres lie within the radius, using
    // the denser shade while the burst is at most one cycle old.
    for (const battle::Burst& burst : world.bursts)
        for (int r = f.row(burst.centre.y + burst.radius);
             r <= f.row(burst.centre.y - burst.radius); ++r)
            for (int c = f.column(burst.centre.x - burst.radius);
                 c <= f.column(burst.centre.x + burst.radius); ++c)
                if (battle::Distance({f.x(c), f.y(r)}, burst.centre) <= burst.radius)
                    Put(frame, r, c, world.cycle - burst.cycle <= 1 ? "▒" : "░", kBurstColour,
                        true);
    for (const battle::Bomb& bomb : world.bombs)
        Put(frame, f.row(bomb.position.y), f.column(bomb.position.x), "¤",
            kRobotColours[bomb.owner % 4]);
    for (const battle::Missile& missile : world.missiles)
        Put(frame, f.row(missile.position.y), f.column(missile.position.x), "•",
            kRobotColours[missile.owner % 4], true);
    for (int i = 0; i < static_cast<int>(world.robots.size()); ++i) {
        const battle::Robot& robot = world.robots[i];
        // Rounds the heading in degrees to the nearest sector: 100 gives lround(2.22) = 2, the up
        // arrow, and 350 gives 8, which % 8 wraps to 0, east.
        const int sector = static_cast<int>(std::lround(robot.heading / 45.0)) % 8;
        Put(frame, f.row(robot.position.y), f.column(robot.position.x),
            robot.alive ? kArrows[sector] : "✕", kRobotColours[i % 4], robot.alive);
    }
}

// Five rows per robot (name and state, damage and fuel, speed and heading, specials, then a
// blank), followed by the fault lines; Put drops any rows that fall below the frame.
void DrawPanel(Cells& frame, int top, int left, const battle::World& world,
               const ViewStatus& status) {
    int row = top;
    for (int i = 0; i < static_cast<int>(world.robots.size()); ++i) {
        const battle::Robot& robot = world.robots[i];
        const int colour = kRobotColours[i % 4];
        // An empty state means alive and running; a destroyed robot shows DESTROYED whatever its
        // program is doing.
        const char* state = !robot.alive ? "DESTROYED" : robot.programRunning ? "" : "STOPPED";
        Put(frame, row++, left, Format("%d %-14.14s %s", i + 1, robot.name.c_str(), state), colour,
            true);
        Put(frame, row++, left,
            Format("  Damage %3d  Fuel %5d", static_cast<int>(robot.damage),
                   static_cast<int>(std::ceil(robot.fuel))));
        Put(frame, row++, left,
            Format("  Speed  %3d  Head  %4d", static_cast<int>(std::lround(robot.speed)),
                   static_cast<int>(std::lround(robot.heading)) % 360));
        std::string specials = "  ";
        // Each special the robot is fitted with is listed, in capitals while active and in lower
        // case while idle.
        if (robot.options.hasShield())
            specials += robot.shield ? "SHIELD " : "shield ";
        if (robot.options.hasCloak())
            specials += robot.cloak ? "CLOAK " : "cloak ";
        if (robot.options.hasRepair())
            specials += robot.repairing ? "REPAIR " : "repair ";
        if (robot.options.bombCount() > 0)
            specials += Format("bombs %d", robot.bombsLeft);
        Put(frame, row++, left, specials);
        ++row;
    }
    for (const std::string& fault : status.faults)
        Put(frame, row++, left, fault.substr(0, kPanelWidth), 91);
}

} // namespace

// Produces one key per input byte, except that an escape followed by [ or O starts a sequence read
// up to its final byte (from @ to ~) and counted as a single Other. Any other escape is Quit, and
// the byte after it is decoded as its own key.
std::vector<ViewKey> DecodeKeys(std::string_view bytes) {
    std::vector<ViewKey> keys;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x1b' && i + 1 < bytes.size() && (bytes[i + 1] == '[' || bytes[i + 1] == 'O')) {
            i += 2;
            // When the final byte is not in this input, the loop consumes the rest of the input.
            while (i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~'))
                ++i;
            keys.push_back(ViewKey::Other);
        } else if (c == '\x1b' || c == 'q' || c == 'Q') {
            keys.push_back(ViewKey::Quit);
        } else if (c == ' ') {
            keys.push_back(ViewKey::Pause);
        } else if (c == '+' || c == '=') {
            keys.push_back(ViewKey::Faster);
        } else if (c == '-' || c == '_') {
            keys.push_back(ViewKey::Slower);
        } else {
            keys.push_back(ViewKey::Other);
        }
    }
    return keys;
}

Cells ArenaView::Frame(const battle::World& world, const ViewStatus& status, ScreenSize size) {
    // Every cell starts blank with the default colour.
    Cells frame(size.rows, std::vector<Cell>(size.columns));
    const int rows = size.rows - 3; // the box's two lines and the status line
    // The field has at most twice as many columns as rows and leaves kPanelWidth plus 3 columns
    // for the two walls and a gap; an 80 by 24 terminal gives rows 21 and columns min(49, 42) =
    // 42.
    const int columns = std::min(size.columns - kPanelWidth - 3, 2 * rows);
    // Below 10 rows or 20 columns only a notice is drawn, and render compares this grid like any
    // other.
    if (rows < 10 || columns < 20) {
        Put(frame, 0, 0, "Enlarge the terminal to see the battle (q ends it)");
        return frame;
    }
    const Field field{1, 1, rows, columns};
    DrawBox(frame, field);
    DrawField(frame, field, world);
    // The panel starts at columns + 3, past the left wall, the field, the right wall and one gap
    // column.
    DrawPanel(frame, 0, columns + 3, world, status);
    std::string line = Format("Cycle %5ld   Speed %2d   ", world.cycle, status.speed);
    line += status.paused ? "PAUSED   " : "";
    line += "Space pause  + - speed  q end";
    Put(frame, size.rows - 1, 0, line);
    if (!status.banner.empty()) {
        const std::string banner = " " + status.banner + " ";
        // Centred by glyph count rather than bytes. A banner wider than the field starts at the
        // field's left edge, and Put clips whatever passes the frame.
        Put(frame, field.top + rows / 2,
            field.left + std::max(0, (columns - static_cast<int>(Glyphs(banner).size())) / 2),
            banner, 97, true);
    }
    return frame;
}

std::string ArenaView::render(const battle::World& world, const ViewStatus& status,
                              ScreenSize size) {
    const Cells frame = Frame(world, status, size);
    std::string out;
    // A change in row count or row width clears the screen and repaints every cell; this includes
    // the first call and the call after invalidate, when previous_ is empty.
    const bool whole = previous_.size() != frame.size() ||
                       (!frame.empty() && previous_[0].size() != frame[0].size());
    if (whole)
        out += "\x1b[0m\x1b[2J";
    // colour starts at -1, which no cell has, so the first cell written always emits its
    // attributes; after that they carry across rows, because the terminal keeps them.
    int colour = -1;
    bool bold = false;
    for (int r = 0; r < static_cast<int>(frame.size()); ++r) {
        // A cursor move is emitted for the first changed cell of each row and after any run of
        // skipped cells, while changed neighbours follow with no move; the escape uses 1-based
        // positions.
        int cursor = -1; // the column the terminal's cursor stands at in this row, if known
        for (int c = 0; c < static_cast<int>(frame[r].size()); ++c) {
            const Cell& cell = frame[r][c];
            if (!whole && previous_[r][c] == cell)
                continue;
            if (cursor != c)
                out += Format("\x1b[%d;%dH", r + 1, c + 1);
            if (cell.colour != colour || cell.bold != bold) {
                // Every change resets the attributes first, so dropping bold needs no separate
                // code; colour 0 is written as 39, the default foreground.
                out += Format("\x1b[0;%d%sm", cell.colour == 0 ? 39 : cell.colour,
                              cell.bold ? ";1" : "");
                colour = cell.colour;
                bold = cell.bold;
            }
            out += cell.glyph;
            cursor = c + 1;
        }
    }
    previous_ = frame;
    return out;
}

} // namespace corvatek
