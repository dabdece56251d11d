#pragma once
// How a program calls DOS: INT 21h through the vector table, with registers based on the context
// the program runs in, as its machine code would. Names and data travel through a transfer area
// of the program's own memory; calls report what DOS answered as a Result.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_interface/attributes.h"
#include "platform/dos_interface/errors.h"
#include "platform/machine/machine.h"

namespace platform::dos_client {

using dos::DosError;

// What a call gave back: the value (a handle, a count, a word of attributes...) and the DOS
// error, None when the call succeeded. Some calls keep a value on failure too (the bytes moved
// before a read or write failed).
template <typename T = std::uint16_t>
struct Result {
    T value{};
    DosError error = DosError::None;

    explicit operator bool() const { return error == DosError::None; }
    std::uint16_t code() const { return dos::code(error); }
};

// A directory entry as find first and find next report it.
struct DirectoryEntry {
    std::string name;
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t size = 0;

    bool directory() const { return (attributes & dos::attribute::kDirectory) != 0; }
    bool operator==(const DirectoryEntry&) const = default;
};

struct FileTime {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

// The DOS version (function 30h).
struct DosVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;

    // Major in the high byte: versions compare as words (3.30 is 031Eh).
    std::uint16_t word() const { return static_cast<std::uint16_t>(major << 8 | minor); }
};

// Where a seek counts from (function 42h's AL).
enum class Origin : std::uint8_t { Start = 0, Current = 1, End = 2 };

namespace handle {
constexpr std::uint16_t kInput = 0;
constexpr std::uint16_t kOutput = 1;
constexpr std::uint16_t kError = 2;
} // namespace handle

// The program's memory that names and data pass through. A name goes at its start, a second
// name (or DOS's answer) kNameBytes on; a directory search keeps its find data there too, and
// EXEC its parameter block, then its command tail at twice kNameBytes. So a call with a name
// needs kNameBytes, a rename or true name twice that, EXEC three times. Data to read or write
// fills the whole area, piece by piece.
struct Transfer {
    static constexpr std::uint16_t kNameBytes = 128; // an ASCIIZ DOS name, its zero included

    FarPtr at;
    std::uint16_t size = 0;
};

class Client {
  public:
    // Every call starts from a copy of `base`: the registers the program runs with.
    Client(Machine& machine, const Registers& base, Transfer transfer = {})
        : machine_(&machine), base_(base), fixedBase_(true), transfer_(transfer) {}
    // Every call starts from the registers of the innermost routine or program running at the
    // time of the call: inside a handler that is the handler's, whose stack lies below the
    // frames of the call it interrupted.
    explicit Client(Machine& machine, Transfer transfer = {})
        : machine_(&machine), transfer_(transfer) {}

    Machine& machine() const { return *machine_; }
    Memory& memory() const { return machine_->memory(); }
    const Transfer& transfer() const { return transfer_; }
    // The registers a call starts from.
    Registers base() const { return fixedBase_ ? base_ : machine_->registers(); }
    // The same client with another transfer area.
    Client withTransfer(Transfer transfer) const {
        Client other = *this;
        other.transfer_ = transfer;
        return other;
    }

    // --- Any interrupt or far routine ---
    // INT n with `r`; the registers as the call left them.
    Registers interrupt(std::uint8_t n, Registers r) const;
    // The base registers with AX set: where a call with more registers starts.
    Registers request(std::uint16_t ax) const;
    // INT n with AX and the base registers.
    Registers interrupt(std::uint8_t n, std::uint16_t ax) const;
    // CALL FAR target with `r`; the registers as the routine left them.
    Registers callFar(FarPtr target, Registers r) const;

    // Names are ASCIIZ strings, either already in memory (a far pointer) or text that goes into
    // the transfer area. A text name longer than a DOS name (kNameBytes with its zero) fails with
    // PathNotFound; without room for it in the transfer area, a call fails with NotEnoughMemory.

    // --- Files by handle ---
    Result<> open(FarPtr name, std::uint8_t mode) const; // 3Dh: the handle
    Result<> open(std::string_view name, std::uint8_t mode) const;
    Result<> create(FarPtr name, std::uint16_t attributes = 0) const; // 3Ch: create or empty
    Result<> create(std::string_view name, std::uint16_t attributes = 0) const;
    Result<> createNew(FarPtr name, std::uint16_t attributes = 0) const; // 5Bh: fails if it exists
    Result<> createNew(std::string_view name, std::uint16_t attributes = 0) const;
    Result<> close(std::uint16_t h) const;
    // 3Fh into memory: the bytes read, 0 at the end.
    Result<> read(std::uint16_t h, FarPtr into, std::uint16_t count) const;
    // Reads through the transfer area until `into` is full or DOS gives fewer bytes than asked
    // (the end of a file, a line from a device): the bytes read, also when a call failed.
    Result<std::size_t> read(std::uint16_t h, std::span<std::uint8_t> into) const;
    // As the one before, up to `count` bytes as text.
    Result<std::string> read(std::uint16_t h, std::size_t count) const;
    // 40h from memory: the bytes written (fewer when the disk is full).
    Result<> write(std::uint16_t h, FarPtr from, std::uint16_t count) const;
    // Writes through the transfer area and stops at the first piece DOS takes only part of: the
    // bytes written, also when a call failed.
    Result<std::size_t> write(std::uint16_t h, std::string_view bytes) const;
    // 42h: the new position.
    Result<std::uint32_t> seek(std::uint16_t h, Origin origin, std::int32_t offset) const;
    Result<> duplicate(std::uint16_t h) const;                          // 45h: the new handle
    Result<> forceDuplicate(std::uint16_t h, std::uint16_t onto) const; // 46h
    Result<> deviceInformation(std::uint16_t h) const;                  // 4400h: DX
    Result<FileTime> fileTime(std::uint16_t h) const;                   // 5700h
    Result<> setFileTime(std::uint16_t h, FileTime stamp) const;        // 5701h

    // --- Names ---
    Result<> attributes(FarPtr name) const; // 4300h: CX
    Result<> attributes(std::string_view name) const;
    // A file: the name is there and is neither a directory nor a volume label.
    bool fileExists(FarPtr name) const;
    bool fileExists(std::string_view name) const;
    bool directoryExists(std::string_view name) const;
    Result<> setAttributes(FarPtr name, std::uint16_t attributes) const; // 4301h
    Result<> setAttributes(std::string_view name, std::uint16_t attributes) const;
    Result<> remove(FarPtr name) const; // 41h
    Result<> remove(std::string_view name) const;
    Result<> rename(FarPtr from, FarPtr to) const; // 56h
    Result<> rename(std::string_view from, std::string_view to) const;
    Result<> makeDirectory(std::string_view name) const;   // 39h
    Result<> removeDirectory(std::string_view name) const; // 3Ah
    Result<> changeDirectory(std::string_view name) const; // 3Bh
    // 47h: "SUB\DIR" of `drive` (0 = current, 1 = A:), without drive and leading backslash.
    Result<std::string> currentDirectory(std::uint8_t drive = 0) const;
    // 60h: the canonical name (drive, directories, the name, upper case).
    Result<std::string> trueName(std::string_view name) const;
    // Every entry that matches (4Eh, then 4Fh until it fails), in the order DOS gives them. The
    // find data is in the transfer area; the program's DTA is set back afterwards. The error is
    // that of find first, when it found nothing.
    Result<std::vector<DirectoryEntry>> find(std::string_view pattern,
                                             std::uint8_t attributes) const;

    // --- Drives ---
    std::uint8_t currentDrive() const;                  // 19h: 0 = A:
    std::uint8_t selectDrive(std::uint8_t drive) const; // 0Eh: the number of drive letters
    // 36h: free bytes of a drive (0 = current, 1 = A:); InvalidDrive for a drive not there.
    Result<std::uint64_t> freeBytes(std::uint8_t drive) const;

    // --- Programs and memory ---
    // 4B00h with the command tail (without its length byte and CR, cut to 126 bytes). The file
    // control blocks come from the tail's first two parameters; the environment is the caller's.
    Result<> exec(std::string_view program, std::string_view tail) const;
    std::uint16_t returnCode() const;                                            // 4Dh
    [[noreturn]] void exit(std::uint8_t code) const;                             // 4Ch
    FarPtr vector(std::uint8_t n) const;                                         // 35h
    void setVector(std::uint8_t n, FarPtr handler) const;                        // 25h
    std::uint16_t currentPsp() const;                                            // 51h
    void setCurrentPsp(std::uint16_t psp) const;                                 // 50h
    FarPtr dta() const;                                                          // 2Fh
    void setDta(FarPtr dta) const;                                               // 1Ah
    Result<> resizeBlock(std::uint16_t segment, std::uint16_t paragraphs) const; // 4Ah
    Result<> freeBlock(std::uint16_t segment) const;                             // 49h

    // --- DOS itself ---
    DosVersion version() const;           // 30h
    bool breakChecking() const;           // 3300h: Ctrl-Break checked at every call
    void setBreakChecking(bool on) const; // 3301h
    FarPtr listOfLists() const;           // 52h
    FarPtr inDosFlag() const;             // 34h: the InDOS byte

    // --- Console ---
    // The text and CR LF on standard output.
    void writeLine(std::string_view text) const;
    // 0Ah into the caller's buffer for up to `size` bytes with the CR; the line without its CR.
    // What the buffer holds from the line before is what the editing keys recall.
    std::string readLine(FarPtr buffer, std::uint8_t size) const;
    // 08h: a key without echo, Ctrl-C honoured; an extended key comes as 0, then its scan code.
    std::uint8_t readKey() const;

  private:
    // Puts `name` into the transfer area at `offset` as ASCIIZ: where it went.
    Result<FarPtr> putName(std::string_view name, std::uint16_t offset) const;
    // INT 21h with `r`; the error or AX.
    Result<> dos(Registers r) const;
    Result<> withName(std::uint16_t ax, FarPtr name, std::uint16_t cx = 0) const;
    Result<> withName(std::uint16_t ax, std::string_view name, std::uint16_t cx = 0) const;

    Machine* machine_;
    Registers base_;
    bool fixedBase_ = false;
    Transfer transfer_;
};

} // namespace platform::dos_client
