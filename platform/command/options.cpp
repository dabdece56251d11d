/*
 * Parses the command processor's own command tail into Options. Each blank-separated word is
 * upper-cased and split at each slash. Text before a word's first slash, and switches other than
 * P, E: and C, are ignored. /C ends parsing, and the rest of the raw tail becomes the command.
 */
#include "platform/command/options.h"

#include <algorithm>
#include <cstdlib>

#include "platform/command/environment.h"
#include "platform/command/text.h"

namespace platform::command {

Options parseOptions(std::string_view tail) {
    Options options;
    std::size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && isBlank(tail[i])) {
            ++i;
        }
        std::size_t end = i;
        while (end < tail.size() && !isBlank(tail[end])) {
            ++end;
        }
        // A word may hold several switches ("/P/E:512").
        const std::string word = upperCase(tail.substr(i, end - i));
        for (std::size_t slash = word.find('/'); slash != std::string::npos;) {
            const std::size_t next = word.find('/', slash + 1);
            const std::string option = word.substr(slash + 1, next - slash - 1);
            if (!option.empty() && option[0] == 'C') {
                // The rest of the tail, as it was typed, is the command.
                const std::size_t at = i + slash + 2;
                options.command = std::string(trimLeft(tail.substr(std::min(at, tail.size()))));
                return options;
            }
            if (option == "P") {
                options.permanent = true;
            } else if (option.size() > 2 && option.substr(0, 2) == "E:") {
                // Non-numeric text gives 0, which the clamp raises to the minimum. Clamping before
                // the cast keeps the value within 16 bits.
                const unsigned long bytes = std::strtoul(option.c_str() + 2, nullptr, 10);
                options.environmentBytes = static_cast<std::uint16_t>(std::clamp<unsigned long>(
                    bytes, Environment::kMinimumBytes, Environment::kMaximumBytes));
            }
            slash = next;
        }
        i = end;
    }
    return options;
}

} // namespace platform::command
