#pragma once
// The mouse as the toolkit sees it: the mouse driver's INT 33h services.

#include <cstdint>

#include "platform/machine/machine.h"

namespace platform::toolkit {

class Mouse {
  public:
    explicit Mouse(Machine& machine) : machine_(machine) {}

    // Resets the driver (function 00h); true when a driver answers. Until then, and without a
    // driver, every other operation does nothing.
    bool detect();
    bool installed() const { return installed_; }

    void show();
    void hide();
    bool visible() const { return visible_; }
    // The software text cursor: the cell under the mouse shows `character` in `attribute`.
    void setTextCursor(std::uint8_t character, std::uint8_t attribute);

    struct State {
        std::uint16_t buttons = 0; // bit 0 left, bit 1 right, bit 2 middle
        int col = 1;               // screen cell, 1-based
        int row = 1;
    };
    // Position and buttons now (function 03h), in cells of a screen `columns` wide.
    State state(int columns) const;

    // Presses (or releases) of one button (0 left, 1 right, 2 middle) since the last call and
    // where the last one happened (functions 05h and 06h), so that no click between two polls
    // is lost.
    struct Clicks {
        int count = 0;
        int col = 1;
        int row = 1;
    };
    Clicks presses(int button, int columns) const { return clicks(0x0005, button, columns); }
    Clicks releases(int button, int columns) const { return clicks(0x0006, button, columns); }

    // Keeps the mouse cursor off the screen while it lives, so that writes to video memory do
    // not mix with the cell the driver saved under it. Nested guards hide it once.
    class Hidden {
      public:
        explicit Hidden(Mouse* mouse);
        ~Hidden();
        Hidden(const Hidden&) = delete;
        Hidden& operator=(const Hidden&) = delete;

      private:
        Mouse* mouse_;
    };

  private:
    void call(std::uint16_t function) const;
    Clicks clicks(std::uint16_t function, int button, int columns) const;

    Machine& machine_;
    bool installed_ = false;
    bool visible_ = false;
    int hiddenDepth_ = 0;
};

} // namespace platform::toolkit
