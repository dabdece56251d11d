// The graphics modes as a program uses them: set through INT 10h, written straight into video
// memory in each mode's own layout (and through the sequencer and graphics controller for the
// planar modes), and read back through the pixel view the host uses.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/bios/data_area.h"
#include "tests/bios/bios_test_support.h"

namespace platform::bios {
namespace {

using platform::testing::programRegisters;

// Linear addresses of the two video windows: A000h:0, where the EGA, VGA and MCGA graphics modes
// are written, and B800h:0, where the CGA-layout modes and the text screen live.
constexpr Linear kA000 = 0xA0000;
constexpr Linear kB800 = 0xB8000;

// Starts from the program register set, loads AX to DX and runs INT 10h, then returns the
// registers as the handler left them, so a test can read outputs such as BH, CH or DH. With AH =
// 0, AL is the mode to set.
Registers int10(PcHardware& pc, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                std::uint16_t dx = 0) {
    Registers r = programRegisters();
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc.machine().interrupt(0x10, r);
    return r;
}

// Builds a fresh machine that differs from the default configuration only in its video adapter.
std::unique_ptr<PcHardware> pcWith(VideoAdapter adapter) {
    MachineConfig config;
    config.adapter = adapter;
    return std::make_unique<PcHardware>(config);
}

// Reads the mode byte the BIOS keeps in its data area. A refused mode set shows here as the mode
// that was already set.
std::uint8_t currentMode(PcHardware& pc) {
    return BiosDataReader(pc.machine().memory()).get(bda::videoMode);
}

// Indexed register pair: the index goes to the port and the value to the port after it. This is
// how the sequencer (3C4h/3C5h) and the graphics controller (3CEh/3CFh) are written.
void out(PcHardware& pc, std::uint16_t port, std::uint8_t index, std::uint8_t value) {
    pc.machine().ports().out8(port, index);
    pc.machine().ports().out8(static_cast<std::uint16_t>(port + 1), value);
}

// A picture with every colour of the mode in many places: the colour index of each pixel.
using Picture = std::function<std::uint8_t(int x, int y)>;
// The mix of terms spreads the colours across rows and columns. For example, x = 2, y = 1 gives 14
// + 3 + 0 + 3 = 20, which is 4 mod 16. With planesShown 05h only planes 0 and 2 carry a pixel, so
// bit 1 of v moves to bit 2: v = 3 becomes index 5. Other masks return v unchanged.
Picture testPicture(int colours, std::uint8_t planesShown = 0x0F) {
    return [colours, planesShown](int x, int y) {
        const int v = (x * 7 + y * 3 + x / 5 + (x ^ y)) % colours;
        if (planesShown == 0x05) { // planes 0 and 2: indexes 0, 1, 4, 5
            return static_cast<std::uint8_t>((v & 1) | ((v & 2) << 1));
        }
        return static_cast<std::uint8_t>(v);
    };
}

// Writes the picture as the mode lays it out, the way a program would.
void drawCga(PcHardware& pc, int width, int height, int bits, const Picture& picture) {
    // Each new pixel shifts the earlier ones up, so the leftmost pixel lands in the high bits.
    // With 2 bits per pixel, the values 1, 2, 3, 0 pack to 01 10 11 00b = 6Ch.
    const int perByte = 8 / bits;
    for (int y = 0; y < height; ++y) {
        for (int xb = 0; xb < width / perByte; ++xb) {
            std::uint8_t byte = 0;
            for (int i = 0; i < perByte; ++i) {
                byte = static_cast<std::uint8_t>(byte << bits | picture(xb * perByte + i, y));
            }
            // CGA interleave: even rows start at offset 0 and odd rows at 2000h, and each pair of
            // rows shares an 80-byte stride. For y = 3, xb = 5: 2000h + 1*80 + 5 = 2055h.
            const Linear at = kB800 + static_cast<Linear>((y % 2) * 0x2000 + (y / 2) * 80 + xb);
            pc.machine().memory().write8(at, byte);
        }
    }
}

// Writes one plane at a time, chosen through the sequencer's map mask. Each byte carries that
// plane's bit of eight pixels, leftmost in bit 7, and rows are width/8 bytes apart. The CPU byte
// must reach memory unchanged, as it does in the controller's state right after the mode sets in
// these tests.
void drawPlanar(PcHardware& pc, int width, int height, const Picture& picture) {
    for (int plane = 0; plane < 4; ++plane) {
        out(pc, 0x3C4, 0x02, static_cast<std::uint8_t>(1 << plane)); // map mask
        for (int y = 0; y < height; ++y) {
            for (int xb = 0; xb < width / 8; ++xb) {
                std::uint8_t byte = 0;
                for (int i = 0; i < 8; ++i) {
                    byte = static_cast<std::uint8_t>(byte << 1 |
                                                     ((picture(xb * 8 + i, y) >> plane) & 1));
                }
                pc.machine().memory().write8(kA000 + static_cast<Linear>(y * (width / 8) + xb),
                                             byte);
            }
        }
    }
    // Restores the map mask to all four planes, so later writes, including the latch set-up in the
    // controller tests, reach every plane.
    out(pc, 0x3C4, 0x02, 0x0F);
}

// One bit per pixel with no planes, as MCGA mode 11h lays it out; only bit 0 of each colour index
// is stored.
void drawBits(PcHardware& pc, int width, int height, const Picture& picture) {
    for (int y = 0; y < height; ++y) {
        for (int xb = 0; xb < width / 8; ++xb) {
            std::uint8_t byte = 0;
            for (int i = 0; i < 8; ++i) {
                byte = static_cast<std::uint8_t>(byte << 1 | (picture(xb * 8 + i, y) & 1));
            }
            pc.machine().memory().write8(kA000 + static_cast<Linear>(y * (width / 8) + xb), byte);
        }
    }
}

// One byte per pixel, row after row, width bytes per row: the mode 13h layout. The text-mode test
// also uses it just to scribble over the A000h window.
void drawLinear(PcHardware& pc, int width, int height, const Picture& picture) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pc.machine().memory().write8(kA000 + static_cast<Linear>(y * width + x), picture(x, y));
        }
    }
}

// Sets each mode, writes the picture in that mode's layout, then checks the mode, size and colour
// count the graphics view reports, and every pixel through both pixel() and readPixels().
TEST(GraphicsModes, EachModeShowsThePictureWrittenInItsLayout) {
    enum class Layout { Cga, Planar, Bits, Linear };
    // bits is the pixel width in the CGA layout. planesShown is the mask of planes a planar mode
    // displays; testPicture only acts on the value 05h.
    struct Case {
        VideoAdapter adapter;
        std::uint8_t mode;
        Layout layout;
        int width, height, bits, colours;
        std::uint8_t planesShown;
    };
    const Case cases[] = {
        {VideoAdapter::Cga, 0x04, Layout::Cga, 320, 200, 2, 4, 0},
        {VideoAdapter::Cga, 0x05, Layout::Cga, 320, 200, 2, 4, 0},
        {VideoAdapter::Cga, 0x06, Layout::Cga, 640, 200, 1, 2, 0},
        {VideoAdapter::Vga, 0x04, Layout::Cga, 320, 200, 2, 4, 0},
        {VideoAdapter::Ega, 0x06, Layout::Cga, 640, 200, 1, 2, 0},
        {VideoAdapter::Mcga, 0x04, Layout::Cga, 320, 200, 2, 4, 0},
        {VideoAdapter::Ega, 0x0D, Layout::Planar, 320, 200, 1, 16, 0x0F},
        {VideoAdapter::Ega, 0x0E, Layout::Planar, 640, 200, 1, 16, 0x0F},
        {VideoAdapter::Ega, 0x0F, Layout::Planar, 640, 350, 1, 4, 0x05},
        {VideoAdapter::Ega, 0x10, Layout::Planar, 640, 350, 1, 16, 0x0F},
        {VideoAdapter::Vga, 0x0D, Layout::Planar, 320, 200, 1, 16, 0x0F},
        {VideoAdapter::Vga, 0x0E, Layout::Planar, 640, 200, 1, 16, 0x0F},
        {VideoAdapter::Vga, 0x10, Layout::Planar, 640, 350, 1, 16, 0x0F},
        {VideoAdapter::Vga, 0x11, Layout::Planar, 640, 480, 1, 2, 0x01},
        {VideoAdapter::Vga, 0x12, Layout::Planar, 640, 480, 1, 16, 0x0F},
        {VideoAdapter::Vga, 0x13, Layout::Linear, 320, 200, 8, 256, 0},
        {VideoAdapter::Mcga, 0x11, Layout::Bits, 640, 480, 1, 2, 0},
        {VideoAdapter::Mcga, 0x13, Layout::Linear, 320, 200, 8, 256, 0},
    };
    // A fresh machine for each case, so no palette, register or memory state leaks from one mode
    // into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "adapter " << static_cast<int>(c.adapter) << " mode "
                                          << std::hex << static_cast<int>(c.mode));
        auto pc = pcWith(c.adapter);
        int10(*pc, c.mode);
        // An ASSERT returns from the whole test, so a refused mode also stops the cases after it.
        ASSERT_EQ(currentMode(*pc), c.mode);
        const Picture picture = testPicture(c.colours, c.planesShown);
        switch (c.layout) {
        case Layout::Cga:
            drawCga(*pc, c.width, c.height, c.bits, picture);
            break;
        // The OR sets every bit in the hidden planes. For mode 0Fh, ~05h & 0Fh = 0Ah, so planes 1
        // and 3 are filled with ones, while the expected value stays picture(x, y).
        case Layout::Planar:
            // Planes the mode does not show get something too: it must not come through.
            drawPlanar(*pc, c.width, c.height,
                       [&](int x, int y) { return picture(x, y) | (~c.planesShown & 0x0F); });
            break;
        case Layout::Bits:
            drawBits(*pc, c.width, c.height, picture);
            break;
        case Layout::Linear:
            drawLinear(*pc, c.width, c.height, picture);
            break;
        }
        const GraphicsScreen screen = pc->bios().graphicsScreen();
        ASSERT_TRUE(screen.isGraphics());
        // The text view of the same machine must agree that no text mode is active and report no
        // rows.
        EXPECT_FALSE(pc->screen().isText()) << "the text view says it is no text mode";
        EXPECT_EQ(pc->screen().rows(), 0);
        EXPECT_EQ(screen.mode(), c.mode);
        EXPECT_EQ(screen.width(), c.width);
        EXPECT_EQ(screen.height(), c.height);
        EXPECT_EQ(screen.colours(), c.colours == 4 && c.planesShown == 0x05 ? 4 : c.colours);
        // readPixels fills one byte per pixel, row-major, so pixel (x, y) is at y * width + x, the
        // index the loop below uses.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width * c.height));
        screen.readPixels(pixels.data());
        // Counts every mismatch but reports only the first three, so a wrong mode does not flood
        // the output; the total is checked after the loop.
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::uint8_t want = picture(x, y);
                if (screen.pixel(x, y) != want ||
                    pixels[static_cast<std::size_t>(y * c.width + x)] != want) {
                    if (++wrong <= 3) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " is "
                                      << int{screen.pixel(x, y)} << ", wrote " << int{want};
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        // Coordinates outside the screen read as 0 rather than wrapping into a neighbouring row.
        EXPECT_EQ(screen.pixel(-1, 0), 0);
        EXPECT_EQ(screen.pixel(c.width, 0), 0);
    }
}

// Asks each adapter for every graphics mode. A mode it has becomes current and shows as graphics.
// A refused one leaves mode 03h and the text screen untouched.
TEST(GraphicsModes, AnAdapterRefusesTheModesItLacks) {
    const std::uint8_t modes[] = {0x04, 0x05, 0x06, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13};
    struct Case {
        VideoAdapter adapter;
        std::string has; // the modes above it has, as "x" or "-"
    };
    const Case cases[] = {
        {VideoAdapter::Cga, "xxx-------"},
        {VideoAdapter::Ega, "xxxxxxx---"},
        {VideoAdapter::Vga, "xxxxxxxxxx"},
        {VideoAdapter::Mcga, "xxx----x-x"},
    };
    for (const auto& c : cases) {
        for (std::size_t i = 0; i < std::size(modes); ++i) {
            SCOPED_TRACE(::testing::Message() << "adapter " << static_cast<int>(c.adapter)
                                              << " mode " << std::hex << int{modes[i]});
            auto pc = pcWith(c.adapter);
            // Stores 'A' (41h) with attribute 1Eh in the first text cell; the word is
            // little-endian, so the character is the low byte. A refused mode set that cleared
            // text memory would change this cell.
            pc->machine().memory().write16(FarPtr{0xB800, 0}, 0x1E41);
            int10(*pc, modes[i]);
            const bool has = c.has[i] == 'x';
            // A fresh machine starts in mode 03h, so a refused set leaves 03h in the data area.
            EXPECT_EQ(currentMode(*pc), has ? modes[i] : 0x03);
            EXPECT_EQ(pc->bios().graphicsScreen().isGraphics(), has);
            if (!has) {
                EXPECT_EQ(pc->screen().cell(0, 0), (TextScreen::Cell{'A', 0x1E}))
                    << "a refused mode leaves the screen as it was";
            }
        }
    }
    // The MDA machine starts in mode 07h, and a request for 13h leaves it there.
    auto mda = pcWith(VideoAdapter::Mda);
    int10(*mda, 0x13);
    EXPECT_EQ(currentMode(*mda), 0x07) << "the MDA knows only mode 7";
}

// After a graphics mode, setting mode 03h must give a cleared 25 by 80 text screen with 16-line
// characters and the cursor at the top left. Graphics data must not leak in, and A000h must no
// longer be the graphics window.
TEST(GraphicsModes, TextModeThreeAfterAGraphicsModeIsTheTextScreenAgain) {
    for (const std::uint8_t mode : {0x04, 0x12, 0x13}) {
        SCOPED_TRACE(int{mode});
        PcHardware pc;
        // 1112h (AH = 11h) loads the 8-line font. The checks below for 25 rows and a character
        // height of 16 show that the later mode set undoes it.
        int10(pc, 0x1112); // 50 rows first
        int10(pc, mode);
        // 32000 bytes of colour 0Ch written at A000h. In the planar mode 12h they go through the
        // planes.
        drawLinear(pc, 320, 100, [](int, int) { return std::uint8_t{0x0C}; });
        // Fills the whole text window with 55h bytes. The blank rows checked below prove that mode
        // 03h clears B800h rather than showing what was left there.
        pc.machine().memory().fill(kB800, 0x4000, 0x55);
        int10(pc, 0x0E41); // teletype draws nothing in a graphics mode
        int10(pc, 0x0003);
        // The same TextScreen object is read again after the teletype call below, so it reads
        // video memory as it is at that moment.
        const TextScreen screen = pc.screen();
        ASSERT_TRUE(screen.isText());
        EXPECT_FALSE(pc.bios().graphicsScreen().isGraphics());
        EXPECT_EQ(pc.bios().graphicsScreen().width(), 0);
        EXPECT_EQ(screen.rows(), 25);
        EXPECT_EQ(screen.columns(), 80);
        EXPECT_EQ(screen.characterHeight(), 16);
        for (int row = 0; row < 25; ++row) {
            EXPECT_EQ(screen.rowText(row), std::string(80, ' ')) << "row " << row;
        }
        EXPECT_EQ(screen.cell(24, 79), (TextScreen::Cell{' ', 0x07}));
        const TextScreen::Cursor cursor = screen.cursor();
        EXPECT_TRUE(cursor.visible);
        EXPECT_EQ(cursor.row, 0);
        EXPECT_EQ(cursor.column, 0);
        // Teletype at the home cursor, with AL = 48h ('H'), writes into the cleared row 0.
        int10(pc, 0x0E48);
        EXPECT_EQ(screen.rowText(0).substr(0, 2), "H ");
        EXPECT_EQ(pc.machine().memory().read8(kA000), 0xFF)
            << "in text modes the graphics window is not at A000h";
    }
}

// Bit 7 of AL on a mode set keeps video memory. 93h is mode 13h with bit 7 set, so the byte at
// offset 5, pixel (5, 0), survives. A plain 13h clears it to 0.
TEST(GraphicsModes, SetModeKeepsVideoMemoryWithBit7) {
    PcHardware pc;
    int10(pc, 0x0013);
    pc.machine().memory().write8(kA000 + 5, 0x2A);
    int10(pc, 0x0093);
    EXPECT_EQ(pc.bios().graphicsScreen().pixel(5, 0), 0x2A);
    int10(pc, 0x0013);
    EXPECT_EQ(pc.bios().graphicsScreen().pixel(5, 0), 0x00);
}

// The graphics controller's ways of combining a CPU byte with the latches, in one plane.
TEST(GraphicsController, WriteAndReadModes) {
    // One graphics controller register write, sent through out() to 3CEh/3CFh after the latches
    // are loaded and before the CPU write.
    struct Step {
        std::uint8_t index, value; // graphics controller register
    };
    struct Case {
        const char* name;
        std::vector<Step> registers;
        std::uint8_t before[4]; // the planes' bytes at offset 0
        std::uint8_t cpu;       // the byte written
        std::uint8_t after[4];
    };
    // Rotate and XOR, traced: register 3 = 1Ch selects XOR (bits 4-3 = 11b) and a rotate count of
    // 4. The CPU byte 01h rotates to 10h, and each latch is XORed with it: 0Fh becomes 1Fh and FFh
    // becomes EFh.
    const Case cases[] = {
        {"write mode 0 takes the byte",
         {},
         {0x11, 0x22, 0x33, 0x44},
         0xA5,
         {0xA5, 0xA5, 0xA5, 0xA5}},
        {"bit mask keeps the latches' other bits",
         {{0x08, 0x0F}},
         {0xF0, 0xF0, 0x00, 0xFF},
         0x33,
         {0xF3, 0xF3, 0x03, 0xF3}},
        {"set/reset for the enabled planes",
         {{0x00, 0x05}, {0x01, 0x07}},
         {0x11, 0x22, 0x33, 0x44},
         0x3C,
         {0xFF, 0x00, 0xFF, 0x3C}},
        {"rotate and XOR",
         {{0x03, 0x1C}},
         {0x0F, 0x00, 0xFF, 0xF0},
         0x01,
         {0x1F, 0x10, 0xEF, 0xE0}},
        {"AND with the latches",
         {{0x03, 0x08}},
         {0x0F, 0x00, 0xFF, 0xF0},
         0x3C,
         {0x0C, 0x00, 0x3C, 0x30}},
        {"write mode 1 copies the latches",
         {{0x05, 0x01}},
         {0x12, 0x34, 0x56, 0x78},
         0xFF,
         {0x12, 0x34, 0x56, 0x78}},
        {"write mode 2 fills a colour through the bit mask",
         {{0x05, 0x02}, {0x08, 0x81}},
         {0x00, 0x00, 0xFF, 0xFF},
         0x09,
         {0x81, 0x00, 0x7E, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pc = pcWith(VideoAdapter::Vga);
        int10(*pc, 0x0012);
        Memory& memory = pc->machine().memory();
        // Loads each plane's starting byte on its own through the map mask, since in write mode 0
        // one CPU byte would go to every enabled plane.
        for (int p = 0; p < 4; ++p) {
            out(*pc, 0x3C4, 0x02, static_cast<std::uint8_t>(1 << p));
            memory.write8(kA000, c.before[p]);
        }
        out(*pc, 0x3C4, 0x02, 0x0F);
        (void)memory.read8(kA000); // fills the latches
        for (const Step& s : c.registers) {
            out(*pc, 0x3CE, s.index, s.value);
        }
        // Bit-mask case, traced: mask 0Fh takes the low bits from the CPU byte and the high bits
        // from the latch. Plane 0 becomes (33h & 0Fh) | (F0h & F0h) = F3h, and plane 2 becomes
        // 03h.
        memory.write8(kA000, c.cpu);
        // Reads the planes straight from the hardware, not through A000h, where the read map and
        // read mode would shape what comes back.
        const GraphicsHardware& hw = pc->bios().video().graphics();
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(hw.plane(p)[0], c.after[p]) << "plane " << p;
        }
    }
}

// Plane 2 holds bit 2 of each colour. Colour compare (read mode 1) gives a 1 for each pixel whose
// colour matches on the planes selected by register 7.
TEST(GraphicsController, ReadMapAndColourCompare) {
    auto pc = pcWith(VideoAdapter::Vga);
    int10(*pc, 0x0012);
    Memory& memory = pc->machine().memory();
    // An 8 by 1 picture of colours 0, 2, 4, ..., 14 fills exactly one byte per plane at offset 0,
    // with pixel 0 in bit 7.
    drawPlanar(*pc, 8, 1, [](int x, int) { return static_cast<std::uint8_t>(x * 2); });
    out(*pc, 0x3CE, 0x04, 2); // read plane 2
    EXPECT_EQ(memory.read8(kA000), 0x33)
        << "colours 4, 6, 12 and 14 (pixels 2, 3, 6, 7) use plane 2";
    out(*pc, 0x3CE, 0x05, 0x08); // read mode 1
    out(*pc, 0x3CE, 0x02, 6);    // compare with colour 6
    // Only pixel 3 has colour 6, so only bit 4 is set: 10h.
    EXPECT_EQ(memory.read8(kA000), 0x10);
    out(*pc, 0x3CE, 0x07, 0x01); // only plane 0 counts: every even colour matches
    EXPECT_EQ(memory.read8(kA000), 0xFF);
}

// How a colour index looks after the palette functions a program calls.
TEST(GraphicsPalette, PaletteRegistersAndTheDac) {
    {
        // In a 16-colour EGA mode each palette register holds a 6-bit colour: bits 0-2 add AAh to
        // blue, green and red, and bits 3-5 add 55h.
        SCOPED_TRACE("EGA: palette registers hold EGA colours");
        auto pc = pcWith(VideoAdapter::Ega);
        int10(*pc, 0x0010);
        const GraphicsScreen screen = pc->bios().graphicsScreen();
        EXPECT_EQ(screen.colour(6), (Rgb{0xAA, 0x55, 0x00})) << "brown by default";
        EXPECT_EQ(screen.colour(15), (Rgb{0xFF, 0xFF, 0xFF}));
        // 17 bytes: the 16 palette registers, then the border colour, loaded together by function
        // 1002h from ES:DX.
        const FarPtr table{0x3000, 0};
        for (std::uint16_t i = 0; i < 17; ++i) {
            pc->machine().memory().write8(table + i, static_cast<std::uint8_t>(i == 3 ? 0x24 : i));
        }
        Registers r = programRegisters();
        r.ax = 0x1002;
        r.es = table.segment;
        r.dx = table.offset;
        pc->machine().interrupt(0x10, r);
        EXPECT_EQ(screen.colour(3), (Rgb{0xFF, 0x00, 0x00})) << "24h: both red bits";
        // Register 6 now holds 06h (green AAh plus red AAh), so the default brown is gone.
        EXPECT_EQ(screen.colour(6), (Rgb{0xAA, 0xAA, 0x00}));
        int10(*pc, 0x1000, 0x2A05); // register 5 := 2Ah
        // 2Ah sets bit 1 (green AAh), bit 3 (blue 55h) and bit 5 (red 55h).
        EXPECT_EQ(screen.colour(5), (Rgb{0x55, 0xAA, 0x55}));
    }
    {
        SCOPED_TRACE("VGA: palette register, then DAC");
        auto pc = pcWith(VideoAdapter::Vga);
        int10(*pc, 0x0012);
        const GraphicsScreen screen = pc->bios().graphicsScreen();
        EXPECT_EQ(screen.colour(8), (Rgb{0x55, 0x55, 0x55}));
        // BL picks palette register 8 and BH is the value 20h: on the VGA the palette register
        // selects a DAC register, and the DAC gives the colour.
        int10(*pc, 0x1000, 0x2008);                 // index 8 -> DAC register 20h
        // Function 1010h: BX is the DAC register, DH red, CH green, CL blue. These are 6-bit
        // values, widened to 8 bits for the screen colour: 10h shows as 41h and 3Fh as FFh.
        int10(*pc, 0x1010, 0x0020, 0x3F00, 0x1000); // DAC 20h := (10h, 3Fh, 0)
        EXPECT_EQ(screen.colour(8), (Rgb{0x41, 0xFF, 0x00}));
        // 1015h reads DAC register 20h back in the same registers 1010h took it from; 1007h
        // returns palette register 8 in BH.
        const Registers read = int10(*pc, 0x1015, 0x0020);
        EXPECT_EQ(read.dh(), 0x10);
        EXPECT_EQ(read.ch(), 0x3F);
        EXPECT_EQ(read.cl(), 0x00);
        EXPECT_EQ(int10(*pc, 0x1007, 0x0008).bh(), 0x20);
        // A block of DAC registers from memory, and the DAC ports.
        const FarPtr table{0x3000, 0};
        for (std::uint16_t i = 0; i < 6; ++i) {
            pc->machine().memory().write8(table + i, static_cast<std::uint8_t>(10 * i));
        }
        // Function 1012h writes CX DAC registers from ES:DX, three bytes each, starting at BX.
        // Here register FFh gets 0, 10, 20 and register 0 gets 30, 40, 50.
        Registers r = programRegisters();
        r.ax = 0x1012;
        r.bx = 0xFF; // wraps to register 0
        r.cx = 2;
        r.es = table.segment;
        r.dx = table.offset;
        pc->machine().interrupt(0x10, r);
        auto& ports = pc->machine().ports();
        // Setting the read index to FFh and reading six components crosses from register FFh into
        // register 0, so the read index wraps the same way.
        ports.out8(0x3C7, 0xFF);
        std::vector<int> components;
        for (int i = 0; i < 6; ++i) {
            components.push_back(ports.in8(0x3C9));
        }
        EXPECT_EQ(components, (std::vector<int>{0, 10, 20, 30, 40, 50}));
        // Write index 1, then six components fill registers 1 and 2. Only the low six bits of each
        // are kept: FFh becomes 3Fh and 40h becomes 00h.
        ports.out8(0x3C8, 0x01);
        for (const std::uint8_t v : {1, 2, 3, 0xFF, 0x40, 0x3F}) {
            ports.out8(0x3C9, v);
        }
        EXPECT_EQ(pc->bios().video().graphics().dac(1), (DacColour{1, 2, 3}));
        EXPECT_EQ(pc->bios().video().graphics().dac(2), (DacColour{0x3F, 0x00, 0x3F}));
        int10(*pc, 0x0012);
        EXPECT_EQ(screen.colour(8), (Rgb{0x55, 0x55, 0x55})) << "a mode set loads the palette";
    }
    {
        // Mode 13h has no palette registers in the path: the colour index goes straight to the
        // DAC, whose default colours are checked here.
        SCOPED_TRACE("VGA mode 13h: the DAC alone");
        auto pc = pcWith(VideoAdapter::Vga);
        int10(*pc, 0x0013);
        const GraphicsScreen screen = pc->bios().graphicsScreen();
        EXPECT_EQ(screen.colour(4), (Rgb{0xAA, 0x00, 0x00}));
        EXPECT_EQ(screen.colour(31), (Rgb{0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(screen.colour(255), (Rgb{0, 0, 0}));
        // DAC FFh := red 3Fh (DH), green 20h (CH), blue 10h (CL). Widened to 8 bits these show as
        // FFh, 82h and 41h.
        int10(*pc, 0x1010, 0x00FF, 0x2010, 0x3F00);
        EXPECT_EQ(screen.colour(255), (Rgb{0xFF, 0x82, 0x41}));
        EXPECT_EQ(screen.palette()[255], screen.colour(255));
    }
    {
        // The MCGA has no palette registers, so 1000h leaves colour 1 as it was, and only the DAC
        // write that follows changes it.
        SCOPED_TRACE("MCGA: a DAC and no palette registers");
        auto pc = pcWith(VideoAdapter::Mcga);
        int10(*pc, 0x0013);
        int10(*pc, 0x1000, 0x3F01);
        EXPECT_EQ(pc->bios().graphicsScreen().colour(1), (Rgb{0x00, 0x00, 0xAA}));
        int10(*pc, 0x1010, 0x0001, 0x0000, 0x3F00);
        EXPECT_EQ(pc->bios().graphicsScreen().colour(1), (Rgb{0xFF, 0x00, 0x00}));
    }
}

// Function 0Bh on the 4- and 2-colour CGA-layout modes. BH = 01h picks palette 0 (green, red,
// brown) or palette 1 (cyan, magenta, grey). BH = 00h sets the background, or the foreground in
// mode 06h, and on the VGA bit 4 of BL selects the bright variants.
TEST(GraphicsPalette, CgaPaletteAndBackground) {
    struct Case {
        VideoAdapter adapter;
        std::uint8_t mode;
        std::vector<std::uint16_t> calls; // INT 10h 0Bh BX values
        std::vector<Rgb> colours;
    };
    const Rgb black{0, 0, 0}, blue{0, 0, 0xAA}, green{0, 0xAA, 0}, red{0xAA, 0, 0};
    const Rgb brown{0xAA, 0x55, 0}, cyan{0, 0xAA, 0xAA}, magenta{0xAA, 0, 0xAA};
    const Rgb grey{0xAA, 0xAA, 0xAA}, white{0xFF, 0xFF, 0xFF};
    const Rgb brightCyan{0x55, 0xFF, 0xFF}, brightMagenta{0xFF, 0x55, 0xFF};
    const Rgb yellow{0xFF, 0xFF, 0x55};
    // Defaults are checked with no call: mode 04h shows bright palette 1 and mode 06h white on
    // black. The EGA case expects cyan, red and grey in mode 05h.
    const Case cases[] = {
        {VideoAdapter::Cga, 0x04, {}, {black, brightCyan, brightMagenta, white}},
        {VideoAdapter::Cga, 0x04, {0x0100, 0x0000}, {black, green, red, brown}},
        {VideoAdapter::Cga, 0x04, {0x0101, 0x0001}, {blue, cyan, magenta, grey}},
        {VideoAdapter::Vga,
         0x04,
         {0x0100, 0x0011},
         {blue, {0x55, 0xFF, 0x55}, {0xFF, 0x55, 0x55}, yellow}},
        {VideoAdapter::Ega, 0x05, {0x0000}, {black, cyan, red, grey}},
        {VideoAdapter::Cga, 0x06, {}, {black, white}},
        {VideoAdapter::Cga, 0x06, {0x000E}, {black, yellow}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "adapter " << static_cast<int>(c.adapter) << " mode " << int{c.mode});
        auto pc = pcWith(c.adapter);
        int10(*pc, c.mode);
        for (const std::uint16_t bx : c.calls) {
            int10(*pc, 0x0B00, bx);
        }
        const GraphicsScreen screen = pc->bios().graphicsScreen();
        // colours() must match the mode's colour count before each index is looked up, so a wrong
        // count stops the case rather than comparing past its palette.
        ASSERT_EQ(screen.colours(), static_cast<int>(c.colours.size()));
        for (std::size_t i = 0; i < c.colours.size(); ++i) {
            EXPECT_EQ(screen.colour(static_cast<std::uint8_t>(i)), c.colours[i]) << "index " << i;
        }
    }
}

} // namespace
} // namespace platform::bios
