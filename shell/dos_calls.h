#pragma once
// The few DOS services the shell calls itself (INT 21h): file attributes, standard output and
// the end of the program. Names travel to DOS through a small buffer in the program's data.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/machine/machine.h"

namespace shell {

class DosCalls {
  public:
    static constexpr std::uint16_t kScratchBytes = 256;

    // `scratch` is kScratchBytes of the program's own memory.
    DosCalls(platform::Machine& machine, platform::FarPtr scratch)
        : machine_(machine), scratch_(scratch) {}

    // The attributes of a file or directory (function 4300h), or nothing when DOS fails.
    std::optional<std::uint16_t> attributes(std::string_view name);
    // A file exists when the attribute query succeeds and names neither a directory nor a
    // volume label.
    bool fileExists(std::string_view name);
    // The text and CR LF on standard output (function 40h, handle 1).
    void writeLine(std::string_view text);
    // Ends the program (function 4Ch); never returns.
    [[noreturn]] void exit(std::uint8_t code);

  private:
    platform::FarPtr putString(std::string_view text);

    platform::Machine& machine_;
    platform::FarPtr scratch_;
};

} // namespace shell
