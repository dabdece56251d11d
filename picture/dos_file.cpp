/*
 * Implements PictureFile with INT 21h calls. Every file name and every chunk of data passes
 * through one transfer buffer of transferBytes in the program's memory. handle_ is empty until
 * open succeeds and again after close. Without a handle, read returns 0 and seek, size and close
 * fail. WriteLine and EndProgram use the same INT 21h helper.
 */
#include "picture/dos_file.h"

#include <algorithm>
#include <string>

namespace picture {

namespace {

using platform::FarPtr;
using platform::Registers;

constexpr std::uint8_t kDos = 0x21;
constexpr std::uint16_t kStandardOutput = 1;

// Sets AX, BX, CX and DS:DX, raises INT 21h and returns the registers as left; carry reports an
// error.
Registers dos(platform::Machine& machine, std::uint16_t ax, std::uint16_t bx = 0,
              std::uint16_t cx = 0, FarPtr at = {}) {
    Registers r = machine.registers();
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.ds = at.segment;
    r.dx = at.offset;
    machine.interrupt(kDos, r);
    return r;
}

void copyIn(platform::Machine& machine, FarPtr to, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        machine.memory().write8(to + static_cast<std::uint16_t>(i),
                                static_cast<std::uint8_t>(bytes[i]));
    }
}

} // namespace

bool DosFile::open(std::string_view name) {
    // The name is cut to transferBytes − 1 characters so the terminating zero still fits in the
    // buffer.
    const std::string asciz = std::string(name.substr(0, transferBytes_ - 1u)) + '\0';
    copyIn(machine_, transfer_, asciz);
    // AH=3Dh with AL=0 opens for reading; on success AX holds the handle.
    const Registers r = dos(machine_, 0x3D00, 0, 0, transfer_);
    if (r.carry()) {
        return false;
    }
    handle_ = r.ax;
    return true;
}

// Reads in chunks of at most transferBytes, since each function 3Fh call lands in the transfer
// buffer. Example: 1000 bytes through 512 take 512 and then 488. It stops early on an error, on a
// zero read, or on a short read.
std::size_t DosFile::read(std::span<std::uint8_t> into) {
    std::size_t done = 0;
    while (handle_ && done < into.size()) {
        const auto want =
            static_cast<std::uint16_t>(std::min<std::size_t>(into.size() - done, transferBytes_));
        const Registers r = dos(machine_, 0x3F00, *handle_, want, transfer_);
        if (r.carry() || r.ax == 0) {
            break;
        }
        machine_.memory().read(machine_.memory().linear(transfer_),
                               into.subspan(done, std::min<std::size_t>(r.ax, want)));
        done += std::min<std::size_t>(r.ax, want);
        if (r.ax < want) {
            break; // the end of the file
        }
    }
    return done;
}

// Function 42h takes the method in AL (0 from the start, 2 from the end), the offset high word in
// CX and low word in DX. It returns the new position in DX:AX.
std::optional<std::uint32_t> DosFile::seekTo(std::uint8_t method, std::int32_t offset) {
    if (!handle_) {
        return std::nullopt;
    }
    const auto raw = static_cast<std::uint32_t>(offset);
    Registers r = machine_.registers();
    r.ax = static_cast<std::uint16_t>(0x4200 | method);
    r.bx = *handle_;
    r.cx = static_cast<std::uint16_t>(raw >> 16);
    r.dx = static_cast<std::uint16_t>(raw & 0xFFFF);
    machine_.interrupt(kDos, r);
    if (r.carry()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(r.dx) << 16 | r.ax;
}

bool DosFile::seek(std::uint32_t position) {
    return seekTo(0, static_cast<std::int32_t>(position)).has_value();
}

// The length is the position after seeking to the end; the file is left positioned there.
std::optional<std::uint32_t> DosFile::size() {
    return seekTo(2, 0);
}

bool DosFile::close() {
    if (!handle_) {
        return false;
    }
    const Registers r = dos(machine_, 0x3E00, *handle_);
    // The handle is dropped even when DOS reports an error, so a second close returns false.
    handle_.reset();
    return !r.carry();
}

// The text plus CR LF is copied into the transfer buffer at most transferBytes at a time and
// written to handle 1.
void WriteLine(platform::Machine& machine, FarPtr transfer, std::uint16_t transferBytes,
               std::string_view text) {
    std::string line(text);
    line += "\r\n";
    std::string_view rest = line;
    while (!rest.empty()) {
        const std::string_view piece = rest.substr(0, transferBytes);
        copyIn(machine, transfer, piece);
        dos(machine, 0x4000, kStandardOutput, static_cast<std::uint16_t>(piece.size()), transfer);
        rest.remove_prefix(piece.size());
    }
}

// Function 4Ch with the exit code in AL; if the interrupt comes back, the machine is faulted.
void EndProgram(platform::Machine& machine, std::uint8_t code) {
    dos(machine, static_cast<std::uint16_t>(0x4C00 | code));
    machine.fault("the end of the program returned");
}

} // namespace picture
