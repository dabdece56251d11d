/*
 * Checks the emulated video BIOS, INT 10h, across the adapters the machine can be configured with.
 * Calls go through int10, and results are compared against the BIOS data area, video memory, the
 * CRT controller ports and the TextScreen view from pc.screen(). Each test builds a fresh
 * PcHardware, so modes, pages and cursors start from their power-on state. put writes text through
 * AH=02h and AH=09h, and rowStart reads back the start of a screen row; table-driven tests use
 * SCOPED_TRACE so a failure names its case.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/bios/data_area.h"
#include "tests/bios/bios_test_support.h"

namespace platform::bios {
namespace {

using platform::testing::programRegisters;

// Only the four general registers a call needs; int10 copies them over a default program register
// set.
struct Regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// Returns the registers as the handler left them, so results are read from the returned copy,
// never from the Regs passed in.
Registers int10(PcHardware& pc, Regs in) {
    Registers r = programRegisters();
    r.ax = in.ax;
    r.bx = in.bx;
    r.cx = in.cx;
    r.dx = in.dx;
    pc.machine().interrupt(0x10, r);
    return r;
}

// Read one byte or word field of the BIOS data area as the BIOS stored it.
std::uint8_t byteField(PcHardware& pc, Field<std::uint8_t> f) {
    return BiosDataReader(pc.machine().memory()).get(f);
}
std::uint16_t wordField(PcHardware& pc, Field<std::uint16_t> f) {
    return BiosDataReader(pc.machine().memory()).get(f);
}

// Writes text at a position with an attribute through the BIOS.
void put(PcHardware& pc, int row, int column, const std::string& text,
         std::uint8_t attribute = 0x07) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // AH=02h puts page 0's cursor at DH=row, DL=column; the cursor is moved for every
        // character because AH=09h does not advance it.
        int10(pc, {0x0200, 0, 0,
                   static_cast<std::uint16_t>((row << 8) | (column + static_cast<int>(i)))});
        // AH=09h writes AL with attribute BL, CX=1 times, at the cursor.
        int10(pc, {static_cast<std::uint16_t>(0x0900 | static_cast<std::uint8_t>(text[i])),
                   attribute, 1, 0});
    }
}

// Only the first length characters of the row are compared.
std::string rowStart(PcHardware& pc, int row, int length) {
    return pc.screen().rowText(row).substr(0, static_cast<std::size_t>(length));
}

TEST(VideoModes, SetModeFillsTheDataAreaAndClearsTheScreen) {
    struct Case {
        VideoAdapter adapter;
        std::uint8_t mode;
        std::uint8_t expectedMode;
        int columns;
        std::uint16_t segment;
        std::uint16_t crtc;
        std::uint16_t cursorShape;
        std::uint8_t rowsMinusOne; // 0: not kept by this adapter
        std::uint16_t characterHeight;
    };
    // Each case gives the requested mode, the mode the BIOS actually set, and the data area fields
    // that follow from that mode.
    const Case cases[] = {
        {VideoAdapter::Vga, 0x03, 0x03, 80, 0xB800, 0x3D4, 0x0607, 24, 16},
        {VideoAdapter::Vga, 0x07, 0x07, 80, 0xB000, 0x3B4, 0x0B0C, 24, 16},
        {VideoAdapter::Vga, 0x01, 0x01, 40, 0xB800, 0x3D4, 0x0607, 24, 16},
        {VideoAdapter::Ega, 0x03, 0x03, 80, 0xB800, 0x3D4, 0x0607, 24, 14},
        {VideoAdapter::Mcga, 0x03, 0x03, 80, 0xB800, 0x3D4, 0x0607, 24, 16},
        {VideoAdapter::Cga, 0x03, 0x03, 80, 0xB800, 0x3D4, 0x0607, 0, 0},
        {VideoAdapter::Cga, 0x07, 0x03, 80, 0xB800, 0x3D4, 0x0607, 0, 0}, // no mode 7: unchanged
        {VideoAdapter::Mda, 0x03, 0x07, 80, 0xB000, 0x3B4, 0x0B0C, 0, 0}, // mode 7 only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "adapter " << static_cast<int>(c.adapter) << " mode "
                                          << static_cast<int>(c.mode));
        MachineConfig config;
        config.adapter = c.adapter;
        PcHardware pc(config);
        // A cell holding 'A' with attribute 1Eh is planted before the mode set, to tell a cleared
        // screen (a space with attribute 07h, 0720h) from an untouched one.
        pc.machine().memory().write16(FarPtr{c.segment, 0}, 0x1E41);
        int10(pc, {static_cast<std::uint16_t>(c.mode), 0, 0, 0});
        EXPECT_EQ(byteField(pc, bda::videoMode), c.expectedMode);
        EXPECT_EQ(wordField(pc, bda::columns), c.columns);
        EXPECT_EQ(wordField(pc, bda::crtcBase), c.crtc);
        EXPECT_EQ(wordField(pc, bda::cursorShape), c.cursorShape);
        EXPECT_EQ(byteField(pc, bda::rowsMinusOne), c.rowsMinusOne);
        EXPECT_EQ(wordField(pc, bda::characterHeight), c.characterHeight);
        // MDA counts as cleared because its request for mode 3 ends in a real set of mode 7, while
        // the CGA request for mode 7 is refused outright.
        EXPECT_EQ(pc.machine().memory().read16(FarPtr{c.segment, 0}),
                  c.expectedMode == c.mode || c.adapter == VideoAdapter::Mda ? 0x0720 : 0x1E41)
            << "a mode set clears the screen; a refused one leaves it";
        EXPECT_EQ(pc.screen().rows(), 25);
        EXPECT_EQ(pc.screen().columns(), c.columns);
        // AH=0Fh reports the mode in AL, the column count in AH and the active page in BH.
        const Registers state = int10(pc, {0x0F00, 0, 0, 0});
        EXPECT_EQ(state.al(), c.expectedMode);
        EXPECT_EQ(state.ah(), c.columns);
        EXPECT_EQ(state.bh(), 0);
    }
}

TEST(VideoModes, KeepingVideoMemory) {
    PcHardware pc;
    pc.machine().memory().write16(FarPtr{0xB800, 0}, 0x1E41);
    // Bit 7 of AL asks for mode 3 without clearing video memory; AH=0Fh then reports the mode with
    // that bit still set.
    int10(pc, {0x0083, 0, 0, 0});
    EXPECT_EQ(pc.screen().cell(0, 0), (TextScreen::Cell{'A', 0x1E}));
    EXPECT_EQ(int10(pc, {0x0F00, 0, 0, 0}).al(), 0x83);
}

TEST(VideoModes, FontsChangeTheRowCount) {
    struct Case {
        const char* name;
        VideoAdapter adapter;
        std::uint8_t scanLines; // INT 10h 12h BL=30h before the mode set; 0xFF: none
        std::uint16_t font;     // INT 10h AX
        int rows;
        int characterHeight;
    };
    // Rows are the scan lines divided by the font height, rounded down: 350 / 8 = 43, and with
    // VGA's default 400 lines, 400 / 8 = 50 and 400 / 14 = 28. EGA lacks the 8x16 font, and CGA
    // and MCGA keep 25 rows whatever font is asked for.
    const Case cases[] = {
        {"VGA 8x8: 50 rows", VideoAdapter::Vga, 0xFF, 0x1112, 50, 8},
        {"VGA 350 lines 8x8: 43 rows", VideoAdapter::Vga, 1, 0x1112, 43, 8},
        {"VGA 8x14: 28 rows", VideoAdapter::Vga, 0xFF, 0x1111, 28, 14},
        {"VGA 8x16: 25 rows", VideoAdapter::Vga, 0xFF, 0x1114, 25, 16},
        {"EGA 8x8: 43 rows", VideoAdapter::Ega, 0xFF, 0x1112, 43, 8},
        {"EGA has no 8x16", VideoAdapter::Ega, 0xFF, 0x1114, 25, 14},
        {"CGA keeps 25 rows", VideoAdapter::Cga, 0xFF, 0x1112, 25, 8},
        {"MCGA keeps 25 rows", VideoAdapter::Mcga, 0xFF, 0x1112, 25, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MachineConfig config;
        config.adapter = c.adapter;
        PcHardware pc(config);
        if (c.scanLines != 0xFF) {
            // AH=12h BL=30h chooses the scan lines for the next mode set and returns AL=12h when
            // supported, so it has to come before the mode set below.
            EXPECT_EQ(
                int10(pc, {static_cast<std::uint16_t>(0x1200 | c.scanLines), 0x30, 0, 0}).al(),
                0x12);
        }
        int10(pc, {0x0003, 0, 0, 0});
        // AX=1111h, 1112h and 1114h load the 8x14, 8x8 and 8x16 fonts into the text mode just set.
        int10(pc, {c.font, 0, 0, 0});
        EXPECT_EQ(pc.screen().rows(), c.rows);
        EXPECT_EQ(pc.screen().characterHeight(), c.characterHeight);
        if (c.adapter != VideoAdapter::Cga) {
            // AX=1130h reports the rows minus one in DL and the character height in CX; the check
            // is skipped for CGA.
            const Registers info = int10(pc, {0x1130, 0, 0, 0});
            EXPECT_EQ(info.dl(), c.rows - 1);
            EXPECT_EQ(info.cx, c.characterHeight);
        }
        // The last row can be written and read.
        put(pc, c.rows - 1, 0, "end");
        // Writing and reading the last row shows the BIOS bounds follow the new row count rather
        // than 25.
        EXPECT_EQ(rowStart(pc, c.rows - 1, 3), "end");
        int10(pc, {0x0003, 0, 0, 0});
        EXPECT_EQ(pc.screen().rows(), 25) << "a mode set goes back to 25 rows";
    }
}

TEST(VideoInformation, EachAdapterAnswersAsItsBiosWould) {
    struct Case {
        VideoAdapter adapter;
        bool egaInformation;      // 12h BL=10h answered
        std::uint8_t egaBh;       // colour 0, monochrome 1
        std::uint8_t displayCode; // 1A00h BL; 0: not answered
    };
    // Only VGA and MCGA answer 1A00h with a display code, only EGA and VGA answer the EGA
    // information call, and MDA and CGA answer neither.
    const Case cases[] = {
        {VideoAdapter::Mda, false, 0, 0},     {VideoAdapter::Cga, false, 0, 0},
        {VideoAdapter::Ega, true, 0, 0},      {VideoAdapter::Vga, true, 0, 0x08},
        {VideoAdapter::Mcga, false, 0, 0x0C},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.adapter));
        MachineConfig config;
        config.adapter = c.adapter;
        PcHardware pc(config);
        // AH=12h BL=10h asks for EGA information; CX is preset to FFFFh so an unanswered call
        // shows as CX left unchanged.
        const Registers ega = int10(pc, {0x1200, 0x0010, 0xFFFF, 0});
        if (c.egaInformation) {
            EXPECT_LE(ega.bl(), 3);
            EXPECT_EQ(ega.bh(), c.egaBh);
        } else {
            EXPECT_EQ(ega.bl(), 0x10) << "no such service: BL stays 10h";
            EXPECT_EQ(ega.cx, 0xFFFF);
        }
        // AX=1A00h reads the display combination; a supported call returns AL=1Ah, and BX is
        // preset to FFFFh for the same reason.
        const Registers dcc = int10(pc, {0x1A00, 0xFFFF, 0, 0});
        if (c.displayCode != 0) {
            EXPECT_EQ(dcc.al(), 0x1A);
            EXPECT_EQ(dcc.bl(), c.displayCode);
        } else {
            EXPECT_EQ(dcc.al(), 0x00);
            EXPECT_EQ(dcc.bx, 0xFFFF);
        }
    }
}

TEST(VideoInformation, MonochromeModeOnVgaReportsAMonochromeDisplay) {
    PcHardware pc;
    int10(pc, {0x0007, 0, 0, 0});
    // After mode 7 on VGA, BH of the EGA information becomes 1, monochrome.
    EXPECT_EQ(int10(pc, {0x1200, 0x0010, 0, 0}).bh(), 1);
}

TEST(VideoCursor, PositionAndShape) {
    struct Case {
        const char* name;
        VideoAdapter adapter;
        std::uint16_t shape; // INT 10h 01h CX
        bool visible;
        int startLine, endLine;
    };
    // CH holds the start line and CL the end line; the lines read back are scaled to the adapter's
    // cell, so 06h-07h becomes 13-14 on VGA and 11-12 on EGA but stays 6-7 on CGA. Bit 5 of CH
    // hides the cursor, and a start after the end hides it on VGA but wraps on CGA, unless the
    // start lies below the 8-line cell.
    const Case cases[] = {
        {"VGA underline", VideoAdapter::Vga, 0x0607, true, 13, 14},
        {"VGA block", VideoAdapter::Vga, 0x0007, true, 0, 15},
        {"VGA half block", VideoAdapter::Vga, 0x0407, true, 8, 15},
        {"VGA hidden by bit 5", VideoAdapter::Vga, 0x2607, false, 13, 14},
        {"VGA start after end", VideoAdapter::Vga, 0x0F00, false, 15, 0},
        {"CGA underline", VideoAdapter::Cga, 0x0607, true, 6, 7},
        {"CGA start after end wraps", VideoAdapter::Cga, 0x0601, true, 6, 1},
        {"CGA start below the cell", VideoAdapter::Cga, 0x0F0F, false, 15, 15},
        {"EGA underline", VideoAdapter::Ega, 0x0607, true, 11, 12},
        {"MDA underline", VideoAdapter::Mda, 0x0B0C, true, 11, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MachineConfig config;
        config.adapter = c.adapter;
        PcHardware pc(config);
        int10(pc, {0x0100, 0, c.shape, 0});
        // DH=0Ch and DL=28h put the cursor at row 12, column 40.
        int10(pc, {0x0200, 0, 0, 0x0C28}); // row 12, column 40
        const Registers r = int10(pc, {0x0300, 0, 0, 0});
        EXPECT_EQ(r.cx, c.shape) << "03h reports the shape as it was set";
        EXPECT_EQ(r.dx, 0x0C28);
        const auto cursor = pc.screen().cursor();
        EXPECT_EQ(cursor.row, 12);
        EXPECT_EQ(cursor.column, 40);
        EXPECT_EQ(cursor.visible, c.visible);
        EXPECT_EQ(cursor.startLine, c.startLine);
        EXPECT_EQ(cursor.endLine, c.endLine);
        // The CRT controller holds the cursor's address, as programs read it.
        PortBus& ports = pc.machine().ports();
        // The index port comes from the data area, so the same code reaches 3D4h on colour
        // adapters and 3B4h on MDA.
        const std::uint16_t crtc = wordField(pc, bda::crtcBase);
        // Index 0Eh selects the high byte and 0Fh the low byte of the cursor address, each read
        // from the data port one above the index port.
        ports.out8(crtc, 0x0E);
        int address = ports.in8(static_cast<std::uint16_t>(crtc + 1)) << 8;
        ports.out8(crtc, 0x0F);
        address |= ports.in8(static_cast<std::uint16_t>(crtc + 1));
        // The address counts cells from the start of the page: 12 * 80 + 40 = 1000.
        EXPECT_EQ(address, 12 * 80 + 40);
    }
}

TEST(VideoCursor, OffTheScreenIsHidden) {
    PcHardware pc;
    // DH=19h is row 25, one past the last of the 25 rows.
    int10(pc, {0x0200, 0, 0, 0x1900}); // row 25
    EXPECT_FALSE(pc.screen().cursor().visible);
}

TEST(VideoCursor, EachPageKeepsItsOwnCursor) {
    PcHardware pc;
    // BH=1 moves page 1's cursor while page 0 stays shown.
    int10(pc, {0x0200, 0x0100, 0, 0x0305}); // page 1
    EXPECT_EQ(pc.screen().cursor().row, 0) << "page 0 is shown";
    EXPECT_EQ(int10(pc, {0x0300, 0x0100, 0, 0}).dx, 0x0305);
    // AH=05h AL=01h makes page 1 active, and the screen cursor takes that page's saved position.
    int10(pc, {0x0501, 0, 0, 0});
    EXPECT_EQ(pc.screen().cursor().row, 3);
    EXPECT_EQ(pc.screen().cursor().column, 5);
    EXPECT_EQ(int10(pc, {0x0F00, 0, 0, 0}).bh(), 1);
}

TEST(VideoText, WriteAndReadCharacters) {
    PcHardware pc;
    // Cursor to row 1, column 2.
    int10(pc, {0x0200, 0, 0, 0x0102});
    // AH=09h writes 41h, 'A', with attribute 1Eh three times, covering columns 2 to 4 of row 1.
    int10(pc, {0x0941, 0x001E, 3, 0}); // AAA in yellow on blue
    EXPECT_EQ(rowStart(pc, 1, 6), "  AAA ");
    EXPECT_EQ(pc.screen().cell(1, 4), (TextScreen::Cell{'A', 0x1E}));
    EXPECT_EQ(int10(pc, {0x0300, 0, 0, 0}).dx, 0x0102) << "09h leaves the cursor";
    // AH=0Ah writes 'B' into columns 2 and 3 and keeps the attributes already there, so column 4
    // keeps its 'A'.
    int10(pc, {0x0A42, 0, 2, 0}); // BB, attributes kept
    EXPECT_EQ(pc.screen().cell(1, 3), (TextScreen::Cell{'B', 0x1E}));
    EXPECT_EQ(pc.screen().cell(1, 4), (TextScreen::Cell{'A', 0x1E}));
    // AH=08h reads the cell under the cursor at row 1, column 2, with the attribute in AH and the
    // character in AL.
    EXPECT_EQ(int10(pc, {0x0800, 0, 0, 0}).ax, 0x1E42);
    // A count that runs past the end of the row goes on in the next row, and stops at the end
    // of the page.
    int10(pc, {0x0200, 0, 0, 0x184E}); // row 24, column 78
    // From row 24, column 78 only two cells remain on page 0, so the count of 500 writes just XX.
    int10(pc, {0x0958, 0x0007, 500, 0});
    EXPECT_EQ(pc.screen().rowText(24).substr(78), "XX");
    // Page 0 holds 25 * 80 cells of two bytes, 4000 bytes, so offset 4000 is the first byte after
    // it.
    EXPECT_EQ(pc.machine().memory().read8(FarPtr{0xB800, 4000}), ' ') << "page 1 untouched";
}

TEST(VideoText, Teletype) {
    struct Case {
        const char* name;
        std::string text;
        int startRow, startColumn;
        std::string row0, row1; // first 6 characters of rows 0 and 1 afterwards
        int row, column;        // cursor afterwards
    };
    // Each case places the cursor and types its text one character at a time with AH=0Eh; CR and
    // LF move the cursor without writing, and backspace neither erases nor goes left of column 0.
    const Case cases[] = {
        {"characters advance the cursor", "abc", 0, 0, "abc   ", "      ", 0, 3},
        {"carriage return and line feed", "ab\r\ncd", 0, 0, "ab    ", "cd    ", 1, 2},
        {"backspace stops at column 0", "\b\bx", 0, 0, "x     ", "      ", 0, 1},
        {"backspace moves back without erasing", "ab\bc", 0, 0, "ac    ", "      ", 0, 2},
        {"wrap at the end of the row", "xyz", 0, 79, "z     ", "      ", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PcHardware pc;
        int10(pc, {0x0200, 0, 0, static_cast<std::uint16_t>((c.startRow << 8) | c.startColumn)});
        for (char ch : c.text) {
            int10(pc,
                  {static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(ch)), 0, 0, 0});
        }
        // Starting at column 79, 'x' fills the last column and 'y' and 'z' wrap onto row 1, so
        // those cells are checked here instead of through the case's row and cursor fields.
        if (c.startColumn == 79) {
            EXPECT_EQ(pc.screen().rowText(0).substr(79), "x");
            EXPECT_EQ(pc.screen().rowText(1).substr(0, 2), "yz");
        } else {
            EXPECT_EQ(rowStart(pc, 0, 6), c.row0);
            EXPECT_EQ(rowStart(pc, 1, 6), c.row1);
        }
        if (c.startColumn != 79) {
            EXPECT_EQ(pc.screen().cursor().row, c.row);
            EXPECT_EQ(pc.screen().cursor().column, c.column);
        }
    }
}

TEST(VideoText, TeletypeScrollsAtTheBottom) {
    PcHardware pc;
    put(pc, 0, 0, "top");
    put(pc, 24, 0, "bottom", 0x1F);
    // Cursor to row 24, column 3, the bottom row.
    int10(pc, {0x0200, 0, 0, 0x1803});
    // A line feed on the bottom row scrolls the page up one row instead of moving the cursor down.
    int10(pc, {0x0E0A, 0, 0, 0});
    EXPECT_EQ(rowStart(pc, 23, 6), "bottom");
    EXPECT_NE(rowStart(pc, 0, 3), "top");
    EXPECT_EQ(pc.screen().cell(24, 0), (TextScreen::Cell{' ', 0x1F}))
        << "the new row takes the attribute under the cursor";
    EXPECT_EQ(pc.screen().cursor().row, 24);
}

TEST(VideoText, WriteString) {
    PcHardware pc;
    Machine& m = pc.machine();
    const std::string text = "Hi\r\nyou";
    for (std::size_t i = 0; i < text.size(); ++i) {
        m.memory().write8(FarPtr{0x3000, static_cast<std::uint16_t>(i)},
                          static_cast<std::uint8_t>(text[i]));
    }
    Registers r = programRegisters();
    // AH=13h writes a string; AL=01h uses the single attribute in BL and leaves the cursor after
    // the string.
    r.ax = 0x1301; // move the cursor
    // BH=0 selects page 0 and BL=4Fh is the attribute.
    r.bx = 0x004F;
    r.cx = static_cast<std::uint16_t>(text.size());
    // The string starts at row 5, column 2 and is read from ES:BP, here 3000h:0000h, where the
    // loop above placed it.
    r.dx = 0x0502;
    r.es = 0x3000;
    r.bp = 0;
    m.interrupt(0x10, r);
    // CR returns to column 0 and LF moves to row 6, so "you" starts row 6 at column 0.
    EXPECT_EQ(rowStart(pc, 5, 4), "  Hi");
    EXPECT_EQ(rowStart(pc, 6, 3), "you");
    EXPECT_EQ(pc.screen().cell(6, 0).attribute, 0x4F);
    EXPECT_EQ(pc.screen().cursor().row, 6);
    EXPECT_EQ(pc.screen().cursor().column, 3);
}

TEST(VideoText, Scrolling) {
    struct Case {
        const char* name;
        Regs regs;
        std::string rows[5]; // rows 0-4, columns 0-3
    };
    // Rows 0-4 start as "0000", "1111", ... "4444".
    const Case cases[] = {
        {"up one in a window",
         {0x0601, 0x1700, 0x0101, 0x0302},
         {"0000", "1221", "2332", "3  3", "4444"}},
        {"down one in a window",
         {0x0701, 0x1700, 0x0101, 0x0302},
         {"0000", "1  1", "2112", "3223", "4444"}},
        {"zero lines clears",
         {0x0600, 0x1700, 0x0000, 0x0101},
         {"  00", "  11", "2222", "3333", "4444"}},
        {"more lines than the window clears",
         {0x0609, 0x1700, 0x0300, 0x0401},
         {"0000", "1111", "2222", "  33", "  44"}},
        {"window past the screen is cut",
         {0x0601, 0x1700, 0x0300, 0xFFFF},
         {"0000", "1111", "2222", "4444", "    "}},
    };
    // Regs hold AH=06h (up) or 07h (down), the line count in AL, the fill attribute in BH, the
    // upper-left corner in CH, CL and the lower-right in DH, DL. In the first case the window is
    // rows 1-3, columns 1-2: row 1 takes row 2's "22", row 2 takes row 3's "33" and row 3's window
    // cells are blanked, giving 1221, 2332 and "3  3".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PcHardware pc;
        for (int row = 0; row < 5; ++row) {
            put(pc, row, 0, std::string(4, static_cast<char>('0' + row)));
        }
        // A zero line count, or one above the window's height, blanks the whole window; a
        // lower-right corner of FFFFh is cut to row 24, column 79.
        int10(pc, c.regs);
        for (int row = 0; row < 5; ++row) {
            EXPECT_EQ(rowStart(pc, row, 4), c.rows[row]) << "row " << row;
        }
    }
}

TEST(VideoText, ScrollFillsWithTheGivenAttribute) {
    PcHardware pc;
    // AL=0 over row 0, column 0 to row 24, column 79 blanks the whole screen with attribute 1Eh.
    int10(pc, {0x0600, 0x1E00, 0x0000, 0x184F});
    EXPECT_EQ(pc.screen().cell(12, 40), (TextScreen::Cell{' ', 0x1E}));
}

TEST(VideoText, PagesAreSeparate) {
    PcHardware pc;
    int10(pc, {0x0200, 0x0100, 0, 0});
    // 'P' goes to page 1's cell at row 0, column 0, while page 0 stays shown.
    int10(pc, {0x0950, 0x0107, 1, 0}); // 'P' on page 1
    EXPECT_EQ(pc.screen().cell(0, 0).character, ' ');
    int10(pc, {0x0501, 0, 0, 0});
    EXPECT_EQ(pc.screen().cell(0, 0).character, 'P');
    // Page 1 starts 1000h bytes into video memory, so each page takes 4096 bytes, more than the
    // 4000 its cells fill.
    EXPECT_EQ(wordField(pc, bda::pageOffset), 0x1000);
}

TEST(VideoText, BlinkOrIntensity) {
    PcHardware pc;
    EXPECT_TRUE(pc.screen().blink());
    // AX=1003h with BL=0 makes attribute bit 7 select background intensity instead of blinking.
    int10(pc, {0x1003, 0x0000, 0, 0});
    EXPECT_FALSE(pc.screen().blink());
    int10(pc, {0x0003, 0, 0, 0});
    EXPECT_TRUE(pc.screen().blink()) << "a mode set turns blinking on again";
}

} // namespace
} // namespace platform::bios
