/*
 * Maps DOS names onto a host directory tree under one canonical root, and keeps the DOS data the
 * host lacks. A host entry is shown, upper-cased, only when its name is legal and it is a regular
 * file or directory that does not lead out of the root through a link. locate walks a DosPath one
 * component at a time over these names. open then checks that the descriptor it got is still what
 * the path names inside the root. Attributes live in an extended attribute or, when the host
 * refuses that, in a session map that renamed and removed keep in step; stamps, free space and
 * geometry derive from host data or the configuration.
 */
#include "platform/dos/host_drive.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform::dos {

namespace fs = std::filesystem;

// A failed fstat yields 0, so an unreadable descriptor looks like an empty file.
std::uint64_t hostFileSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

int openRegularFile(const fs::path& host, int flags, unsigned mode) {
    // O_NONBLOCK: opening a FIFO does not wait for its other end; O_NOCTTY: a terminal does not
    // become ours.
    const int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    // Anything but a regular file, such as a directory, device or FIFO, is closed again and
    // reported as EINVAL.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Whoever gets the descriptor (a host program, as its standard input) reads as usual.
    if ((flags & O_NONBLOCK) == 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return fd;
}

namespace {

constexpr const char* kAttributeName = "user.DOSATTRIB";

FileStamp toStamp(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900, so a value below 80 falls before 1980. Such times become
    // 1980-01-01 00:00.
    if (local.tm_year < 80) {
        return {0, static_cast<std::uint16_t>((1 << 5) | 1)}; // 1980-01-01 00:00
    }
    // The DOS year field has 7 bits, so years past 2107 are clamped to 2107.
    if (local.tm_year > 80 + 127) {
        local.tm_year = 80 + 127;
    }
    // Example: 2000-03-15 14:30:46 gives time 14<<11 | 30<<5 | 23 = 29655 and date 20<<9 | 3<<5 |
    // 15 = 10351. Odd seconds lose their last bit.
    const auto time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                                 (local.tm_sec / 2));
    const auto date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) |
                                                 ((local.tm_mon + 1) << 5) | local.tm_mday);
    return {time, date};
}

std::time_t fromStamp(FileStamp s) {
    std::tm local{};
    local.tm_year = 80 + (s.date >> 9);
    local.tm_mon = ((s.date >> 5) & 0x0F) - 1;
    local.tm_mday = s.date & 0x1F;
    local.tm_hour = s.time >> 11;
    local.tm_min = (s.time >> 5) & 0x3F;
    local.tm_sec = (s.time & 0x1F) * 2;
    // tm_isdst -1 lets mktime decide whether summer time applies at that local time.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Whether `path` lies in `root` (both canonical).
bool below(const fs::path& path, const fs::path& root) {
    // Compares whole components, so /a/b/c lies in /a/b, but /a/bc does not.
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) {
            return false;
        }
    }
    return true;
}

} // namespace

HostDrive::HostDrive(DriveConfig config) : config_(std::move(config)) {
    if (!config_.root.empty()) {
        std::error_code ec;
        // A root that cannot be resolved leaves root_ empty, and the drive then reports NotReady
        // when opening or locating.
        root_ = fs::canonical(config_.root, ec);
        if (ec) {
            root_.clear();
        }
    }
}

bool HostDrive::inside(const fs::path& host) const {
    std::error_code ec;
    const fs::path real = fs::canonical(host, ec);
    // canonical follows every link, so a link counts as inside only when its final target is under
    // the root. A path that cannot be resolved counts as outside.
    return !ec && below(real, root_);
}

std::optional<std::string> HostDrive::shownAs(const fs::directory_entry& e) const {
    std::string name = upperCase(e.path().filename().string());
    // Host names with no legal DOS form stay hidden.
    if (!isLegalName(name)) {
        return std::nullopt;
    }
    std::error_code ec;
    if (e.is_symlink(ec) && !inside(e.path())) {
        return std::nullopt;
    }
    // status follows links, so a link inside the root shows as the type of its target. Sockets,
    // FIFOs and devices stay hidden.
    const fs::file_type type = e.status(ec).type();
    if (ec || (type != fs::file_type::regular && type != fs::file_type::directory)) {
        return std::nullopt;
    }
    return name;
}

std::variant<int, DosError> HostDrive::open(const fs::path& host, HostOpen how) const {
    // Without a root, nothing can be opened.
    if (root_.empty()) {
        return DosError::NotReady;
    }
    // Never O_TRUNC: the file is emptied only once it is known to be the drive's.
    int flags = 0;
    switch (how) {
    case HostOpen::Read:
        flags = O_RDONLY;
        break;
    case HostOpen::Write:
        flags = O_WRONLY;
        break;
    case HostOpen::ReadWrite:
    case HostOpen::Replace:
        flags = O_RDWR;
        break;
    case HostOpen::CreateNew:
        // CreateNew fails on anything already there, a link included.
        flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
    case HostOpen::Append:
        flags = O_WRONLY | O_APPEND;
        break;
    }
    int fd = openRegularFile(host, flags);
    if (fd < 0 && errno == ENOENT && how == HostOpen::Append) {
        // Made where nothing is; a link that leads nowhere is something (EEXIST).
        fd = openRegularFile(host, flags | O_CREAT | O_EXCL | O_NOFOLLOW);
    }
    if (fd < 0) {
        // Every failure other than a missing file becomes AccessDenied.
        return errno == ENOENT ? DosError::FileNotFound : DosError::AccessDenied;
    }
    // What was opened must be what the path names now, inside the root: a link swapped in
    // between the look-up and the open is caught here.
    struct stat opened {};
    struct stat named {};
    std::error_code ec;
    const fs::path real = fs::canonical(host, ec);
    // The descriptor and the canonical path must have the same device and inode, and that path
    // must lie under the root.
    if (ec || !below(real, root_) || ::fstat(fd, &opened) != 0 ||
        ::stat(real.c_str(), &named) != 0 || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) {
        ::close(fd);
        return DosError::AccessDenied;
    }
    if (how != HostOpen::Read) {
        // A file the machine writes is data: an execute bit on a drive file can only have come
        // from outside the machine, which is what lets EXEC trust it.
        constexpr mode_t kExecute = S_IXUSR | S_IXGRP | S_IXOTH | S_ISUID | S_ISGID;
        // mode & 0666 also clears the set-user and set-group bits. If the bits cannot be changed,
        // the open is refused.
        if ((opened.st_mode & kExecute) != 0 && ::fchmod(fd, opened.st_mode & 0666) != 0) {
            ::close(fd);
            return DosError::AccessDenied;
        }
    }
    // Truncation comes only after the checks above, so a file outside the root is never emptied.
    if (how == HostOpen::Replace && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return DosError::AccessDenied;
    }
    return fd;
}

std::vector<fs::path> HostDrive::findIn(const fs::path& directory, const std::string& name) const {
    std::vector<fs::path> found;
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) {
        // A directory that may be entered but not read: only the DOS spelling can be tried.
        const fs::path exact = directory / name;
        if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec &&
            inside(exact)) {
            found.push_back(exact);
        }
        return found;
    }
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        // Applies the same filter as listing, so a name found here is one the drive shows.
        if (shownAs(*it) == name) {
            found.push_back(it->path());
        }
    }
    return found;
}

std::variant<fs::path, DosError> HostDrive::resolve(const DosPath& path) const {
    auto where = locate(path);
    if (auto* error = std::get_if<DosError>(&where)) {
        return *error;
    }
    const auto& location = std::get<Location>(where);
    // resolve needs the object to exist. locate alone also accepts a missing last component, which
    // is needed for creating.
    if (!location.exists) {
        return DosError::FileNotFound;
    }
    return location.host;
}

std::variant<HostDrive::Location, DosError> HostDrive::locate(const DosPath& path) const {
    if (root_.empty()) {
        return DosError::NotReady;
    }
    fs::path current = root_;
    for (std::size_t i = 0; i < path.components.size(); ++i) {
        const bool last = i + 1 == path.components.size();
        const auto found = findIn(current, path.components[i]);
        if (found.size() > 1) {
            // Host names that differ only in case: which entry DOS means cannot be known, and
            // using either could destroy the other.
            return DosError::AccessDenied;
        }
        if (found.empty()) {
            if (!last) {
                return DosError::PathNotFound;
            }
            // Something the drive does not show (a link that leads out) is in the way.
            std::error_code ec;
            const fs::path there = current / path.components[i];
            if (fs::symlink_status(there, ec).type() != fs::file_type::not_found && !ec) {
                return DosError::AccessDenied;
            }
            // A missing last component yields its path under the DOS spelling, with exists false.
            return Location{there, false};
        }
        std::error_code ec;
        // Every component before the last must be a directory.
        if (!last && !fs::is_directory(found.front(), ec)) {
            return DosError::PathNotFound;
        }
        current = found.front();
    }
    return Location{current, true};
}

std::optional<DirectoryEntry> HostDrive::entry(const fs::path& host) const {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        return std::nullopt;
    }
    DirectoryEntry e;
    e.name = upperCase(host.filename().string());
    e.host = host;
    e.attributes = attributes(host);
    // Directories report size 0, and files of 4 GiB or more report FFFFFFFFh.
    e.size = S_ISDIR(st.st_mode)
                 ? 0
                 : static_cast<std::uint32_t>(std::min<std::uint64_t>(st.st_size, 0xFFFFFFFFu));
    e.stamp = toStamp(st.st_mtime);
    return e;
}

std::vector<DirectoryEntry> HostDrive::list(const fs::path& directory) const {
    // DOS name -> host path, one spelling each: a name that host names differing only in case
    // share is listed once, though the resolver refuses it.
    std::map<std::string, fs::path> names;
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const auto shown = shownAs(*it);
        if (!shown) {
            continue;
        }
        const std::string& name = *shown;
        const fs::path host = it->path();
        const std::string hostName = host.filename().string();
        const auto known = names.find(name);
        // A host name equal to the DOS name wins, and otherwise the smallest one does. readme.txt
        // and Readme.txt both show as README.TXT, and Readme.txt is kept because R sorts before r.
        if (known == names.end()) {
            names.emplace(name, host);
        } else if (hostName == name || (known->second.filename().string() != name &&
                                        hostName < known->second.filename().string())) {
            known->second = host;
        }
    }
    std::vector<DirectoryEntry> entries;
    // The map is ordered, so entries come out sorted by DOS name.
    for (const auto& [name, host] : names) {
        if (auto e = entry(host)) {
            e->name = name;
            entries.push_back(std::move(*e));
        }
    }
    return entries;
}

std::uint8_t HostDrive::attributes(const fs::path& host) const {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        return 0;
    }
    // A file with nothing stored has only the archive bit.
    std::uint8_t stored = attribute::kArchive;
    char value[32] = {};
    const ssize_t n = ::getxattr(host.c_str(), kAttributeName, value, sizeof value - 1);
    // Only a value beginning 0x or 0X is read, as hex. Otherwise the session map is consulted.
    if (n > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        stored = static_cast<std::uint8_t>(std::strtoul(value + 2, nullptr, 16));
    } else if (const auto it = sessionAttributes_.find(host.string());
               it != sessionAttributes_.end()) {
        stored = it->second;
    }
    // Stored bits are limited to the changeable ones. The read-only and directory bits always come
    // from the host mode.
    stored &= attribute::kChangeable;
    // A file without the owner's write bit is read-only, whatever is stored.
    if ((st.st_mode & S_IWUSR) == 0) {
        stored |= attribute::kReadOnly;
    }
    if (S_ISDIR(st.st_mode)) {
        stored = static_cast<std::uint8_t>((stored & ~attribute::kArchive) | attribute::kDirectory);
    }
    return stored;
}

void HostDrive::setAttributes(const fs::path& host, std::uint8_t attributes) {
    attributes &= attribute::kChangeable;
    if (attributes == attribute::kArchive) {
        // What a file without stored attributes has: nothing to keep.
        ::removexattr(host.c_str(), kAttributeName);
        sessionAttributes_.erase(host.string());
        return;
    }
    char value[8];
    // Stored as hex text, so attributes 21h are written as 0x21.
    const int n = std::snprintf(value, sizeof value, "0x%X", attributes);
    // When the host refuses the extended attribute, the value is kept in memory for this session
    // only.
    if (::setxattr(host.c_str(), kAttributeName, value, static_cast<std::size_t>(n), 0) == 0) {
        sessionAttributes_.erase(host.string());
    } else {
        sessionAttributes_[host.string()] = attributes;
    }
}

void HostDrive::renamed(const fs::path& from, const fs::path& to) {
    // Only values held in the session map need moving, since an extended attribute stays on the
    // host file across a rename.
    const auto it = sessionAttributes_.find(from.string());
    if (it != sessionAttributes_.end()) {
        const auto value = it->second;
        sessionAttributes_.erase(it);
        sessionAttributes_[to.string()] = value;
    }
}

void HostDrive::removed(const fs::path& host) {
    sessionAttributes_.erase(host.string());
}

FileStamp HostDrive::stamp(const fs::path& host) const {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        return {};
    }
    return toStamp(st.st_mtime);
}

void HostDrive::setStamp(const fs::path& host, FileStamp stamp) {
    // UTIME_OMIT leaves the access time alone, so only the modification time takes the stamp.
    const timespec times[2] = {{0, UTIME_OMIT}, {fromStamp(stamp), 0}};
    ::utimensat(AT_FDCWD, host.c_str(), times, 0);
}

std::uint64_t HostDrive::freeBytes() const {
    // A configured free size takes precedence and is lowered by consumed. Otherwise the free space
    // is the host's blocks available to unprivileged users.
    if (config_.freeBytes) {
        return *config_.freeBytes;
    }
    struct statvfs vfs {};
    if (root_.empty() || ::statvfs(root_.c_str(), &vfs) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

void HostDrive::consumed(std::int64_t bytes) {
    if (!config_.freeBytes) {
        return;
    }
    // Negative bytes give space back. The count never drops below 0, so 100 free with 150 consumed
    // leaves 0.
    const auto free = static_cast<std::int64_t>(*config_.freeBytes) - bytes;
    config_.freeBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(free, 0));
}

DiskGeometry HostDrive::geometry() const {
    DiskGeometry g;
    g.bytesPerSector = 512;
    if (config_.floppy) {
        // A 1.44 MB diskette.
        g.sectorsPerCluster = 1;
        // 2847 clusters of one 512-byte sector each. Free clusters are capped at that count.
        g.totalClusters = 2847;
        g.media = 0xF0;
        g.freeClusters =
            static_cast<std::uint16_t>(std::min<std::uint64_t>(freeBytes() / 512, g.totalClusters));
        return g;
    }
    std::uint64_t total = config_.totalBytes.value_or(0);
    if (!config_.totalBytes) {
        struct statvfs vfs {};
        if (!root_.empty() && ::statvfs(root_.c_str(), &vfs) == 0) {
            total = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
        }
    }
    const std::uint64_t free = freeBytes();
    // The total is at least the free space, so a configured free size larger than the host disk
    // still fits.
    total = std::max(total, free);
    // The smallest cluster that counts the whole drive in 16 bits, as a FAT16 drive would.
    g.sectorsPerCluster = 1;
    // Example: 100 MiB is 204800 sectors. Two sectors per cluster give 102400 clusters, and four
    // give 51200, which is at most FFF4h, so clusters are 2048 bytes. At 128 sectors per cluster,
    // larger drives are clamped to FFF4h clusters.
    while (g.sectorsPerCluster < 128 && total / (512u * g.sectorsPerCluster) > 0xFFF4) {
        g.sectorsPerCluster = static_cast<std::uint16_t>(g.sectorsPerCluster * 2);
    }
    const std::uint64_t cluster = 512u * g.sectorsPerCluster;
    g.totalClusters = static_cast<std::uint16_t>(std::min<std::uint64_t>(total / cluster, 0xFFF4));
    g.freeClusters = static_cast<std::uint16_t>(std::min<std::uint64_t>(free / cluster, 0xFFF4));
    return g;
}

} // namespace platform::dos
