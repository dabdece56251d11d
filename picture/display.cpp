/*
 * Shows one PCX file on the emulated machine. DisplayFile reads and checks the header, picks a
 * video mode and reads a trailing 256-colour palette when there is one. It then sets the mode
 * through INT 10h and lets setPalette choose a palette method from the display type and the mode.
 * Last, it decodes the scan lines in order and hands each one to LineWriter, which stores it
 * straight into video memory. Palette tables reach the BIOS through the caller's scratch memory,
 * which each palette load overwrites. DisplayType asks the BIOS in up to three steps.
 */
#include "picture/display.h"

#include <algorithm>
#include <vector>

namespace picture {

namespace {

using platform::FarPtr;
using platform::Machine;
using platform::Registers;

constexpr std::uint8_t kVideoInterrupt = 0x10;
constexpr std::uint16_t kCgaSegment = 0xB800;
constexpr std::uint16_t kGraphicsSegment = 0xA000;
constexpr std::uint16_t kSequencer = 0x3C4;
constexpr std::uint16_t kGraphicsController = 0x3CE;
constexpr std::uint8_t kMapMask = 0x02;
constexpr std::uint8_t kModeRegister = 0x05;

// Sets AX, BX, CX and ES:DX in a copy of the machine's registers, raises INT 10h and returns the
// registers as the interrupt left them. Callers read results such as AL and BL from the returned
// copy. Palette calls pass their table address through ES:DX.
Registers video(Machine& machine, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                FarPtr table = {}) {
    Registers r = machine.registers();
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.es = table.segment;
    r.dx = table.offset;
    machine.interrupt(kVideoInterrupt, r);
    return r;
}

// What the picture is drawn with: the header's 16 colours and the 256-colour palette buffer.
struct Colours {
    // Sixteen RGB triples of 8-bit components, taken from the PCX header or from kDefaultPalette.
    std::array<std::uint8_t, 48> header{};
    // RGB triples read from the file's tail. They are still 8-bit here, and the palette methods
    // divide them by 4 into the DAC's 6-bit range before loading them.
    std::array<std::uint8_t, kPaletteBytes> buffer{};
    // True only when the marker matched and the whole buffer was read after it; vga256Method loads
    // the DAC only then.
    bool bufferFromFile = false;
};

// Builds a 17-byte table in scratch: the 16 palette register values, then the border colour 0.
// AX=1002h then loads all of them from ES:DX in one call.
void loadPaletteRegisters(Machine& machine, FarPtr scratch,
                          const std::array<std::uint8_t, 16>& registers) {
    auto& memory = machine.memory();
    for (std::uint16_t i = 0; i < 16; ++i) {
        memory.write8(scratch + i, registers[i]);
    }
    memory.write8(scratch + 16, 0); // the border
    video(machine, 0x1002, 0, 0, scratch);
}

// Copies the whole buffer into scratch, then AX=1012h loads `count` DAC registers starting at
// register 0 (BX), three bytes each.
void loadDac(Machine& machine, FarPtr scratch, const Colours& colours, std::uint16_t count) {
    auto& memory = machine.memory();
    for (std::uint16_t i = 0; i < kPaletteBytes; ++i) {
        memory.write8(scratch + i, colours.buffer[i]);
    }
    video(machine, 0x1012, 0, count, scratch);
}

// Each colour from the top two bits of its components: high bits to bits 2-0, low to 5-3.
void egaMethod(Machine& machine, FarPtr scratch, const Colours& colours) {
    std::array<std::uint8_t, 16> registers{};
    for (std::size_t i = 0; i < 16; ++i) {
        std::uint8_t value = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            // Example: component 170 has top = 2. For red (c = 0, bit = 2), only bit 2 is set,
            // giving 04h. Red 85 (top = 1) sets only bit 5, giving 20h. Red 255 sets both bits,
            // giving 24h.
            const int top = colours.header[i * 3 + c] >> 6;
            const int bit = 2 - static_cast<int>(c);
            value |= static_cast<std::uint8_t>(((top >> 1) << bit) | ((top & 1) << (bit + 3)));
        }
        registers[i] = value;
    }
    loadPaletteRegisters(machine, scratch, registers);
}

// Maps palette registers 0-15 one-to-one onto DAC entries 0-15. It then overwrites the start of
// the buffer with the 16 header colours scaled to 6 bits (255→63, 170→42, 85→21) and loads the
// DAC. DAC entries past 15 get the rest of the buffer as it stands.
void vga16Method(Machine& machine, FarPtr scratch, Colours& colours) {
    std::array<std::uint8_t, 16> identity{};
    for (std::size_t i = 0; i < 16; ++i) {
        identity[i] = static_cast<std::uint8_t>(i);
    }
    loadPaletteRegisters(machine, scratch, identity);
    for (std::size_t i = 0; i < colours.header.size(); ++i) {
        colours.buffer[i] = colours.header[i] / 4;
    }
    loadDac(machine, scratch, colours, 255);
}

void vga256Method(Machine& machine, FarPtr scratch, Colours& colours) {
    for (auto& component : colours.buffer) {
        component /= 4;
    }
    // Without a palette in the file the mode's own palette stays: better than all black.
    if (colours.bufferFromFile) {
        loadDac(machine, scratch, colours, 256);
    }
}

// Background: the top four bits of the first colour's first component (0-15). Palette: chosen from
// the top three bits v of the second colour's first component. Odd v gives 1; even v with bit 1
// clear gives 2; otherwise 0. Examples: 170 gives v = 5, so palette 1; 64 gives v = 2, so palette
// 0. Extensions 40-43 override the choice with 0-3.
void cgaMethod(Machine& machine, const Colours& colours, int extensionNumber) {
    const std::uint8_t background = colours.header[0] / 16;
    const int v = colours.header[3] / 32;
    int palette = (v & 1) != 0 ? 1 : ((v & 2) == 0 ? 2 : 0);
    if (extensionNumber >= 40 && extensionNumber <= 43) {
        palette = extensionNumber - 40;
    }
    // AX=0B00h with BH=1 selects the palette in BL; the next call, with BH=0, sets the background
    // colour in BL.
    video(machine, 0x0B00, static_cast<std::uint16_t>(0x0100 | palette));
    video(machine, 0x0B00, background);
}

bool oneOf(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// False when the display cannot show the mode's colours: "Mode not supported".
bool setPalette(Machine& machine, FarPtr scratch, Colours& colours, std::uint8_t videoMode,
                const PictureName& name, int type) {
    // A file named with '_' before the dot ignores the header colours. EGA and VGA load
    // kDefaultPalette, and CGA in kCga4 gets palette 1 on background 0. Every other combination
    // keeps the palette the mode set, and this path always succeeds.
    if (name.defaultPalette) {
        colours.header = kDefaultPalette;
        if (type == display::kEga) {
            egaMethod(machine, scratch, colours);
        } else if (type == display::kVga) {
            vga16Method(machine, scratch, colours);
        } else if (type == display::kCga && videoMode == mode::kCga4) {
            video(machine, 0x0B00, 0x0101);
            video(machine, 0x0B00, 0x0000);
        }
        return true;
    }
    // These types have a DAC, so they can take vga16Method or vga256Method.
    const bool vgaLike = oneOf(type, {display::kMcga, display::kVga, display::kProfessional});
    switch (videoMode) {
    case mode::kVga256:
        if (!vgaLike) {
            return false;
        }
        vga256Method(machine, scratch, colours);
        return true;
    // An EGA display is also let through to vga16Method for this mode.
    case mode::kVga480:
        if (!vgaLike && type != display::kEga) {
            return false;
        }
        vga16Method(machine, scratch, colours);
        return true;
    case mode::kEga320:
    case mode::kEga640:
    case mode::kEga350:
        if (vgaLike) {
            vga16Method(machine, scratch, colours);
        } else if (type == display::kEga) {
            egaMethod(machine, scratch, colours);
        } else {
            return false;
        }
        return true;
    // Only a monochrome display is refused. kCga2 needs no palette; kCga4 gets its palette and
    // background from the header.
    default: // the CGA modes
        if (type == display::kMonochrome) {
            return false;
        }
        if (videoMode == mode::kCga4) {
            cgaMethod(machine, colours, name.extensionNumber);
        }
        return true;
    }
}

// Where one scan line goes: horizontally centred, the bytes beyond the picture's right edge in
// its last byte cleared. Bytes past a plane's data in the file count as zero.
class LineWriter {
  public:
    // screenBytes_ is the mode's bytes per screen line. header_ is kept by reference, so the
    // header must outlive the writer.
    LineWriter(Machine& machine, const PcxHeader& header, std::uint8_t videoMode)
        : machine_(machine), header_(header), mode_(videoMode),
          screenBytes_(screenLineBytes(videoMode)) {}

    // A width of zero or less writes nothing. Otherwise the CGA modes take interleaved banks,
    // kVga256 takes one byte per pixel, and the 16-colour modes take four planes.
    void write(int row, std::span<const std::uint8_t> line) {
        const int w = header_.width();
        if (w <= 0) {
            return;
        }
        switch (mode_) {
        case mode::kCga2:
        case mode::kCga4:
            writeCga(row, line, w);
            break;
        case mode::kVga256:
            writeLinear(row, line, w);
            break;
        default:
            writePlanar(row, line, w);
            break;
        }
    }

  private:
    // The decoded line holds the planes one after another, bytesPerLine bytes each. Byte i of a
    // plane is read from there, and an i past bytesPerLine gives 0. A negative bytesPerLine counts
    // as 0, so every byte comes out 0.
    std::uint8_t source(std::span<const std::uint8_t> line, int plane, int i) const {
        const int perPlane = std::max<int>(header_.bytesPerLine, 0);
        return i < perPlane ? line[static_cast<std::size_t>(plane * perPlane + i)] : 0;
    }

    void put(std::uint16_t segment, int offset, std::uint8_t value) {
        machine_.memory().write8(FarPtr{segment, static_cast<std::uint16_t>(offset)}, value);
    }

    // In the CGA modes chooseVideoMode gives bitsPerPixel 1 or 2, so perByte is 8 or 4. Example: w
    // = 13 at 2 bits needs n = 4 bytes. Since 13 % 4 = 1, lastMask = 0xFF << 6 = C0h, which keeps
    // the one real pixel in the last byte. A clipped line keeps its last byte whole.
    void writeCga(int row, std::span<const std::uint8_t> line, int w) {
        const int bits = header_.bitsPerPixel;
        const int perByte = 8 / bits;
        int n = (w + perByte - 1) / perByte;
        std::uint8_t lastMask = 0xFF;
        if (n > screenBytes_) {
            n = screenBytes_;
        } else if (w % perByte != 0) {
            lastMask = static_cast<std::uint8_t>(0xFF << (8 - bits * (w % perByte)));
        }
        // Even rows go to the bank at 0 and odd rows to the bank at 8192. Example: row 5 starts at
        // 8192 + 2·80 = 8352, plus (80 − n)/2 to centre the line.
        const int start = (row & 1) * 8192 + (row / 2) * screenBytes_ + (screenBytes_ - n) / 2;
        for (int i = 0; i < n; ++i) {
            const std::uint8_t mask = i == n - 1 ? lastMask : 0xFF;
            put(kCgaSegment, start + i, source(line, 0, i) & mask);
        }
    }

    void writePlanar(int row, std::span<const std::uint8_t> line, int w) {
        auto& ports = machine_.ports();
        // Index 5 with data 0 in one 16-bit write puts the graphics controller in write mode 0, so
        // each byte lands as written in every enabled plane.
        ports.out16(kGraphicsController, kModeRegister); // write mode 0
        int n = (w + 7) / 8;
        std::uint8_t lastMask = 0xFF;
        if (n >= screenBytes_) {
            n = screenBytes_;
        } else if (w % 8 != 0) {
            lastMask = static_cast<std::uint8_t>(0xFF << (8 - w % 8));
        }
        // Example: row 10 in an 80-byte mode with n = 40 starts at 800 + 20 = 820.
        const int start = row * screenBytes_ + (screenBytes_ - n) / 2;
        for (int plane = 0; plane < header_.planes; ++plane) {
            // The map mask (sequencer index 2) takes the plane bit in the high byte, so only that
            // plane receives the following writes; plane 2 gives 0402h.
            ports.out16(kSequencer, static_cast<std::uint16_t>((1 << plane) << 8 | kMapMask));
            for (int i = 0; i < n; ++i) {
                const std::uint8_t mask = i == n - 1 ? lastMask : 0xFF;
                put(kGraphicsSegment, start + i, source(line, plane, i) & mask);
            }
        }
        // Re-enables all four planes, leaving the map mask as it was before the line.
        ports.out16(kSequencer, 0x0F00 | kMapMask);
    }

    // One byte per pixel needs no edge mask; width is only clipped to 320. Row 199 starts at 63680
    // plus centring, still inside the 16-bit offset.
    void writeLinear(int row, std::span<const std::uint8_t> line, int w) {
        const int n = std::min(w, screenBytes_);
        const int start = row * screenBytes_ + (screenBytes_ - n) / 2;
        for (int i = 0; i < n; ++i) {
            put(kGraphicsSegment, start + i, source(line, 0, i));
        }
    }

    Machine& machine_;
    const PcxHeader& header_;
    std::uint8_t mode_;
    int screenBytes_;
};

// A failed close replaces whatever outcome was reached.
DisplayOutcome closeAnd(PictureFile& file, DisplayOutcome outcome) {
    return file.close() ? outcome : DisplayOutcome::CloseFailed;
}

} // namespace

int DisplayType(Machine& machine) {
    // AX=1A00h reports the display combination only when AL comes back as 1Ah; BL holds the active
    // display's code.
    const Registers dcc = video(machine, 0x1A00);
    if (dcc.al() == 0x1A) {
        switch (dcc.bl()) {
        case 0x02:
            return display::kCga;
        case 0x04:
            return display::kEga;
        case 0x06:
            return display::kProfessional;
        case 0x08:
            return display::kVga;
        case 0x0A:
        case 0x0C:
            return display::kMcga;
        default: // monochrome displays on any adapter
            return display::kMonochrome;
        }
    }
    // AH=12h with BL=10h asks for EGA information. A changed BL means an EGA is present, and BH=0
    // there means a colour display.
    const Registers ega = video(machine, 0x1200, 0x0010);
    if (ega.bl() != 0x10) {
        return ega.bh() == 0 ? display::kEga : display::kMonochrome;
    }
    // INT 11h equipment word: bits 4-5 both set mean an 80-column monochrome initial video mode;
    // any other value is taken as CGA.
    Registers equipment = machine.registers();
    machine.interrupt(0x11, equipment);
    return (equipment.ax & 0x30) == 0x30 ? display::kMonochrome : display::kCga;
}

DisplayOutcome DisplayFile(Machine& machine, FarPtr scratch, PictureFile& file,
                           const PictureName& name, int displayType) {
    std::array<std::uint8_t, kHeaderSize> raw{}; // what a short file lacks stays zero
    file.read(raw);
    const PcxHeader header = parseHeader(raw);
    if (!header.valid()) {
        return closeAnd(file, DisplayOutcome::NotPcx);
    }
    const auto videoMode = chooseVideoMode(header, name.extensionNumber);
    if (!videoMode) {
        return closeAnd(file, DisplayOutcome::WrongFormat);
    }

    Colours colours;
    colours.header = header.palette;
    // Only version 5 files with 8 bits per pixel look for a palette, which sits
    // kPaletteDistanceFromEnd bytes before the end behind a marker byte. The seek back to
    // kHeaderSize is needed because size() may leave the position at the end. Without it decoding
    // would not start at the image data.
    if (header.bitsPerPixel == 8 && header.version == 5) {
        const auto size = file.size();
        if (size && *size >= kHeaderSize + kPaletteDistanceFromEnd &&
            file.seek(*size - static_cast<std::uint32_t>(kPaletteDistanceFromEnd))) {
            std::array<std::uint8_t, 1> marker{};
            if (file.read(marker) == 1 && marker[0] == kPaletteMarker) {
                colours.bufferFromFile = file.read(colours.buffer) == colours.buffer.size();
            }
        }
        file.seek(kHeaderSize);
    }

    const int rows = screenRows(*videoMode);
    int yMin = header.yMin;
    int yMax = header.yMax;
    // A picture shorter than the screen is moved down by half the difference. Example: height 200
    // on 480 rows gives an offset of 140. Taller pictures keep their own rows.
    if (header.height() < rows) {
        const int offset = (rows - header.height()) / 2;
        yMin += offset;
        yMax += offset;
    }

    // AH=0 with the mode in AL sets the video mode, which also clears the screen.
    video(machine, *videoMode);
    // Version 3 files skip the palette step entirely, so they never get ModeNotSupported. That
    // outcome returns without closing the file.
    if (header.version != 3 &&
        !setPalette(machine, scratch, colours, *videoMode, name, displayType)) {
        return DisplayOutcome::ModeNotSupported;
    }

    std::vector<std::uint8_t> line(static_cast<std::size_t>(header.lineLength()));
    ScanLineDecoder decoder([&file](std::span<std::uint8_t> into) { return file.read(into); });
    LineWriter writer(machine, header, *videoMode);
    // At most one screenful of rows is decoded. Rows that fall off the screen are still decoded,
    // so the decoder stays in step with the file.
    const int last = std::min(yMax, yMin + rows - 1);
    for (int row = yMin; row <= last; ++row) {
        decoder.decodeLine(line);
        // Rows outside the screen are read past, never written below or above video memory.
        if (row >= 0 && row < rows) {
            writer.write(row, line);
        }
    }
    return closeAnd(file, DisplayOutcome::Shown);
}

} // namespace picture
