#pragma once
// The mouse driver (INT 33h) with its bus mouse on IRQ 5.
//
// Positions are virtual pixels: 640 across whatever the column count (8 per cell in 80 columns,
// 16 in 40) and 8 per text row down. In a text mode the driver draws its software cursor into
// video memory: the cell under it becomes (cell AND screen mask) XOR cursor mask, and the cell is
// put back when the cursor moves or hides, unless the program has written the cell meanwhile.
//
// Functions: 00h reset (AX = FFFFh, BX = buttons), 01h/02h show and hide (a counter: shown at 0),
// 03h position and buttons, 04h set position, 05h/06h press and release counts, 07h/08h ranges,
// 0Ah text cursor, 0Bh motion counters, 0Ch and 14h the event handler, 0Fh mickey ratio,
// 15h/16h/17h size, save and restore of the driver's state, 1Dh/1Eh display page, 21h software
// reset. The event handler is called far, from the mouse's interrupt, with AX = the events,
// BX = buttons, CX, DX = position, SI, DI = motion in mickeys.
//
// Host use: `moveToCell(row, column)` or `moveTo(x, y)`, `setButtons(button::kLeft)`.

#include <array>
#include <cstdint>

#include "platform/bios/video.h"
#include "platform/machine/machine.h"

namespace platform::drivers {

namespace button {
constexpr std::uint8_t kLeft = 0x01;
constexpr std::uint8_t kRight = 0x02;
constexpr std::uint8_t kMiddle = 0x04;
} // namespace button

// Bits of the event mask and of the events an event handler is called for.
namespace mouseEvent {
constexpr std::uint16_t kMoved = 0x01;
constexpr std::uint16_t kLeftPressed = 0x02;
constexpr std::uint16_t kLeftReleased = 0x04;
constexpr std::uint16_t kRightPressed = 0x08;
constexpr std::uint16_t kRightReleased = 0x10;
constexpr std::uint16_t kMiddlePressed = 0x20;
constexpr std::uint16_t kMiddleReleased = 0x40;
} // namespace mouseEvent

class MouseDriver {
  public:
    static constexpr int kIrq = 5;
    static constexpr std::uint16_t kButtons = 2;

    MouseDriver(Machine& machine, const bios::Video& video);
    MouseDriver(const MouseDriver&) = delete;
    MouseDriver& operator=(const MouseDriver&) = delete;

    // --- Host side ---

    // Moves the mouse to a position, kept inside the range the program set.
    void moveTo(int x, int y);
    // Moves the mouse to the top left pixel of a text cell (0-based).
    void moveToCell(int row, int column);
    // The buttons now held (bits of namespace button).
    void setButtons(std::uint8_t buttons);

    int x() const { return state_.x; }
    int y() const { return state_.y; }
    std::uint8_t buttons() const { return static_cast<std::uint8_t>(state_.buttons); }
    bool cursorShown() const { return state_.hideCount >= 0; }

  private:
    // Everything functions 16h and 17h save and restore; plain data of fixed size.
    struct State {
        std::int16_t x = 0, y = 0;
        std::uint16_t buttons = 0;
        std::int16_t hideCount = -1;
        std::int16_t minX = 0, maxX = 639, minY = 0, maxY = 199;
        std::uint16_t screenMask = 0x77FF, cursorMask = 0x7700;
        std::array<std::uint16_t, 3> presses{}, releases{};
        std::array<std::int16_t, 3> pressX{}, pressY{}, releaseX{}, releaseY{};
        std::int16_t mickeyX = 0, mickeyY = 0;
        std::uint16_t mickeysPer8X = 8, mickeysPer8Y = 16;
        std::uint16_t eventMask = 0;
        std::uint32_t eventHandler = 0;
        std::uint8_t page = 0;
    };
    // The cursor as drawn into video memory.
    struct Drawn {
        bool on = false;
        Linear address = 0;
        std::uint16_t saved = 0; // the cell before the cursor
        std::uint16_t shown = 0; // the cell with the cursor
    };

    void service(Registers& r);
    void hardwareInterrupt(Registers& r);
    void reset();
    void setPosition(int x, int y);
    void clampPosition();
    void buttonsChanged(std::uint8_t now);
    void event(std::uint16_t events);
    void reportButton(Registers& r, bool releases);
    void saveState(FarPtr to) const;
    void restoreState(FarPtr from);

    // The text cell the cursor is in, or none outside a text mode.
    bool cursorCell(Linear& address) const;
    void hideCursor();
    void showCursor();
    void redraw();

    Machine& machine_;
    const bios::Video& video_;
    State state_;
    Drawn drawn_;
    std::uint16_t pendingEvents_ = 0;
};

} // namespace platform::drivers
