#pragma once
// Files in a host directory found the way DOS matches names: in any letter case. The compiler's
// front ends on the host (the command-line compiler, the battle program) look up robot files,
// option files and the listing with it.

#include <filesystem>
#include <optional>
#include <string_view>

namespace compiler {

enum class HostEntry {
    Any,         // any kind of directory entry
    RegularFile, // regular files only (a symbolic link counts as what it points to)
};

// The entry of `directory` (the current directory when empty) whose name equals `name` but for
// the letters a to z: the exact spelling when it is there, else the first in sorted order.
std::optional<std::filesystem::path> findHostFile(const std::filesystem::path& directory,
                                                  std::string_view name,
                                                  HostEntry kind = HostEntry::Any);

} // namespace compiler
