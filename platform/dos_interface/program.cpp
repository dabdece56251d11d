// What a running program sees of itself.

#include "platform/dos_interface/program.h"

#include "platform/dos_interface/layout.h"

namespace platform::dos {

std::string Process::commandTail() const {
    // Reads the tail fresh from the PSP in machine memory on each call, so later writes to that
    // memory show up here.
    return Psp(machine_.memory(), psp_).commandTail();
}

std::vector<std::string> Process::arguments() const {
    return splitArguments(commandTail());
}

std::vector<std::string> splitArguments(std::string_view tail) {
    return splitWhere(tail, [](char c) { return c == ' ' || c == '\t'; });
}

std::string Process::environmentVariable(std::string_view name) const {
    const std::uint16_t env = Psp(machine_.memory(), psp_).environment();
    // An environment segment of zero means the program has no environment block, so every lookup
    // yields an empty string.
    return env == 0 ? std::string{} : dos::environmentVariable(machine_.memory(), env, name);
}

} // namespace platform::dos
