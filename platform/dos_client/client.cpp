/*
 * Wraps DOS INT 21h services for native code as typed calls. Each method starts from the client's
 * base registers through request(), sets the function's registers, runs the interrupt on the
 * machine and turns a set carry into the DosError left in AX. Names, command tails, find data and
 * EXEC parameter blocks are staged in the transfer area at fixed offsets. Calls that stage data
 * therefore overwrite each other's, and an address from putName holds only until the next such
 * call. Reads and writes larger than the area pass through it in area-sized pieces, and find
 * borrows the DTA and restores it afterwards.
 */
#include "platform/dos_client/client.h"

#include <algorithm>

#include "platform/dos_interface/layout.h"

namespace platform::dos_client {

namespace {

// Every DOS call below goes through this interrupt.
constexpr std::uint8_t kDos = 0x21;

// Where a call keeps what it needs in the transfer area besides the first name.
constexpr std::uint16_t kSecondName = Transfer::kNameBytes;
// These share the offset just past the first name slot, since rename, find and exec each use only
// one of them.
constexpr std::uint16_t kFindData = Transfer::kNameBytes;
constexpr std::uint16_t kExecBlock = Transfer::kNameBytes;
// The EXEC parameter block takes 14 bytes (an environment word and three far pointers). The first
// FCB therefore starts 0x10 past it, and the second starts 0x28 after the first.
constexpr std::uint16_t kFcb1 = kExecBlock + 0x10;
constexpr std::uint16_t kFcb2 = kFcb1 + 0x28;
// The command tail follows the second name slot.
constexpr std::uint16_t kTail = 2 * Transfer::kNameBytes;
// exec keeps at most kTailBytes - 2 = 126 bytes of the tail, which leaves room for the length byte
// and the CR.
constexpr std::uint16_t kTailBytes = 128; // length byte, up to 126 bytes, CR

// currentDirectory refuses a transfer area smaller than this, since DOS may write that many bytes
// into it.
constexpr std::uint16_t kLongestDirectory = 64; // function 47h's answer

// Lets a partial value, such as the bytes already moved, travel together with the error.
template <typename T>
Result<T> failed(DosError error, T value = {}) {
    return {std::move(value), error};
}

// True only when the query succeeded and neither the directory bit nor the volume-label bit is
// set. For example, 0x20 (archive) gives true and 0x10 gives false.
bool namesAFile(const Result<>& attributes) {
    constexpr std::uint16_t kNotAFile = dos::attribute::kDirectory | dos::attribute::kVolumeLabel;
    return attributes && (attributes.value & kNotAFile) == 0;
}

// On carry, DOS leaves the error code in AX.
DosError errorOf(const Registers& r) {
    return static_cast<DosError>(r.ax);
}

// Puts the function in AH and the subfunction in AL: dosCall(0x3D, 0x02) gives AX = 0x3D02.
std::uint16_t dosCall(std::uint8_t function, std::uint8_t al = 0) {
    return static_cast<std::uint16_t>(function << 8 | al);
}

} // namespace

// The machine updates this copy of the registers, and the copy is returned as the call's results.
Registers Client::interrupt(std::uint8_t n, Registers r) const {
    machine_->interrupt(n, r);
    return r;
}

Registers Client::interrupt(std::uint8_t n, std::uint16_t ax) const {
    Registers r = request(ax);
    return interrupt(n, r);
}

// Every call starts from base(), so registers the caller does not set keep the client's defaults.
Registers Client::request(std::uint16_t ax) const {
    Registers r = base();
    r.ax = ax;
    return r;
}

Registers Client::callFar(FarPtr target, Registers r) const {
    machine_->callFar(target, r);
    return r;
}

// Checks that the slot fits in the transfer area before checking the name. A name of kNameBytes or
// more leaves no room for the terminating zero, so it fails before anything is written.
Result<FarPtr> Client::putName(std::string_view name, std::uint16_t offset) const {
    if (offset + Transfer::kNameBytes > transfer_.size) {
        return failed<FarPtr>(DosError::NotEnoughMemory);
    }
    if (name.size() >= Transfer::kNameBytes) {
        return failed<FarPtr>(DosError::PathNotFound); // DOS could not read it whole
    }
    const FarPtr at = transfer_.at + offset;
    dos::writeAsciiz(memory(), at, name);
    return {at};
}

// On success, the Result holds AX: a handle, a byte count or the attributes, depending on the
// function.
Result<> Client::dos(Registers r) const {
    r = interrupt(kDos, r);
    return r.carry() ? failed<std::uint16_t>(errorOf(r)) : Result<>{r.ax};
}

// CX carries the attributes for the create calls and 0 otherwise.
Result<> Client::withName(std::uint16_t ax, FarPtr name, std::uint16_t cx) const {
    Registers r = request(ax);
    r.cx = cx;
    r.ds = name.segment;
    r.dx = name.offset;
    return dos(r);
}

// Stages the name at offset 0, which overwrites any name already placed there.
Result<> Client::withName(std::uint16_t ax, std::string_view name, std::uint16_t cx) const {
    const auto at = putName(name, 0);
    return at ? withName(ax, at.value, cx) : failed<std::uint16_t>(at.error);
}

// --- Files by handle ---

Result<> Client::open(FarPtr name, std::uint8_t mode) const {
    return withName(dosCall(0x3D, mode), name);
}

Result<> Client::open(std::string_view name, std::uint8_t mode) const {
    return withName(dosCall(0x3D, mode), name);
}

Result<> Client::create(FarPtr name, std::uint16_t attributes) const {
    return withName(dosCall(0x3C), name, attributes);
}

Result<> Client::create(std::string_view name, std::uint16_t attributes) const {
    return withName(dosCall(0x3C), name, attributes);
}

Result<> Client::createNew(FarPtr name, std::uint16_t attributes) const {
    return withName(dosCall(0x5B), name, attributes);
}

Result<> Client::createNew(std::string_view name, std::uint16_t attributes) const {
    return withName(dosCall(0x5B), name, attributes);
}

Result<> Client::close(std::uint16_t h) const {
    Registers r = request(dosCall(0x3E));
    r.bx = h;
    return dos(r);
}

Result<> Client::read(std::uint16_t h, FarPtr into, std::uint16_t count) const {
    Registers r = request(dosCall(0x3F));
    r.bx = h;
    r.cx = count;
    r.ds = into.segment;
    r.dx = into.offset;
    return dos(r);
}

// Each round reads at most transfer_.size bytes into the area and copies them out. A short read,
// such as at end of file, ends the loop. For example, 1000 bytes through a 256-byte area take
// reads of 256, 256, 256 and 232. An error returns the bytes done so far along with the error.
Result<std::size_t> Client::read(std::uint16_t h, std::span<std::uint8_t> into) const {
    if (transfer_.size == 0) {
        return failed<std::size_t>(DosError::NotEnoughMemory);
    }
    std::size_t done = 0;
    while (done < into.size()) {
        const auto want =
            static_cast<std::uint16_t>(std::min<std::size_t>(into.size() - done, transfer_.size));
        const Result<> got = read(h, transfer_.at, want);
        if (!got) {
            return failed(got.error, done);
        }
        // The count is clamped to want, so a larger count from DOS cannot overrun the span.
        const std::uint16_t n = std::min(got.value, want);
        memory().read(transfer_.at.linear(), into.subspan(done, n));
        done += n;
        if (n < want) {
            break;
        }
    }
    return {done};
}

// The string shrinks to the bytes actually read and carries any error with that partial text.
Result<std::string> Client::read(std::uint16_t h, std::size_t count) const {
    std::string text(count, '\0');
    const Result<std::size_t> got =
        read(h, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    text.resize(got.value);
    return {std::move(text), got.error};
}

Result<> Client::write(std::uint16_t h, FarPtr from, std::uint16_t count) const {
    Registers r = request(dosCall(0x40));
    r.bx = h;
    r.cx = count;
    r.ds = from.segment;
    r.dx = from.offset;
    return dos(r);
}

// Copies each piece into the area before asking DOS to write it. A short write stops the loop and
// returns the count reached.
Result<std::size_t> Client::write(std::uint16_t h, std::string_view bytes) const {
    if (transfer_.size == 0) {
        return failed<std::size_t>(DosError::NotEnoughMemory);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto piece =
            static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size() - done, transfer_.size));
        memory().write(
            transfer_.at.linear(),
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data() + done), piece));
        const Result<> wrote = write(h, transfer_.at, piece);
        if (!wrote) {
            return failed(wrote.error, done);
        }
        done += std::min(wrote.value, piece);
        if (wrote.value < piece) {
            break; // a full disk or a device that stopped taking bytes
        }
    }
    return {done};
}

// The signed offset goes to CX:DX as two's complement, so -1 gives CX = DX = 0xFFFF. The new
// position comes back in DX:AX.
Result<std::uint32_t> Client::seek(std::uint16_t h, Origin origin, std::int32_t offset) const {
    const auto raw = static_cast<std::uint32_t>(offset);
    Registers r = request(dosCall(0x42, static_cast<std::uint8_t>(origin)));
    r.bx = h;
    r.cx = static_cast<std::uint16_t>(raw >> 16);
    r.dx = static_cast<std::uint16_t>(raw & 0xFFFF);
    r = interrupt(kDos, r);
    if (r.carry()) {
        return failed<std::uint32_t>(errorOf(r));
    }
    return {std::uint32_t{r.dx} << 16 | r.ax};
}

Result<> Client::duplicate(std::uint16_t h) const {
    Registers r = request(dosCall(0x45));
    r.bx = h;
    return dos(r);
}

// Makes handle `onto` refer to the same file as h.
Result<> Client::forceDuplicate(std::uint16_t h, std::uint16_t onto) const {
    Registers r = request(dosCall(0x46));
    r.bx = h;
    r.cx = onto;
    return dos(r);
}

// The device information word comes back in DX rather than AX.
Result<> Client::deviceInformation(std::uint16_t h) const {
    Registers r = request(dosCall(0x44, 0x00));
    r.bx = h;
    r = interrupt(kDos, r);
    return r.carry() ? failed<std::uint16_t>(errorOf(r)) : Result<>{r.dx};
}

// Subfunction 00h returns the time in CX and the date in DX.
Result<FileTime> Client::fileTime(std::uint16_t h) const {
    Registers r = request(dosCall(0x57, 0x00));
    r.bx = h;
    r = interrupt(kDos, r);
    return r.carry() ? failed<FileTime>(errorOf(r)) : Result<FileTime>{{r.cx, r.dx}};
}

Result<> Client::setFileTime(std::uint16_t h, FileTime stamp) const {
    Registers r = request(dosCall(0x57, 0x01));
    r.bx = h;
    r.cx = stamp.time;
    r.dx = stamp.date;
    return dos(r);
}

// --- Names ---

Result<> Client::attributes(FarPtr name) const {
    // The attributes come back in CX.
    Registers r = request(dosCall(0x43, 0x00));
    r.ds = name.segment;
    r.dx = name.offset;
    r = interrupt(kDos, r);
    return r.carry() ? failed<std::uint16_t>(errorOf(r)) : Result<>{r.cx};
}

Result<> Client::attributes(std::string_view name) const {
    const auto at = putName(name, 0);
    return at ? attributes(at.value) : failed<std::uint16_t>(at.error);
}

bool Client::fileExists(FarPtr name) const {
    return namesAFile(attributes(name));
}

bool Client::fileExists(std::string_view name) const {
    return namesAFile(attributes(name));
}

// Any failure, including a name that does not exist, gives false.
bool Client::directoryExists(std::string_view name) const {
    const Result<> a = attributes(name);
    return a && (a.value & dos::attribute::kDirectory) != 0;
}

Result<> Client::setAttributes(FarPtr name, std::uint16_t attributes) const {
    return withName(dosCall(0x43, 0x01), name, attributes);
}

Result<> Client::setAttributes(std::string_view name, std::uint16_t attributes) const {
    return withName(dosCall(0x43, 0x01), name, attributes);
}

Result<> Client::remove(FarPtr name) const {
    return withName(dosCall(0x41), name);
}

Result<> Client::remove(std::string_view name) const {
    return withName(dosCall(0x41), name);
}

Result<> Client::rename(FarPtr from, FarPtr to) const {
    Registers r = request(dosCall(0x56));
    r.ds = from.segment;
    r.dx = from.offset;
    r.es = to.segment;
    r.di = to.offset;
    return dos(r);
}

// The two names go to separate slots so both are in memory when DOS reads DS:DX and ES:DI.
Result<> Client::rename(std::string_view from, std::string_view to) const {
    const auto a = putName(from, 0);
    const auto b = putName(to, kSecondName);
    if (!a || !b) {
        return failed<std::uint16_t>(!a ? a.error : b.error);
    }
    return rename(a.value, b.value);
}

Result<> Client::makeDirectory(std::string_view name) const {
    return withName(dosCall(0x39), name);
}

Result<> Client::removeDirectory(std::string_view name) const {
    return withName(dosCall(0x3A), name);
}

Result<> Client::changeDirectory(std::string_view name) const {
    return withName(dosCall(0x3B), name);
}

// DOS writes the path without a drive or a leading backslash. At most 64 bytes are read back.
Result<std::string> Client::currentDirectory(std::uint8_t drive) const {
    if (transfer_.size < kLongestDirectory) {
        return failed<std::string>(DosError::NotEnoughMemory);
    }
    Registers r = request(dosCall(0x47));
    r.setDl(drive);
    r.ds = transfer_.at.segment;
    r.si = transfer_.at.offset;
    r = interrupt(kDos, r);
    if (r.carry()) {
        return failed<std::string>(errorOf(r));
    }
    return {dos::readAsciiz(memory(), transfer_.at, kLongestDirectory)};
}

Result<std::string> Client::trueName(std::string_view name) const {
    const auto at = putName(name, 0);
    if (!at) {
        return failed<std::string>(at.error);
    }
    // The result goes to the second slot, so that slot must fit in the area as well.
    if (transfer_.size < kSecondName + Transfer::kNameBytes) {
        return failed<std::string>(DosError::NotEnoughMemory);
    }
    const FarPtr out = transfer_.at + kSecondName;
    Registers r = request(dosCall(0x60));
    r.ds = at.value.segment;
    r.si = at.value.offset;
    r.es = out.segment;
    r.di = out.offset;
    r = interrupt(kDos, r);
    if (r.carry()) {
        return failed<std::string>(errorOf(r));
    }
    return {dos::readAsciiz(memory(), out, Transfer::kNameBytes)};
}

// Points the DTA at the area, calls 4Eh, then calls 4Fh until carry. Only a failing first call
// sets the error. The carry that ends a successful run is taken as no more matches.
Result<std::vector<DirectoryEntry>> Client::find(std::string_view pattern,
                                                 std::uint8_t attributes) const {
    const auto at = putName(pattern, 0);
    if (!at) {
        return failed<std::vector<DirectoryEntry>>(at.error);
    }
    if (transfer_.size < kFindData + dos::FindData::kSize) {
        return failed<std::vector<DirectoryEntry>>(DosError::NotEnoughMemory);
    }
    const FarPtr previous = dta();
    const FarPtr data = transfer_.at + kFindData;
    setDta(data);
    Result<std::vector<DirectoryEntry>> found;
    Registers r = request(dosCall(0x4E));
    r.cx = attributes;
    r.ds = at.value.segment;
    r.dx = at.value.offset;
    r = interrupt(kDos, r);
    if (r.carry()) {
        found.error = errorOf(r);
    }
    while (!r.carry()) {
        // Each match is copied out before 4Fh overwrites the find data.
        const dos::FindData entry(memory(), data);
        found.value.push_back(
            {entry.name(), entry.attributes(), entry.time(), entry.date(), entry.fileSize()});
        r = interrupt(kDos, dosCall(0x4F));
    }
    // Restores the caller's DTA on both the failure and success paths.
    setDta(previous);
    return found;
}

// --- Drives ---

std::uint8_t Client::currentDrive() const {
    return interrupt(kDos, dosCall(0x19)).al();
}

// AL returns the number of logical drives, not the selected drive.
std::uint8_t Client::selectDrive(std::uint8_t drive) const {
    Registers r = request(dosCall(0x0E));
    r.setDl(drive);
    return interrupt(kDos, r).al();
}

Result<std::uint64_t> Client::freeBytes(std::uint8_t drive) const {
    Registers r = request(dosCall(0x36));
    r.setDl(drive);
    r = interrupt(kDos, r);
    // AX = 0xFFFF marks an invalid drive.
    if (r.ax == 0xFFFF) {
        return failed<std::uint64_t>(DosError::InvalidDrive);
    }
    // The result is sectors per cluster times free clusters times bytes per sector. For example, 4
    // × 1000 × 512 = 2,048,000. 64 bits keep the product from overflowing.
    return {std::uint64_t{r.ax} * r.bx * r.cx};
}

// --- Programs and memory ---

Result<> Client::exec(std::string_view program, std::string_view tail) const {
    const auto name = putName(program, 0);
    if (!name) {
        return failed<std::uint16_t>(name.error);
    }
    if (transfer_.size < kTail + kTailBytes) {
        return failed<std::uint16_t>(DosError::NotEnoughMemory);
    }
    Memory& m = memory();
    const FarPtr text = transfer_.at + kTail;
    // Any tail longer than 126 bytes is cut.
    const std::string_view kept = tail.substr(0, kTailBytes - 2);
    m.write8(text, static_cast<std::uint8_t>(kept.size()));
    m.write(text.linear() + 1,
            std::span(reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size()));
    // The CR follows the text but is not counted in the length byte.
    m.write8(text + static_cast<std::uint16_t>(1 + kept.size()), '\r');
    // The two file control blocks from the first two parameters, as DOS programs expect them.
    FarPtr cursor = text + 1;
    // Function 29h with AL = 01h skips leading separators. It returns DS:SI past the parsed name,
    // so the second parse starts where the first stopped. The parse result in AL is not checked.
    for (const std::uint16_t fcb : {kFcb1, kFcb2}) {
        Registers r = request(dosCall(0x29, 0x01));
        r.ds = cursor.segment;
        r.si = cursor.offset;
        r.es = transfer_.at.segment;
        r.di = static_cast<std::uint16_t>(transfer_.at.offset + fcb);
        r = interrupt(kDos, r);
        cursor = r.dssi();
    }
    const FarPtr block = transfer_.at + kExecBlock;
    // Offsets 2, 6 and 10 then hold the far pointers to the tail and the two FCBs.
    m.write16(block, 0); // the caller's own environment
    m.writeFar(block + 2, text);
    m.writeFar(block + 6, transfer_.at + kFcb1);
    m.writeFar(block + 10, transfer_.at + kFcb2);
    Registers r = request(dosCall(0x4B, 0x00));
    r.ds = name.value.segment;
    r.dx = name.value.offset;
    r.es = block.segment;
    r.bx = block.offset;
    return dos(r);
}

// AL holds the child's exit code and AH how it ended.
std::uint16_t Client::returnCode() const {
    return interrupt(kDos, dosCall(0x4D)).ax;
}

// Function 4Ch is expected not to return, so reaching the next line is reported as a fault.
void Client::exit(std::uint8_t code) const {
    interrupt(kDos, dosCall(0x4C, code));
    machine_->fault("the end of the program returned");
}

FarPtr Client::vector(std::uint8_t n) const {
    return interrupt(kDos, dosCall(0x35, n)).esbx();
}

void Client::setVector(std::uint8_t n, FarPtr handler) const {
    Registers r = request(dosCall(0x25, n));
    r.ds = handler.segment;
    r.dx = handler.offset;
    interrupt(kDos, r);
}

// AL holds the major version and AH the minor.
DosVersion Client::version() const {
    const Registers r = interrupt(kDos, dosCall(0x30));
    return {r.al(), r.ah()};
}

bool Client::breakChecking() const {
    return interrupt(kDos, dosCall(0x33, 0x00)).dl() != 0;
}

void Client::setBreakChecking(bool on) const {
    Registers r = request(dosCall(0x33, 0x01));
    r.setDl(on ? 1 : 0);
    interrupt(kDos, r);
}

FarPtr Client::listOfLists() const {
    const Registers r = interrupt(kDos, dosCall(0x52));
    return {r.es, r.bx};
}

FarPtr Client::inDosFlag() const {
    const Registers r = interrupt(kDos, dosCall(0x34));
    return {r.es, r.bx};
}

std::uint16_t Client::currentPsp() const {
    return interrupt(kDos, dosCall(0x51)).bx;
}

void Client::setCurrentPsp(std::uint16_t psp) const {
    Registers r = request(dosCall(0x50));
    r.bx = psp;
    interrupt(kDos, r);
}

FarPtr Client::dta() const {
    return interrupt(kDos, dosCall(0x2F)).esbx();
}

void Client::setDta(FarPtr dta) const {
    Registers r = request(dosCall(0x1A));
    r.ds = dta.segment;
    r.dx = dta.offset;
    interrupt(kDos, r);
}

// Only the error in AX is kept. The largest available size that DOS returns in BX on failure is
// not passed back.
Result<> Client::resizeBlock(std::uint16_t segment, std::uint16_t paragraphs) const {
    Registers r = request(dosCall(0x4A));
    r.es = segment;
    r.bx = paragraphs;
    return dos(r);
}

Result<> Client::freeBlock(std::uint16_t segment) const {
    Registers r = request(dosCall(0x49));
    r.es = segment;
    return dos(r);
}

// --- Console ---

void Client::writeLine(std::string_view text) const {
    // Appends CR LF and ignores the result of the write.
    std::string line(text);
    line += "\r\n";
    write(handle::kOutput, line);
}

// The first byte of the buffer tells DOS the most characters to accept. DOS stores the count read
// in the second byte and the text from the third byte on. The closing CR is not counted in that
// length.
std::string Client::readLine(FarPtr buffer, std::uint8_t size) const {
    memory().write8(buffer, size);
    Registers r = request(dosCall(0x0A));
    r.ds = buffer.segment;
    r.dx = buffer.offset;
    interrupt(kDos, r);
    const std::uint8_t length = memory().read8(buffer + 1);
    std::string line(length, '\0');
    memory().read((buffer + 2).linear(),
                  std::span(reinterpret_cast<std::uint8_t*>(line.data()), line.size()));
    return line;
}

// Function 08h reads one key without echo and returns it in AL.
std::uint8_t Client::readKey() const {
    return interrupt(kDos, dosCall(0x08)).al();
}

} // namespace platform::dos_client
