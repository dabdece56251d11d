/*
 * Reads the file whole in binary mode; the result is nullopt when the file cannot be opened or
 * reading fails partway.
 */
#include "battle/host_files.h"

#include <fstream>
#include <sstream>

namespace battle {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

} // namespace battle
