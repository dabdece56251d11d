// The registry of programs by name.

#include "platform/dos/programs.h"

#include "platform/dos/path.h"
#include "platform/dos_interface/layout.h"

namespace platform::dos {

// Names are stored upper-cased, so "cv-shell.exe" and "CV-SHELL.EXE" are one entry. Adding a name
// again replaces the earlier program.
void ProgramRegistry::add(std::string_view name, Program program) {
    programs_[upperCase(name)] = std::move(program);
}

// The lookup is upper-cased too. A null result means no program has that name.
const Program* ProgramRegistry::find(std::string_view name) const {
    const auto it = programs_.find(upperCase(name));
    return it == programs_.end() ? nullptr : &it->second;
}

// Host programs are kept in their own map, so one name can appear in both registries.
void ProgramRegistry::addHost(std::string_view name, std::filesystem::path executable) {
    hostPrograms_[upperCase(name)] = std::move(executable);
}

const std::filesystem::path* ProgramRegistry::findHost(std::string_view name) const {
    const auto it = hostPrograms_.find(upperCase(name));
    return it == hostPrograms_.end() ? nullptr : &it->second;
}

} // namespace platform::dos
