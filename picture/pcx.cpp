/*
 * Parses the PCX header from raw bytes and the picture's name conventions, then maps the header
 * and extension number to a BIOS video mode and its screen geometry. It also run-length decodes
 * scan lines. The decoder pulls bytes through source_ into buffer_ and carries an unfinished run
 * in carry_ and lastData_, so one decoder must decode the lines in order.
 */
#include "picture/pcx.h"

#include <algorithm>

namespace picture {

namespace {

// A little-endian signed 16-bit field: bytes FFh FFh give −1.
std::int16_t word(std::span<const std::uint8_t, kHeaderSize> b, std::size_t at) {
    return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}

// Extension numbers the program takes; the letters "CX" are accepted as well.
constexpr int kAcceptedNumbers[] = {6, 13, 14, 16, 18, 19, 40, 41, 42, 43};

} // namespace

// Sixteen RGB triples using only the levels 0, 85, 170 and 255.
const std::array<std::uint8_t, 48> kDefaultPalette = {
    0, 0,   0,   0,   0,   170, 0,   170, 0,  0,   170, 170, 170, 0,   0,   170,
    0, 170, 170, 85,  0,   170, 170, 170, 85, 85,  85,  0,   0,   255, 0,   255,
    0, 0,   255, 255, 255, 0,   0,   255, 0,  255, 255, 255, 0,   255, 255, 255,
};

// Field offsets: 0 manufacturer, 1 version, 2 encoding, 3 bits per pixel, 4-11 the window as four
// words, 16-63 the 16-colour palette, 65 planes, 66 bytes per line. The bytes in between are not
// read.
PcxHeader parseHeader(std::span<const std::uint8_t, kHeaderSize> b) {
    PcxHeader h;
    h.manufacturer = b[0];
    h.version = b[1];
    h.encoding = b[2];
    h.bitsPerPixel = b[3];
    h.xMin = word(b, 4);
    h.yMin = word(b, 6);
    h.xMax = word(b, 8);
    h.yMax = word(b, 10);
    std::copy_n(b.begin() + 16, h.palette.size(), h.palette.begin());
    h.planes = b[65];
    h.bytesPerLine = word(b, 66);
    return h;
}

// Only the first dot counts. Two characters from dot+2 onward are upper-cased into
// extensionDigits. Example: "CAT_.P13" has '_' before the dot and digits "13", giving
// extensionNumber 13, accepted. "pic.pcx" gives "CX", which is accepted with no number.
PictureName readPictureName(std::string_view name) {
    PictureName result;
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        return result;
    }
    result.defaultPalette = dot > 0 && name[dot - 1] == '_';
    if (dot + 2 < name.size()) {
        for (const char c : name.substr(dot + 2, 2)) {
            result.extensionDigits += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    const std::string& digits = result.extensionDigits;
    const bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
    if (number) {
        result.extensionNumber = std::stoi(digits);
    }
    result.accepted =
        digits == "CX" || std::find(std::begin(kAcceptedNumbers), std::end(kAcceptedNumbers),
                                    result.extensionNumber) != std::end(kAcceptedNumbers);
    return result;
}

// Four planes of 1 bit give a 16-colour mode: extensions 13, 14, 16 and 18 force one, and
// otherwise the height decides. Example: yMin 0 and yMax 479 give a span of 479, hence kVga480.
// One plane of 1, 2 or 8 bits gives kCga2, kCga4 or kVga256, and anything else is refused.
std::optional<std::uint8_t> chooseVideoMode(const PcxHeader& h, int extensionNumber) {
    if (h.planes == 4 && h.bitsPerPixel == 1) {
        switch (extensionNumber) {
        case 13:
            return mode::kEga320;
        case 14:
            return mode::kEga640;
        case 16:
            return mode::kEga350;
        case 18:
            return mode::kVga480;
        default:
            break;
        }
        const int span = int{h.yMax} - h.yMin;
        if (span <= 199) {
            return mode::kEga640;
        }
        return span <= 349 ? mode::kEga350 : mode::kVga480;
    }
    if (h.planes == 1) {
        switch (h.bitsPerPixel) {
        case 1:
            return mode::kCga2;
        case 2:
            return mode::kCga4;
        case 8:
            return mode::kVga256;
        default:
            break;
        }
    }
    return std::nullopt;
}

int screenRows(std::uint8_t videoMode) {
    switch (videoMode) {
    case mode::kEga350:
        return 350;
    case mode::kVga480:
        return 480;
    default:
        return 200;
    }
}

// Bytes per screen line: 320 pixels at 1 bit per plane take 40, kVga256's 320 pixels at one byte
// take 320, and every other mode takes 80.
int screenLineBytes(std::uint8_t videoMode) {
    switch (videoMode) {
    case mode::kEga320:
        return 40;
    case mode::kVga256:
        return 320;
    default:
        return 80;
    }
}

// Refills buffer_ from source_ once it is used up. A zero read sets ended_, after which source_ is
// never called again.
std::optional<std::uint8_t> ScanLineDecoder::next() {
    if (index_ >= filled_) {
        if (ended_) {
            return std::nullopt;
        }
        // A short read at the end of the file is fine; only what it read is data.
        filled_ = source_(buffer_);
        index_ = 0;
        if (filled_ == 0) {
            ended_ = true;
            return std::nullopt;
        }
    }
    return buffer_[index_++];
}

// First finishes any run left over from the previous line. After that, a byte with the top two
// bits set is a count (its low six bits) followed by the data byte, and any other byte is one
// literal. Example: C5h 07h gives five bytes of 7. A run of 10 with 4 bytes left in the line
// leaves carry_ at 6 for the next call.
void ScanLineDecoder::decodeLine(std::span<std::uint8_t> line) {
    std::size_t at = std::min(carry_, line.size());
    std::fill_n(line.begin(), at, lastData_);
    carry_ -= at; // a run longer than a whole line goes on into the next one
    while (at < line.size()) {
        const auto b = next();
        if (!b) {
            // When the data runs out, the rest of the line reads as zero.
            std::fill(line.begin() + static_cast<std::ptrdiff_t>(at), line.end(), 0);
            return;
        }
        std::size_t count = 1;
        std::uint8_t data = *b;
        if ((*b & 0xC0) == 0xC0) {
            count = *b & 0x3F;
            const auto d = next();
            if (!d) {
                std::fill(line.begin() + static_cast<std::ptrdiff_t>(at), line.end(), 0);
                return;
            }
            data = *d;
        }
        lastData_ = data;
        const std::size_t here = std::min(count, line.size() - at);
        std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(at), here, data);
        at += here;
        carry_ = count - here;
    }
}

} // namespace picture
