#pragma once
// The command processor's command line: [/P] [/E:bytes] [/C command].

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::command {

struct Options {
    bool permanent = false;             // /P: runs AUTOEXEC.BAT, and EXIT does not end it
    std::optional<std::string> command; // /C: the one command to run, as it was typed
    std::uint16_t environmentBytes = 256;
};

Options parseOptions(std::string_view tail);

} // namespace platform::command
