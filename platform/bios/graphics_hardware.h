#pragma once
// The graphics side of the video adapter: what EGA, VGA and MCGA have beyond the text screen.
//
// - Video memory at A000h. On EGA and VGA it is four planes of 64 KiB behind the sequencer
//   (ports 3C4h/3C5h: map mask, memory mode) and the graphics controller (3CEh/3CFh: set/reset,
//   enable set/reset, colour compare, data rotate and function, read map select, mode with
//   write modes 0-3 and read modes 0-1, miscellaneous with the memory map, colour don't care,
//   bit mask), with the four latches a read fills. With chain-4 on (mode 13h) byte n is in
//   plane n mod 4. The MCGA's 64 KiB are plain bytes. The window answers only while the memory
//   map puts it at A000h; in text modes it reads FFh and forgets writes.
// - Colours: the attribute controller's sixteen palette registers and overscan (EGA, VGA), the
//   DAC's 256 registers of three 6-bit components (VGA, MCGA; ports 3C7h-3C9h), and the colour
//   select register of the CGA modes (3D9h).
//
// The BIOS (Video) sets the registers for each mode; programs change them through INT 10h or
// the ports, as on the real adapters. `GraphicsScreen` reads what they show.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/machine.h"

namespace platform::bios {

// A colour with 8-bit components.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// A DAC register: three components of 6 bits (0-63).
struct DacColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(DacColour, DacColour) = default;
};

// The sixteen colours of the CGA, in its order (0 black ... 6 brown ... 15 white).
Rgb cgaColour(int index);
// An EGA palette register value (bits 0-2 primary blue, green, red; bits 3-5 secondary).
Rgb egaColour(std::uint8_t value);
// A DAC component of 6 bits as 8 bits.
constexpr std::uint8_t dacToByte(std::uint8_t v) {
    return static_cast<std::uint8_t>(((v & 0x3F) << 2) | ((v & 0x3F) >> 4));
}
constexpr Rgb dacToRgb(DacColour c) {
    return {dacToByte(c.red), dacToByte(c.green), dacToByte(c.blue)};
}

class GraphicsHardware final : public MemoryDevice {
  public:
    static constexpr std::uint32_t kPlaneSize = 0x10000;
    static constexpr Linear kWindow = 0xA0000;

    static constexpr std::uint16_t kSequencer = 0x3C4;
    static constexpr std::uint16_t kGraphicsController = 0x3CE;
    static constexpr std::uint16_t kDacReadIndex = 0x3C7;
    static constexpr std::uint16_t kDacWriteIndex = 0x3C8;
    static constexpr std::uint16_t kDacData = 0x3C9;
    static constexpr std::uint16_t kColourSelect = 0x3D9;

    // Sequencer registers.
    static constexpr std::uint8_t kMapMask = 0x02;
    static constexpr std::uint8_t kMemoryMode = 0x04;
    static constexpr std::uint8_t kChain4 = 0x08; // in the memory mode
    // Graphics controller registers.
    static constexpr std::uint8_t kSetReset = 0x00;
    static constexpr std::uint8_t kEnableSetReset = 0x01;
    static constexpr std::uint8_t kColourCompare = 0x02;
    static constexpr std::uint8_t kDataRotate = 0x03;
    static constexpr std::uint8_t kReadMapSelect = 0x04;
    static constexpr std::uint8_t kMode = 0x05;
    static constexpr std::uint8_t kMiscellaneous = 0x06;
    static constexpr std::uint8_t kColourDontCare = 0x07;
    static constexpr std::uint8_t kBitMask = 0x08;

    // Claims the ports the adapter has and maps the window at A000h (EGA, VGA, MCGA).
    GraphicsHardware(Machine& machine, VideoAdapter adapter);
    GraphicsHardware(const GraphicsHardware&) = delete;
    GraphicsHardware& operator=(const GraphicsHardware&) = delete;

    VideoAdapter adapter() const { return adapter_; }
    bool planar() const { return adapter_ == VideoAdapter::Ega || adapter_ == VideoAdapter::Vga; }
    bool hasDac() const { return adapter_ == VideoAdapter::Vga || adapter_ == VideoAdapter::Mcga; }

    // The window at A000h.
    std::uint8_t read(Linear address) override;
    void write(Linear address, std::uint8_t value) override;

    // --- Registers ---

    std::uint8_t sequencer(std::uint8_t index) const { return sequencer_.at(index); }
    void setSequencer(std::uint8_t index, std::uint8_t value);
    std::uint8_t graphicsController(std::uint8_t index) const { return controller_.at(index); }
    void setGraphicsController(std::uint8_t index, std::uint8_t value);
    bool chain4() const { return (sequencer_[kMemoryMode] & kChain4) != 0; }

    std::uint8_t paletteRegister(int index) const {
        return palette_.at(static_cast<size_t>(index));
    }
    void setPaletteRegister(int index, std::uint8_t value);
    std::uint8_t overscan() const { return overscan_; }
    void setOverscan(std::uint8_t value) { overscan_ = value & 0x3F; }
    DacColour dac(int index) const { return dac_.at(static_cast<std::size_t>(index & 0xFF)); }
    void setDac(int index, DacColour colour);
    std::uint8_t colourSelect() const { return colourSelect_; }
    void setColourSelect(std::uint8_t value) { colourSelect_ = value; }

    // --- What a mode set does ---

    // The registers as the BIOS sets them for a text mode, a CGA graphics mode (B800h), a
    // planar mode, the two-colour mode 11h, monochrome 0Fh or the 256-colour mode 13h.
    enum class Setup { Text, MonochromeText, Cga, Planar, Monochrome, TwoColour, Linear256 };
    void setUp(Setup setup);
    // Every plane (or the MCGA's memory) to zero.
    void clear();

    // The bytes of one plane (the MCGA's memory is plane 0).
    std::span<const std::uint8_t> plane(int index) const;

    // Every write through the window (and every clear) gets the next number, and the stretch
    // of plane offsets it fell in keeps it, so that a display that has read the planes once
    // reads again only what was written since: a picture that stays costs nothing to show.
    std::uint64_t writeCount() const { return writes_; }
    // True when a byte at a plane offset from `first` to `last` was written after write number
    // `since`.
    bool writtenSince(std::uint64_t since, std::uint32_t first, std::uint32_t last) const;

  private:
    // The offset in the planes for an address of the window, or nothing when the memory map
    // does not put the window there.
    bool decode(Linear address, std::uint32_t& offset) const;
    void writePlanes(std::uint32_t offset, std::uint8_t value);
    std::uint8_t readPlanes(std::uint32_t offset);
    void loadDefaultDac(Setup setup);
    void markWritten(std::uint32_t offset) { stretchWrites_[offset / kStretch] = ++writes_; }
    void markAllWritten();

    VideoAdapter adapter_;
    std::vector<std::uint8_t> planes_; // 4 x kPlaneSize (one plane on the MCGA)
    std::array<std::uint8_t, 4> latches_{};
    std::array<std::uint8_t, 5> sequencer_{};
    std::array<std::uint8_t, 9> controller_{};
    std::uint8_t sequencerIndex_ = 0;
    std::uint8_t controllerIndex_ = 0;
    std::array<std::uint8_t, 16> palette_{};
    std::uint8_t overscan_ = 0;
    std::array<DacColour, 256> dac_{};
    std::uint8_t dacWriteIndex_ = 0;
    std::uint8_t dacReadIndex_ = 0;
    int dacWriteComponent_ = 0;
    int dacReadComponent_ = 0;
    DacColour dacPending_{};
    std::uint8_t colourSelect_ = 0x30;
    static constexpr std::uint32_t kStretch = 256; // plane offsets that share a write number
    std::uint64_t writes_ = 0;
    std::array<std::uint64_t, kPlaneSize / kStretch> stretchWrites_{};
};

} // namespace platform::bios
