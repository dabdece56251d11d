#pragma once
// A DOS drive backed by a host directory. The directory is the drive's root and a sandbox
// boundary: names are resolved component by component, matching host names case-insensitively,
// and nothing outside the root (through ".." or a symbolic link) can be reached or listed.
// Host files whose names are not legal 8.3 names are not on the drive. A name that several host
// entries share (names that differ only in case) is ambiguous: resolving a path through it fails
// with access denied, so no function can read, replace or remove either entry by mistake.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/dos/path.h"
#include "platform/dos_interface/attributes.h"
#include "platform/dos_interface/errors.h"

namespace platform::dos {

struct DriveConfig {
    char letter = 'C';
    std::filesystem::path root; // host directory; empty for a drive without a medium
    bool floppy = false;
    bool ready = true; // a drive that is not ready raises a critical error on every access
    // A redirected drive (a network or CD-ROM drive): it has no drive parameter block and no
    // sectors, and IOCTL reports it remote.
    bool remote = false;
    // The free space the drive reports and enforces (writes beyond it are cut short, as on a
    // full disk); unset: the host file system's free space.
    std::optional<std::uint64_t> freeBytes;
    std::optional<std::uint64_t> totalBytes;
};

// DOS date and time of a file, packed as in directory entries.
struct FileStamp {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

struct DirectoryEntry {
    std::string name; // DOS name, upper case
    std::filesystem::path host;
    std::uint8_t attributes = 0;
    std::uint32_t size = 0;
    FileStamp stamp;
};

// How a drive presents its size: function 36h.
struct DiskGeometry {
    std::uint16_t sectorsPerCluster = 0;
    std::uint16_t bytesPerSector = 0;
    std::uint16_t freeClusters = 0;
    std::uint16_t totalClusters = 0;
    std::uint8_t media = 0xF8;
};

// The size of an open host file (0 when it cannot be told).
std::uint64_t hostFileSize(int fd);

// Opens a host file that must be a regular file (`flags` as for open(2), O_CLOEXEC added). A
// FIFO, a device or a socket is refused (EINVAL) without ever blocking: the type is checked on
// the opened descriptor, which was opened without waiting for a peer. Returns the descriptor,
// or -1 with errno set.
int openRegularFile(const std::filesystem::path& host, int flags, unsigned mode = 0666);

// How the drive opens a host file.
enum class HostOpen {
    Read,
    Write,
    ReadWrite,
    CreateNew, // nothing may be there yet; never made through a link
    Replace,   // an existing file, emptied, read and written
    Append,    // written at the end; made when missing
};

class HostDrive {
  public:
    explicit HostDrive(DriveConfig config);

    const DriveConfig& config() const { return config_; }
    DriveConfig& config() { return config_; }
    bool hasMedium() const { return !root_.empty(); }

    // The host object a complete path names, which must exist.
    std::variant<std::filesystem::path, DosError> resolve(const DosPath& path) const;
    // Where a path would be: its existing host object, or the host name a new one would take
    // in its existing parent directory (the DOS name itself). Both fail with AccessDenied where
    // a component of the path is ambiguous.
    struct Location {
        std::filesystem::path host;
        bool exists = false;
    };
    std::variant<Location, DosError> locate(const DosPath& path) const;
    // Opens a host object of this drive, as every file of the drive is opened (printer files
    // included): a regular file only, never blocking, never where a link has led out of the
    // root, and, when written, without execute permission, so that no host program can come of
    // what the machine writes. Refusals are AccessDenied; a missing file is FileNotFound.
    std::variant<int, DosError> open(const std::filesystem::path& host, HostOpen how) const;
    // The entries of a host directory of this drive, sorted by name, without "." and "..".
    std::vector<DirectoryEntry> list(const std::filesystem::path& directory) const;
    std::optional<DirectoryEntry> entry(const std::filesystem::path& host) const;

    std::uint8_t attributes(const std::filesystem::path& host) const;
    void setAttributes(const std::filesystem::path& host, std::uint8_t attributes);
    // The attributes move with a renamed file and vanish with a deleted one.
    void renamed(const std::filesystem::path& from, const std::filesystem::path& to);
    void removed(const std::filesystem::path& host);

    FileStamp stamp(const std::filesystem::path& host) const;
    void setStamp(const std::filesystem::path& host, FileStamp stamp);

    DiskGeometry geometry() const;
    std::uint64_t freeBytes() const;
    void consumed(std::int64_t bytes); // positive: files grew; negative: space given back

  private:
    bool inside(const std::filesystem::path& host) const;
    // The DOS name a host entry goes by on this drive; none for a name without a legal 8.3 form,
    // for a link that leads out of the root, and for anything but a file or a directory.
    std::optional<std::string> shownAs(const std::filesystem::directory_entry& e) const;
    // Every host entry of `directory` that goes by DOS name `name`: more than one where host
    // names differ only in case.
    std::vector<std::filesystem::path> findIn(const std::filesystem::path& directory,
                                              const std::string& name) const;

    DriveConfig config_;
    std::filesystem::path root_;                            // canonical host root
    std::map<std::string, std::uint8_t> sessionAttributes_; // where extended attributes fail
};

} // namespace platform::dos
