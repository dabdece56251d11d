/*
 * Runs the unload command with its console output swallowed and reports whether it ended with exit
 * code 0.
 */
#include "apps/hopout/unload.h"

#include <cstdint>
#include <span>
#include <variant>

#include "popup/hopout.h"

namespace popup {

bool UnloadQuietly(platform::dos::Dos& dos) {
    class Discard final : public platform::dos::ConsoleOutput {
      public:
        void write(platform::Machine&, std::span<const std::uint8_t>) override {}
    } discard;
    dos.setConsoleOutput(&discard);
    const auto ended = dos.run(kProgramFileName, " /U");
    dos.setConsoleOutput(nullptr);
    // Any result of run other than an exit code counts as failure.
    const auto* exitCode = std::get_if<std::uint8_t>(&ended);
    return exitCode != nullptr && *exitCode == 0;
}

} // namespace popup
