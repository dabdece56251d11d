// Programs: what a running program sees of itself, and the registry of programs by name.

#include "platform/dos/programs.h"

#include "platform/dos_interface/layout.h"
#include "platform/dos/path.h"

namespace platform::dos {

std::string Process::commandTail() const {
    return Psp(machine_.memory(), psp_).commandTail();
}

std::vector<std::string> Process::arguments() const {
    return splitArguments(commandTail());
}

std::vector<std::string> splitArguments(std::string_view tail) {
    std::vector<std::string> out;
    std::string current;
    for (const char c : tail) {
        if (c == ' ' || c == '\t') {
            if (!current.empty()) {
                out.push_back(std::move(current));
                current.clear();
            }
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        out.push_back(std::move(current));
    }
    return out;
}

std::string Process::environmentVariable(std::string_view name) const {
    const std::uint16_t env = Psp(machine_.memory(), psp_).environment();
    return env == 0 ? std::string{} : dos::environmentVariable(machine_.memory(), env, name);
}

void ProgramRegistry::add(std::string_view name, Program program) {
    programs_[upperCase(name)] = std::move(program);
}

const Program* ProgramRegistry::find(std::string_view name) const {
    const auto it = programs_.find(upperCase(name));
    return it == programs_.end() ? nullptr : &it->second;
}

void ProgramRegistry::addHost(std::string_view name, std::filesystem::path executable) {
    hostPrograms_[upperCase(name)] = std::move(executable);
}

const std::filesystem::path* ProgramRegistry::findHost(std::string_view name) const {
    const auto it = hostPrograms_.find(upperCase(name));
    return it == hostPrograms_.end() ? nullptr : &it->second;
}

} // namespace platform::dos
