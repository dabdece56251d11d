#pragma once
// PNG files of the screen: an indexed image written with its palette, and any PNG read back as
// red, green and blue (for tests and tools that look at a saved screen).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/host/graphics_image.h"

namespace platform::host {

// The PNG bytes of the image (a palette image); empty when the image is empty.
std::vector<std::uint8_t> encodePng(const IndexedImage& image);
// Writes the PNG file; false when it cannot be written.
bool writePng(const std::filesystem::path& path, const IndexedImage& image);

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<bios::Rgb> pixels; // row by row

    bios::Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
// A PNG's pixels; nothing when the bytes are no PNG.
std::optional<RgbImage> decodePng(std::span<const std::uint8_t> png);

} // namespace platform::host
