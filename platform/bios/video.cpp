/*
 * Implements INT 10h on state kept in the BIOS data area and on a software copy of the CRT
 * controller registers. setMode looks the mode up in kModes, checks with hasMode that the adapter
 * has it, writes mode, columns, rows, page size, cursor and palette fields to the data area, sets
 * up GraphicsHardware and clears display memory. Text functions address cells through the page
 * size and cursor positions in the data area, and updateCrtcStart and updateCrtcCursor copy the
 * page and cursor into the CRTC registers that TextScreen reads. Which ports, modes and
 * subfunctions exist depends on the configured adapter.
 */
#include "platform/bios/video.h"

#include <algorithm>
#include <vector>

#include "platform/bios/timer.h"

namespace platform::bios {

namespace {

using namespace std::chrono_literals;

constexpr auto G = ModeKind::Graphics;
constexpr auto kCga = PixelLayout::CgaInterleaved;
constexpr auto kPlanar = PixelLayout::Planar;
constexpr auto kLinear = PixelLayout::Linear;

// Each entry gives number, kind, columns, segment and monochrome; graphics entries add the pixel
// layout and end with the text rows, character height and page size that setMode stores. findMode
// searches linearly, so the order does not matter.
constexpr std::array<VideoModeInfo, 15> kModes{{
    {0x00, ModeKind::Text, 40, 0xB800, false},
    {0x01, ModeKind::Text, 40, 0xB800, false},
    {0x02, ModeKind::Text, 80, 0xB800, false},
    {0x03, ModeKind::Text, 80, 0xB800, false},
    {0x07, ModeKind::Text, 80, 0xB000, true},
    {0x04, G, 40, 0xB800, false, kCga, 320, 200, 2, 4, 25, 8, 0x4000},
    {0x05, G, 40, 0xB800, false, kCga, 320, 200, 2, 4, 25, 8, 0x4000},
    {0x06, G, 80, 0xB800, false, kCga, 640, 200, 1, 2, 25, 8, 0x4000},
    {0x0D, G, 40, 0xA000, false, kPlanar, 320, 200, 1, 16, 25, 8, 0x2000},
    {0x0E, G, 80, 0xA000, false, kPlanar, 640, 200, 1, 16, 25, 8, 0x4000},
    {0x0F, G, 80, 0xA000, true, kPlanar, 640, 350, 1, 4, 25, 14, 0x8000},
    {0x10, G, 80, 0xA000, false, kPlanar, 640, 350, 1, 16, 25, 14, 0x8000},
    {0x11, G, 80, 0xA000, false, kPlanar, 640, 480, 1, 2, 30, 16, 0xA000},
    {0x12, G, 80, 0xA000, false, kPlanar, 640, 480, 1, 16, 30, 16, 0xA000},
    {0x13, G, 40, 0xA000, false, kLinear, 320, 200, 8, 256, 25, 8, 0xFA00},
}};

const VideoModeInfo* findMode(std::uint8_t number) {
    for (const auto& m : kModes) {
        if (m.number == number) {
            return &m;
        }
    }
    return nullptr;
}

// The value the colour and monochrome adapters' mode control register gets for each mode.
std::uint8_t modeControlFor(std::uint8_t mode) {
    // Mode 03h, mode 07h and every EGA and VGA mode fall to the default.
    switch (mode) {
    case 0x00:
        return 0x2C;
    case 0x01:
        return 0x28;
    case 0x02:
        return 0x2D;
    case 0x04:
        return 0x2A;
    case 0x05:
        return 0x2E;
    case 0x06:
        return 0x1E;
    default:
        return 0x29;
    }
}

// Only the CGA modes, 0Fh, 11h and 13h get setups of their own; the other graphics modes are
// planar.
GraphicsHardware::Setup setupFor(const VideoModeInfo& m) {
    using Setup = GraphicsHardware::Setup;
    if (m.kind == ModeKind::Text) {
        return m.monochrome ? Setup::MonochromeText : Setup::Text;
    }
    switch (m.number) {
    case 0x04:
    case 0x05:
    case 0x06:
        return Setup::Cga;
    case 0x0F:
        return Setup::Monochrome;
    case 0x11:
        return Setup::TwoColour;
    case 0x13:
        return Setup::Linear256;
    default:
        return Setup::Planar;
    }
}

// Written with write16, the low byte is the character (a space) and the high byte the attribute
// 07h.
constexpr std::uint16_t kBlankCell = 0x0720;
constexpr double kBellHz = 896.0;
constexpr auto kBellLength = 250ms;

// Display combination codes (INT 10h function 1Ah).
constexpr std::uint8_t kDccVgaColour = 0x08;
constexpr std::uint8_t kDccMcgaColour = 0x0C;

// Where INT 10h function 1130h says the ROM fonts are; the host draws its own glyphs.
constexpr std::uint16_t kFontSegment = 0xC000;

} // namespace

Video::Video(Machine& machine, Timer& timer)
    : machine_(machine), timer_(timer), adapter_(machine.config().adapter),
      graphics_(machine, machine.config().adapter) {
    PortBus& ports = machine_.ports();
    std::vector<std::uint16_t> bases;
    // The MDA answers only at the monochrome CRTC, CGA and MCGA only at the colour one, and EGA
    // and VGA at both.
    if (adapter_ != VideoAdapter::Cga && adapter_ != VideoAdapter::Mcga) {
        bases.push_back(kMonoCrtc);
    }
    if (adapter_ != VideoAdapter::Mda) {
        bases.push_back(kColourCrtc);
    }
    for (const std::uint16_t base : bases) {
        ports.onWrite(base, [this](std::uint16_t, std::uint8_t v) { crtcIndex_ = v; });
        ports.onRead(base, [this](std::uint16_t) { return crtcIndex_; });
        ports.onWrite(static_cast<std::uint16_t>(base + 1), [this](std::uint16_t, std::uint8_t v) {
            // An index past the register file drops writes and reads back FFh.
            if (crtcIndex_ < crtc_.size()) {
                crtc_[crtcIndex_] = v;
            }
        });
        ports.onRead(static_cast<std::uint16_t>(base + 1), [this](std::uint16_t) {
            return crtcIndex_ < crtc_.size() ? crtc_[crtcIndex_] : std::uint8_t{0xFF};
        });
        // Status register: display enable (bit 0) and vertical retrace (bit 3) come and go, so
        // a program waiting for retrace finds it.
        ports.onRead(static_cast<std::uint16_t>(base + 6), [this](std::uint16_t) {
            // Each read flips bits 0 and 3 together, so successive reads alternate between retrace
            // and no retrace.
            statusToggle_ ^= 0x09;
            return statusToggle_;
        });
        // Mode control register: bit 5 enables blinking.
        ports.onWrite(static_cast<std::uint16_t>(base + 4), [this](std::uint16_t, std::uint8_t v) {
            // The register value is kept in the data area, and bit 5 also sets the blink state
            // that TextScreen reports.
            BiosData(machine_.memory()).set(bda::modeControl, v);
            blink_ = (v & 0x20) != 0;
        });
    }
    if (adapter_ != VideoAdapter::Mda) {
        ports.onWrite(GraphicsHardware::kColourSelect,
                      [this](std::uint16_t, std::uint8_t v) { graphics_.setColourSelect(v); });
    }

    BiosData bda(machine_.memory());
    // EGA and VGA data-area fields are set once here; INT 10h functions 12h and 1130h read them
    // back.
    if (egaOrLater()) {
        bda.set(bda::egaInfo, static_cast<std::uint8_t>(ega::kMemory256K));
        bda.set(bda::egaSwitches, 0x09); // enhanced colour display
    }
    if (adapter_ == VideoAdapter::Vga) {
        bda.set(bda::vgaFlags, vga::kScanLines400);
        bda.set(bda::dccIndex, 0x0B);
    }
    machine_.setVector(0x10,
                       machine_.addRomRoutine("BIOS video services",
                                              [this](Machine&, Registers& r) { service(r); }));
}

// --- State ---

bool Video::egaOrLater() const {
    return adapter_ == VideoAdapter::Ega || adapter_ == VideoAdapter::Vga;
}

std::optional<VideoModeInfo> Video::mode() const {
    // A mode number absent from kModes gives nullopt, and callers then treat the screen as having
    // no mode.
    const VideoModeInfo* m = findMode(BiosDataReader(machine_.memory()).get(bda::videoMode));
    if (m == nullptr) {
        return std::nullopt;
    }
    return *m;
}

bool Video::graphicsMode() const {
    const auto m = mode();
    return m && m->kind == ModeKind::Graphics;
}

bool Video::hasMode(std::uint8_t number) const {
    const VideoModeInfo* m = findMode(number);
    if (m == nullptr) {
        return false;
    }
    if (m->kind == ModeKind::Text) {
        // Monochrome text exists on MDA, EGA and VGA; colour text on every adapter but MDA.
        return m->monochrome ? adapter_ != VideoAdapter::Cga && adapter_ != VideoAdapter::Mcga
                             : adapter_ != VideoAdapter::Mda;
    }
    switch (m->number) {
    case 0x04:
    case 0x05:
    case 0x06:
        return adapter_ != VideoAdapter::Mda;
    case 0x11:
    case 0x13:
        return adapter_ == VideoAdapter::Vga || adapter_ == VideoAdapter::Mcga;
    case 0x12:
        return adapter_ == VideoAdapter::Vga;
    default: // 0Dh-10h
        return egaOrLater();
    }
}

int Video::rows() const {
    // MDA and CGA always have 25 rows; other adapters take the count from the data area, which
    // setMode and setRows keep.
    if (adapter_ == VideoAdapter::Mda || adapter_ == VideoAdapter::Cga) {
        return 25;
    }
    return BiosDataReader(machine_.memory()).get(bda::rowsMinusOne) + 1;
}

int Video::columns() const {
    return BiosDataReader(machine_.memory()).get(bda::columns);
}

int Video::characterHeight() const {
    switch (adapter_) {
    case VideoAdapter::Mda:
        return 14;
    case VideoAdapter::Cga:
        return 8;
    default:
        return BiosDataReader(machine_.memory()).get(bda::characterHeight);
    }
}

int Video::scanLines() const {
    switch (adapter_) {
    case VideoAdapter::Cga:
        return 200;
    case VideoAdapter::Mda:
    case VideoAdapter::Ega:
        return 350;
    case VideoAdapter::Mcga:
        return 400;
    case VideoAdapter::Vga: {
        const std::uint8_t flags = BiosDataReader(machine_.memory()).get(bda::vgaFlags);
        if ((flags & vga::kScanLines200) != 0) {
            return 200;
        }
        return (flags & vga::kScanLines400) != 0 ? 400 : 350;
    }
    }
    return 200;
}

std::uint16_t Video::pageSizeFor(int rows) const {
    // Page sizes round up to whole 256-byte blocks: 80×25 needs 4000 bytes and gets 1000h, 40×25
    // gets 800h, 80×43 needs 6880 and gets 1B00h.
    const int bytes = columns() * rows * 2;
    return static_cast<std::uint16_t>((bytes + 0xFF) & ~0xFF);
}

int Video::pageCount() const {
    // The page count is display memory over page size, at most 8: 80 columns gives 4 on CGA and 8
    // on EGA or VGA, 40 columns gives 8 on CGA, and the MDA has 1. Graphics modes and a zero page
    // size count as one page.
    std::uint32_t memory = 0x8000;
    if (adapter_ == VideoAdapter::Mda) {
        memory = 0x1000;
    } else if (adapter_ == VideoAdapter::Cga) {
        memory = 0x4000;
    }
    const std::uint16_t size = BiosDataReader(machine_.memory()).get(bda::pageSize);
    return size == 0 || graphicsMode()
               ? 1
               : static_cast<int>(std::min<std::uint32_t>(8, memory / size));
}

bool Video::validPage(std::uint8_t page) const {
    return page < pageCount();
}

std::uint16_t Video::displayStart() const {
    // The display start counts cells, not bytes; updateCrtcStart halves the byte offset to get it.
    return static_cast<std::uint16_t>((crtc_[kStartHighReg] << 8) | crtc_[kStartLowReg]);
}

std::uint16_t Video::cursorAddress() const {
    return static_cast<std::uint16_t>((crtc_[kCursorHighReg] << 8) | crtc_[kCursorLowReg]);
}

Linear Video::cellAddress(std::uint8_t page, int row, int column) const {
    const auto m = mode();
    const BiosDataReader bda(machine_.memory());
    // The address is not bounds-checked; callers limit row and column. Without a known mode the
    // colour text segment is used.
    const std::uint32_t offset = std::uint32_t{page} * bda.get(bda::pageSize) +
                                 static_cast<std::uint32_t>((row * columns() + column) * 2);
    return FarPtr{m ? m->segment : std::uint16_t{0xB800}, 0}.linear() + offset;
}

Video::Cell Video::readCell(std::uint8_t page, int row, int column) const {
    // In graphics modes reads give a blank cell and writeCell drops writes, so the text functions
    // draw nothing there.
    if (graphicsMode()) {
        return {' ', 0x00}; // characters are not drawn in graphics modes
    }
    const Linear at = cellAddress(page, row, column);
    return {machine_.memory().read8(at), machine_.memory().read8(at + 1)};
}

void Video::writeCell(std::uint8_t page, int row, int column, Cell cell) {
    if (graphicsMode()) {
        return;
    }
    const Linear at = cellAddress(page, row, column);
    machine_.memory().write8(at, cell.character);
    machine_.memory().write8(at + 1, cell.attribute);
}

void Video::updateCrtcStart() {
    const auto start =
        static_cast<std::uint16_t>(BiosDataReader(machine_.memory()).get(bda::pageOffset) / 2);
    crtc_[kStartHighReg] = static_cast<std::uint8_t>(start >> 8);
    crtc_[kStartLowReg] = static_cast<std::uint8_t>(start & 0xFF);
}

void Video::updateCrtcCursor() {
    const BiosDataReader bda(machine_.memory());
    const std::uint8_t page = bda.get(bda::activePage);
    const std::uint16_t position = bda.get(bda::cursorPosition[page]);
    const int row = position >> 8;
    const int column = position & 0xFF;
    // E.g. page 1 of 80×25 (offset 1000h), row 2, column 5: 800h + 160 + 5 = 8A5h.
    const auto address =
        static_cast<std::uint16_t>(bda.get(bda::pageOffset) / 2 + row * columns() + column);
    crtc_[kCursorHighReg] = static_cast<std::uint8_t>(address >> 8);
    crtc_[kCursorLowReg] = static_cast<std::uint8_t>(address & 0xFF);
}

// --- Functions ---

void Video::setMode(std::uint8_t requested) {
    // Bit 7 of the mode keeps display memory only on EGA and VGA; other adapters just drop it.
    const bool keepMemory = egaOrLater() && (requested & 0x80) != 0;
    std::uint8_t number = requested & 0x7F;
    if (adapter_ == VideoAdapter::Mda) {
        // On an MDA every request becomes mode 07h.
        number = 0x07; // the only mode it has
    }
    if (!hasMode(number)) {
        // A mode the adapter lacks leaves all state as it was.
        return;
    }
    const VideoModeInfo& info = *findMode(number);
    const bool graphics = info.kind == ModeKind::Graphics;

    BiosData bda(machine_.memory());
    bda.set(bda::videoMode, number);
    bda.set(bda::columns, info.columns);
    bda.set(bda::pageOffset, 0);
    for (std::uint16_t p = 0; p < bda::cursorPosition.size(); ++p) {
        bda.set(bda::cursorPosition[p], 0);
    }
    bda.set(bda::activePage, 0);
    bda.set(bda::crtcBase, info.monochrome ? kMonoCrtc : kColourCrtc);
    bda.set(bda::modeControl, modeControlFor(number));
    const std::uint8_t colourSelect = info.monochrome ? 0x00 : number == 0x06 ? 0x3F : 0x30;
    bda.set(bda::cgaPalette, colourSelect);
    std::uint16_t equipment = bda.get(bda::equipment) & ~0x0030;
    // Equipment bits 4-5: 30h for monochrome text, 10h for 40 columns, 20h for 80 columns;
    // monochrome graphics mode 0Fh counts as 80 columns.
    equipment |= info.monochrome && !graphics ? 0x0030 : (info.columns == 40 ? 0x0010 : 0x0020);
    bda.set(bda::equipment, equipment);
    if (egaOrLater()) {
        bda.setBits(bda::egaInfo, ega::kKeepMemory, keepMemory);
    }
    if (adapter_ != VideoAdapter::Mda && adapter_ != VideoAdapter::Cga) {
        bda.set(bda::rowsMinusOne, static_cast<std::uint8_t>(info.rows - 1));
        bda.set(bda::characterHeight,
                static_cast<std::uint16_t>(graphics ? info.characterHeight : scanLines() / 25));
    }
    bda.set(bda::pageSize, graphics ? info.pageSize : pageSizeFor(25));
    blink_ = true;

    graphics_.setUp(setupFor(info));
    graphics_.setColourSelect(colourSelect);
    if (!keepMemory) {
        // Planar and linear graphics are cleared by the graphics hardware; text and CGA graphics
        // are filled directly, with blank cells or zeros, over 4K, 16K or 32K by adapter.
        if (graphics && info.layout != PixelLayout::CgaInterleaved) {
            graphics_.clear();
        } else {
            const std::uint32_t bytes = adapter_ == VideoAdapter::Mda   ? 0x1000
                                        : adapter_ == VideoAdapter::Cga ? 0x4000
                                                                        : 0x8000;
            const std::uint16_t fill = graphics ? 0 : kBlankCell;
            const Linear base = FarPtr{info.segment, 0}.linear();
            for (std::uint32_t i = 0; i < bytes; i += 2) {
                machine_.memory().write16(base + i, fill);
            }
        }
    }
    // All CRTC registers go to 0; the cursor shape, start and cursor address are then rebuilt from
    // the data area written above.
    crtc_.fill(0);
    setCursorShape(info.monochrome && !graphics ? 0x0B0C : 0x0607);
    updateCrtcStart();
    updateCrtcCursor();
}

void Video::setCursorShape(std::uint16_t shape) {
    BiosData bda(machine_.memory());
    bda.set(bda::cursorShape, shape);
    const auto startReg = static_cast<std::uint8_t>(shape >> 8);
    std::uint8_t start = startReg & 0x1F;
    std::uint8_t end = shape & 0x1F;
    const int height = characterHeight();
    // The BIOS takes shapes in the 8-line cell of the colour adapter and scales them to the
    // character height, unless emulation is switched off.
    const bool emulate = adapter_ != VideoAdapter::Mda && adapter_ != VideoAdapter::Cga &&
                         !bda.anySet(bda::egaInfo, ega::kCursorEmulationOff) && height > 8;
    if (emulate && start <= 7 && end <= 7 && start <= end) {
        if (end >= 6 && end - start <= 1) { // an underline stays an underline
            start = static_cast<std::uint8_t>(height - 3);
            end = static_cast<std::uint8_t>(height - 2);
        } else {
            start = static_cast<std::uint8_t>(start * height / 8);
            end = static_cast<std::uint8_t>((end + 1) * height / 8 - 1);
        }
    }
    // Bits 5-6 of the start register, the cursor-off bits, pass through unscaled.
    crtc_[kCursorStartReg] = static_cast<std::uint8_t>((startReg & 0x60) | start);
    crtc_[kCursorEndReg] = end;
}

void Video::setCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    // The page is checked against the data area's cursor slots rather than pageCount; only the
    // active page moves the CRTC cursor.
    if (page >= bda::cursorPosition.size()) {
        return;
    }
    BiosData bda(machine_.memory());
    bda.set(bda::cursorPosition[page], static_cast<std::uint16_t>((row << 8) | column));
    if (page == bda.get(bda::activePage)) {
        updateCrtcCursor();
    }
}

void Video::selectPage(std::uint8_t page) {
    if (!validPage(page)) {
        return;
    }
    BiosData bda(machine_.memory());
    bda.set(bda::activePage, page);
    // E.g. page 2 of 80×25 starts 2000h bytes in, and the CRTC start becomes 1000h.
    bda.set(bda::pageOffset, static_cast<std::uint16_t>(page * bda.get(bda::pageSize)));
    updateCrtcStart();
    updateCrtcCursor();
}

void Video::scroll(Registers& r, bool up) {
    const int lastRow = rows() - 1;
    const int lastColumn = columns() - 1;
    const int top = r.ch();
    const int left = r.cl();
    // Bottom and right are clipped to the screen; a window that starts past them is ignored.
    const int bottom = std::min<int>(r.dh(), lastRow);
    const int right = std::min<int>(r.dl(), lastColumn);
    if (top > bottom || left > right) {
        return;
    }
    const int height = bottom - top + 1;
    // AL 0 or more than the window's height blanks the whole window with attribute BH.
    const int lines = (r.al() == 0 || r.al() > height) ? height : r.al();
    const std::uint8_t page = BiosDataReader(machine_.memory()).get(bda::activePage);
    const Cell blank{' ', r.bh()};
    // Scrolling up walks top to bottom and down walks bottom to top, so each source row is read
    // before it is overwritten. E.g. rows 5-9 up by 2: rows 5-7 get rows 7-9, rows 8-9 go blank.
    for (int i = 0; i < height; ++i) {
        const int row = up ? top + i : bottom - i;
        const int from = up ? row + lines : row - lines;
        for (int column = left; column <= right; ++column) {
            const bool moves = up ? from <= bottom : from >= top;
            writeCell(page, row, column, moves ? readCell(page, from, column) : blank);
        }
    }
}

void Video::writeCells(std::uint8_t page, std::uint8_t character,
                       std::optional<std::uint8_t> attribute, std::uint16_t count) {
    if (!validPage(page)) {
        return;
    }
    const std::uint16_t position = BiosDataReader(machine_.memory()).get(bda::cursorPosition[page]);
    const int cols = columns();
    // Cells run on from the cursor across row ends and stop at the end of the screen, and the
    // cursor does not move. E.g. 80 columns, cursor at row 24, column 78, count 5: cells 1998 and
    // 1999 only.
    const int first = (position >> 8) * cols + (position & 0xFF);
    const int last = std::min(first + count, rows() * cols); // never past the page
    for (int i = first; i < last; ++i) {
        const int row = i / cols;
        const int column = i % cols;
        const Cell old = readCell(page, row, column);
        writeCell(page, row, column, {character, attribute.value_or(old.attribute)});
    }
}

void Video::teletype(std::uint8_t page, std::uint8_t character,
                     std::optional<std::uint8_t> attribute) {
    if (!validPage(page)) {
        return;
    }
    const std::uint16_t position = BiosDataReader(machine_.memory()).get(bda::cursorPosition[page]);
    int row = position >> 8;
    int column = position & 0xFF;
    const int lastRow = rows() - 1;
    switch (character) {
    case 0x07:
        // The bell only sounds; the cursor stays.
        timer_.beep(kBellHz, kBellLength);
        return;
    case 0x08:
        // Backspace moves left without erasing and stops at column 0; line feed only moves down;
        // carriage return only resets the column.
        if (column > 0) {
            --column;
        }
        break;
    case 0x0A:
        ++row;
        break;
    case 0x0D:
        column = 0;
        break;
    default: {
        const Cell old = readCell(page, row, column);
        writeCell(page, row, column, {character, attribute.value_or(old.attribute)});
        // Writing in the last column wraps to the start of the next row.
        if (++column >= columns()) {
            column = 0;
            ++row;
        }
        break;
    }
    }
    if (row > lastRow) {
        // The new line gets the attribute of the character the cursor is on.
        const std::uint8_t fill = readCell(page, lastRow, column).attribute;
        const int cols = columns();
        // Rows are copied top to bottom, so each row is read before the one above overwrites it.
        for (int y = 0; y < lastRow; ++y) {
            for (int x = 0; x < cols; ++x) {
                writeCell(page, y, x, readCell(page, y + 1, x));
            }
        }
        for (int x = 0; x < cols; ++x) {
            writeCell(page, lastRow, x, {' ', fill});
        }
        row = lastRow;
    }
    // The CRTC cursor follows only when the page is the active one.
    setCursorPosition(page, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
}

void Video::writeString(Registers& r) {
    const std::uint8_t page = r.bh();
    if (!validPage(page)) {
        return;
    }
    BiosData bda(machine_.memory());
    const std::uint16_t saved = bda.get(bda::cursorPosition[page]);
    // AL bit 1: the string alternates character and attribute bytes; otherwise each character gets
    // BL. AL bit 0: the cursor stays where the string ended.
    const bool withAttributes = (r.al() & 0x02) != 0;
    setCursorPosition(page, r.dh(), r.dl());
    FarPtr p{r.es, r.bp};
    // CX counts characters, so with attributes 2×CX bytes are read from ES:BP; control characters
    // act as in teletype.
    for (std::uint16_t i = 0; i < r.cx; ++i) {
        const std::uint8_t character = machine_.memory().read8(p);
        p = p + 1;
        std::uint8_t attribute = r.bl();
        if (withAttributes) {
            attribute = machine_.memory().read8(p);
            p = p + 1;
        }
        teletype(page, character, attribute);
    }
    if ((r.al() & 0x01) == 0) {
        // The saved position is restored and the CRTC cursor recomputed for the active page.
        bda.set(bda::cursorPosition[page], saved);
        updateCrtcCursor();
    }
}

void Video::setRows(int height) {
    BiosData bda(machine_.memory());
    // Rows are the scan lines over the font height, clamped to 1-60: VGA's 400 lines with an
    // 8-line font give 50 rows, EGA's 350 give 43.
    const int rowCount = std::clamp(scanLines() / height, 1, 60);
    bda.set(bda::rowsMinusOne, static_cast<std::uint8_t>(rowCount - 1));
    bda.set(bda::characterHeight, static_cast<std::uint16_t>(height));
    bda.set(bda::pageSize, pageSizeFor(rowCount));
    std::uint8_t page = bda.get(bda::activePage);
    if (!validPage(page)) {
        page = 0;
    }
    // The page is reselected because its offset depends on the new page size, falling back to page
    // 0 when fewer pages fit; the cursor shape is reapplied so emulation scales to the new height.
    selectPage(page);
    setCursorShape(bda.get(bda::cursorShape));
}

void Video::fontFunction(Registers& r) {
    const std::uint8_t function = r.al();
    if (function == 0x30) {
        if (adapter_ == VideoAdapter::Mda || adapter_ == VideoAdapter::Cga) {
            return;
        }
        const BiosDataReader bda(machine_.memory());
        r.cx = bda.get(bda::characterHeight);
        r.setDl(bda.get(bda::rowsMinusOne));
        r.es = kFontSegment;
        // BH picks the font: BH 2 gives C000:2000.
        r.bp = static_cast<std::uint16_t>(r.bh() * 0x1000);
        return;
    }
    if (!egaOrLater() || !mode() || (function & 0xF0) != 0x10) {
        return; // loading a font without changing the rows changes nothing we show
    }
    switch (function) {
    case 0x10: // user font of BH scan lines
        if (r.bh() >= 1 && r.bh() <= 32) {
            // Heights outside 1-32 are ignored.
            setRows(r.bh());
        }
        break;
    case 0x11:
        setRows(14);
        break;
    case 0x12:
        setRows(8);
        break;
    case 0x14:
        if (adapter_ == VideoAdapter::Vga) {
            // The 16-line font exists only on VGA.
            setRows(16);
        }
        break;
    default:
        break;
    }
}

void Video::alternateFunctions(Registers& r) {
    if (!egaOrLater()) {
        return; // no such service: BL stays as it was
    }
    BiosData bda(machine_.memory());
    switch (r.bl()) {
    case 0x10:
        // BH 1 means the monochrome CRTC base is in use; CL is the low nibble of the switches, 9
        // as the constructor sets them.
        r.setBh(bda.get(bda::crtcBase) == kMonoCrtc ? 1 : 0);
        r.setBl(0x03); // 256K
        r.setCh(0x00);
        r.setCl(bda.get(bda::egaSwitches) & 0x0F);
        break;
    case 0x30:
        if (adapter_ == VideoAdapter::Vga && r.al() <= 2) {
            std::uint8_t flags =
                bda.get(bda::vgaFlags) & ~(vga::kScanLines200 | vga::kScanLines400);
            if (r.al() == 0) {
                flags |= vga::kScanLines200;
            } else if (r.al() == 2) {
                flags |= vga::kScanLines400;
            }
            bda.set(bda::vgaFlags, flags);
            // AL 12h tells the caller the function is supported.
            r.setAl(0x12);
        }
        break;
    case 0x34:
        if (adapter_ == VideoAdapter::Vga && r.al() <= 1) {
            // AL 1 turns cursor emulation off, AL 0 turns it back on.
            bda.setBits(bda::egaInfo, ega::kCursorEmulationOff, r.al() == 1);
            r.setAl(0x12);
        }
        break;
    default:
        break;
    }
}

void Video::setColourSelect(Registers& r) {
    if (adapter_ == VideoAdapter::Mda) {
        return;
    }
    // The CGA's colour select register: background (border in text modes) and its intensity
    // in bits 0-4, the palette of the 4-colour modes in bit 5.
    BiosData bda(machine_.memory());
    std::uint8_t value = bda.get(bda::cgaPalette);
    if (r.bh() == 0) {
        // BH 0 replaces the background bits 0-4, BH 1 the palette bit 5 from BL bit 0; e.g. 30h
        // with BH 1 and BL 0 becomes 10h.
        value = static_cast<std::uint8_t>((value & 0x20) | (r.bl() & 0x1F));
    } else if (r.bh() == 1) {
        value = static_cast<std::uint8_t>((value & 0x1F) | ((r.bl() & 1) << 5));
    } else {
        return;
    }
    bda.set(bda::cgaPalette, value);
    // The port write reaches the handler registered in the constructor, which passes it on to the
    // graphics hardware.
    machine_.ports().out8(GraphicsHardware::kColourSelect, value);
}

void Video::paletteFunctions(Registers& r) {
    BiosData bda(machine_.memory());
    Memory& memory = machine_.memory();
    const bool vga = adapter_ == VideoAdapter::Vga;
    const bool dac = graphics_.hasDac();
    const FarPtr table{r.es, r.dx};
    switch (r.al()) {
    case 0x00:
        if (egaOrLater() && r.bl() < 16) {
            graphics_.setPaletteRegister(r.bl(), r.bh());
        }
        break;
    case 0x01:
        if (egaOrLater()) {
            graphics_.setOverscan(r.bh());
        }
        break;
    case 0x02:
        if (egaOrLater()) {
            for (std::uint16_t i = 0; i < 16; ++i) {
                // The table holds 17 bytes: the 16 palette registers, then the overscan colour.
                graphics_.setPaletteRegister(i, memory.read8(table + i));
            }
            graphics_.setOverscan(memory.read8(table + 16));
        }
        break;
    case 0x03:
        if (egaOrLater()) {
            // Only the data area's copy of mode control changes; no port is written.
            blink_ = r.bl() != 0;
            bda.setBits(bda::modeControl, 0x20, blink_);
        }
        break;
    case 0x07:
        if (vga && r.bl() < 16) {
            r.setBh(graphics_.paletteRegister(r.bl()));
        }
        break;
    case 0x08:
        if (vga) {
            r.setBh(graphics_.overscan());
        }
        break;
    case 0x09:
        if (vga) {
            for (std::uint16_t i = 0; i < 16; ++i) {
                memory.write8(table + i, graphics_.paletteRegister(i));
            }
            memory.write8(table + 16, graphics_.overscan());
        }
        break;
    case 0x10:
        if (dac) {
            graphics_.setDac(r.bx, {r.dh(), r.ch(), r.cl()});
        }
        break;
    case 0x12:
        // The DAC's index wraps at 256, as the hardware's does.
        if (dac) {
            for (std::uint16_t i = 0; i < r.cx; ++i) {
                const FarPtr entry = table + static_cast<std::uint16_t>(i * 3);
                // Each entry is three bytes, red, green and blue, read from ES:DX for CX colours
                // starting at index BX.
                graphics_.setDac(r.bx + i, {memory.read8(entry), memory.read8(entry + 1),
                                            memory.read8(entry + 2)});
            }
        }
        break;
    case 0x15:
        if (dac) {
            // The colour comes back with red in DH, green in CH and blue in CL.
            const DacColour c = graphics_.dac(r.bx);
            r.setDh(c.red);
            r.setCh(c.green);
            r.setCl(c.blue);
        }
        break;
    case 0x17:
        if (dac) {
            for (std::uint16_t i = 0; i < r.cx; ++i) {
                const FarPtr entry = table + static_cast<std::uint16_t>(i * 3);
                const DacColour c = graphics_.dac(r.bx + i);
                memory.write8(entry, c.red);
                memory.write8(entry + 1, c.green);
                memory.write8(entry + 2, c.blue);
            }
        }
        break;
    default:
        break;
    }
}

void Video::service(Registers& r) {
    BiosData bda(machine_.memory());
    switch (r.ah()) {
    case 0x00:
        setMode(r.al());
        break;
    case 0x01:
        setCursorShape(r.cx);
        break;
    case 0x02:
        setCursorPosition(r.bh(), r.dh(), r.dl());
        break;
    case 0x03:
        // A page beyond the cursor slots leaves DX as it was; CX always gets the shape.
        if (r.bh() < bda::cursorPosition.size()) {
            r.dx = bda.get(bda::cursorPosition[r.bh()]);
        }
        r.cx = bda.get(bda::cursorShape);
        break;
    case 0x05:
        selectPage(r.al());
        break;
    case 0x06:
    case 0x07:
        scroll(r, r.ah() == 0x06);
        break;
    case 0x08:
        if (validPage(r.bh())) {
            const std::uint16_t position = bda.get(bda::cursorPosition[r.bh()]);
            const Cell c = readCell(r.bh(), position >> 8, position & 0xFF);
            // AL gets the character and AH the attribute; a graphics mode gives a space with
            // attribute 0.
            r.ax = static_cast<std::uint16_t>((c.attribute << 8) | c.character);
        }
        break;
    case 0x09:
        writeCells(r.bh(), r.al(), r.bl(), r.cx);
        break;
    case 0x0A:
        // 0Ah keeps each cell's own attribute, while 09h sets BL.
        writeCells(r.bh(), r.al(), std::nullopt, r.cx);
        break;
    case 0x0E:
        teletype(r.bh(), r.al(), std::nullopt);
        break;
    case 0x0F:
        // AL gets the mode with the keep-memory flag from the EGA info ORed in.
        r.setAl(static_cast<std::uint8_t>(bda.get(bda::videoMode) |
                                          (bda.get(bda::egaInfo) & ega::kKeepMemory)));
        r.setAh(static_cast<std::uint8_t>(bda.get(bda::columns)));
        r.setBh(bda.get(bda::activePage));
        break;
    case 0x0B:
        setColourSelect(r);
        break;
    case 0x10:
        paletteFunctions(r);
        break;
    case 0x11:
        fontFunction(r);
        break;
    case 0x12:
        alternateFunctions(r);
        break;
    case 0x13:
        writeString(r);
        break;
    case 0x1A:
        // Only VGA and MCGA answer: AL 00h reads the display combination code, AL 01h is accepted
        // without change. Other adapters leave AL as it was, which tells the caller the function
        // is absent.
        if (r.al() <= 0x01 && (adapter_ == VideoAdapter::Vga || adapter_ == VideoAdapter::Mcga)) {
            if (r.al() == 0x00) {
                r.setBl(adapter_ == VideoAdapter::Vga ? kDccVgaColour : kDccMcgaColour);
                r.setBh(0x00);
            }
            r.setAl(0x1A);
        }
        break;
    default:
        break;
    }
}

} // namespace platform::bios
