#include "battle/host_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace battle {

std::optional<std::string> FindFile(const std::string& directory, std::string_view name) {
    namespace fs = std::filesystem;
    const fs::path dir = directory.empty() ? fs::path(".") : fs::path(directory);
    std::error_code ec;
    if (fs::is_regular_file(dir / std::string(name), ec))
        return (dir / std::string(name)).string();
    const auto upper = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string wanted = upper(name);
    std::optional<std::string> best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (upper(entry) == wanted && it->is_regular_file(ec) && (!best || entry < *best))
            best = entry;
    }
    if (!best)
        return std::nullopt;
    return (dir / *best).string();
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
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
