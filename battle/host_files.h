#pragma once
// Robot and option files on the host, read whole. They are found in their directory in any
// letter case, as DOS names match (compiler/host_files.h).

#include <filesystem>
#include <optional>
#include <string>

namespace battle {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

} // namespace battle
