/*
 * Serves the DOS file and directory functions on host directories. Each drive letter maps to a
 * HostDrive, and FileSystem also keeps a list of character devices, a current directory per drive
 * and a list of directories searched by find-first. Most handlers run in the same order:
 * canonicalize the guest name, make the drive ready (asking the INT 24h handler while it is not),
 * locate the host path, do the host operation, then report through fail or succeed. Drive
 * parameter blocks are built in guest memory and chained from the list of lists, and find-next
 * state lives in the DTA.
 */
#include "platform/dos/file_system.h"

#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/process_control.h"

namespace platform::dos {

namespace fs = std::filesystem;

namespace {

// Critical error number passed in DI to INT 24h when a drive has no medium or is not ready.
constexpr std::uint8_t kCriticalNotReady = 0x02;

// Host file name for printer n when none is configured, e.g. n = 2 gives "printer-lpt2.txt".
std::string printerFile(int n) {
    return "printer-lpt" + std::to_string(n) + ".txt";
}

} // namespace

// Slots 0–25 are indexed by letter - 'A'. Configs whose letter is outside A–Z are ignored, and a
// later config for the same letter replaces an earlier one.
FileSystem::FileSystem(Machine& machine, const std::vector<DriveConfig>& drives,
                       ProcessControl& processes)
    : DosPart(machine), processes_(processes) {
    drives_.resize(26);
    for (const auto& d : drives) {
        const char letter = upperCase(d.letter);
        if (letter >= 'A' && letter <= 'Z') {
            drives_[static_cast<std::size_t>(letter - 'A')] = std::make_unique<HostDrive>(d);
        }
    }
}

void FileSystem::addStandardDevices(std::unique_ptr<CharacterDevice> console,
                                    const std::array<std::filesystem::path, 3>& printers,
                                    const std::vector<DriveConfig>& drives) {
    // Printers without a configured destination write into the root of the first drive that has a
    // non-empty root; with no such drive the destination stays empty.
    std::filesystem::path printerDirectory;
    for (const auto& d : drives) {
        if (!d.root.empty()) {
            printerDirectory = d.root;
            break;
        }
    }
    // The order is console, NUL, LPT1–3, AUX, COM1–4. Lookups return the first device with a
    // matching name, so a device appended later by addDevice cannot shadow one of these names.
    devices_.push_back(std::move(console));
    devices_.push_back(std::make_unique<NulDevice>());
    for (int n = 1; n <= 3; ++n) {
        auto destination = printers[static_cast<std::size_t>(n - 1)];
        if (destination.empty() && !printerDirectory.empty()) {
            destination = printerDirectory / printerFile(n);
        }
        devices_.push_back(
            std::make_unique<PrinterDevice>("LPT" + std::to_string(n), std::move(destination)));
    }
    devices_.push_back(std::make_unique<SerialDevice>("AUX"));
    for (int n = 1; n <= 4; ++n) {
        devices_.push_back(std::make_unique<SerialDevice>("COM" + std::to_string(n)));
    }
}

void FileSystem::addDevice(std::unique_ptr<CharacterDevice> device) {
    devices_.push_back(std::move(device));
}

CharacterDevice* FileSystem::device(std::string_view name) {
    for (const auto& d : devices_) {
        if (d->name() == name) {
            return d.get();
        }
    }
    return nullptr;
}

// Blocks are placed back to back from first, kSize bytes apart, and each unit number is the
// block's index. The last block keeps next = FFFF:FFFF, which ends the walk in
// driveParameterBlock.
void FileSystem::buildDriveParameterBlocks(FarPtr first) {
    Memory& m = machine_.memory();
    auto lol = listOfLists();
    // A drive parameter block for every drive of its own (redirected ones have none), chained
    // in drive order.
    std::uint8_t blockDevices = 0;
    FarPtr previous{};
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        if (!drives_[i] || drives_[i]->config().remote) {
            continue;
        }
        const FarPtr at =
            first + static_cast<std::uint16_t>(blockDevices * DriveParameterBlock::kSize);
        DriveParameterBlock dpb(m, at);
        const DiskGeometry g = drives_[i]->geometry();
        dpb.setDrive(static_cast<std::uint8_t>(i));
        dpb.setUnit(blockDevices);
        dpb.setBytesPerSector(g.bytesPerSector);
        // For 4 sectors per cluster the mask is 3 and the shift 2. For a count that is not a power
        // of two, the shift rounds log2 up.
        dpb.setClusterMask(static_cast<std::uint8_t>(g.sectorsPerCluster - 1));
        std::uint8_t shift = 0;
        while ((1u << shift) < g.sectorsPerCluster) {
            ++shift;
        }
        dpb.setClusterShift(shift);
        dpb.setReservedSectors(1);
        dpb.setFatCount(2);
        dpb.setRootEntries(drives_[i]->config().floppy ? 224 : 512);
        // The layout is fixed. A floppy has 1 reserved sector + 2 × 9 FAT sectors, so its
        // directory starts at 19, and 224 entries of 32 bytes fill 14 sectors of 512 bytes, giving
        // data at 33. A hard drive has its directory at 513 and data at 513 + 32 = 545.
        dpb.setFirstDataSector(drives_[i]->config().floppy ? 33 : 1 + 2 * 256 + 32);
        // Clusters are numbered from 2, so the highest cluster number is the total plus 1.
        dpb.setHighestCluster(static_cast<std::uint16_t>(g.totalClusters + 1));
        dpb.setSectorsPerFat(drives_[i]->config().floppy ? 9 : 256);
        dpb.setFirstDirectorySector(drives_[i]->config().floppy ? 19 : 1 + 2 * 256);
        dpb.setMedia(g.media);
        dpb.setAccessed(0xFF);
        dpb.setNext(FarPtr{0xFFFF, 0xFFFF});
        dpb.setFreeClusters(g.freeClusters);
        // The first block is linked from the list of lists; every later block is linked from the
        // previous block's next field.
        if (blockDevices == 0) {
            lol.setFirstDpb(at);
        } else {
            DriveParameterBlock(m, previous).setNext(at);
        }
        previous = at;
        ++blockDevices;
    }
    lol.setBlockDevices(blockDevices);
}

// Host directory of the current directory on the current drive. Returns nullopt when that drive
// has no HostDrive or when resolving the directory gives an error.
std::optional<std::filesystem::path> FileSystem::currentHostDirectory() {
    DosPath current;
    current.drive = static_cast<char>('A' + dataArea().currentDrive());
    current.components = currentDirectories_[static_cast<std::size_t>(current.drive - 'A')];
    if (HostDrive* d = drive(current.drive)) {
        if (auto dir = d->resolve(current); std::holds_alternative<std::filesystem::path>(dir)) {
            return std::get<std::filesystem::path>(dir);
        }
    }
    return std::nullopt;
}

HostDrive* FileSystem::drive(char letter) {
    const char d = upperCase(letter);
    if (d < 'A' || d > 'Z') {
        return nullptr;
    }
    return drives_[static_cast<std::size_t>(d - 'A')].get();
}

// Returns nullopt for an invalid name, an unknown drive or a locate error. The returned path may
// still name nothing that exists yet.
std::optional<std::filesystem::path> FileSystem::hostPath(std::string_view dosName) {
    const auto path = canonical(dosName);
    if (!std::holds_alternative<DosPath>(path)) {
        return std::nullopt;
    }
    const auto& p = std::get<DosPath>(path);
    HostDrive* d = drive(p.drive);
    if (d == nullptr) {
        return std::nullopt;
    }
    auto where = d->locate(p);
    if (!std::holds_alternative<HostDrive::Location>(where)) {
        return std::nullopt;
    }
    return std::get<HostDrive::Location>(where).host;
}

// Returns an empty path when there is no LPTn device or it is not a PrinterDevice.
std::filesystem::path FileSystem::printerDestination(int n) {
    const std::string name = "LPT" + std::to_string(n);
    for (const auto& d : devices_) {
        if (d->name() == name) {
            if (const auto* printer = dynamic_cast<const PrinterDevice*>(d.get())) {
                return printer->destination();
            }
        }
    }
    return {};
}

// The lambda captures this and indexes by d - 'A', so it expects an uppercase letter, and the
// rules must not outlive this FileSystem.
Canonical FileSystem::canonicalRules(bool wildcards) {
    Canonical how;
    how.currentDrive = static_cast<char>('A' + dataArea().currentDrive());
    how.currentDirectory = [this](char d) {
        return currentDirectories_[static_cast<std::size_t>(d - 'A')];
    };
    how.wildcards = wildcards;
    return how;
}

std::variant<DosPath, DosError> FileSystem::canonical(std::string_view name, bool wildcards) {
    return canonicalPath(name, canonicalRules(wildcards));
}

// Calls INT 24h on a copy of the registers: AH flags, AL drive, DI error code, BP:SI the NUL
// device header from the list of lists. The critical-error flag is set only during the call. A
// reply of 1 (retry) or 2 (terminate) is returned as is; any other reply, ignore included, becomes
// 3 (fail).
std::uint8_t FileSystem::criticalError(Registers& r, std::uint8_t driveNumber, bool writing,
                                       std::uint8_t errorCode) {
    auto area = dataArea();
    Registers e = r;
    // Bits: 0 write, 1-2 area (3: data), 3 fail allowed, 4 retry allowed; ignore is not.
    e.setAh(static_cast<std::uint8_t>((writing ? 0x01 : 0x00) | 0x06 | 0x08 | 0x10));
    e.setAl(driveNumber);
    e.di = errorCode;
    const FarPtr device = listOfLists().nulDevice();
    e.bp = device.segment;
    e.si = device.offset;
    area.setErrorDrive(driveNumber);
    area.setCriticalError(1);
    {
        // The handler runs outside DOS: it may call the console functions.
        InDosHold outside(*this, -1);
        machine_.interrupt(0x24, e);
    }
    area.setCriticalError(0);
    const std::uint8_t action = e.al();
    return action == 1 || action == 2 ? action : 3;
}

// Keeps asking the handler while the drive is not ready or has no medium, and each retry checks
// again. If terminate returns, or the reply is fail, the result is FailOnCriticalError.
std::variant<HostDrive*, DosError> FileSystem::readyDrive(Registers& r, char letter, bool writing) {
    HostDrive* d = drive(letter);
    if (d == nullptr) {
        return DosError::InvalidDrive;
    }
    while (!d->config().ready || !d->hasMedium()) {
        const std::uint8_t action =
            criticalError(r, static_cast<std::uint8_t>(letter - 'A'), writing, kCriticalNotReady);
        if (action == 2) {
            processes_.terminate(0, TerminationType::CriticalError);
        }
        if (action != 1) {
            return DosError::FailOnCriticalError;
        }
    }
    return d;
}

// The root always counts as present. Any other directory must resolve and be a host directory; an
// error from is_directory counts as missing.
DosError FileSystem::missingDirectory(HostDrive& d, const DosPath& directory) {
    if (directory.isRoot()) {
        return DosError::None;
    }
    auto found = d.resolve(directory);
    std::error_code ec;
    if (std::holds_alternative<DosError>(found) ||
        !fs::is_directory(std::get<fs::path>(found), ec)) {
        return DosError::PathNotFound;
    }
    return DosError::None;
}

// Callers return at once on nullopt without reporting an error of their own, because each failing
// step has already reported it through valueOr.
std::optional<FileSystem::Named> FileSystem::named(Registers& r, FarPtr at, bool writing,
                                                   bool wildcards) {
    auto path = canonical(readAsciiz(machine_.memory(), at), wildcards);
    const DosPath* p = valueOr(r, path);
    if (p == nullptr) {
        return std::nullopt;
    }
    auto ready = readyDrive(r, p->drive, writing);
    HostDrive** d = valueOr(r, ready);
    if (d == nullptr) {
        return std::nullopt;
    }
    // A pattern names no host object: only the directory it searches is looked up.
    auto where = (*d)->locate(wildcards && !p->isRoot() ? p->parent() : *p);
    const HostDrive::Location* location = valueOr(r, where);
    if (location == nullptr) {
        return std::nullopt;
    }
    return Named{*p, *d, *location};
}

// The name is read from DS:DX. A target that is located but does not exist fails with the caller's
// code.
std::optional<FileSystem::Named> FileSystem::existing(Registers& r, bool writing,
                                                      DosError missing) {
    auto target = named(r, r.dsdx(), writing);
    if (target && !target->location.exists) {
        fail(r, missing);
        return std::nullopt;
    }
    return target;
}

// Matches the base name before the first dot and ignores the directory, so "C:\SUB\NUL.TXT" names
// NUL. PRN is treated as LPT1.
CharacterDevice* FileSystem::deviceNamed(const DosPath& path) {
    if (path.isRoot()) {
        return nullptr;
    }
    std::string base = path.last().substr(0, path.last().find('.'));
    if (base == "PRN") {
        base = "LPT1";
    }
    for (const auto& d : devices_) {
        if (d->name() == base) {
            return d.get();
        }
    }
    return nullptr;
}

// DL is 0-based. A drive out of range or without a config leaves the current drive unchanged, and
// AL receives the last drive in every case.
void FileSystem::selectDrive(Registers& r) {
    const std::uint8_t d = r.dl();
    if (d < 26 && drives_[d]) {
        dataArea().setCurrentDrive(d);
    }
    r.setAl(listOfLists().lastDrive());
}

// Directories and read-only files are refused. The size is read before unlink so that the free
// space can be given back; if the size cannot be read, nothing is given back.
void FileSystem::deleteFile(Registers& r) {
    const auto target = existing(r, true, DosError::FileNotFound);
    if (!target) {
        return;
    }
    const auto& [path, disk, where] = *target;
    const std::uint8_t attributes = disk->attributes(where.host);
    if (path.isRoot() || (attributes & (attribute::kDirectory | attribute::kReadOnly)) != 0) {
        fail(r, DosError::AccessDenied);
        return;
    }
    std::error_code ec;
    const auto size = fs::file_size(where.host, ec);
    if (::unlink(where.host.c_str()) != 0) {
        fail(r, DosError::AccessDenied);
        return;
    }
    disk->consumed(-static_cast<std::int64_t>(ec ? 0 : size));
    disk->removed(where.host);
    succeed(r);
}

// AL 0 reads the attributes and AL 1 sets them. Setting counts as a write when the drive's
// readiness is checked.
void FileSystem::fileAttributes(Registers& r) {
    const std::uint8_t function = r.al();
    if (function > 1) {
        fail(r, DosError::InvalidFunction);
        return;
    }
    const auto target = existing(r, function == 1, DosError::FileNotFound);
    if (!target) {
        return;
    }
    const auto& [path, disk, where] = *target;
    if (path.isRoot()) {
        fail(r, DosError::FileNotFound);
        return;
    }
    if (function == 0) {
        // The attributes are returned in both CX and AX.
        r.cx = disk->attributes(where.host);
        r.ax = r.cx;
        succeed(r);
        return;
    }
    // Any bit in CL outside kChangeable is refused; CH is ignored.
    if ((r.cx & ~attribute::kChangeable & 0xFF) != 0) {
        fail(r, DosError::AccessDenied);
        return;
    }
    disk->setAttributes(where.host, static_cast<std::uint8_t>(r.cx));
    succeed(r);
}

// The old name is at DS:DX and the new name at ES:DI. Both must canonicalize, be on the same
// drive, and the source must resolve before the root check and the target locate run.
void FileSystem::renameFile(Registers& r) {
    Memory& m = machine_.memory();
    auto fromPath = canonical(readAsciiz(m, r.dsdx()));
    const DosPath* from = valueOr(r, fromPath);
    if (from == nullptr) {
        return;
    }
    auto toPath = canonical(readAsciiz(m, r.esdi()));
    const DosPath* to = valueOr(r, toPath);
    if (to == nullptr) {
        return;
    }
    if (from->drive != to->drive) {
        fail(r, DosError::NotSameDevice);
        return;
    }
    auto ready = readyDrive(r, from->drive, true);
    HostDrive** d = valueOr(r, ready);
    if (d == nullptr) {
        return;
    }
    auto found = (*d)->resolve(*from);
    const fs::path* host = valueOr(r, found);
    if (host == nullptr) {
        return;
    }
    if (from->isRoot() || to->isRoot()) {
        fail(r, DosError::AccessDenied);
        return;
    }
    // Fails for a directory on the way that is missing (3) or ambiguous (5).
    auto target = (*d)->locate(*to);
    const HostDrive::Location* location = valueOr(r, target);
    if (location == nullptr) {
        return;
    }
    const bool directory = ((*d)->attributes(*host) & attribute::kDirectory) != 0;
    // A directory keeps its place; an existing name is never replaced.
    if ((location->exists && location->host != *host) ||
        (directory && from->parent() != to->parent()) || deviceNamed(*to) != nullptr) {
        fail(r, DosError::AccessDenied);
        return;
    }
    if (::rename(host->c_str(), location->host.c_str()) != 0) {
        fail(r, DosError::AccessDenied);
        return;
    }
    (*d)->renamed(*host, location->host);
    succeed(r);
}

// Every refusal gives AccessDenied: the root, an existing target, a device name, directory text
// longer than 64 characters, or a failing mkdir.
void FileSystem::makeDirectory(Registers& r) {
    const auto target = named(r, r.dsdx(), true);
    if (!target) {
        return;
    }
    const auto& [path, disk, where] = *target;
    if (path.isRoot() || where.exists || deviceNamed(path) != nullptr ||
        path.directoryText().size() > 64 || ::mkdir(where.host.c_str(), 0777) != 0) {
        fail(r, DosError::AccessDenied);
        return;
    }
    succeed(r);
}

void FileSystem::removeDirectory(Registers& r) {
    const auto target = existing(r, true, DosError::PathNotFound);
    if (!target) {
        return;
    }
    const auto& [path, disk, where] = *target;
    // Only the drive's exact current directory is refused; its parent directories are not checked
    // here.
    if (path.components == currentDirectories_[static_cast<std::size_t>(path.drive - 'A')]) {
        fail(r, DosError::CurrentDirectory);
        return;
    }
    if (path.isRoot() || (disk->attributes(where.host) & attribute::kDirectory) == 0 ||
        ::rmdir(where.host.c_str()) != 0) {
        fail(r, DosError::AccessDenied);
        return;
    }
    disk->removed(where.host);
    succeed(r);
}

// Changes the current directory of the named drive only; the current drive stays as it is.
void FileSystem::changeDirectory(Registers& r) {
    const auto target = named(r, r.dsdx(), false);
    if (!target) {
        return;
    }
    const auto& [path, disk, where] = *target;
    if (const DosError e = missingDirectory(*disk, path); e != DosError::None) {
        fail(r, e);
        return;
    }
    currentDirectories_[static_cast<std::size_t>(path.drive - 'A')] = path.components;
    succeed(r);
}

// DL 0 means the current drive and DL 1 means A. The buffer at DS:SI receives the directory text
// without its first character, and AX is 0100h on success.
void FileSystem::currentDirectory(Registers& r) {
    const char letter = r.dl() == 0 ? static_cast<char>('A' + dataArea().currentDrive())
                                    : static_cast<char>('A' + r.dl() - 1);
    if (drive(letter) == nullptr) {
        fail(r, DosError::InvalidDrive);
        return;
    }
    DosPath p;
    p.drive = letter;
    p.components = currentDirectories_[static_cast<std::size_t>(letter - 'A')];
    writeAsciiz(machine_.memory(), r.dssi(), p.directoryText().substr(1));
    r.ax = 0x0100;
    succeed(r);
}

// A bad or unready drive gives AX = FFFF, and no other failure flag is set. On success AX holds
// sectors per cluster, BX free clusters, CX bytes per sector and DX total clusters.
void FileSystem::freeSpace(Registers& r) {
    const char letter = r.dl() == 0 ? static_cast<char>('A' + dataArea().currentDrive())
                                    : static_cast<char>('A' + r.dl() - 1);
    auto ready = readyDrive(r, letter, false);
    if (!std::holds_alternative<HostDrive*>(ready)) {
        r.ax = 0xFFFF;
        return;
    }
    const DiskGeometry g = std::get<HostDrive*>(ready)->geometry();
    r.ax = g.sectorsPerCluster;
    r.bx = g.freeClusters;
    r.cx = g.bytesPerSector;
    r.dx = g.totalClusters;
}

// Always fails with the carry set. AL is clamped to 26, so any drive past Z maps to '[', which
// drive() rejects, giving 0101h.
void FileSystem::absoluteDisk(Registers& r) {
    // AH: what the disk driver reports (01h bad command, 80h no answer); AL: the critical error
    // number (01h unknown unit, 02h not ready, 03h unknown command).
    std::uint16_t error = 0x0103; // a drive of host files has no sectors to read or write
    HostDrive* d = drive(static_cast<char>('A' + std::min<std::uint8_t>(r.al(), 26)));
    if (d == nullptr) {
        error = 0x0101;
    } else if (!d->config().ready || !d->hasMedium()) {
        error = 0x8002;
    }
    r.ax = error;
    r.setCarry(true);
}

// DL 0 means the current drive, otherwise DL is 1-based. The walk follows the chain until offset
// FFFF, and the free-cluster count is refreshed before DS:BX is returned. A redirected drive has
// no block, so it gets AL = FF.
void FileSystem::driveParameterBlock(Registers& r) {
    const std::uint8_t number =
        r.dl() == 0 ? dataArea().currentDrive() : static_cast<std::uint8_t>(r.dl() - 1);
    auto ready = readyDrive(r, static_cast<char>('A' + number), false);
    if (!std::holds_alternative<HostDrive*>(ready)) {
        r.setAl(0xFF);
        return;
    }
    Memory& m = machine_.memory();
    for (FarPtr at = listOfLists().firstDpb(); at.offset != 0xFFFF;) {
        DriveParameterBlock dpb(m, at);
        if (dpb.drive() == number) {
            const DiskGeometry g = std::get<HostDrive*>(ready)->geometry();
            dpb.setFreeClusters(g.freeClusters);
            r.ds = at.segment;
            r.bx = at.offset;
            r.setAl(0);
            return;
        }
        at = dpb.next();
    }
    r.setAl(0xFF);
}

// Each distinct searched directory gets one slot in searchedDirectories_, and its index is stored
// in the find data so findNext can recover the directory. The list only grows.
void FileSystem::findFirst(Registers& r) {
    const auto target = named(r, r.dsdx(), false, true);
    if (!target) {
        return;
    }
    const auto& [path, disk, where] = *target;
    if (path.isRoot()) {
        fail(r, DosError::NoMoreFiles);
        return;
    }
    const DosPath directory = path.parent();
    if (const DosError e = missingDirectory(*disk, directory); e != DosError::None) {
        fail(r, e);
        return;
    }
    auto known = std::find(searchedDirectories_.begin(), searchedDirectories_.end(), directory);
    if (known == searchedDirectories_.end()) {
        searchedDirectories_.push_back(directory);
        known = searchedDirectories_.end() - 1;
    }
    // The search state is written into the DTA: a 1-based drive, the pattern in 11-character form,
    // the search attributes and entry index 0.
    FindData data(machine_.memory(), dataArea().dta());
    data.setDrive(static_cast<std::uint8_t>(path.drive - 'A' + 1));
    data.setPattern(elevenCharacterForm(path.last()));
    data.setSearchAttributes(r.cl());
    data.setEntryIndex(0);
    data.setDirectory(static_cast<std::uint16_t>(known - searchedDirectories_.begin()));
    if (!findFrom(data, *disk, directory)) {
        fail(r, DosError::NoMoreFiles);
        return;
    }
    succeed(r);
}

// The search state is read back from the current DTA. A bad directory index or a drive number
// outside 1–26 ends the search.
void FileSystem::findNext(Registers& r) {
    FindData data(machine_.memory(), dataArea().dta());
    const std::uint8_t driveNumber = data.drive();
    if (data.directory() >= searchedDirectories_.size() || driveNumber == 0 || driveNumber > 26) {
        fail(r, DosError::NoMoreFiles);
        return;
    }
    auto ready = readyDrive(r, static_cast<char>('A' + driveNumber - 1), false);
    HostDrive** d = valueOr(r, ready);
    if (d == nullptr) {
        return;
    }
    if (!findFrom(data, **d, searchedDirectories_[data.directory()])) {
        fail(r, DosError::NoMoreFiles);
        return;
    }
    succeed(r);
}

// The entries are rebuilt on each call and scanning resumes at the stored entry index, so the list
// order must stay the same between calls. After a match the index points past it; at the end it is
// set to the entry count, so later calls also fail.
bool FileSystem::findFrom(FindData data, HostDrive& d, const DosPath& directory) {
    auto found = d.resolve(directory);
    if (!std::holds_alternative<fs::path>(found)) {
        return false;
    }
    const fs::path host = std::get<fs::path>(found);
    std::vector<DirectoryEntry> entries;
    if (!directory.isRoot()) {
        // A subdirectory starts with its "." and ".." entries.
        for (const char* dots : {".", ".."}) {
            DirectoryEntry e;
            e.name = dots;
            e.attributes = attribute::kDirectory;
            e.stamp = d.stamp(host);
            entries.push_back(e);
        }
    }
    for (auto& e : d.list(host)) {
        entries.push_back(std::move(e));
    }
    const std::string pattern = data.pattern();
    const std::uint8_t wanted = data.searchAttributes();
    for (std::size_t i = data.entryIndex(); i < entries.size(); ++i) {
        const DirectoryEntry& e = entries[i];
        // Dot entries are padded to 11 characters rather than converted, so ".." becomes ".."
        // followed by nine spaces.
        const std::string name11 = e.name[0] == '.' ? (e.name + std::string(11, ' ')).substr(0, 11)
                                                    : elevenCharacterForm(e.name);
        // Hidden, system and directory entries only when asked for; labels only alone.
        const std::uint8_t special =
            e.attributes & (attribute::kHidden | attribute::kSystem | attribute::kDirectory);
        // With the attributes 0, a hidden file is skipped. With 10h, both directories and plain
        // files pass. A search for volume labels alone never matches.
        if (wanted == attribute::kVolumeLabel || (special & ~wanted) != 0 ||
            !matchesPattern(name11, pattern)) {
            continue;
        }
        data.setAttributes(e.attributes);
        data.setTime(e.stamp.time);
        data.setDate(e.stamp.date);
        data.setFileSize(e.size);
        data.setName(e.name);
        data.setEntryIndex(static_cast<std::uint16_t>(i + 1));
        return true;
    }
    data.setEntryIndex(static_cast<std::uint16_t>(entries.size()));
    return false;
}

// Wildcards are allowed. The canonical text is written to ES:DI without checking that anything
// exists.
void FileSystem::trueName(Registers& r) {
    auto path = canonical(readAsciiz(machine_.memory(), r.dssi()), true);
    if (const DosPath* p = valueOr(r, path)) {
        writeAsciiz(machine_.memory(), r.esdi(), p->text());
        succeed(r);
    }
}

} // namespace platform::dos
