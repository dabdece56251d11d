/*
 * Adapts a dos_client::File, opened read-only, to PictureFile. seek counts from the start, and
 * size seeks to the end and returns that position. The caller checks isOpen after construction.
 */
#include "picture/dos_picture_file.h"

namespace picture {

using platform::dos_client::Origin;

namespace {
constexpr std::uint8_t kReadOnly = 0x00;
} // namespace

DosPictureFile::DosPictureFile(const platform::dos_client::Client& dos, std::string_view name)
    : file_(std::move(platform::dos_client::File::open(dos, name, kReadOnly).value)) {}

bool DosPictureFile::seek(std::uint32_t position) {
    return static_cast<bool>(file_.seek(Origin::Start, static_cast<std::int32_t>(position)));
}

std::optional<std::uint32_t> DosPictureFile::size() {
    const auto end = file_.seek(Origin::End, 0);
    return end ? std::optional(end.value) : std::nullopt;
}

} // namespace picture
