/*
 * Implements INT 33h and the mouse's IRQ handler over one State record. Host calls (moveTo,
 * setButtons) update the position, mickey counters and per-button records, then event() queues the
 * event bits and raises IRQ 5 if the program's mask and handler want them. hardwareInterrupt later
 * acknowledges the controller and calls the program's handler far with the queued bits. The text
 * cursor is written into video memory by showCursor and taken back by hideCursor, with drawn_
 * remembering the cell; every change of position, mask or page hides before it shows, so the two
 * stay in step.
 */
#include "platform/drivers/mouse.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "platform/bios/data_area.h"

namespace platform::drivers {

namespace {

// A column is 640 / columns virtual pixels wide, so x = 325 is column 40 in 80 columns and column
// 20 in 40.
constexpr int kVirtualWidth = 640;
constexpr int kPixelsPerRow = 8;

} // namespace

// The static_assert backs saveState and restoreState, which copy State as raw bytes; both ROM
// routines capture `this`, and reset() at the end gives the centred start position.
MouseDriver::MouseDriver(Machine& machine, const bios::Video& video)
    : machine_(machine), video_(video) {
    static_assert(std::is_trivially_copyable_v<State>);
    machine_.setVector(0x33, machine_.addRomRoutine(
                                 "mouse driver", [this](Machine&, Registers& r) { service(r); }));
    // The IRQ's vector is the controller's base vector plus 5; it returns with IRET because it is
    // entered as a hardware interrupt.
    machine_.setVector(static_cast<std::uint8_t>(InterruptController::kVectorBase + kIrq),
                       machine_.addRomRoutine(
                           "mouse interrupt",
                           [this](Machine&, Registers& r) { hardwareInterrupt(r); }, Return::Iret));
    reset();
}

// --- The cursor ---

bool MouseDriver::cursorCell(Linear& address) const {
    const auto mode = video_.mode();
    // Outside a text mode, or with no mode, no cell is returned and no cursor is drawn.
    if (!mode || mode->kind != bios::ModeKind::Text) {
        return false;
    }
    const int columns = video_.columns();
    // Clamping keeps the cell on screen when the program's ranges exceed it. Example in 80x25: x =
    // 325, y = 100 gives column 40, row 12, so the offset is page * pageSize + (12 * 80 + 40) * 2
    // = 2000 bytes.
    const int column = std::clamp(state_.x / (kVirtualWidth / columns), 0, columns - 1);
    const int row = std::clamp(state_.y / kPixelsPerRow, 0, video_.rows() - 1);
    const std::uint16_t pageSize = bios::BiosDataReader(machine_.memory()).get(bios::bda::pageSize);
    address = FarPtr{mode->segment, 0}.linear() + std::uint32_t{state_.page} * pageSize +
              static_cast<std::uint32_t>((row * columns + column) * 2);
    return true;
}

void MouseDriver::hideCursor() {
    // The flag is cleared below even when the cell is left alone, so a later show saves the
    // program's new cell.
    if (!drawn_.on) {
        return;
    }
    Memory& memory = machine_.memory();
    // A cell the program has written since belongs to the program.
    if (memory.read16(drawn_.address) == drawn_.shown) {
        memory.write16(drawn_.address, drawn_.saved);
    }
    drawn_.on = false;
}

void MouseDriver::showCursor() {
    Linear address = 0;
    if (state_.hideCount < 0 || !cursorCell(address)) {
        return;
    }
    Memory& memory = machine_.memory();
    drawn_.address = address;
    drawn_.saved = memory.read16(address);
    // With the default masks, a cell of 0741h becomes (0741h AND 77FFh) XOR 7700h = 7041h.
    drawn_.shown =
        static_cast<std::uint16_t>((drawn_.saved & state_.screenMask) ^ state_.cursorMask);
    memory.write16(address, drawn_.shown);
    drawn_.on = true;
}

void MouseDriver::redraw() {
    Linear address = 0;
    // Moving within one cell (8 pixels in 80 columns) leaves video memory untouched.
    if (drawn_.on && state_.hideCount >= 0 && cursorCell(address) && address == drawn_.address) {
        return; // still in the same cell
    }
    hideCursor();
    showCursor();
}

// --- Host side ---

void MouseDriver::moveTo(int x, int y) {
    const int oldX = state_.x;
    const int oldY = state_.y;
    setPosition(x, y);
    // Deltas are taken after clamping, so pushing against an edge yields no mickeys and no event.
    const int dx = state_.x - oldX;
    const int dy = state_.y - oldY;
    if (dx == 0 && dy == 0) {
        return;
    }
    // With the default ratios 8 and 16, a move of 8 pixels right and 8 down adds 8 and 16 mickeys;
    // the division truncates on each call.
    state_.mickeyX = static_cast<std::int16_t>(state_.mickeyX + dx * state_.mickeysPer8X / 8);
    state_.mickeyY = static_cast<std::int16_t>(state_.mickeyY + dy * state_.mickeysPer8Y / 8);
    event(mouseEvent::kMoved);
}

void MouseDriver::moveToCell(int row, int column) {
    // The max keeps a zero column count from dividing by zero.
    const int columns = std::max(video_.columns(), 1);
    moveTo(column * (kVirtualWidth / columns), row * kPixelsPerRow);
}

void MouseDriver::setButtons(std::uint8_t buttons) {
    buttonsChanged(buttons & (button::kLeft | button::kRight | button::kMiddle));
}

void MouseDriver::buttonsChanged(std::uint8_t now) {
    const std::uint8_t before = static_cast<std::uint8_t>(state_.buttons);
    state_.buttons = now;
    std::uint16_t events = 0;
    for (std::size_t b = 0; b < 3; ++b) {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << b);
        // Button b's press bit is 02h shifted by 2b and its release bit the next one up: right (b
        // = 1) presses as 08h and releases as 10h.
        const auto pressedEvent = static_cast<std::uint16_t>(mouseEvent::kLeftPressed << (2 * b));
        if ((now & bit) != 0 && (before & bit) == 0) {
            ++state_.presses[b];
            state_.pressX[b] = state_.x;
            state_.pressY[b] = state_.y;
            events |= pressedEvent;
        } else if ((now & bit) == 0 && (before & bit) != 0) {
            ++state_.releases[b];
            state_.releaseX[b] = state_.x;
            state_.releaseY[b] = state_.y;
            events |= static_cast<std::uint16_t>(pressedEvent << 1);
        }
    }
    if (events != 0) {
        event(events);
    }
}

void MouseDriver::event(std::uint16_t events) {
    // Events that come before the interrupt runs merge into one call, the OR of their bits.
    if ((events & state_.eventMask) != 0 && state_.eventHandler != 0) {
        pendingEvents_ |= events;
        machine_.pic().raise(kIrq);
    }
}

void MouseDriver::hardwareInterrupt(Registers& r) {
    // The queue is emptied and the end-of-interrupt command 20h sent before the handler runs; mask
    // and handler are checked again because functions 0Ch and 14h may have changed them since the
    // IRQ was raised.
    const std::uint16_t events = pendingEvents_;
    pendingEvents_ = 0;
    machine_.ports().out8(InterruptController::kCommandPort, 0x20);
    const FarPtr handler = FarPtr::fromDword(state_.eventHandler);
    if ((events & state_.eventMask) == 0 || handler.isNull()) {
        return;
    }
    // The handler gets a copy of the registers, so `r` keeps what the interrupt found.
    Registers call = r;
    call.ax = events;
    call.bx = state_.buttons;
    call.cx = static_cast<std::uint16_t>(state_.x);
    call.dx = static_cast<std::uint16_t>(state_.y);
    call.si = static_cast<std::uint16_t>(state_.mickeyX);
    call.di = static_cast<std::uint16_t>(state_.mickeyY);
    machine_.callFar(handler, call);
}

// --- INT 33h ---

void MouseDriver::reset() {
    // Hiding first puts the cell back while drawn_ still describes it.
    hideCursor();
    state_ = State{}; // hidden, no event handler, page 0
    // With 25 rows maxY is 199, and the centre is (320, 100).
    state_.maxY = static_cast<std::int16_t>(std::max(video_.rows(), 1) * kPixelsPerRow - 1);
    state_.x = static_cast<std::int16_t>((state_.maxX + 1) / 2);
    state_.y = static_cast<std::int16_t>((state_.maxY + 1) / 2);
    pendingEvents_ = 0;
}

void MouseDriver::setPosition(int x, int y) {
    state_.x = static_cast<std::int16_t>(x);
    state_.y = static_cast<std::int16_t>(y);
    clampPosition();
    redraw();
}

void MouseDriver::clampPosition() {
    state_.x = std::clamp(state_.x, state_.minX, state_.maxX);
    state_.y = std::clamp(state_.y, state_.minY, state_.maxY);
}

void MouseDriver::reportButton(Registers& r, bool releases) {
    // AX always gets the buttons; an index of 3 or more gives BX = 0 and leaves CX and DX alone.
    // Reading a count clears it.
    const std::size_t b = r.bx;
    r.ax = state_.buttons;
    if (b >= 3) {
        r.bx = 0;
        return;
    }
    auto& count = releases ? state_.releases[b] : state_.presses[b];
    r.bx = count;
    r.cx = static_cast<std::uint16_t>(releases ? state_.releaseX[b] : state_.pressX[b]);
    r.dx = static_cast<std::uint16_t>(releases ? state_.releaseY[b] : state_.pressY[b]);
    count = 0;
}

void MouseDriver::saveState(FarPtr to) const {
    // The buffer must hold the size function 15h reports.
    std::array<std::uint8_t, sizeof(State)> bytes{};
    std::memcpy(bytes.data(), &state_, sizeof(State));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        machine_.memory().write8(to + static_cast<std::uint16_t>(i), bytes[i]);
    }
}

void MouseDriver::restoreState(FarPtr from) {
    // The old cursor is hidden before the bytes replace drawn_'s context, and the restored
    // position is clamped before it is drawn.
    hideCursor();
    std::array<std::uint8_t, sizeof(State)> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = machine_.memory().read8(from + static_cast<std::uint16_t>(i));
    }
    std::memcpy(&state_, bytes.data(), sizeof(State));
    // Whatever the bytes say, the driver stays sane: the counter cannot show more than once.
    state_.hideCount = std::min<std::int16_t>(state_.hideCount, 0);
    clampPosition();
    showCursor();
}

void MouseDriver::service(Registers& r) {
    // Dispatch is on the whole of AX; unknown functions return with the registers unchanged.
    switch (r.ax) {
    case 0x00:
    case 0x21:
        reset();
        r.ax = 0xFFFF;
        r.bx = kButtons;
        break;
    case 0x01:
        // The counter only rises to 0, while 02h lowers it without limit: two hides need two
        // shows.
        if (state_.hideCount < 0) {
            ++state_.hideCount;
        }
        redraw();
        break;
    case 0x02:
        --state_.hideCount;
        hideCursor();
        break;
    case 0x03:
        r.bx = state_.buttons;
        r.cx = static_cast<std::uint16_t>(state_.x);
        r.dx = static_cast<std::uint16_t>(state_.y);
        break;
    case 0x04:
        setPosition(static_cast<std::int16_t>(r.cx), static_cast<std::int16_t>(r.dx));
        break;
    case 0x05:
        reportButton(r, false);
        break;
    case 0x06:
        reportButton(r, true);
        break;
    case 0x07:
    case 0x08: {
        const auto a = static_cast<std::int16_t>(r.cx);
        const auto b = static_cast<std::int16_t>(r.dx);
        auto& low = r.ax == 0x07 ? state_.minX : state_.minY;
        auto& high = r.ax == 0x07 ? state_.maxX : state_.maxY;
        // The two bounds may come in either order.
        low = std::min(a, b);
        high = std::max(a, b);
        clampPosition();
        redraw();
        break;
    }
    case 0x0A:
        if (r.bx == 0) { // the hardware cursor is the BIOS's; only the software one is drawn
            hideCursor();
            state_.screenMask = r.cx;
            state_.cursorMask = r.dx;
            showCursor();
        }
        break;
    case 0x0B:
        r.cx = static_cast<std::uint16_t>(state_.mickeyX);
        r.dx = static_cast<std::uint16_t>(state_.mickeyY);
        state_.mickeyX = 0;
        state_.mickeyY = 0;
        break;
    case 0x0C:
        state_.eventMask = r.cx;
        state_.eventHandler = FarPtr{r.es, r.dx}.dword();
        break;
    case 0x0F:
        // Zero ratios are ignored; they would freeze the mickey counters.
        if (r.cx != 0 && r.dx != 0) {
            state_.mickeysPer8X = r.cx;
            state_.mickeysPer8Y = r.dx;
        }
        break;
    case 0x14: {
        // 14h swaps in the new mask and handler and returns the old ones in CX and ES:DX.
        const std::uint16_t oldMask = state_.eventMask;
        const FarPtr oldHandler = FarPtr::fromDword(state_.eventHandler);
        state_.eventMask = r.cx;
        state_.eventHandler = FarPtr{r.es, r.dx}.dword();
        r.cx = oldMask;
        r.es = oldHandler.segment;
        r.dx = oldHandler.offset;
        break;
    }
    case 0x15:
        r.bx = static_cast<std::uint16_t>(sizeof(State));
        break;
    case 0x16:
        saveState(FarPtr{r.es, r.dx});
        break;
    case 0x17:
        restoreState(FarPtr{r.es, r.dx});
        break;
    case 0x1D:
        // Only pages 0 to 7 are accepted; others are ignored.
        if (r.bx < 8) {
            hideCursor();
            state_.page = static_cast<std::uint8_t>(r.bx);
            showCursor();
        }
        break;
    case 0x1E:
        r.bx = state_.page;
        break;
    default:
        break;
    }
}

} // namespace platform::drivers
