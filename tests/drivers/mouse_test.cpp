/*
 * Drives the INT 33h mouse driver of an emulated PC in two ways: register calls, and direct
 * moveToCell, moveTo and setButtons calls on the driver object. Each test then checks the returned
 * registers or text-screen cells. The fixture fills rows 0-2 with letters in attribute 07h and
 * then resets the driver, so a drawn or restored cursor cell can be compared against a known word.
 * Cases cover presence, the show/hide counter, the text cursor masks, position limits, press and
 * release counters, other text geometries, state save and restore, and the event handler.
 */
#include <vector>

#include <gtest/gtest.h>

#include "tests/bios/bios_test_support.h"

namespace platform::drivers {
namespace {

using platform::testing::programRegisters;

// Brace initialisers fill ax, bx, cx, dx and es in that order, so {0x0004, 0, 8, 0} sets AX=4 and
// CX=8; trailing fields stay 0.
struct Regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, es = 0;
};

// Every register not copied from in keeps the value programRegisters() gives it. The returned
// registers are what the driver left, which is how results such as CX/DX of function 03h are read.
Registers int33(Machine& m, Regs in) {
    Registers r = programRegisters();
    r.ax = in.ax;
    r.bx = in.bx;
    r.cx = in.cx;
    r.dx = in.dx;
    r.es = in.es;
    m.interrupt(0x33, r);
    return r;
}

// Packs a cell the way text memory stores it: attribute in the high byte, character in the low
// byte. 'b' in attribute 07h reads 0762h.
std::uint16_t cellWord(PcHardware& pc, int row, int column) {
    const auto c = pc.screen().cell(row, column);
    return static_cast<std::uint16_t>((c.attribute << 8) | c.character);
}

// A booted PC with a letter in every cell of rows 0-2 and the mouse reset.
class Mouse : public ::testing::Test {
  protected:
    Mouse() {
        // 3 * 80 words cover rows 0-2 of an 80-column screen at B800:0000, two bytes per cell.
        // Cell i gets 'a' + i % 26, so row 1 column 2 (i = 82) holds 'a' + 82 % 26, as the tests
        // compute it.
        for (int i = 0; i < 3 * 80; ++i) {
            pc.machine().memory().write16(FarPtr{0xB800, static_cast<std::uint16_t>(2 * i)},
                                          static_cast<std::uint16_t>(0x0700 | ('a' + i % 26)));
        }
        int33(m(), {0x0000});
    }
    Machine& m() { return pc.machine(); }
    MouseDriver& mouse() { return *pc.mouse(); }

    PcHardware pc;
};

TEST(MousePresence, DriverOnlyWhenTheMachineHasAMouse) {
    for (const bool present : {false, true}) {
        MachineConfig config;
        config.mouse = present;
        PcHardware pc(config);
        EXPECT_EQ(pc.mouse() != nullptr, present);
        EXPECT_EQ(pc.machine().vector(0x33).isNull(), !present)
            << "a PC without a mouse driver has nothing at INT 33h";
        if (present) {
            const Registers r = int33(pc.machine(), {0x0000});
            // Function 00h reports an installed driver as AX FFFFh and the button count in BX.
            EXPECT_EQ(r.ax, 0xFFFF);
            EXPECT_EQ(r.bx, 2);
        }
    }
}

TEST_F(Mouse, ResetPutsAHiddenCursorInTheMiddle) {
    const Registers r = int33(m(), {0x0003});
    // 320,100 is the middle of the 640 by 200 range. At 8 pixels per cell that is row 12, column
    // 40.
    EXPECT_EQ(r.cx, 320);
    EXPECT_EQ(r.dx, 100);
    EXPECT_EQ(r.bx, 0);
    EXPECT_FALSE(mouse().cursorShown());
}

TEST_F(Mouse, ShowAndHideCount) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> calls; // functions 01h and 02h after a reset
        bool shown;
    };
    const Case cases[] = {
        {"show", {0x01}, true},
        {"show twice is still shown", {0x01, 0x01}, true},
        {"show then hide", {0x01, 0x02}, false},
        {"two hides need two shows", {0x02, 0x01}, false},
        {"two hides then two shows", {0x02, 0x01, 0x01}, true},
        {"extra shows are not saved up", {0x01, 0x01, 0x02}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int33(m(), {0x0000});
        int33(m(), {0x0004, 0, 8, 0}); // cell 0, 1 ('b')
        for (const auto f : c.calls) {
            int33(m(), {f});
        }
        EXPECT_EQ(mouse().cursorShown(), c.shown);
        // A shown cursor stores (cell & screen mask) ^ cursor mask. With 77FFh and 7700h, 0762h
        // becomes 7062h.
        EXPECT_EQ(cellWord(pc, 0, 1), c.shown ? ((0x0762 & 0x77FF) ^ 0x7700) : 0x0762)
            << "the default cursor inverts the cell's colours";
    }
}

TEST_F(Mouse, TextCursorIsDrawnAndTheCellPutBack) {
    // A screen mask of 0 clears the cell, so the drawn word is exactly the cursor mask 4F04h,
    // whatever lies beneath.
    int33(m(), {0x000A, 0, 0x0000, 0x4F04}); // character 4 in white on red
    int33(m(), {0x0001});
    mouse().moveToCell(1, 2);
    EXPECT_EQ(cellWord(pc, 1, 2), 0x4F04);
    // Showing drew the cursor at the reset position, row 12 column 40, outside the lettered rows.
    // Moving away put back its blank 0720h.
    EXPECT_EQ(cellWord(pc, 12, 40), 0x0720) << "the cell it left is back";
    mouse().moveToCell(1, 3);
    EXPECT_EQ(cellWord(pc, 1, 2), 0x0700 | ('a' + 82 % 26));
    EXPECT_EQ(cellWord(pc, 1, 3), 0x4F04);
    int33(m(), {0x0002});
    EXPECT_EQ(cellWord(pc, 1, 3), 0x0700 | ('a' + 83 % 26));
    mouse().moveToCell(2, 0);
    EXPECT_EQ(cellWord(pc, 2, 0), 0x0700 | ('a' + 160 % 26)) << "a hidden cursor draws nothing";
}

TEST_F(Mouse, ACellTheProgramWroteUnderTheCursorStaysTheProgramsCell) {
    int33(m(), {0x0001});
    mouse().moveToCell(0, 0);
    // A direct write into cell 0,0 replaces the drawn cursor word. The move must then keep 1F58h
    // rather than write back the 'a' saved earlier.
    pc.machine().memory().write16(FarPtr{0xB800, 0}, 0x1F58);
    mouse().moveToCell(0, 1);
    EXPECT_EQ(cellWord(pc, 0, 0), 0x1F58);
}

TEST_F(Mouse, ChangingTheMasksRedrawsTheCursor) {
    int33(m(), {0x0001});
    mouse().moveToCell(0, 0);
    // New masks redraw the visible cursor at once, without a move.
    int33(m(), {0x000A, 0, 0x0000, 0x7018});
    EXPECT_EQ(cellWord(pc, 0, 0), 0x7018);
    int33(m(), {0x0002});
    EXPECT_EQ(cellWord(pc, 0, 0), 0x0761);
}

TEST_F(Mouse, PositionButtonsAndRanges) {
    mouse().moveToCell(3, 10);
    mouse().setButtons(button::kLeft);
    // moveToCell(3, 10) gives pixels 80,24 at 8 pixels per column and per row.
    Registers r = int33(m(), {0x0003});
    EXPECT_EQ(r.bx, button::kLeft);
    EXPECT_EQ(r.cx, 80);
    EXPECT_EQ(r.dx, 24);

    // CX=400, DX=100 yield the range 100..400. The position 80 falls below it and is clamped to
    // 100.
    int33(m(), {0x0007, 0, 400, 100}); // reversed limits are taken in order
    int33(m(), {0x0008, 0, 16, 64});
    r = int33(m(), {0x0003});
    EXPECT_EQ(r.cx, 100) << "the position moves into the new range";
    EXPECT_EQ(r.dx, 24);
    // 639,199 is clamped to the upper limits 400 and 64. The later function 04h call to 0,0 is
    // clamped to the lower limits 100 and 16.
    mouse().moveTo(639, 199);
    r = int33(m(), {0x0003});
    EXPECT_EQ(r.cx, 400);
    EXPECT_EQ(r.dx, 64);
    int33(m(), {0x0004, 0, 0, 0});
    r = int33(m(), {0x0003});
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(r.dx, 16);
}

TEST_F(Mouse, PressAndReleaseCounts) {
    mouse().moveToCell(1, 1);
    // Right is pressed at cell 1,1 (8,8), released, then pressed at 2,2 (16,16): two presses, one
    // release.
    mouse().setButtons(button::kRight);
    mouse().setButtons(0);
    mouse().moveToCell(2, 2);
    mouse().setButtons(button::kRight);
    // BX=1 selects the right button. AX returns the buttons held, BX the press count and CX/DX the
    // last press position.
    Registers r = int33(m(), {0x0005, 1});
    EXPECT_EQ(r.ax, button::kRight);
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(r.cx, 16) << "where it was last pressed";
    EXPECT_EQ(r.dx, 16);
    EXPECT_EQ(int33(m(), {0x0005, 1}).bx, 0) << "reading the count clears it";
    r = int33(m(), {0x0006, 1});
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 8);
    EXPECT_EQ(int33(m(), {0x0005, 0}).bx, 0) << "the left button was never pressed";
}

TEST(MouseScreens, CellsInOtherTextModes) {
    PcHardware pc;
    Registers r = programRegisters();
    // Mode 01h gives 40 columns and function 1112h 50 rows. The mouse reset follows both so the
    // driver uses the new geometry.
    r.ax = 0x0001; // 40 columns
    pc.machine().interrupt(0x10, r);
    r = programRegisters();
    r.ax = 0x1112; // 50 rows
    pc.machine().interrupt(0x10, r);
    int33(pc.machine(), {0x0000});
    // Rows stay 8 pixels high, so 50 rows span 400 pixels; in 40 columns each column is 16 pixels
    // wide.
    EXPECT_EQ(int33(pc.machine(), {0x0003}).dx, 200) << "the middle of 50 rows";
    pc.mouse()->moveToCell(49, 39);
    r = int33(pc.machine(), {0x0003});
    EXPECT_EQ(r.cx, 39 * 16);
    EXPECT_EQ(r.dx, 49 * 8);
    int33(pc.machine(), {0x0001});
    EXPECT_EQ(pc.screen().cell(49, 39).attribute, 0x70);
}

TEST_F(Mouse, SaveAndRestoreState) {
    const std::uint16_t size = int33(m(), {0x0015}).bx;
    ASSERT_GT(size, 0);
    ASSERT_LE(size + 2, 1000) << "fits the buffer a resident program keeps for it";
    int33(m(), {0x000A, 0, 0x0000, 0x4F04});
    int33(m(), {0x0001});
    mouse().moveToCell(2, 5);
    int33(m(), {0x0002}); // as the pop-up does before it saves
    // Function 16h saves into ES:DX, here 3000:0000. The reset and move that follow change the
    // saved values, so the restore can be seen.
    int33(m(), {0x0016, 0, 0, 0x0000, 0x3000});
    int33(m(), {0x0000});
    mouse().moveToCell(0, 0);
    EXPECT_EQ(int33(m(), {0x0003}).cx, 0);

    int33(m(), {0x0017, 0, 0, 0x0000, 0x3000});
    const Registers r = int33(m(), {0x0003});
    EXPECT_EQ(r.cx, 40);
    EXPECT_EQ(r.dx, 16);
    EXPECT_FALSE(mouse().cursorShown());
    int33(m(), {0x0001});
    EXPECT_EQ(cellWord(pc, 2, 5), 0x4F04) << "the masks came back too";
}

TEST_F(Mouse, EventHandlerIsCalledFromTheMouseInterrupt) {
    struct Call {
        std::uint16_t events, buttons, x, y;
    };
    std::vector<Call> calls;
    // Registers a host callback at a far address the machine can call like code; it ends with a
    // far return.
    const FarPtr handler = m().addRomRoutine(
        "event handler",
        [&calls](Machine&, Registers& r) {
            calls.push_back({r.ax, r.bx, r.cx, r.dx});
        },
        Return::Far);
    // Function 0Ch takes the event mask in CX and the handler in ES:DX.
    int33(m(), {0x000C, 0, mouseEvent::kMoved | mouseEvent::kLeftPressed, handler.offset,
                handler.segment});
    mouse().moveToCell(1, 1);
    mouse().setButtons(button::kRight); // not in the mask
    EXPECT_TRUE(calls.empty()) << "it runs at the next safe point, as an interrupt";
    Registers r = programRegisters();
    // The move and the press arrive in one call. Events hold only the masked move, while BX shows
    // the right button held and CX/DX the cell 1,1 position.
    m().serviceInterrupts(r);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].events, mouseEvent::kMoved);
    EXPECT_EQ(calls[0].buttons, button::kRight);
    EXPECT_EQ(calls[0].x, 8);
    EXPECT_EQ(calls[0].y, 8);

    // Taking the handler out, as a resident program does before it swaps, and putting it back.
    const Registers old = int33(m(), {0x0014, 0, 0, 0, 0});
    EXPECT_EQ((FarPtr{old.es, old.dx}), handler);
    EXPECT_EQ(old.cx, mouseEvent::kMoved | mouseEvent::kLeftPressed);
    mouse().moveToCell(2, 2);
    m().serviceInterrupts(r);
    EXPECT_EQ(calls.size(), 1u);
    // The move made while the handler was out is not reported later. Right was already held, so
    // only the left press is new.
    int33(m(), {0x0014, 0, old.cx, old.dx, old.es});
    mouse().setButtons(button::kLeft | button::kRight);
    m().serviceInterrupts(r);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].events, mouseEvent::kLeftPressed);
}

} // namespace
} // namespace platform::drivers
