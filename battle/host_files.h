#pragma once
// Robot and option files in a host directory, found the way DOS names match: any letter case.

#include <optional>
#include <string>
#include <string_view>

namespace battle {

// The path of `name` in `directory`, matched without regard to letter case (the exact spelling
// first, then the first in sorted order), or nullopt.
std::optional<std::string> FindFile(const std::string& directory, std::string_view name);

std::optional<std::string> ReadWholeFile(const std::string& path);

} // namespace battle
