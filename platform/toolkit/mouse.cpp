/*
 * Talks to the mouse driver through INT 33h by loading a copy of the machine's registers and
 * raising the interrupt. detect must run first: it sets installed_, and every other operation
 * returns early or hands back default values until it has succeeded. visible_ holds what the
 * program asked for, while hiddenDepth_ counts live Hidden guards. show and hide reach the driver
 * only when no guard is alive, and the last guard to end brings back the cursor that visible_ asks
 * for. Positions come back in virtual pixels and are turned into 1-based screen cells.
 */
#include "platform/toolkit/mouse.h"

namespace platform::toolkit {

namespace {
constexpr std::uint8_t kMouseInterrupt = 0x33;
constexpr std::uint8_t kIret = 0xCF;
} // namespace

bool Mouse::detect() {
    // A vector that is null or points at a bare IRET means no driver: calling it would crash or
    // return nonsense.
    const FarPtr handler = machine_.vector(kMouseInterrupt);
    // Cleared first, so a failed detect also turns off every other operation, even after an
    // earlier success.
    installed_ = false;
    visible_ = false;
    if (handler.isNull() || machine_.memory().read8(handler) == kIret) {
        return false;
    }
    Registers r = machine_.registers();
    r.ax = 0x0000;
    machine_.interrupt(kMouseInterrupt, r);
    // The reset leaves FFFFh in AX when a driver answers; any other value keeps the mouse off.
    installed_ = r.ax == 0xFFFF;
    return installed_;
}

void Mouse::call(std::uint16_t function) const {
    Registers r = machine_.registers();
    r.ax = function;
    machine_.interrupt(kMouseInterrupt, r);
}

void Mouse::show() {
    if (installed_ && !visible_) {
        visible_ = true;
        // Inside a Hidden guard the driver is not told now; the guard's destructor reads visible_
        // and shows the cursor when the last guard ends.
        if (hiddenDepth_ == 0) {
            call(0x0001);
        }
    }
}

void Mouse::hide() {
    if (installed_ && visible_) {
        visible_ = false;
        // Likewise, a hide inside a guard only clears visible_, so the last guard leaves the
        // cursor off.
        if (hiddenDepth_ == 0) {
            call(0x0002);
        }
    }
}

void Mouse::setTextCursor(std::uint8_t character, std::uint8_t attribute) {
    if (!installed_) {
        return;
    }
    Registers r = machine_.registers();
    r.ax = 0x000A;
    r.bx = 0x0000; // software cursor
    r.cx = 0x0000; // screen mask: nothing of the cell stays
    r.dx = static_cast<std::uint16_t>((attribute << 8) | character);
    machine_.interrupt(kMouseInterrupt, r);
}

namespace {
// Text modes report positions in a 640-wide virtual screen of 8x8 cells (16 wide in 40-column
// modes).
int cellColumn(std::uint16_t x, int columns) {
    // Example: x = 320 on an 80-column screen gives 320/8+1 = 41; on a 40-column screen 320/16+1 =
    // 21.
    return x / (columns > 0 && columns <= 40 ? 16 : 8) + 1;
}
int cellRow(std::uint16_t y) {
    return y / 8 + 1;
}
} // namespace

Mouse::State Mouse::state(int columns) const {
    State s;
    if (!installed_) {
        return s;
    }
    Registers r = machine_.registers();
    r.ax = 0x0003;
    machine_.interrupt(kMouseInterrupt, r);
    s.buttons = r.bx;
    s.col = cellColumn(r.cx, columns);
    s.row = cellRow(r.dx);
    return s;
}

Mouse::Clicks Mouse::clicks(std::uint16_t function, int button, int columns) const {
    Clicks c;
    if (!installed_) {
        return c;
    }
    Registers r = machine_.registers();
    r.ax = function;
    r.bx = static_cast<std::uint16_t>(button);
    machine_.interrupt(kMouseInterrupt, r);
    c.count = r.bx;
    c.col = cellColumn(r.cx, columns);
    c.row = cellRow(r.dx);
    return c;
}

Mouse::Hidden::Hidden(Mouse* mouse) : mouse_(mouse) {
    if (mouse_ == nullptr) {
        return;
    }
    // Only the outermost guard hides the cursor, and only when it is shown; inner guards only
    // count.
    if (mouse_->hiddenDepth_++ == 0 && mouse_->visible_) {
        mouse_->call(0x0002);
    }
}

Mouse::Hidden::~Hidden() {
    if (mouse_ == nullptr) {
        return;
    }
    if (--mouse_->hiddenDepth_ == 0 && mouse_->visible_) {
        mouse_->call(0x0001);
    }
}

} // namespace platform::toolkit
