/*
 * Emulates the graphics memory window at kWindow and the registers that govern it: sequencer,
 * graphics controller, attribute palette and, where present, the DAC. The constructor maps every
 * page of the window to this object and hooks the I/O ports, so the machine's memory accesses
 * there reach read and write. Those two choose the path (chain-4, read modes 0 and 1, write modes
 * 0-3) from the register state. setUp loads the register values and palettes of a kind of mode.
 * Each write stamps its stretch of memory with a counter, so writtenSince can tell a viewer what
 * changed.
 */
#include "platform/bios/graphics_hardware.h"

#include <algorithm>

namespace platform::bios {

namespace {

// The four levels of a 2-bit colour component on an 8-bit scale: 0, 1, 2 and 3 give 00h, 55h, AAh
// and FFh.
constexpr std::uint8_t kLevels2[4] = {0x00, 0x55, 0xAA, 0xFF};

// The EGA palette register values of the sixteen CGA colours (brown has its green halved).
constexpr std::array<std::uint8_t, 16> kCgaAsEga = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Memory map select (graphics controller miscellaneous, bits 2-3).
constexpr std::uint8_t kMapA000Wide = 0x00; // A000h, 128 KiB
// Values of bits 2-3 of the miscellaneous register; decode accepts only the two A000h maps.
constexpr std::uint8_t kMapA000 = 0x04;     // A000h, 64 KiB
constexpr std::uint8_t kMapB000 = 0x08;
constexpr std::uint8_t kMapB800 = 0x0C;
constexpr std::uint8_t kGraphicsOn = 0x01;

// Rotates right within the byte; a count of 0 still works, since v << 8 only sets bits above the
// low byte, which the cast drops.
constexpr std::uint8_t rotateRight(std::uint8_t v, int count) {
    count &= 7;
    return static_cast<std::uint8_t>((v >> count) | (v << (8 - count)));
}

// The level of a 2-bit colour component on the DAC's 6-bit scale.
constexpr std::uint8_t dacLevel(int level) {
    // Scales 0-3 onto the DAC's 0-63: 1 gives 21, 2 gives 42, 3 gives 63.
    return static_cast<std::uint8_t>(level * 21);
}

// One of the 24 hues around the colour circle for a ramp of five levels, lowest first: blue to
// magenta, red, yellow, green, cyan and back towards blue.
DacColour hue(int step, const std::array<std::uint8_t, 5>& v) {
    // There are six sides of four steps each. One component stays at the ramp's top v[4], one at
    // its bottom v[0], and the third moves through v[k] or v[4-k]. Example: step 9 is side 2, k 1,
    // giving red v[4], green v[1] and blue v[0].
    const int side = step / 4;
    const int k = step % 4;
    switch (side) {
    case 0:
        return {v[static_cast<std::size_t>(k)], v[0], v[4]}; // blue -> magenta
    case 1:
        return {v[4], v[0], v[static_cast<std::size_t>(4 - k)]}; // magenta -> red
    case 2:
        return {v[4], v[static_cast<std::size_t>(k)], v[0]}; // red -> yellow
    case 3:
        return {v[static_cast<std::size_t>(4 - k)], v[4], v[0]}; // yellow -> green
    case 4:
        return {v[0], v[4], v[static_cast<std::size_t>(k)]}; // green -> cyan
    default:
        return {v[0], v[static_cast<std::size_t>(4 - k)], v[4]}; // cyan -> blue
    }
}

// The DAC as the BIOS loads it for mode 13h: the sixteen CGA colours, sixteen greys, then
// three intensities of three saturations of 24 hues, and eight blacks.
std::array<DacColour, 256> defaultDac256() {
    std::array<DacColour, 256> dac{};
    for (int i = 0; i < 16; ++i) {
        const Rgb c = cgaColour(i);
        // The CGA colours are 8-bit; shifting right by 2 gives the DAC's 6-bit levels, so FFh
        // becomes 3Fh.
        dac[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(c.red >> 2),
                                            static_cast<std::uint8_t>(c.green >> 2),
                                            static_cast<std::uint8_t>(c.blue >> 2)};
    }
    constexpr std::array<std::uint8_t, 16> greys = {0,  5,  8,  11, 14, 17, 20, 24,
                                                    28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t g = greys[static_cast<std::size_t>(i)];
        dac[static_cast<std::size_t>(16 + i)] = {g, g, g};
    }
    // Each row is one saturation at one intensity, five levels lowest first, with three rows per
    // intensity. The nine rows times 24 hues fill 216 entries, from 32 to 247.
    constexpr std::array<std::array<std::uint8_t, 5>, 9> ramps = {{
        {0, 16, 31, 47, 63},
        {31, 39, 47, 55, 63},
        {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},
        {14, 17, 21, 24, 28},
        {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},
        {8, 10, 12, 14, 16},
        {11, 12, 13, 15, 16},
    }};
    std::size_t at = 32;
    for (const auto& ramp : ramps) {
        for (int step = 0; step < 24; ++step) {
            dac[at++] = hue(step, ramp);
        }
    }
    return dac; // 248-255 stay black
}

} // namespace

Rgb cgaColour(int index) {
    // index & 0x0F keeps any int inside the table; a CGA colour is the EGA colour its palette
    // value names.
    return egaColour(kCgaAsEga[static_cast<std::size_t>(index & 0x0F)]);
}

Rgb egaColour(std::uint8_t value) {
    // Each EGA palette value holds two bits per component: bits 2 and 5 for red, 1 and 4 for
    // green, 0 and 3 for blue, the first of each pair being the high one. Example: 14h sets bits 4
    // and 2, giving red AAh, green 55h and blue 00h.
    const auto level = [value](int primary, int secondary) {
        return kLevels2[((value >> primary) & 1) * 2 + ((value >> secondary) & 1)];
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

GraphicsHardware::GraphicsHardware(Machine& machine, VideoAdapter adapter) : adapter_(adapter) {
    if (!planar() && adapter_ != VideoAdapter::Mcga) {
        return; // MDA and CGA: nothing at A000h, no palette hardware
    }
    // Planar adapters keep four planes back to back, the MCGA one; mapping each window page sends
    // memory accesses there to read and write.
    planes_.assign(planar() ? 4 * kPlaneSize : kPlaneSize, 0);
    for (Linear page = kWindow; page < kWindow + kPlaneSize; page += Memory::kPageSize) {
        machine.memory().mapDevice(page / Memory::kPageSize, *this);
    }
    PortBus& ports = machine.ports();
    if (planar()) {
        // Each register file is an index port and a data port at the next address: an index write
        // chooses the register that the following data write sets.
        ports.onWrite(kSequencer, [this](std::uint16_t, std::uint8_t v) { sequencerIndex_ = v; });
        ports.onWrite(kSequencer + 1,
                      [this](std::uint16_t, std::uint8_t v) { setSequencer(sequencerIndex_, v); });
        ports.onWrite(kGraphicsController,
                      [this](std::uint16_t, std::uint8_t v) { controllerIndex_ = v; });
        ports.onWrite(kGraphicsController + 1, [this](std::uint16_t, std::uint8_t v) {
            setGraphicsController(controllerIndex_, v);
        });
        if (adapter_ == VideoAdapter::Vga) { // the EGA's registers are write-only
            ports.onRead(kSequencer, [this](std::uint16_t) { return sequencerIndex_; });
            ports.onRead(kSequencer + 1, [this](std::uint16_t) {
                // Reading an index past the register file gives FFh instead of indexing out of
                // range.
                return sequencerIndex_ < sequencer_.size() ? sequencer_[sequencerIndex_]
                                                           : std::uint8_t{0xFF};
            });
            ports.onRead(kGraphicsController, [this](std::uint16_t) { return controllerIndex_; });
            ports.onRead(kGraphicsController + 1, [this](std::uint16_t) {
                return controllerIndex_ < controller_.size() ? controller_[controllerIndex_]
                                                             : std::uint8_t{0xFF};
            });
        }
    }
    if (hasDac()) {
        // Setting either DAC index restarts its red, green, blue sequence at red.
        ports.onWrite(kDacWriteIndex, [this](std::uint16_t, std::uint8_t v) {
            dacWriteIndex_ = v;
            dacWriteComponent_ = 0;
        });
        ports.onRead(kDacWriteIndex, [this](std::uint16_t) { return dacWriteIndex_; });
        ports.onWrite(kDacReadIndex, [this](std::uint16_t, std::uint8_t v) {
            dacReadIndex_ = v;
            dacReadComponent_ = 0;
        });
        // Components keep 6 bits. A colour reaches dac_ only on its third, blue write, so a
        // partial triple changes nothing.
        ports.onWrite(kDacData, [this](std::uint16_t, std::uint8_t v) {
            const auto c = static_cast<std::uint8_t>(v & 0x3F);
            switch (dacWriteComponent_) {
            case 0:
                dacPending_.red = c;
                break;
            case 1:
                dacPending_.green = c;
                break;
            default:
                dacPending_.blue = c;
                dac_[dacWriteIndex_++] = dacPending_; // the index moves on, wrapping at 256
                break;
            }
            dacWriteComponent_ = (dacWriteComponent_ + 1) % 3;
        });
        // Reading walks red, green, blue, then moves to the next entry, as the write side does.
        ports.onRead(kDacData, [this](std::uint16_t) {
            const DacColour c = dac_[dacReadIndex_];
            const std::uint8_t v = dacReadComponent_ == 0   ? c.red
                                   : dacReadComponent_ == 1 ? c.green
                                                            : c.blue;
            if (++dacReadComponent_ == 3) {
                dacReadComponent_ = 0;
                ++dacReadIndex_;
            }
            return v;
        });
    }
    // The adapter starts in the colour text setup.
    setUp(Setup::Text);
}

void GraphicsHardware::setSequencer(std::uint8_t index, std::uint8_t value) {
    if (index < sequencer_.size()) {
        sequencer_[index] = value;
    }
}

void GraphicsHardware::setGraphicsController(std::uint8_t index, std::uint8_t value) {
    if (index < controller_.size()) {
        controller_[index] = value;
    }
}

void GraphicsHardware::setPaletteRegister(int index, std::uint8_t value) {
    // at() throws for an index outside the palette registers; values keep their low 6 bits.
    palette_.at(static_cast<std::size_t>(index)) = value & 0x3F;
}

void GraphicsHardware::setDac(int index, DacColour colour) {
    // Masking lets any int pick one of the 256 entries and keeps each component in 0-63.
    dac_[static_cast<std::size_t>(index & 0xFF)] = {static_cast<std::uint8_t>(colour.red & 0x3F),
                                                    static_cast<std::uint8_t>(colour.green & 0x3F),
                                                    static_cast<std::uint8_t>(colour.blue & 0x3F)};
}

std::span<const std::uint8_t> GraphicsHardware::plane(int index) const {
    if (planes_.empty()) {
        return {};
    }
    // Plane indexes wrap modulo the number of planes, so on the single-plane MCGA every index
    // gives that plane.
    const std::size_t count = planes_.size() / kPlaneSize;
    const auto at = static_cast<std::size_t>(index) % count;
    return std::span<const std::uint8_t>(planes_).subspan(at * kPlaneSize, kPlaneSize);
}

void GraphicsHardware::clear() {
    // Clearing also zeroes the latches and marks every stretch as written, so a viewer redraws the
    // whole screen.
    std::fill(planes_.begin(), planes_.end(), std::uint8_t{0});
    latches_.fill(0);
    markAllWritten();
}

void GraphicsHardware::markAllWritten() {
    // One count for all stretches: each of them is now newer than any since taken before this
    // call.
    ++writes_;
    stretchWrites_.fill(writes_);
}

bool GraphicsHardware::writtenSince(std::uint64_t since, std::uint32_t first,
                                    std::uint32_t last) const {
    // Checks each stretch the range touches, with last clamped to the plane. For a stretch size of
    // 256, first 300 and last 700 check stretches 1 and 2.
    const std::uint32_t end = std::min(last, kPlaneSize - 1) / kStretch;
    for (std::uint32_t i = first / kStretch; i <= end; ++i) {
        if (stretchWrites_[i] > since) {
            return true;
        }
    }
    return false;
}

void GraphicsHardware::setUp(Setup setup) {
    // Every setup starts from the same register values and changes only what differs, so no value
    // left by an earlier mode survives.
    sequencer_ = {0x03, 0x01, 0x0F, 0x00, 0x06};
    controller_ = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};
    switch (setup) {
    case Setup::Text:
    case Setup::MonochromeText:
        sequencer_[kMapMask] = 0x03;
        sequencer_[kMemoryMode] = 0x02;
        controller_[kMode] = 0x10;
        controller_[kMiscellaneous] = setup == Setup::Text ? (kMapB800 | 0x02) : (kMapB000 | 0x02);
        break;
    case Setup::Cga:
        sequencer_[kMapMask] = 0x03;
        sequencer_[kMemoryMode] = 0x02;
        controller_[kMode] = 0x30;
        controller_[kMiscellaneous] = kMapB800 | 0x02 | kGraphicsOn;
        break;
    case Setup::Linear256:
        sequencer_[kMemoryMode] = 0x0E;
        controller_[kMode] = 0x40;
        controller_[kMiscellaneous] = kMapA000 | kGraphicsOn;
        break;
    default:
        // The remaining setups only move the map to A000h with graphics on.
        controller_[kMiscellaneous] = kMapA000 | kGraphicsOn;
        break;
    }

    // The attribute controller's palette and the DAC, as the BIOS loads them for the mode.
    for (int i = 0; i < 16; ++i) {
        palette_[static_cast<std::size_t>(i)] = kCgaAsEga[static_cast<std::size_t>(i)];
    }
    if (setup == Setup::TwoColour) {
        // Two colours: index 0 black, every other index 3Fh, which egaColour turns into full
        // white.
        palette_.fill(0x3F);
        palette_[0] = 0x00;
    } else if (setup == Setup::Monochrome || setup == Setup::MonochromeText) {
        // Planes 0 and 2: video and intensity.
        palette_ = {0x00, 0x08, 0x00, 0x08, 0x18, 0x18, 0x00, 0x00,
                    0x00, 0x08, 0x00, 0x08, 0x00, 0x00, 0x18, 0x18};
    }
    overscan_ = 0;
    colourSelect_ = 0x30;
    loadDefaultDac(setup);
}

void GraphicsHardware::loadDefaultDac(Setup setup) {
    dac_ = defaultDac256();
    // The MCGA, and the VGA in Linear256, keep the 256-colour table as built.
    if (adapter_ != VideoAdapter::Vga || setup == Setup::Linear256) {
        return;
    }
    // The other modes go through the palette registers: the DAC's first 64 registers are the
    // EGA's 64 colours, so that a palette register value means what it meant on the EGA.
    for (int v = 0; v < 64; ++v) {
        const auto level = [v](int primary, int secondary) {
            // These are the same bit pairs as egaColour, on the 6-bit scale: palette value 14h
            // gives 42, 21, 0.
            return dacLevel(((v >> primary) & 1) * 2 + ((v >> secondary) & 1));
        };
        dac_[static_cast<std::size_t>(v)] = {level(2, 5), level(1, 4), level(0, 3)};
    }
}

bool GraphicsHardware::decode(Linear address, std::uint32_t& offset) const {
    // When decode fails, read gives FFh and write drops the byte.
    if (planes_.empty() || address < kWindow || address >= kWindow + kPlaneSize) {
        return false;
    }
    if (planar()) {
        const std::uint8_t map = controller_[kMiscellaneous] & 0x0C;
        // A planar adapter answers only while the miscellaneous register maps A000h; in the text
        // and CGA setups the window reads FFh.
        if (map != kMapA000 && map != kMapA000Wide) {
            return false;
        }
    }
    offset = address - kWindow;
    return true;
}

std::uint8_t GraphicsHardware::read(Linear address) {
    std::uint32_t offset = 0;
    if (!decode(address, offset)) {
        return 0xFF;
    }
    if (!planar()) {
        return planes_[offset];
    }
    return readPlanes(offset);
}

void GraphicsHardware::write(Linear address, std::uint8_t value) {
    std::uint32_t offset = 0;
    if (!decode(address, offset)) {
        return;
    }
    markWritten(offset);
    if (!planar()) {
        planes_[offset] = value;
        return;
    }
    writePlanes(offset, value);
}

std::uint8_t GraphicsHardware::readPlanes(std::uint32_t offset) {
    if (chain4()) {
        // Chain-4 picks the plane from the address's low two bits, uses the whole address as the
        // offset within it, and leaves the latches alone.
        return planes_[(offset & 3) * kPlaneSize + offset];
    }
    for (std::uint32_t p = 0; p < 4; ++p) {
        // Every planar read loads all four latches. Write mode 1 and the logic functions use them,
        // so a read must come before such a write to the same byte.
        latches_[p] = planes_[p * kPlaneSize + offset];
    }
    const std::uint8_t mode = controller_[kMode];
    if ((mode & 0x08) == 0) {
        // Read mode 0 returns the latch of the plane chosen by read map select's low two bits.
        return latches_[controller_[kReadMapSelect] & 3];
    }
    // Read mode 1: a bit is set where the pixel's colour matches the colour compare register
    // in the planes that the colour don't care register selects.
    std::uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
        if ((controller_[kColourDontCare] >> p & 1) == 0) {
            continue;
        }
        const std::uint8_t want = (controller_[kColourCompare] >> p & 1) != 0 ? 0xFF : 0x00;
        // Example: compare 5, don't care 0Fh. A bit stays set only where planes 0 and 2 are 1 and
        // planes 1 and 3 are 0, that is, where the pixel is colour 5.
        result &= static_cast<std::uint8_t>(~(latches_[static_cast<std::size_t>(p)] ^ want));
    }
    return result;
}

void GraphicsHardware::writePlanes(std::uint32_t offset, std::uint8_t value) {
    const std::uint8_t mapMask = sequencer_[kMapMask];
    if (chain4()) {
        // A chain-4 write goes to one plane, and only if the map mask enables it.
        if ((mapMask >> (offset & 3) & 1) != 0) {
            planes_[(offset & 3) * kPlaneSize + offset] = value;
        }
        return;
    }
    const std::uint8_t mode = controller_[kMode] & 0x03;
    const std::uint8_t rotate = controller_[kDataRotate];
    const int function = (rotate >> 3) & 3;
    // Example: a rotate register of 0Bh gives function 1 (AND) and a rotation of 3.
    const std::uint8_t rotated = rotateRight(value, rotate & 7);
    std::uint8_t bitMask = controller_[kBitMask];
    if (mode == 3 && adapter_ == VideoAdapter::Vga) {
        // VGA write mode 3 uses the rotated byte as a further bit mask, with set/reset as the
        // data.
        bitMask &= rotated;
    }
    for (std::uint32_t p = 0; p < 4; ++p) {
        if ((mapMask >> p & 1) == 0) {
            continue;
        }
        const std::uint8_t latch = latches_[p];
        std::uint8_t& cell = planes_[p * kPlaneSize + offset];
        if (mode == 1) {
            // Write mode 1 copies the latches, ignoring the data, the function and the bit mask.
            cell = latch;
            continue;
        }
        const bool setResetBit = (controller_[kSetReset] >> p & 1) != 0;
        std::uint8_t data = rotated;
        if (mode == 2) {
            // Write mode 2 spreads bit p of the unrotated value over all eight pixels of plane p.
            data = (value >> p & 1) != 0 ? 0xFF : 0x00;
        } else if (mode == 3 || (controller_[kEnableSetReset] >> p & 1) != 0) {
            data = setResetBit ? 0xFF : 0x00;
        }
        switch (function) {
        case 1:
            data &= latch;
            break;
        case 2:
            data |= latch;
            break;
        case 3:
            data ^= latch;
            break;
        default:
            break;
        }
        // The bit mask picks which pixels take the new data; the others keep the latch, so a byte
        // read first keeps its pixels outside the mask.
        cell = static_cast<std::uint8_t>((data & bitMask) | (latch & ~bitMask));
    }
}

} // namespace platform::bios
