#pragma once
// The video adapter and its BIOS (INT 10h), for the text modes.
//
// The adapter is the machine's setting (MDA, CGA, EGA, VGA, MCGA). Text modes 0-3 (40 and 80
// columns, colour, video memory at B800h) and 7 (80 columns, monochrome, B000h) exist as the
// adapter has them; on EGA and VGA the 8x8 and 8x14 fonts (INT 10h function 11h) give 43 or 50
// rows. The BIOS keeps its state in the BIOS data area; the CRT controller (index and data ports
// 3D4h/3D5h, 3B4h/3B5h in monochrome) holds what the screen shows: the display start address
// and the cursor's address and scan lines. The host reads both through `TextScreen`.
//
// Graphics modes, each on the adapters that have it (a mode the adapter lacks is refused and the
// current mode stays): 04h/05h (320x200, 4 colours) and 06h (640x200, 2 colours) at B800h,
// even rows from offset 0 and odd rows from 2000h, 80 bytes a row, on all but the MDA; 0Dh
// (320x200), 0Eh (640x200), 0Fh (640x350 monochrome) and 10h (640x350) with 16 colours in four
// planes at A000h on EGA and VGA; 11h (640x480, 2 colours) on VGA and MCGA; 12h (640x480, 16
// colours) on VGA; 13h (320x200, 256 colours, a byte a pixel) on VGA and MCGA. The registers
// and memory are `GraphicsHardware`'s; the host reads the picture through `GraphicsScreen`.
// Characters are not drawn in graphics modes (the functions that write them only move the
// cursor).
//
// INT 10h functions: 00h set mode, 01h cursor shape, 02h/03h cursor position, 05h page,
// 06h/07h scroll, 08h read character and attribute, 09h/0Ah write character, 0Bh background
// and CGA palette, 0Eh teletype, 0Fh state, 10h palette registers (00h-03h, 07h-09h) and DAC
// (10h, 12h, 15h, 17h), 11h fonts (rows), 12h BL=10h EGA information and BL=30h scan lines,
// 13h write string, 1A00h display combination.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/bios/data_area.h"
#include "platform/bios/graphics_hardware.h"
#include "platform/machine/machine.h"

namespace platform::bios {

class Timer;

enum class ModeKind { Text, Graphics };

// How a graphics mode keeps its pixels.
enum class PixelLayout {
    None,           // a text mode
    CgaInterleaved, // B800h: even rows, then odd rows from 2000h; 1 or 2 bits a pixel
    Planar,         // A000h: a bit a pixel in each of the planes
    Linear,         // A000h: a byte a pixel
};

struct VideoModeInfo {
    std::uint8_t number = 0;
    ModeKind kind = ModeKind::Text;
    std::uint8_t columns = 0;
    std::uint16_t segment = 0;
    bool monochrome = false;
    // Graphics modes only.
    PixelLayout layout = PixelLayout::None;
    int width = 0; // pixels
    int height = 0;
    int bitsPerPixel = 0; // in one plane, or in the byte of a linear or CGA mode
    int colours = 0;
    int rows = 25;              // text rows the BIOS counts
    int characterHeight = 8;    // scan lines of a text row
    std::uint16_t pageSize = 0; // bytes of video memory the mode uses
};

class Video {
  public:
    static constexpr std::uint16_t kColourCrtc = 0x3D4;
    static constexpr std::uint16_t kMonoCrtc = 0x3B4;
    // CRT controller registers.
    static constexpr std::uint8_t kCursorStartReg = 0x0A;
    static constexpr std::uint8_t kCursorEndReg = 0x0B;
    static constexpr std::uint8_t kStartHighReg = 0x0C;
    static constexpr std::uint8_t kStartLowReg = 0x0D;
    static constexpr std::uint8_t kCursorHighReg = 0x0E;
    static constexpr std::uint8_t kCursorLowReg = 0x0F;
    static constexpr std::uint8_t kCursorOff = 0x20; // in the cursor start register

    Video(Machine& machine, Timer& timer);
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    VideoAdapter adapter() const { return adapter_; }
    // The current mode, as the BIOS data area says.
    std::optional<VideoModeInfo> mode() const;
    int rows() const;
    int columns() const;
    // Scan lines per character row.
    int characterHeight() const;
    // The attribute's bit 7 blinks the character (true) or brightens the background (false).
    bool blink() const { return blink_; }
    std::uint8_t crtc(std::uint8_t reg) const { return crtc_.at(reg); }
    // The address in the regen buffer (in characters) where the screen starts.
    std::uint16_t displayStart() const;
    // The character address of the cursor.
    std::uint16_t cursorAddress() const;

    // Sets a mode as INT 10h function 00h does (the boot sets the adapter's first mode).
    void setMode(std::uint8_t mode);
    // Whether this adapter has the mode.
    bool hasMode(std::uint8_t mode) const;

    const GraphicsHardware& graphics() const { return graphics_; }
    GraphicsHardware& graphics() { return graphics_; }

  private:
    struct Cell {
        std::uint8_t character;
        std::uint8_t attribute;
    };

    void service(Registers& r);
    void setCursorShape(std::uint16_t shape);
    void setCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column);
    void selectPage(std::uint8_t page);
    void scroll(Registers& r, bool up);
    void writeCells(std::uint8_t page, std::uint8_t character,
                    std::optional<std::uint8_t> attribute, std::uint16_t count);
    void teletype(std::uint8_t page, std::uint8_t character, std::optional<std::uint8_t> attribute);
    void writeString(Registers& r);
    void fontFunction(Registers& r);
    void setRows(int characterHeight);
    void alternateFunctions(Registers& r);
    void setColourSelect(Registers& r);
    void paletteFunctions(Registers& r);
    bool graphicsMode() const;

    int pageCount() const;
    bool validPage(std::uint8_t page) const;
    bool egaOrLater() const;
    int scanLines() const;
    std::uint16_t pageSizeFor(int rows) const;
    Linear cellAddress(std::uint8_t page, int row, int column) const;
    Cell readCell(std::uint8_t page, int row, int column) const;
    void writeCell(std::uint8_t page, int row, int column, Cell cell);
    void updateCrtcCursor();
    void updateCrtcStart();

    Machine& machine_;
    Timer& timer_;
    VideoAdapter adapter_;
    std::array<std::uint8_t, 0x19> crtc_{};
    std::uint8_t crtcIndex_ = 0;
    std::uint8_t statusToggle_ = 0;
    bool blink_ = true;
    GraphicsHardware graphics_;
};

} // namespace platform::bios
