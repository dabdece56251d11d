/*
 * Turns screen images into PNG bytes and back, using libpng's simplified API. encodePng calls the
 * writer twice: first to learn the size, then to fill a buffer of that size. writePng stores those
 * bytes in a file. decodePng has libpng convert any PNG to 8-bit RGB, then regroups the bytes into
 * pixels.
 */
#include "platform/host/png.h"

#include <fstream>

#include <png.h>

namespace platform::host {

std::vector<std::uint8_t> encodePng(const IndexedImage& image) {
    // An empty image, or one without colours, gives no bytes, and writePng treats that as failure.
    if (image.width <= 0 || image.height <= 0 || image.colours <= 0) {
        return {};
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    // Each pixel is one byte indexing a colour map of RGB triples, for example a 16-colour image
    // has a 48-byte map.
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = static_cast<png_uint_32>(image.colours);
    std::vector<std::uint8_t> colourMap;
    for (int i = 0; i < image.colours; ++i) {
        const bios::Rgb c = image.palette[static_cast<std::size_t>(i)];
        colourMap.insert(colourMap.end(), {c.red, c.green, c.blue});
    }
    png_alloc_size_t size = 0;
    // With a null buffer, this call only stores the needed byte count in `size`. A row stride of 0
    // means rows are packed `width` bytes apart.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0,
                                  colourMap.data()) == 0) {
        png_image_free(&png);
        return {};
    }
    std::vector<std::uint8_t> bytes(size);
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0,
                                  colourMap.data()) == 0) {
        png_image_free(&png);
        return {};
    }
    // The second call stores the size it actually wrote, so the vector is trimmed to it.
    bytes.resize(size);
    return bytes;
}

bool writePng(const std::filesystem::path& path, const IndexedImage& image) {
    const std::vector<std::uint8_t> bytes = encodePng(image);
    if (bytes.empty()) {
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::optional<RgbImage> decodePng(std::span<const std::uint8_t> bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
        return std::nullopt;
    }
    // The format is set after the header is read, so that finish_read converts whatever the file
    // holds to three bytes per pixel.
    png.format = PNG_FORMAT_RGB;
    RgbImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    std::vector<std::uint8_t> raw(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, raw.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return std::nullopt;
    }
    // Three bytes make each pixel, so a 640 by 480 image gives 921600 bytes and 307200 pixels.
    image.pixels.resize(raw.size() / 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = {raw[i * 3], raw[i * 3 + 1], raw[i * 3 + 2]};
    }
    return image;
}

} // namespace platform::host
