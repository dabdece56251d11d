#pragma once
// The battle drawn in terminal cells: the arena with its walls, obstructions, robots (an arrow
// for the heading), missiles, bombs and bursts, a panel per robot, and a status line. The view
// keeps the last frame and writes only the cells that changed.

#include <string>
#include <string_view>
#include <vector>

#include "apps/corvatek/terminal_screen.h"
#include "battle/world.h"

namespace corvatek {

struct ViewStatus {
    int speed = 7; // the display speed, 1 to 10
    bool paused = false;
    std::string banner; // the winner at the end, or empty
    std::vector<std::string> faults;
};

// The keys the view answers to; the escape sequences of other keys (arrows, function keys) are
// taken whole as Other, a lone Escape is Quit.
enum class ViewKey { Pause, Faster, Slower, Quit, Other };
std::vector<ViewKey> DecodeKeys(std::string_view bytes);

class ArenaView {
  public:
    // The bytes that bring the terminal from the last frame to this one.
    std::string render(const battle::World& world, const ViewStatus& status, ScreenSize size);
    // The next frame is drawn whole (after a resize or a stop).
    void invalidate() { previous_.clear(); }

    struct Cell {
        std::string glyph = " ";
        int colour = 0; // SGR foreground code; 0 is the default
        bool bold = false;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    // The frame as cells, row by row (for the tests as well).
    static std::vector<std::vector<Cell>> Frame(const battle::World& world,
                                                const ViewStatus& status, ScreenSize size);

  private:
    std::vector<std::vector<Cell>> previous_;
};

} // namespace corvatek
