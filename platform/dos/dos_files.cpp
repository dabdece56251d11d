// DOS: drives, directories, files and devices (functions 29h, 32h, 36h, 39h-47h, 4Eh, 4Fh,
// 56h, 57h, 5Bh, 60h).

#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"

namespace platform::dos {

namespace fs = std::filesystem;

namespace {

// Access code in the low three bits of an open mode: openFile rejects any code above it, and
// createFile gives every handle it makes this mode, even for a file it has just made read-only.
constexpr std::uint8_t kAccessReadWrite = 2;
// Error code put in DI for the INT 24h handler when a drive is not ready or has no medium.
constexpr std::uint8_t kCriticalNotReady = 0x02;

} // namespace

// Builds the rules that canonicalPath resolves names with: the current drive comes from the data
// area (0 is A, so 2 gives 'C'), and each drive's current directory is looked up in
// currentDirectories_ at letter minus 'A'. The lambda captures this, so the returned rules must
// not outlive the Dos.
Canonical Dos::canonicalRules(bool wildcards) {
    Canonical how;
    how.currentDrive = static_cast<char>('A' + dataArea().currentDrive());
    how.currentDirectory = [this](char d) {
        return currentDirectories_[static_cast<std::size_t>(d - 'A')];
    };
    how.wildcards = wildcards;
    return how;
}

// Resolves a name against the current drive and the current directories, passing the wildcards
// choice through to the rules.
std::variant<DosPath, DosError> Dos::canonical(std::string_view name, bool wildcards) {
    return canonicalPath(name, canonicalRules(wildcards));
}

// Raises INT 24h on a copy of the caller's registers, so that the handler's changes never reach r;
// only its answer in AL comes back. The handler gets the drive number (0 is A) in AL, the error
// code in DI and the NUL device header in BP:SI, and can read the error drive and the
// critical-error flag from the data area while it runs.
std::uint8_t Dos::criticalError(Registers& r, std::uint8_t driveNumber, bool writing,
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
        // The braces end the InDOS hold before the critical-error flag is cleared below.
        machine_.interrupt(0x24, e);
    }
    area.setCriticalError(0);
    const std::uint8_t action = e.al();
    // Retry (1) and terminate (2) pass through; any other answer, ignore (0) included, becomes
    // fail (3).
    return action == 1 || action == 2 ? action : 3;
}

// Fails at once with InvalidDrive for a letter without a drive, with no critical error. Otherwise
// it asks INT 24h for as long as the drive is not ready or has no medium: retry checks again, so a
// handler that always retries keeps looping until the drive's state changes.
std::variant<HostDrive*, DosError> Dos::readyDrive(Registers& r, char letter, bool writing) {
    HostDrive* d = drive(letter);
    if (d == nullptr) {
        return DosError::InvalidDrive;
    }
    while (!d->config().ready || !d->hasMedium()) {
        const std::uint8_t action =
            criticalError(r, static_cast<std::uint8_t>(letter - 'A'), writing, kCriticalNotReady);
        if (action == 2) {
            // Abort ends the current program with the critical-error termination type.
            terminate(0, TerminationType::CriticalError);
        }
        if (action != 1) {
            return DosError::FailOnCriticalError;
        }
    }
    return d;
}

// A handle with no drive needs no check. For a file, the drive is checked on each call, so a
// medium taken out after the file was opened still raises a critical error; valueOr puts a failure
// into r.
bool Dos::fileDriveReady(Registers& r, const OpenFile& file, bool writing) {
    if (file.drive == nullptr) {
        return true;
    }
    auto ready = readyDrive(r, file.path.drive, writing);
    return valueOr(r, ready) != nullptr;
}

// The root always exists. Any other directory must resolve on the host and be a directory there; a
// resolve error or a plain file both give PathNotFound, not the resolver's own code. The
// error_code keeps is_directory from throwing.
DosError Dos::missingDirectory(HostDrive& d, const DosPath& directory) {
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

// Turns the ASCIIZ name at `at` into a canonical path, a ready drive and its host location,
// running the critical-error loop on the way. On failure the error is already in r and the result
// is empty, so callers just return.
std::optional<Dos::Named> Dos::named(Registers& r, FarPtr at, bool writing, bool wildcards) {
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

// Like named for DS:DX without wildcards, but a name that resolves to nothing fails with the
// caller's chosen error: FileNotFound for files, PathNotFound for directories.
std::optional<Dos::Named> Dos::existing(Registers& r, bool writing, DosError missing) {
    auto target = named(r, r.dsdx(), writing);
    if (target && !target->location.exists) {
        fail(r, missing);
        return std::nullopt;
    }
    return target;
}

// Fills the system file table slot first and then looks for a free entry in the current PSP. When
// the PSP has none, the error from newHandle stays in r and releaseFile takes the slot back,
// closing the host descriptor once no reference remains.
void Dos::handOut(Registers& r, std::uint8_t number, OpenFile file) {
    files_[number] = std::move(file);
    auto handle = newHandle(number);
    if (const std::uint16_t* h = valueOr(r, handle)) {
        r.ax = *h;
        succeed(r);
    } else {
        releaseFile(number);
    }
}

// Looks up BX through the current PSP and fails with InvalidHandle when it leads to no open file.
Dos::OpenFile* Dos::handleFile(Registers& r) {
    OpenFile* f = fileOf(r.bx);
    if (f == nullptr) {
        fail(r, DosError::InvalidHandle);
    }
    return f;
}

// Only the last component up to its first dot counts, and the directory part is ignored. So
// "C:\ANY\CON.TXT" names the same device as "CON", and "PRN" is matched as LPT1; the root never
// names a device.
CharacterDevice* Dos::deviceNamed(const DosPath& path) {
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

// The lowest empty slot of the system file table. Its index is what a PSP handle entry stores,
// which is why it fits in a byte.
std::optional<std::uint8_t> Dos::newFileNumber() {
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (!files_[i]) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return std::nullopt;
}

// Scans the current PSP's handle table from 0 and takes the first free entry, which then holds the
// file table slot number. Example: with entries 0 to 4 in use, the new handle is 5.
std::variant<std::uint16_t, DosError> Dos::newHandle(std::uint8_t file) {
    Psp psp(machine_.memory(), currentPsp());
    for (std::uint16_t h = 0; h < psp.handleCount(); ++h) {
        if (psp.handle(h) == Psp::kFreeHandle) {
            psp.setHandle(h, file);
            return h;
        }
    }
    return DosError::TooManyOpenFiles;
}

// The PSP entry gives a slot number. A number past the table or an empty slot gives null, so a
// free PSP entry never yields a file.
Dos::OpenFile* Dos::fileOf(std::uint16_t handle) {
    const std::uint8_t n = Psp(machine_.memory(), currentPsp()).handle(handle);
    if (n >= files_.size() || !files_[n]) {
        return nullptr;
    }
    return &*files_[n];
}

// Drops one reference and does nothing for a bad or empty slot. Only the last reference closes the
// host descriptor, and only then does a file that was written on a drive get its archive bit.
// Device entries have no descriptor and skip the close.
void Dos::releaseFile(std::uint8_t n) {
    if (n >= files_.size() || !files_[n]) {
        return;
    }
    OpenFile& f = *files_[n];
    if (--f.references > 0) {
        return;
    }
    if (f.fd >= 0) {
        ::close(f.fd);
        if (f.written && f.drive != nullptr) {
            f.drive->setAttributes(f.host, static_cast<std::uint8_t>(f.drive->attributes(f.host) |
                                                                     attribute::kArchive));
        }
    }
    files_[n].reset();
}

// Works on any PSP, not only the current one. The PSP entry is freed before the slot is released.
void Dos::closeHandle(std::uint16_t pspSegment, std::uint16_t handle) {
    Psp psp(machine_.memory(), pspSegment);
    const std::uint8_t n = psp.handle(handle);
    psp.setHandle(handle, Psp::kFreeHandle);
    releaseFile(n);
}

// Serves create (mustBeNew false) and create-new (true). The root and requests with the directory
// or volume-label attribute are refused, and a device name opens the device instead of a file. An
// existing file is refused by create-new, or when it is a directory or read-only; otherwise it is
// truncated, else made. A failure before handOut leaves nothing to undo, because the slot stays
// empty until then.
void Dos::createFile(Registers& r, bool mustBeNew) {
    const auto target = named(r, r.dsdx(), true);
    if (!target) {
        return;
    }
    const auto& [path, disk, where] = *target;
    if (path.isRoot() || (r.cx & (attribute::kDirectory | attribute::kVolumeLabel)) != 0) {
        fail(r, DosError::AccessDenied);
        return;
    }
    const auto number = newFileNumber();
    if (!number) {
        fail(r, DosError::TooManyOpenFiles);
        return;
    }
    OpenFile f;
    f.mode = kAccessReadWrite;
    f.path = path;
    if (CharacterDevice* device = deviceNamed(path)) {
        f.device = device;
        f.deviceInfo = device->info();
        handOut(r, *number, std::move(f));
        return;
    }
    if (where.exists) {
        if (mustBeNew) {
            fail(r, DosError::FileExists);
            return;
        }
        if ((disk->attributes(where.host) & (attribute::kDirectory | attribute::kReadOnly)) != 0) {
            fail(r, DosError::AccessDenied);
            return;
        }
    }
    std::error_code ec;
    // The old size is read before the open truncates the file. If it cannot be read, ec is set and
    // nothing is credited below.
    const std::uint64_t oldSize = where.exists ? fs::file_size(where.host, ec) : 0;
    auto opened = disk->open(where.host, where.exists ? HostOpen::Replace : HostOpen::CreateNew);
    if (std::holds_alternative<DosError>(opened)) {
        fail(r, DosError::AccessDenied);
        return;
    }
    f.fd = std::get<int>(opened);
    // A negative amount gives space back: replacing a 1000-byte file calls consumed(-1000).
    disk->consumed(-static_cast<std::int64_t>(ec ? 0 : oldSize));
    // Only the changeable bits of CX are kept, and archive is always added, so a file made
    // read-only still gets a read/write handle here.
    disk->setAttributes(where.host, static_cast<std::uint8_t>((r.cx & attribute::kChangeable) |
                                                              attribute::kArchive));
    f.drive = disk;
    f.host = where.host;
    handOut(r, *number, std::move(f));
}

// Checks the access code before the name is read, so a bad mode fails with InvalidAccess even for
// a name that does not exist. The whole of AL, upper bits included, is kept as the handle's mode.
// The drive is checked as for a read, whatever the access asked for.
void Dos::openFile(Registers& r) {
    const std::uint8_t mode = r.al();
    if ((mode & 0x07) > kAccessReadWrite) {
        fail(r, DosError::InvalidAccess);
        return;
    }
    const auto target = named(r, r.dsdx(), false);
    if (!target) {
        return;
    }
    const auto& [path, disk, where] = *target;
    const auto number = newFileNumber();
    if (!number) {
        fail(r, DosError::TooManyOpenFiles);
        return;
    }
    OpenFile f;
    f.mode = mode;
    f.path = path;
    if (CharacterDevice* device = path.isRoot() ? nullptr : deviceNamed(path)) {
        f.device = device;
        f.deviceInfo = device->info();
        handOut(r, *number, std::move(f));
        return;
    }
    if (!where.exists) {
        fail(r, DosError::FileNotFound);
        return;
    }
    // A directory never opens, and a read-only file opens only without write access.
    const std::uint8_t attributes = disk->attributes(where.host);
    if ((attributes & attribute::kDirectory) != 0 ||
        (canWrite(mode) && (attributes & attribute::kReadOnly) != 0)) {
        fail(r, DosError::AccessDenied);
        return;
    }
    const HostOpen how = (mode & 0x07) == kAccessRead    ? HostOpen::Read
                         : (mode & 0x07) == kAccessWrite ? HostOpen::Write
                                                         : HostOpen::ReadWrite;
    auto opened = disk->open(where.host, how);
    if (std::holds_alternative<DosError>(opened)) {
        fail(r, DosError::AccessDenied);
        return;
    }
    f.fd = std::get<int>(opened);
    f.drive = disk;
    f.host = where.host;
    handOut(r, *number, std::move(f));
}

// Checks BX before closing, because closeHandle itself does not check it.
void Dos::closeFile(Registers& r) {
    if (fileOf(r.bx) == nullptr) {
        fail(r, DosError::InvalidHandle);
        return;
    }
    closeHandle(currentPsp(), r.bx);
    succeed(r);
}

// Reads at the handle's own position with pread, so handles that share a slot through duplication
// also share one position. At end of file it reads 0 bytes and still succeeds. Only the bytes read
// are copied to DS:DX, and the position moves on by that count.
void Dos::readFile(Registers& r) {
    OpenFile* f = handleFile(r);
    if (f == nullptr) {
        return;
    }
    if (!canRead(f->mode)) {
        fail(r, DosError::AccessDenied);
        return;
    }
    std::vector<std::uint8_t> buffer(r.cx);
    std::size_t n = 0;
    if (f->device != nullptr) {
        n = f->device->read(machine_, buffer);
    } else {
        if (!fileDriveReady(r, *f, false)) {
            return;
        }
        const ssize_t got = ::pread(f->fd, buffer.data(), buffer.size(), f->position);
        if (got < 0) {
            fail(r, DosError::AccessDenied);
            return;
        }
        n = static_cast<std::size_t>(got);
        f->position += static_cast<std::uint32_t>(n);
    }
    machine_.memory().write(r.dsdx().linear(), std::span(buffer.data(), n));
    r.ax = static_cast<std::uint16_t>(n);
    succeed(r);
}

// The console in cooked mode (console output bit set, raw bit clear) checks for Ctrl-C before each
// write; a device reports whatever count it took. For a file, size plus the drive's free bytes is
// the furthest its end can reach.
void Dos::writeFile(Registers& r) {
    OpenFile* f = handleFile(r);
    if (f == nullptr) {
        return;
    }
    if (!canWrite(f->mode)) {
        fail(r, DosError::AccessDenied);
        return;
    }
    std::vector<std::uint8_t> buffer(r.cx);
    machine_.memory().read(r.dsdx().linear(), buffer);
    if (f->device != nullptr) {
        if ((f->deviceInfo & (device_info::kConsoleOutput | device_info::kRaw)) ==
            device_info::kConsoleOutput) {
            checkConsoleCtrlC(r);
        }
        r.ax = static_cast<std::uint16_t>(f->device->write(machine_, buffer));
        succeed(r);
        return;
    }
    if (!fileDriveReady(r, *f, true)) {
        return;
    }
    const std::uint64_t size = hostFileSize(f->fd);
    const std::uint64_t room = f->drive->freeBytes();
    if (buffer.empty()) {
        // A write of nothing sets the file's length to the position.
        if (f->position > size + room) {
            r.ax = 0;
            succeed(r);
            return;
        }
        if (::ftruncate(f->fd, f->position) != 0) {
            fail(r, DosError::AccessDenied);
            return;
        }
        // Shrinking gives negative use: with size 500 and position 200, consumed(-300).
        f->drive->consumed(static_cast<std::int64_t>(f->position) -
                           static_cast<std::int64_t>(size));
        f->written = true;
        r.ax = 0;
        succeed(r);
        return;
    }
    // A full disk takes what fits.
    std::uint64_t count = buffer.size();
    // Example: size 100, free 50, position 120, CX 40: 160 is past 150, so count is 30, end is
    // 150, 50 bytes are consumed and AX is 30.
    if (f->position + count > size + room) {
        count = f->position >= size + room ? 0 : size + room - f->position;
    }
    const ssize_t put = count == 0 ? 0 : ::pwrite(f->fd, buffer.data(), count, f->position);
    if (put < 0) {
        fail(r, DosError::AccessDenied);
        return;
    }
    const std::uint64_t end = f->position + static_cast<std::uint64_t>(put);
    // Overwriting inside the old length uses no new space.
    if (end > size) {
        f->drive->consumed(static_cast<std::int64_t>(end - size));
    }
    f->position = static_cast<std::uint32_t>(end);
    f->written = true;
    r.ax = static_cast<std::uint16_t>(put);
    succeed(r);
}

// Refuses the root, directories and read-only files with AccessDenied. The size is read before
// unlink, so the freed space can be credited to the drive, and the drive is told the host object
// is gone.
void Dos::deleteFile(Registers& r) {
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

// CX:DX is a signed 32-bit offset from the start (0), the position (1) or the end (2). Example: CX
// = FFFFh, DX = FFF6h is -10, so from the end of a 100-byte file it gives 90. A device always ends
// at 0, though AL is still checked. A result below 0 or above 4 GiB minus one fails with
// SeekError; the new position comes back in DX:AX.
void Dos::seekFile(Registers& r) {
    OpenFile* f = handleFile(r);
    if (f == nullptr) {
        return;
    }
    const auto offset = static_cast<std::int32_t>((std::uint32_t{r.cx} << 16) | r.dx);
    std::int64_t base = 0;
    switch (r.al()) {
    case 0:
        break;
    case 1:
        base = f->position;
        break;
    case 2:
        base = f->fd >= 0 ? static_cast<std::int64_t>(hostFileSize(f->fd)) : 0;
        break;
    default:
        fail(r, DosError::InvalidFunction);
        return;
    }
    const std::int64_t position = f->device != nullptr ? 0 : base + offset;
    if (position < 0 || position > 0xFFFFFFFFll) {
        fail(r, DosError::SeekError);
        return;
    }
    f->position = static_cast<std::uint32_t>(position);
    r.ax = static_cast<std::uint16_t>(f->position & 0xFFFF);
    r.dx = static_cast<std::uint16_t>(f->position >> 16);
    succeed(r);
}

// AL 0 gets the attributes into CX (and AX); AL 1 sets them from CX. Setting checks the drive as a
// write. Any low-byte bit outside the changeable set, such as directory or volume label, is
// refused; the high byte is ignored. The root has no attributes and gives FileNotFound.
void Dos::fileAttributes(Registers& r) {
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
        r.cx = disk->attributes(where.host);
        r.ax = r.cx;
        succeed(r);
        return;
    }
    if ((r.cx & ~attribute::kChangeable & 0xFF) != 0) {
        fail(r, DosError::AccessDenied);
        return;
    }
    disk->setAttributes(where.host, static_cast<std::uint8_t>(r.cx));
    succeed(r);
}

// Subfunctions 08h and 09h take a drive in BL (0 is current, 1 is A) and need no ready medium: 08h
// gives AX 0 for a floppy and 1 otherwise, 09h gives bit 12 in DX for a remote drive. All others
// take a handle in BX.
void Dos::ioctl(Registers& r) {
    const std::uint8_t function = r.al();
    if (function == 0x08 || function == 0x09) {
        const char letter = r.bl() == 0 ? static_cast<char>('A' + dataArea().currentDrive())
                                        : static_cast<char>('A' + r.bl() - 1);
        HostDrive* d = drive(letter);
        if (d == nullptr) {
            fail(r, DosError::InvalidDrive);
            return;
        }
        if (function == 0x08) {
            r.ax = d->config().floppy ? 0 : 1;
        } else {
            r.dx = d->config().remote ? 0x1000 : 0x0000; // bit 12: redirected
        }
        succeed(r);
        return;
    }
    OpenFile* f = handleFile(r);
    if (f == nullptr) {
        return;
    }
    switch (function) {
    case 0x00:
        if (f->device != nullptr) {
            r.dx = f->deviceInfo;
        } else {
            // Drive number in the low bits, plus bit 6 while the file has not been written: an
            // unwritten file on C: gives 42h.
            r.dx = static_cast<std::uint16_t>((f->path.drive - 'A') | (f->written ? 0 : 0x40));
        }
        r.ax = r.dx;
        break;
    case 0x01:
        if (f->device == nullptr || r.dh() != 0) {
            fail(r, DosError::InvalidFunction);
            return;
        }
        // Only the raw bit of DL is taken; every other device bit stays as it was.
        f->deviceInfo = static_cast<std::uint16_t>((f->deviceInfo & ~device_info::kRaw) |
                                                   (r.dl() & device_info::kRaw));
        break;
    case 0x06:
        if (f->device != nullptr) {
            r.setAl(f->device->inputReady(machine_) ? 0xFF : 0x00);
        } else {
            // A file has input while its position is before its host size; a device is asked
            // directly.
            r.setAl(f->position < hostFileSize(f->fd) ? 0xFF : 0x00);
        }
        break;
    case 0x07:
        r.setAl(0xFF);
        break;
    case 0x0A:
        // Bit 15: a file on a redirected drive.
        r.dx = f->drive != nullptr && f->drive->config().remote ? 0x8000 : 0x0000;
        break;
    default:
        fail(r, DosError::InvalidFunction);
        return;
    }
    succeed(r);
}

// The new handle points at the same slot, sharing its position and mode. The reference count goes
// up only once newHandle has succeeded, so a full PSP leaves it unchanged.
void Dos::duplicateHandle(Registers& r) {
    const std::uint8_t n = Psp(machine_.memory(), currentPsp()).handle(r.bx);
    if (fileOf(r.bx) == nullptr) {
        fail(r, DosError::InvalidHandle);
        return;
    }
    auto handle = newHandle(n);
    if (const std::uint16_t* h = valueOr(r, handle)) {
        ++files_[n]->references;
        r.ax = *h;
        succeed(r);
    }
}

// Makes handle CX refer to BX's file: for example, BX = 5 and CX = 1 sends standard output into
// that file. CX must be inside the PSP's handle table, and CX equal to BX only succeeds. An open
// CX is closed first; when it already shared BX's slot, BX's reference keeps that slot alive
// through the close.
void Dos::forceDuplicateHandle(Registers& r) {
    Psp psp(machine_.memory(), currentPsp());
    const std::uint8_t n = psp.handle(r.bx);
    if (fileOf(r.bx) == nullptr || r.cx >= psp.handleCount()) {
        fail(r, DosError::InvalidHandle);
        return;
    }
    if (r.cx != r.bx) {
        if (fileOf(r.cx) != nullptr) {
            closeHandle(psp.segment(), r.cx);
        }
        psp.setHandle(r.cx, n);
        ++files_[n]->references;
    }
    succeed(r);
}

// Renames DS:DX to ES:DI, and both names must be on one drive. The source must resolve, so its
// error comes before the root check. The target is then located, which fails for a missing or
// ambiguous directory on the way.
void Dos::renameFile(Registers& r) {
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

// AL 0 gets the stamp and AL 1 sets it. A device reports the current time on a get and ignores a
// set. The time is hour << 11 | minute << 5 | second / 2: 14:30:08 gives 73C4h. The date counts
// years from 1980 in bits 9 up, the month in bits 5 to 8 and the day below.
void Dos::fileTime(Registers& r) {
    OpenFile* f = handleFile(r);
    if (f == nullptr) {
        return;
    }
    if (r.al() > 1) {
        fail(r, DosError::InvalidFunction);
        return;
    }
    if (f->device != nullptr) {
        if (r.al() == 0) {
            const DosDateTime t = now();
            r.cx = static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
            r.dx = static_cast<std::uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
        }
        succeed(r);
        return;
    }
    if (r.al() == 0) {
        const FileStamp s = f->drive->stamp(f->host);
        r.cx = s.time;
        r.dx = s.date;
    } else {
        f->drive->setStamp(f->host, FileStamp{r.cx, r.dx});
    }
    succeed(r);
}

// Every refusal is AccessDenied: the root, an existing name, a device name, a directory text over
// 64 characters, or a host mkdir failure. The || order means mkdir runs only after all the other
// checks pass. A missing parent has already failed in named with its own error.
void Dos::makeDirectory(Registers& r) {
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

// A directory that is the current one of its drive fails with CurrentDirectory before any other
// check. The host rmdir fails for a directory that still has entries, which is reported as
// AccessDenied; on success the drive is told it is gone.
void Dos::removeDirectory(Registers& r) {
    const auto target = existing(r, true, DosError::PathNotFound);
    if (!target) {
        return;
    }
    const auto& [path, disk, where] = *target;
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

// Sets the current directory of the named drive, which need not be the current drive. The current
// drive stays as it is.
void Dos::changeDirectory(Registers& r) {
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

// DL 0 is the current drive and 1 is A. The first character of the directory text is dropped
// before writing to DS:SI, so the root gives an empty string. No ready medium is needed.
void Dos::currentDirectory(Registers& r) {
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

// A bad drive or a failed critical error gives AX = FFFFh only. This function sets no carry either
// way; on success it reports sectors per cluster in AX, free clusters in BX, bytes per sector in
// CX and total clusters in DX.
void Dos::freeSpace(Registers& r) {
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

// Always fails with carry set, since there are no sectors. AL is the drive with 0 as A, held to 26
// so that larger values map to the character after Z.
void Dos::absoluteDisk(Registers& r) {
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

// DL 0 is the current drive and 1 is A. After the ready check, it walks the parameter block chain
// from the list of lists until an offset of FFFFh. The matching block gets the current free
// cluster count and is returned in DS:BX with AL = 0; no match gives AL = FFh.
void Dos::driveParameterBlock(Registers& r) {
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

// The name may hold wildcards, and only its parent must exist. The search state goes into the
// current DTA: drive (1 is A), the pattern in eleven-character form, the attributes from CL, the
// next entry index and an index into searchedDirectories_. This lets findNext continue with
// nothing kept per program on the host side.
void Dos::findFirst(Registers& r) {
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
    // A directory searched before keeps its index, so repeated searches do not grow the list.
    auto known = std::find(searchedDirectories_.begin(), searchedDirectories_.end(), directory);
    if (known == searchedDirectories_.end()) {
        searchedDirectories_.push_back(directory);
        known = searchedDirectories_.end() - 1;
    }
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

// Trusts nothing in the DTA: a directory index outside the list or a drive byte outside 1 to 26
// ends the search with NoMoreFiles.
void Dos::findNext(Registers& r) {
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

// Rebuilds the listing on each call and resumes at the saved index. A file made or deleted between
// calls therefore shifts which entry comes next.
bool Dos::findFrom(FindData data, HostDrive& d, const DosPath& directory) {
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
            // Both dot entries carry the directory's own host stamp.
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
        // Dot names are padded, not converted: "." becomes "." with ten spaces after it.
        const std::string name11 = e.name[0] == '.' ? (e.name + std::string(11, ' ')).substr(0, 11)
                                                    : elevenCharacterForm(e.name);
        // Hidden, system and directory entries only when asked for; labels only alone.
        const std::uint8_t special =
            e.attributes & (attribute::kHidden | attribute::kSystem | attribute::kDirectory);
        // Example: searching with the directory attribute lists plain files and directories, while
        // 0 lists only entries without hidden, system or directory. Asking for exactly the volume
        // label matches nothing.
        if (wanted == attribute::kVolumeLabel || (special & ~wanted) != 0 ||
            !matchesPattern(name11, pattern)) {
            continue;
        }
        data.setAttributes(e.attributes);
        data.setTime(e.stamp.time);
        data.setDate(e.stamp.date);
        data.setFileSize(e.size);
        data.setName(e.name);
        // The saved index points past the match, so findNext starts at the following entry.
        data.setEntryIndex(static_cast<std::uint16_t>(i + 1));
        return true;
    }
    // With no match left, the index is set to the end, so further calls also fail.
    data.setEntryIndex(static_cast<std::uint16_t>(entries.size()));
    return false;
}

// Writes the canonical text of DS:SI to ES:DI. Wildcards are allowed, and the drive need not be
// ready nor the name exist.
void Dos::trueName(Registers& r) {
    auto path = canonical(readAsciiz(machine_.memory(), r.dssi()), true);
    if (const DosPath* p = valueOr(r, path)) {
        writeAsciiz(machine_.memory(), r.esdi(), p->text());
        succeed(r);
    }
}

void Dos::parseFileName(Registers& r) {
    Memory& m = machine_.memory();
    const std::uint8_t options = r.al();
    auto at = [&](std::uint16_t i) { return static_cast<char>(m.read8(r.dssi() + i)); };
    auto separator = [](char c) {
        return std::string_view(":.;,=+").find(c) != std::string_view::npos;
    };
    // Control characters, the space and the listed punctuation end a name field.
    auto terminator = [](char c) {
        return static_cast<unsigned char>(c) < 0x21 ||
               std::string_view(".\"/\\[]:|<>+=;,").find(c) != std::string_view::npos;
    };
    std::uint16_t i = 0;
    while (at(i) == ' ' || at(i) == '\t') {
        ++i;
    }
    if ((options & 0x01) != 0 && separator(at(i))) {
        ++i;
        while (at(i) == ' ' || at(i) == '\t') {
            ++i;
        }
    }
    const FarPtr fcb = r.esdi();
    bool wildcards = false;
    bool badDrive = false;
    if (at(static_cast<std::uint16_t>(i + 1)) == ':' &&
        std::isalpha(static_cast<unsigned char>(at(i)))) {
        const char letter = upperCase(at(i));
        badDrive = drive(letter) == nullptr;
        // The drive byte is written even for a letter without a drive; that case only shows in AL
        // = FFh.
        m.write8(fcb, static_cast<std::uint8_t>(letter - 'A' + 1));
        i = static_cast<std::uint16_t>(i + 2);
    } else if ((options & 0x02) == 0) {
        m.write8(fcb, 0);
    }
    auto field = [&](std::uint16_t offset, std::size_t width, bool keep) {
        std::string text;
        // Up to 64 characters are consumed; those past the field's width are skipped over but not
        // stored.
        while (!terminator(at(i)) && text.size() < 64) {
            text.push_back(at(i));
            ++i;
        }
        // Only an empty field with its keep option leaves the FCB bytes as they were. The
        // extension passes false, so a name ending in a bare dot still gets a blank extension.
        if (text.empty() && keep) {
            return;
        }
        std::string out(width, ' ');
        for (std::size_t k = 0, j = 0; k < text.size() && j < width; ++k) {
            if (text[k] == '*') {
                std::fill(out.begin() + static_cast<std::ptrdiff_t>(j), out.end(), '?');
                break;
            }
            out[j++] = upperCase(text[k]);
        }
        // Set by a typed '?' or by one that '*' produced.
        wildcards = wildcards || out.find('?') != std::string::npos;
        for (std::size_t k = 0; k < width; ++k) {
            m.write8(fcb + static_cast<std::uint16_t>(offset + k),
                     static_cast<std::uint8_t>(out[k]));
        }
    };
    field(1, 8, (options & 0x04) != 0);
    if (at(i) == '.') {
        ++i;
        field(9, 3, false);
    } else if ((options & 0x08) == 0) {
        for (std::uint16_t k = 9; k < 12; ++k) {
            m.write8(fcb + k, ' ');
        }
    }
    // SI moves past what was parsed, so the caller can parse the next name from there.
    r.si = static_cast<std::uint16_t>(r.si + i);
    r.setAl(badDrive ? 0xFF : wildcards ? 0x01 : 0x00);
}

} // namespace platform::dos
