/*
 * Keeps the DOS system file table: a fixed number of slots, each an optional OpenFile that holds
 * either a character device or a host descriptor on a HostDrive, and each counts its references.
 * Programs reach a slot through their PSP handle table, which maps a handle to a slot number.
 * fileOf and newHandle always use the current program's PSP, while inherit, closeAll and
 * closeHandle take a PSP segment. Opening fills a slot first, and handOut then gives it a handle.
 * Closing frees the PSP entry, and releaseFile closes the descriptor once the last reference goes.
 */
#include "platform/dos/file_table.h"

#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/console.h"
#include "platform/dos/file_system.h"

namespace platform::dos {

namespace fs = std::filesystem;

FileTable::FileTable(Machine& machine, std::size_t size, FileSystem& fileSystem, Console& console,
                     const DosClock& clock)
    : DosPart(machine), fileSystem_(fileSystem), console_(console), clock_(clock), files_(size) {}

// Closes the descriptors still open at shutdown, ignoring reference counts, and sets no archive
// bits, unlike releaseFile.
FileTable::~FileTable() {
    for (auto& f : files_) {
        if (f && f->fd >= 0) {
            ::close(f->fd);
        }
    }
}

// Requires a free slot, since the number from newFileNumber is used without a check. The slot
// starts with `references` so that several handles can point at it at once.
std::uint8_t FileTable::openDevice(CharacterDevice& device, int references) {
    const auto number = *newFileNumber();
    OpenFile f;
    f.device = &device;
    f.mode = kAccessReadWrite;
    f.references = references;
    f.deviceInfo = device.info();
    files_[number] = std::move(f);
    return number;
}

// Walks every handle slot of the parent and skips any whose number names no open slot. It also
// skips files opened with bit 7 of the mode. Each copied handle adds a reference, so the file
// stays open until both programs have closed it.
void FileTable::inherit(std::uint16_t parentPsp, std::uint16_t childPsp) {
    Psp parent(machine_.memory(), parentPsp);
    Psp child(machine_.memory(), childPsp);
    for (std::uint16_t h = 0; h < Psp::kHandles; ++h) {
        const std::uint8_t n = parent.handle(h);
        if (n < files_.size() && files_[n] && (files_[n]->mode & kNotInherited) == 0) {
            child.setHandle(h, n);
            ++files_[n]->references;
        }
    }
}

void FileTable::closeAll(std::uint16_t pspSegment) {
    const Psp psp(machine_.memory(), pspSegment);
    // Bounded by the PSP's own handle count, so every handle of that table is visited.
    for (std::uint16_t h = 0; h < psp.handleCount(); ++h) {
        if (psp.handle(h) != Psp::kFreeHandle) {
            closeHandle(pspSegment, h);
        }
    }
}

// The slot is filled before a handle is sought. When the PSP has no free handle, releaseFile drops
// the only reference, which closes the descriptor and empties the slot again.
void FileTable::handOut(Registers& r, std::uint8_t number, OpenFile file) {
    files_[number] = std::move(file);
    auto handle = newHandle(number);
    if (const std::uint16_t* h = valueOr(r, handle)) {
        r.ax = *h;
        succeed(r);
    } else {
        releaseFile(number);
    }
}

FileTable::OpenFile* FileTable::handleFile(Registers& r) {
    OpenFile* f = fileOf(r.bx);
    if (f == nullptr) {
        fail(r, DosError::InvalidHandle);
    }
    return f;
}

// First fit: with slots 0-4 in use, the next file gets number 5. Returns nothing when all `size`
// slots are taken.
std::optional<std::uint8_t> FileTable::newFileNumber() {
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (!files_[i]) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return std::nullopt;
}

// Takes the lowest free handle of the current program, so a closed handle 3 is reused before any
// higher one.
std::variant<std::uint16_t, DosError> FileTable::newHandle(std::uint8_t file) {
    Psp psp(machine_.memory(), currentPsp());
    for (std::uint16_t h = 0; h < psp.handleCount(); ++h) {
        if (psp.handle(h) == Psp::kFreeHandle) {
            psp.setHandle(h, file);
            return h;
        }
    }
    return DosError::TooManyOpenFiles;
}

FileTable::OpenFile* FileTable::fileOf(std::uint16_t handle) {
    // A number past the table, or one naming an empty slot, means the handle leads nowhere.
    const std::uint8_t n = Psp(machine_.memory(), currentPsp()).handle(handle);
    if (n >= files_.size() || !files_[n]) {
        return nullptr;
    }
    return &*files_[n];
}

void FileTable::releaseFile(std::uint8_t n) {
    if (n >= files_.size() || !files_[n]) {
        return;
    }
    OpenFile& f = *files_[n];
    // Only the last reference closes the file. Inherited or duplicated handles just lower the
    // count.
    if (--f.references > 0) {
        return;
    }
    if (f.fd >= 0) {
        ::close(f.fd);
        // A disk file written through this slot gets the archive bit on its last close, added to
        // the attributes it already has.
        if (f.written && f.drive != nullptr) {
            f.drive->setAttributes(f.host, static_cast<std::uint8_t>(f.drive->attributes(f.host) |
                                                                     attribute::kArchive));
        }
    }
    files_[n].reset();
}

void FileTable::closeHandle(std::uint16_t pspSegment, std::uint16_t handle) {
    Psp psp(machine_.memory(), pspSegment);
    const std::uint8_t n = psp.handle(handle);
    // The PSP entry is freed before the release, so the handle can be reused even while other
    // handles keep the file open.
    psp.setHandle(handle, Psp::kFreeHandle);
    releaseFile(n);
}

bool FileTable::driveReady(Registers& r, const OpenFile& file, bool writing) {
    if (file.drive == nullptr) {
        return true;
    }
    // Devices have no drive and count as always ready. For disk files, readyDrive may raise the
    // critical error, and a null result means the handle call must stop.
    auto ready = fileSystem_.readyDrive(r, file.path.drive, writing);
    return valueOr(r, ready) != nullptr;
}

void FileTable::create(Registers& r, bool mustBeNew) {
    const auto target = fileSystem_.named(r, r.dsdx(), true);
    if (!target) {
        return;
    }
    const auto& [path, disk, where] = *target;
    // Neither the root nor a request for the directory or volume-label attribute can become a
    // file.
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
    // A device name in any directory opens the device instead of creating a file. mustBeNew does
    // not apply to devices.
    if (CharacterDevice* device = fileSystem_.deviceNamed(path)) {
        f.device = device;
        f.deviceInfo = device->info();
        handOut(r, *number, std::move(f));
        return;
    }
    // An existing directory or read-only file cannot be replaced.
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
    // The old size is taken before Replace empties the file, so the drive's configured free space
    // gets it back. Replacing a 4000-byte file returns 4000 bytes, and a failed size query returns
    // nothing.
    const std::uint64_t oldSize = where.exists ? fs::file_size(where.host, ec) : 0;
    auto opened = disk->open(where.host, where.exists ? HostOpen::Replace : HostOpen::CreateNew);
    if (std::holds_alternative<DosError>(opened)) {
        fail(r, DosError::AccessDenied);
        return;
    }
    f.fd = std::get<int>(opened);
    disk->consumed(-static_cast<std::int64_t>(ec ? 0 : oldSize));
    // New and replaced files get the changeable attribute bits from CX plus the archive bit.
    disk->setAttributes(where.host, static_cast<std::uint8_t>((r.cx & attribute::kChangeable) |
                                                              attribute::kArchive));
    f.drive = disk;
    f.host = where.host;
    handOut(r, *number, std::move(f));
}

void FileTable::open(Registers& r) {
    const std::uint8_t mode = r.al();
    // Access values 3-7 in bits 0-2 are refused. The bits above them go into the mode unchecked.
    if ((mode & 0x07) > kAccessReadWrite) {
        fail(r, DosError::InvalidAccess);
        return;
    }
    const auto target = fileSystem_.named(r, r.dsdx(), false);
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
    // The root has no name, so it is never taken for a device.
    if (CharacterDevice* device = path.isRoot() ? nullptr : fileSystem_.deviceNamed(path)) {
        f.device = device;
        f.deviceInfo = device->info();
        handOut(r, *number, std::move(f));
        return;
    }
    if (!where.exists) {
        fail(r, DosError::FileNotFound);
        return;
    }
    const std::uint8_t attributes = disk->attributes(where.host);
    // Directories are never opened as files, and a read-only file may be opened only for reading.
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

void FileTable::close(Registers& r) {
    if (fileOf(r.bx) == nullptr) {
        fail(r, DosError::InvalidHandle);
        return;
    }
    closeHandle(currentPsp(), r.bx);
    succeed(r);
}

void FileTable::read(Registers& r) {
    OpenFile* f = handleFile(r);
    if (f == nullptr) {
        return;
    }
    if (!canRead(f->mode)) {
        fail(r, DosError::AccessDenied);
        return;
    }
    // CX is the byte count. A count of 0 reads nothing and still succeeds with AX 0.
    std::vector<std::uint8_t> buffer(r.cx);
    std::size_t n = 0;
    if (f->device != nullptr) {
        // Device reads leave the file position alone.
        n = f->device->read(machine_, buffer);
    } else {
        if (!driveReady(r, *f, false)) {
            return;
        }
        // Reads at the slot's position, so every handle on this slot shares that one position.
        const ssize_t got = ::pread(f->fd, buffer.data(), buffer.size(), f->position);
        if (got < 0) {
            fail(r, DosError::AccessDenied);
            return;
        }
        n = static_cast<std::size_t>(got);
        // A short read at the end of the file is returned as is, and AX tells the program how many
        // bytes came.
        f->position += static_cast<std::uint32_t>(n);
    }
    machine_.memory().write(r.dsdx().linear(), std::span(buffer.data(), n));
    r.ax = static_cast<std::uint16_t>(n);
    succeed(r);
}

void FileTable::write(Registers& r) {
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
        // Only cooked console output checks for Ctrl-C. Raw mode skips the check.
        if ((f->deviceInfo & (device_info::kConsoleOutput | device_info::kRaw)) ==
            device_info::kConsoleOutput) {
            console_.checkCtrlC(r);
        }
        r.ax = static_cast<std::uint16_t>(f->device->write(machine_, buffer));
        succeed(r);
        return;
    }
    if (!driveReady(r, *f, true)) {
        return;
    }
    // size + room is the furthest end the file may reach: its present length plus the drive's free
    // bytes.
    const std::uint64_t size = hostFileSize(f->fd);
    const std::uint64_t room = f->drive->freeBytes();
    if (buffer.empty()) {
        // A write of nothing sets the file's length to the position.
        if (f->position > size + room) {
            // The position lies beyond what the disk could hold, so nothing changes, yet the call
            // succeeds with AX 0.
            r.ax = 0;
            succeed(r);
            return;
        }
        if (::ftruncate(f->fd, f->position) != 0) {
            fail(r, DosError::AccessDenied);
            return;
        }
        // The change in length is charged to the drive, and a shrinking file gives space back.
        f->drive->consumed(static_cast<std::int64_t>(f->position) -
                           static_cast<std::int64_t>(size));
        f->written = true;
        r.ax = 0;
        succeed(r);
        return;
    }
    // A full disk takes what fits.
    std::uint64_t count = buffer.size();
    // Example: position 100, size 100, room 50 and CX 80 gives 180, which is over 150. So 50 bytes
    // are written and AX is 50.
    if (f->position + count > size + room) {
        count = f->position >= size + room ? 0 : size + room - f->position;
    }
    const ssize_t put = count == 0 ? 0 : ::pwrite(f->fd, buffer.data(), count, f->position);
    if (put < 0) {
        fail(r, DosError::AccessDenied);
        return;
    }
    const std::uint64_t end = f->position + static_cast<std::uint64_t>(put);
    // Only bytes past the old end take new space. Overwriting inside the file charges nothing.
    if (end > size) {
        f->drive->consumed(static_cast<std::int64_t>(end - size));
    }
    f->position = static_cast<std::uint32_t>(end);
    f->written = true;
    r.ax = static_cast<std::uint16_t>(put);
    succeed(r);
}

void FileTable::seek(Registers& r) {
    OpenFile* f = handleFile(r);
    if (f == nullptr) {
        return;
    }
    // CX:DX form a signed 32-bit offset. CX FFFFh with DX FFFFh is -1, so mode 2 on a 10-byte file
    // moves to 9.
    const auto offset = static_cast<std::int32_t>((std::uint32_t{r.cx} << 16) | r.dx);
    std::int64_t base = 0;
    switch (r.al()) {
    case 0:
        break;
    case 1:
        base = f->position;
        break;
    case 2:
        // A slot without a descriptor, such as a device, has its end at 0.
        base = f->fd >= 0 ? static_cast<std::int64_t>(hostFileSize(f->fd)) : 0;
        break;
    default:
        fail(r, DosError::InvalidFunction);
        return;
    }
    // Devices stay at position 0 whatever the offset.
    const std::int64_t position = f->device != nullptr ? 0 : base + offset;
    // A result below 0 fails. DX:AX returns the new position split into its high and low halves.
    if (position < 0 || position > 0xFFFFFFFFll) {
        fail(r, DosError::SeekError);
        return;
    }
    f->position = static_cast<std::uint32_t>(position);
    r.ax = static_cast<std::uint16_t>(f->position & 0xFFFF);
    r.dx = static_cast<std::uint16_t>(f->position >> 16);
    succeed(r);
}

void FileTable::ioctl(Registers& r) {
    const std::uint8_t function = r.al();
    if (function == 0x08 || function == 0x09) {
        // BL 0 means the current drive, and otherwise 1 is A and 2 is B, so BL 3 asks about drive
        // C.
        const char letter = r.bl() == 0 ? static_cast<char>('A' + dataArea().currentDrive())
                                        : static_cast<char>('A' + r.bl() - 1);
        HostDrive* d = fileSystem_.drive(letter);
        if (d == nullptr) {
            fail(r, DosError::InvalidDrive);
            return;
        }
        if (function == 0x08) {
            // Function 08h returns AX 0 for a floppy drive and 1 for any other.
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
            // For files, the low bits hold the drive number (A is 0), and bit 6 stays set until
            // the file is written. An unwritten file on C gives 0042h.
            r.dx = static_cast<std::uint16_t>((f->path.drive - 'A') | (f->written ? 0 : 0x40));
        }
        r.ax = r.dx;
        break;
    case 0x01:
        if (f->device == nullptr || r.dh() != 0) {
            fail(r, DosError::InvalidFunction);
            return;
        }
        // DH must be 0. Only the raw bit of DL is taken, and every other device bit is kept.
        f->deviceInfo = static_cast<std::uint16_t>((f->deviceInfo & ~device_info::kRaw) |
                                                   (r.dl() & device_info::kRaw));
        break;
    case 0x06:
        if (f->device != nullptr) {
            r.setAl(f->device->inputReady(machine_) ? 0xFF : 0x00);
        } else {
            // A file is ready for input while its position lies before its end.
            r.setAl(f->position < hostFileSize(f->fd) ? 0xFF : 0x00);
        }
        break;
    case 0x07:
        // Output status reports ready for every handle.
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

void FileTable::duplicate(Registers& r) {
    // The slot number is read first but used only after fileOf has confirmed the handle.
    const std::uint8_t n = Psp(machine_.memory(), currentPsp()).handle(r.bx);
    if (fileOf(r.bx) == nullptr) {
        fail(r, DosError::InvalidHandle);
        return;
    }
    auto handle = newHandle(n);
    if (const std::uint16_t* h = valueOr(r, handle)) {
        // The reference is added only once the new handle exists.
        ++files_[n]->references;
        r.ax = *h;
        succeed(r);
    }
}

void FileTable::forceDuplicate(Registers& r) {
    Psp psp(machine_.memory(), currentPsp());
    const std::uint8_t n = psp.handle(r.bx);
    // CX must lie inside this program's handle table.
    if (fileOf(r.bx) == nullptr || r.cx >= psp.handleCount()) {
        fail(r, DosError::InvalidHandle);
        return;
    }
    // Forcing a handle onto itself changes nothing. An open CX handle is closed first, which
    // closes its file if it held the last reference.
    if (r.cx != r.bx) {
        if (fileOf(r.cx) != nullptr) {
            closeHandle(psp.segment(), r.cx);
        }
        psp.setHandle(r.cx, n);
        ++files_[n]->references;
    }
    succeed(r);
}

void FileTable::fileTime(Registers& r) {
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
            const DosDateTime t = clock_.now();
            // Devices report the clock's current time, packed as DOS does: 14:30:46 gives 14<<11 |
            // 30<<5 | 23 = 29655. Setting a device's time succeeds and changes nothing.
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
        // The new stamp goes to the host file's modification time at once, not at close.
        f->drive->setStamp(f->host, FileStamp{r.cx, r.dx});
    }
    succeed(r);
}

} // namespace platform::dos
