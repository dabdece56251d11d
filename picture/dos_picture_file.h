#pragma once
// The picture's file read through DOS, by the client the program calls DOS with.

#include <cstdint>
#include <optional>
#include <string_view>

#include "picture/display.h"
#include "platform/dos_client/file.h"

namespace picture {

class DosPictureFile final : public PictureFile {
  public:
    // Opens the file for reading; check isOpen.
    DosPictureFile(const platform::dos_client::Client& dos, std::string_view name);

    bool isOpen() const { return file_.isOpen(); }
    std::size_t read(std::span<std::uint8_t> into) override { return file_.read(into).value; }
    bool seek(std::uint32_t position) override;
    // The length; the position is left at the end.
    std::optional<std::uint32_t> size() override;
    bool close() override { return static_cast<bool>(file_.close()); }

  private:
    platform::dos_client::File file_;
};

} // namespace picture
