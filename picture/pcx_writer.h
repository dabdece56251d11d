#pragma once
// Writes PCX files (the title picture of the starter kit, and the pictures of the tests): a
// header with the fields the display reads, scan lines run-length encoded from a function of the
// pixels, and the 256-colour palette at the end. Some fields can be set wrong on purpose, to
// make the files that the display must refuse.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace picture {

struct PcxImage {
    std::uint8_t manufacturer = 0x0A;
    std::uint8_t version = 5;
    std::uint8_t encoding = 1;
    std::uint8_t bitsPerPixel = 1;
    std::uint8_t planes = 4;
    std::int16_t xMin = 0, yMin = 0, xMax = 639, yMax = 479;
    // 0: as many as the width needs, rounded up to an even count.
    std::int16_t bytesPerLine = 0;
    std::array<std::uint8_t, 48> palette{};
    // The colour index of each pixel, x and y from 0 at the picture's top left.
    std::function<std::uint8_t(int x, int y)> pixel = [](int, int) { return 0; };
    // Written after the image data with its marker (0Ch) when set.
    std::optional<std::array<std::uint8_t, 768>> palette256;
    std::uint8_t paletteMarker = 0x0C;
    // Runs may go on past the end of a scan line into the next, as some writers do.
    bool runsAcrossLines = false;
    // Scan lines to write; -1: all of them.
    int linesWritten = -1;

    int width() const { return xMax - xMin + 1; }
    int height() const { return yMax - yMin + 1; }
    int lineBytes() const {
        if (bytesPerLine != 0) {
            return bytesPerLine;
        }
        const int bytes = (width() * bitsPerPixel + 7) / 8;
        return bytes + (bytes & 1);
    }
};

inline void putWord(std::string& out, std::size_t at, std::int16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// One scan line of all planes, unencoded.
inline std::vector<std::uint8_t> scanLine(const PcxImage& image, int y) {
    const int bytes = image.lineBytes();
    std::vector<std::uint8_t> line(static_cast<std::size_t>(bytes * image.planes), 0);
    const int perByte = 8 / image.bitsPerPixel;
    for (int plane = 0; plane < image.planes; ++plane) {
        for (int i = 0; i < bytes; ++i) {
            std::uint8_t byte = 0;
            for (int k = 0; k < perByte; ++k) {
                const int x = i * perByte + k;
                int value = x < image.width() ? image.pixel(x, y) : 0;
                if (image.planes > 1) {
                    value = (value >> plane) & 1;
                }
                byte = static_cast<std::uint8_t>(byte << image.bitsPerPixel |
                                                 (value & ((1 << image.bitsPerPixel) - 1)));
            }
            line[static_cast<std::size_t>(plane * bytes + i)] = byte;
        }
    }
    return line;
}

inline void encodeRuns(const std::vector<std::uint8_t>& data, std::string& out) {
    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t run = 1;
        while (i + run < data.size() && run < 63 && data[i + run] == data[i]) {
            ++run;
        }
        if (run == 1 && (data[i] & 0xC0) != 0xC0) {
            out += static_cast<char>(data[i]);
        } else {
            out += static_cast<char>(0xC0 | run);
            out += static_cast<char>(data[i]);
        }
        i += run;
    }
}

inline std::string pcxFile(const PcxImage& image) {
    std::string out(128, '\0');
    out[0] = static_cast<char>(image.manufacturer);
    out[1] = static_cast<char>(image.version);
    out[2] = static_cast<char>(image.encoding);
    out[3] = static_cast<char>(image.bitsPerPixel);
    putWord(out, 4, image.xMin);
    putWord(out, 6, image.yMin);
    putWord(out, 8, image.xMax);
    putWord(out, 10, image.yMax);
    for (std::size_t i = 0; i < image.palette.size(); ++i) {
        out[16 + i] = static_cast<char>(image.palette[i]);
    }
    out[65] = static_cast<char>(image.planes);
    putWord(out, 66, static_cast<std::int16_t>(image.lineBytes()));
    const int lines = image.linesWritten < 0 ? image.height() : image.linesWritten;
    std::vector<std::uint8_t> all;
    for (int y = 0; y < lines; ++y) {
        const std::vector<std::uint8_t> line = scanLine(image, y);
        if (image.runsAcrossLines) {
            all.insert(all.end(), line.begin(), line.end());
        } else {
            encodeRuns(line, out);
        }
    }
    encodeRuns(all, out);
    if (image.palette256) {
        out += static_cast<char>(image.paletteMarker);
        out.append(image.palette256->begin(), image.palette256->end());
    }
    return out;
}

} // namespace picture
