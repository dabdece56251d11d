#pragma once
// The DOS services the picture display calls (INT 21h): a file of bytes read through a transfer
// buffer in the program's memory, a line on standard output and the end of the program.

#include <cstdint>
#include <optional>
#include <string_view>

#include "picture/display.h"
#include "platform/machine/machine.h"

namespace picture {

class DosFile final : public PictureFile {
  public:
    // `transfer` is `transferBytes` of the program's memory.
    DosFile(platform::Machine& machine, platform::FarPtr transfer, std::uint16_t transferBytes)
        : machine_(machine), transfer_(transfer), transferBytes_(transferBytes) {}

    // Opens the file for reading (function 3Dh); false when DOS refuses.
    bool open(std::string_view name);
    std::size_t read(std::span<std::uint8_t> into) override;
    bool seek(std::uint32_t position) override;
    std::optional<std::uint32_t> size() override;
    bool close() override;

  private:
    std::optional<std::uint32_t> seekTo(std::uint8_t method, std::int32_t offset);

    platform::Machine& machine_;
    platform::FarPtr transfer_;
    std::uint16_t transferBytes_;
    std::optional<std::uint16_t> handle_;
};

// The text and CR LF on standard output (function 40h), through `transfer`.
void WriteLine(platform::Machine& machine, platform::FarPtr transfer, std::uint16_t transferBytes,
               std::string_view text);
// Ends the program with the exit code (function 4Ch); never returns.
[[noreturn]] void EndProgram(platform::Machine& machine, std::uint8_t code);

} // namespace picture
