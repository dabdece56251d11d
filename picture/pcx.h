#pragma once
// The PCX picture file: its header, the video mode a picture needs, the rules a picture's file
// name carries (its extension number and the underscore that asks for the built-in palette),
// and the run-length decoding of scan lines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace picture {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kPaletteBytes = 768; // 256 entries of red, green, blue
constexpr std::uint8_t kPaletteMarker = 0x0C;
constexpr std::size_t kPaletteDistanceFromEnd = 769; // the marker byte and the palette

// The header fields the display reads; words are signed.
struct PcxHeader {
    std::uint8_t manufacturer = 0;
    std::uint8_t version = 0;
    std::uint8_t encoding = 0;
    std::uint8_t bitsPerPixel = 0;
    std::int16_t xMin = 0;
    std::int16_t yMin = 0;
    std::int16_t xMax = 0;
    std::int16_t yMax = 0;
    std::array<std::uint8_t, 48> palette{}; // 16 entries of red, green, blue, 0-255
    std::uint8_t planes = 0;
    std::int16_t bytesPerLine = 0;

    // Manufacturer 0Ah and run-length encoding.
    bool valid() const { return manufacturer == 0x0A && encoding == 1; }
    // Bytes of one decoded scan line of all planes (none for a negative bytes per line).
    int lineLength() const { return planes * (bytesPerLine > 0 ? bytesPerLine : 0); }
    int width() const { return int{xMax} - xMin + 1; }
    int height() const { return int{yMax} - yMin + 1; }
};

PcxHeader parseHeader(std::span<const std::uint8_t, kHeaderSize> bytes);

// What a picture's file name says.
struct PictureName {
    // The two characters after the first character after the first ".", upper case.
    std::string extensionDigits;
    // Those characters as a decimal number; 0 when they are not one.
    int extensionNumber = 0;
    // The name may be shown: its characters are "CX" or its number is one of 6, 13, 14, 16,
    // 18, 19, 40, 41, 42, 43.
    bool accepted = false;
    // The character just before the first "." is "_": the built-in palette replaces the file's.
    bool defaultPalette = false;
};
PictureName readPictureName(std::string_view name);

// The video modes pictures are shown in.
namespace mode {
constexpr std::uint8_t kCga4 = 0x04;
constexpr std::uint8_t kCga2 = 0x06;
constexpr std::uint8_t kEga320 = 0x0D;
constexpr std::uint8_t kEga640 = 0x0E;
constexpr std::uint8_t kEga350 = 0x10;
constexpr std::uint8_t kVga480 = 0x12;
constexpr std::uint8_t kVga256 = 0x13;
} // namespace mode

// The mode for the picture's planes and bits per pixel, or nothing when none fits.
std::optional<std::uint8_t> chooseVideoMode(const PcxHeader& header, int extensionNumber);
int screenRows(std::uint8_t videoMode);
int screenLineBytes(std::uint8_t videoMode);

// The built-in palette: 16 entries of red, green, blue.
extern const std::array<std::uint8_t, 48> kDefaultPalette;

// Decodes run-length encoded scan lines from a byte source read in blocks of 4096 bytes.
// A run may overshoot the end of a line; the overshoot starts the next line. Once the source
// has nothing more, the rest of the picture is zeros.
class ScanLineDecoder {
  public:
    static constexpr std::size_t kBufferSize = 4096;
    // Reads up to `into.size()` bytes and says how many it read; 0 at the end.
    using Source = std::function<std::size_t(std::span<std::uint8_t> into)>;

    explicit ScanLineDecoder(Source source) : source_(std::move(source)) {}

    // Fills `line` with the next decoded scan line.
    void decodeLine(std::span<std::uint8_t> line);
    // The source has been read to its end.
    bool exhausted() const { return ended_; }

  private:
    std::optional<std::uint8_t> next();

    Source source_;
    std::array<std::uint8_t, kBufferSize> buffer_{};
    std::size_t index_ = kBufferSize; // kBufferSize: empty
    std::size_t filled_ = kBufferSize;
    bool ended_ = false;
    std::size_t carry_ = 0;
    std::uint8_t lastData_ = 0;
};

} // namespace picture
