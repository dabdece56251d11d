/*
 * Runs DOS name functions through INT 21h: each call copies one or two zero-terminated names into
 * the heap transfer buffer with putName, starts from the machine's current registers, points them
 * at the buffer, raises the interrupt through call and reads the carry flag, AX or CX back. The
 * buffer is split into fixed regions: the first name at offset 0, a second name or DOS's answer at
 * 256, and find data at 384, so one request can hold a name and an answer at once. When the buffer
 * is missing or a name does not fit, DOS is not called and the not-enough-memory code stands for
 * the failure.
 */
#include "platform/toolkit/dos_names.h"

#include <algorithm>

#include "platform/dos_interface/layout.h"

namespace platform::toolkit {

namespace {
constexpr std::uint8_t kDosInterrupt = 0x21;
// Where things go in the transfer buffer: names first, a second name (or an answer) next, and
// the find data of directory searches last.
constexpr std::uint16_t kSecondName = 256;
// A name of 128 bytes or more is refused, so a name with its zero fits in 128 bytes; answer reads
// at most this many bytes, so an answer at 256 stops at 384, where the find data begins.
constexpr std::uint16_t kNameRoom = 128;
constexpr std::uint16_t kFindData = 384;
// What remove and rename return when the name could not be placed, so callers see a nonzero
// DOS-style code without DOS being called.
constexpr std::uint16_t kFailed = dos::code(dos::DosError::NotEnoughMemory);
} // namespace

DosNames::DosNames(Machine& machine, Heap& heap)
    : machine_(machine), transfer_(heap, kTransferBytes) {}

// The registers are taken and returned by value: the interrupt updates this copy, and the caller
// reads the results from what is returned.
Registers DosNames::call(Registers r) {
    machine_.interrupt(kDosInterrupt, r);
    return r;
}

// Writes the bytes and then a zero: "A.TXT" fills offsets 0 to 4 and puts the zero at 5. Nothing
// is written when the block is invalid.
std::optional<FarPtr> DosNames::putName(std::string_view name, std::uint16_t offset) {
    if (!transfer_.valid() || name.size() >= kNameRoom) {
        return std::nullopt;
    }
    const FarPtr at = transfer_.address() + offset;
    auto& memory = machine_.memory();
    for (std::size_t i = 0; i < name.size(); ++i) {
        memory.write8(at + static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(name[i]));
    }
    memory.write8(at + static_cast<std::uint16_t>(name.size()), 0);
    return at;
}

// AX holds the function in AH and its subfunction in AL, e.g. 4300h asks for a file's attributes;
// every other register starts as the program's current value.
std::optional<Registers> DosNames::callWithName(std::uint16_t ax, std::string_view name,
                                                std::uint16_t cx) {
    const auto at = putName(name);
    if (!at) {
        return std::nullopt;
    }
    Registers r = machine_.registers();
    r.ax = ax;
    r.cx = cx;
    r.ds = at->segment;
    r.dx = at->offset;
    return call(r);
}

// Attributes come back in CX; a set carry flag or a name that does not fit gives nothing, so a
// missing file and a failed call look the same.
std::optional<std::uint16_t> DosNames::attributes(std::string_view name) {
    const auto r = callWithName(0x4300, name);
    if (!r || r->carry()) {
        return std::nullopt;
    }
    return r->cx;
}

bool DosNames::fileExists(std::string_view name) {
    const auto a = attributes(name);
    return a && (*a & (dos::attribute::kDirectory | dos::attribute::kVolumeLabel)) == 0;
}

bool DosNames::directoryExists(std::string_view name) {
    const auto a = attributes(name);
    return a && (*a & dos::attribute::kDirectory) != 0;
}

// Function 41h deletes a file: 0 on success, DOS's error code from AX when carry is set, kFailed
// when the name does not fit.
std::uint16_t DosNames::remove(std::string_view name) {
    const auto r = callWithName(0x4100, name);
    return !r ? kFailed : r->carry() ? r->ax : 0;
}

// Function 56h renames: the old name at DS:DX (offset 0) and the new one at ES:DI (offset 256),
// both in the buffer at once.
std::uint16_t DosNames::rename(std::string_view from, std::string_view to) {
    const auto b = putName(to, kSecondName);
    if (!b) {
        return kFailed;
    }
    Registers r = machine_.registers();
    r.es = b->segment;
    r.di = b->offset;
    const auto a = putName(from);
    if (!a) {
        return kFailed;
    }
    r.setAh(0x56);
    r.ds = a->segment;
    r.dx = a->offset;
    r = call(r);
    return r.carry() ? r.ax : 0;
}

// Stops at the first zero or after kNameRoom bytes, so text DOS left unterminated gives at most
// 128 characters.
std::string DosNames::answer(std::uint16_t offset) const {
    std::string text;
    const FarPtr at = transfer_.address() + offset;
    for (std::uint16_t i = 0; i < kNameRoom; ++i) {
        const std::uint8_t c = machine_.memory().read8(at + i);
        if (c == 0) {
            break;
        }
        text += static_cast<char>(c);
    }
    return text;
}

// Function 60h reads the name at DS:SI (offset 0) and writes the full name at ES:DI (offset 256);
// a set carry flag gives nothing.
std::optional<std::string> DosNames::fullName(std::string_view name) {
    const auto at = putName(name);
    if (!at) {
        return std::nullopt;
    }
    const FarPtr out = transfer_.address() + kSecondName;
    Registers r = machine_.registers();
    r.setAh(0x60);
    r.ds = at->segment;
    r.si = at->offset;
    r.es = out.segment;
    r.di = out.offset;
    r = call(r);
    if (r.carry()) {
        return std::nullopt;
    }
    return answer(kSecondName);
}

// Function 19h gives the drive in AL, 0 for A, so 2 gives "C:\". Function 47h with DL 0 (the
// current drive) writes the directory without drive or leading backslash, which is appended:
// "ROBOTS" makes "C:\ROBOTS". Without a buffer, or when 47h fails, only the drive's root form is
// returned.
std::string DosNames::currentDirectory() {
    Registers r = machine_.registers();
    r.setAh(0x19);
    r = call(r);
    std::string path = std::string(1, static_cast<char>('A' + r.al())) + ":\\";
    if (!transfer_.valid()) {
        return path;
    }
    const FarPtr out = transfer_.address() + kSecondName;
    r = machine_.registers();
    r.setAh(0x47);
    r.setDl(0);
    r.ds = out.segment;
    r.si = out.offset;
    r = call(r);
    return r.carry() ? path : path + answer(kSecondName);
}

// Function 2Fh reports the program's DTA in ES:BX before 1Ah points it at offset 384. A name that
// does not fit returns an empty list before the DTA is touched; otherwise an empty list means
// nothing matched or DOS failed.
std::vector<DosNames::Entry> DosNames::find(std::string_view pattern, std::uint8_t attributes) {
    std::vector<Entry> entries;
    const auto at = putName(pattern);
    if (!at) {
        return entries;
    }
    // The search runs in a DTA of our own; the program's goes back afterwards.
    Registers r = machine_.registers();
    r.setAh(0x2F);
    r = call(r);
    const FarPtr previous{r.es, r.bx};
    const FarPtr dta = transfer_.address() + kFindData;
    r = machine_.registers();
    r.setAh(0x1A);
    r.ds = dta.segment;
    r.dx = dta.offset;
    call(r);

    r = machine_.registers();
    r.setAh(0x4E);
    r.cx = attributes;
    r.ds = at->segment;
    r.dx = at->offset;
    // The first call is find-first (4Eh) with CX as the attribute filter; each later one is
    // find-next (4Fh), set up at the loop's end from fresh registers. Carry ends the list, whether
    // it means no more entries or an error. Each entry is read from the DTA before the next call
    // overwrites it.
    for (r = call(r); !r.carry(); r = call(r)) {
        const dos::FindData found(machine_.memory(), dta);
        entries.push_back({found.name(), found.attributes(), found.fileSize()});
        r = machine_.registers();
        r.setAh(0x4F);
    }

    r = machine_.registers();
    r.setAh(0x1A);
    r.ds = previous.segment;
    r.dx = previous.offset;
    call(r);
    return entries;
}

} // namespace platform::toolkit
