/*
 * Looks up a directory entry by name, with the letters a to z compared in either case. An
 * exact-spelling check comes first. Only when it misses is the directory scanned, and the scan
 * keeps the smallest matching name in string order, so the result does not depend on the order in
 * which entries are listed.
 */
#include "compiler/host_files.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace compiler {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // Only a to z are folded; every other byte, including bytes above 127, must match exactly.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return upper(x) == upper(y); });
}

} // namespace

std::optional<std::filesystem::path> findHostFile(const std::filesystem::path& directory,
                                                  std::string_view name, HostEntry kind) {
    namespace fs = std::filesystem;
    const fs::path dir = directory.empty() ? fs::path(".") : directory;
    const fs::path exact = dir / std::string(name);
    std::error_code ec;
    // Errors from these checks are ignored: a failed check counts as a miss and the scan still
    // runs.
    if (kind == HostEntry::Any ? fs::exists(exact, ec) : fs::is_regular_file(exact, ec)) {
        return exact;
    }
    std::optional<std::string> best;
    // A directory that cannot be opened, or an increment that fails, sets ec and ends the loop
    // with whatever was found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        std::error_code typeError;
        if (sameIgnoringCase(entry, name) && (!best || entry < *best) &&
            (kind == HostEntry::Any || it->is_regular_file(typeError))) {
            best = entry;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return dir / *best;
}

} // namespace compiler
