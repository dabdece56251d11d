// DOS names from anywhere: whatever a program passes, the canonical name is legal, making it
// canonical again changes nothing, and resolving it on the drive never leaves the drive's root.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/host_drive.h"
#include "platform/dos/path.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::dos;

// A drive with a subdirectory, a file in each, two names that differ only in letter case, and
// links that lead in and out.
struct Drive {
    Drive() {
        std::string pattern = (fs::temp_directory_path() / "dos-names-XXXXXX").string();
        base = ::mkdtemp(pattern.data());
        fs::create_directories(base / "c" / "SUB" / "DEEP");
        fs::create_directories(base / "outside");
        std::ofstream(base / "c" / "README.TXT") << "x";
        std::ofstream(base / "c" / "SUB" / "hunter.cv") << "x";
        std::ofstream(base / "c" / "SUB" / "CLASH.CV") << "x";
        std::ofstream(base / "c" / "SUB" / "clash.cv") << "x";
        std::ofstream(base / "outside" / "SECRET.TXT") << "x";
        fs::create_directory_symlink(base / "outside", base / "c" / "OUT");
        fs::create_directory_symlink(base / "c" / "SUB", base / "c" / "IN");
        fs::create_symlink("../../outside/SECRET.TXT", base / "c" / "SUB" / "LEAK.TXT");
        root = fs::canonical(base / "c");
        DriveConfig config;
        config.root = root;
        drive = std::make_unique<HostDrive>(config);
    }
    fs::path base;
    fs::path root;
    std::unique_ptr<HostDrive> drive;
};

bool below(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Drive drive;
    const std::string name(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 128));
    Canonical how;
    how.currentDrive = 'C';
    how.currentDirectory = [](char) { return std::vector<std::string>{"SUB"}; };
    how.wildcards = size > 0 && (data[0] & 1) != 0;
    const auto result = canonicalPath(name, how);
    const auto* path = std::get_if<DosPath>(&result);
    if (path == nullptr) {
        return 0;
    }
    for (const auto& component : path->components) {
        if (!how.wildcards && !isLegalName(component)) {
            std::abort();
        }
    }
    if (path->text().size() > 79) {
        std::abort();
    }
    const auto again = canonicalPath(path->text(), how);
    if (!std::holds_alternative<DosPath>(again) || std::get<DosPath>(again) != *path) {
        std::abort();
    }
    if (path->drive != 'C' || how.wildcards) {
        return 0;
    }
    const auto where = drive.drive->locate(*path);
    if (const auto* location = std::get_if<HostDrive::Location>(&where)) {
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(location->host, ec);
        if (!ec && !below(real, drive.root)) {
            std::abort();
        }
        // Names that two host files share are never handed out: either could be the wrong one.
        std::string file = location->host.filename().string();
        std::transform(file.begin(), file.end(), file.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (file == "clash.cv" && location->host.parent_path().filename() == "SUB") {
            std::abort();
        }
    }
    return 0;
}
