#pragma once
// How the program's native code calls the BIOS, DOS and the drivers: through the vector table,
// with registers based on the context it runs in (its stack, its segments), as its machine code
// would. The DOS calls that several parts make have names here; names and buffers are far
// pointers into the machine's memory.

#include <cstdint>
#include <string_view>

#include "platform/machine/machine.h"

namespace popup {

using platform::FarPtr;
using platform::Machine;
using platform::Memory;
using platform::Registers;

// What a DOS call gave back: carry clear, and AX (a handle, a count, an error code).
struct DosResult {
    bool ok = false;
    std::uint16_t ax = 0;
};

class Cpu {
  public:
    // `context`: the registers the code runs with; every call starts from a copy of them.
    Cpu(Machine& machine, const Registers& context) : machine_(machine), context_(context) {}

    Machine& machine() const { return machine_; }
    Memory& memory() const { return machine_.memory(); }
    const Registers& context() const { return context_; }
    Registers base() const { return context_; }

    // INT n with `r`; returns the registers as the call left them.
    Registers intr(std::uint8_t n, Registers r) const {
        machine_.interrupt(n, r);
        return r;
    }
    Registers intr(std::uint8_t n, std::uint16_t ax) const {
        Registers r = base();
        r.ax = ax;
        return intr(n, r);
    }
    // CALL FAR target with `r`; returns the registers as the callee left them.
    Registers callFar(FarPtr target, Registers r) const {
        machine_.callFar(target, r);
        return r;
    }

    // --- DOS (INT 21h) ---
    FarPtr getVector(std::uint8_t n) const;                        // 35h
    void setVector(std::uint8_t n, FarPtr handler) const;          // 25h
    DosResult attributes(FarPtr name) const;                       // 4300h, attributes in AX
    void setAttributes(FarPtr name, std::uint16_t a) const;        // 4301h, result not examined
    DosResult create(FarPtr name, std::uint16_t attributes) const; // 3Ch
    DosResult open(FarPtr name, std::uint8_t mode) const;          // 3Dh
    DosResult close(std::uint16_t handle) const;                   // 3Eh
    DosResult read(std::uint16_t handle, FarPtr buffer, std::uint16_t count) const;  // 3Fh
    DosResult write(std::uint16_t handle, FarPtr buffer, std::uint16_t count) const; // 40h
    DosResult seek(std::uint16_t handle, std::uint32_t position) const;              // 4200h
    DosResult remove(FarPtr name) const;                                             // 41h
    DosResult rename(FarPtr from, FarPtr to) const;                                  // 56h
    DosResult duplicate(std::uint16_t handle) const;                                 // 45h
    // Free bytes of a drive (36h; 0 = current, 1 = A:), or -1 for an invalid drive. A drive
    // larger than 2 GB counts as having 2 GB free rather than wrapping round to a negative size.
    std::int32_t freeSpace(std::uint8_t drive) const;
    // The current drive, 'A' to 'Z' (19h).
    char currentDrive() const;
    // The drive a file name is on: its letter when it starts with one and a colon, else the
    // current drive.
    char driveOf(std::string_view name) const;
    // Free bytes of the drive with that letter, or -1 when there is no such drive.
    std::int32_t freeSpaceOn(char drive) const;
    DosResult freeBlock(std::uint16_t segment) const;                             // 49h
    DosResult resizeBlock(std::uint16_t segment, std::uint16_t paragraphs) const; // 4Ah
    std::uint16_t currentPsp() const;                                             // 51h
    void setCurrentPsp(std::uint16_t psp) const;                                  // 50h
    FarPtr dta() const;                                                           // 2Fh
    void setDta(FarPtr dta) const;                                                // 1Ah

  private:
    DosResult dos(Registers r) const;

    Machine& machine_;
    Registers context_;
};

} // namespace popup
