/*
 * Wraps the DOS services the program uses as methods on Cpu, each raising INT 21h through intr.
 * Every call starts from base(), a copy of the context registers, so segment and stack registers
 * the method does not set keep the values of the context. The method then loads AH with the
 * function number, puts its arguments in the registers the service reads, and takes its result
 * from the registers that come back. Calls whose outcome matters go through dos(), which turns the
 * carry flag into DosResult.ok; setVector, setAttributes, setCurrentPsp and setDta discard what
 * the interrupt returns.
 */
#include "popup/cpu.h"

#include <algorithm>
#include <cstdint>

#include "platform/dos_interface/names.h"

namespace popup {

// Carry clear means success; AX is passed back either way, so a failed call yields its DOS error
// code in ax.
DosResult Cpu::dos(Registers r) const {
    r = intr(0x21, r);
    return {!r.carry(), r.ax};
}

FarPtr Cpu::getVector(std::uint8_t n) const {
    Registers r = base();
    // The vector number goes in AL: for n = 0x1C, AX is 0x351C. The handler's address comes back
    // in ES:BX.
    r.ax = static_cast<std::uint16_t>(0x3500 | n);
    r = intr(0x21, r);
    return {r.es, r.bx};
}

void Cpu::setVector(std::uint8_t n, FarPtr handler) const {
    Registers r = base();
    r.ax = static_cast<std::uint16_t>(0x2500 | n);
    r.ds = handler.segment;
    r.dx = handler.offset;
    intr(0x21, r);
}

DosResult Cpu::attributes(FarPtr name) const {
    Registers r = base();
    r.ax = 0x4300;
    r.ds = name.segment;
    r.dx = name.offset;
    r = intr(0x21, r);
    // On success the attributes arrive in CX, so they are returned in place of AX; on failure AX
    // holds the error code.
    return {!r.carry(), r.carry() ? r.ax : r.cx};
}

void Cpu::setAttributes(FarPtr name, std::uint16_t a) const {
    Registers r = base();
    r.ax = 0x4301;
    r.cx = a;
    r.ds = name.segment;
    r.dx = name.offset;
    intr(0x21, r);
}

DosResult Cpu::create(FarPtr name, std::uint16_t attributes) const {
    Registers r = base();
    r.ax = 0x3C00;
    r.cx = attributes;
    r.ds = name.segment;
    r.dx = name.offset;
    return dos(r);
}

DosResult Cpu::open(FarPtr name, std::uint8_t mode) const {
    Registers r = base();
    // The access mode goes in AL: mode 0x92 gives AX 0x3D92.
    r.ax = static_cast<std::uint16_t>(0x3D00 | mode);
    r.ds = name.segment;
    r.dx = name.offset;
    return dos(r);
}

DosResult Cpu::close(std::uint16_t handle) const {
    Registers r = base();
    r.ax = 0x3E00;
    r.bx = handle;
    return dos(r);
}

DosResult Cpu::read(std::uint16_t handle, FarPtr buffer, std::uint16_t count) const {
    Registers r = base();
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = count;
    r.ds = buffer.segment;
    r.dx = buffer.offset;
    return dos(r);
}

DosResult Cpu::write(std::uint16_t handle, FarPtr buffer, std::uint16_t count) const {
    Registers r = base();
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = count;
    r.ds = buffer.segment;
    r.dx = buffer.offset;
    return dos(r);
}

DosResult Cpu::seek(std::uint16_t handle, std::uint32_t position) const {
    Registers r = base();
    r.ax = 0x4200;
    r.bx = handle;
    // The 32-bit position is split with the high word in CX and the low word in DX. For
    // 0x00012345, CX is 1 and DX is 0x2345; AL 0 counts from the start of the file.
    r.cx = static_cast<std::uint16_t>(position >> 16);
    r.dx = static_cast<std::uint16_t>(position & 0xFFFF);
    return dos(r);
}

DosResult Cpu::remove(FarPtr name) const {
    Registers r = base();
    r.ax = 0x4100;
    r.ds = name.segment;
    r.dx = name.offset;
    return dos(r);
}

DosResult Cpu::rename(FarPtr from, FarPtr to) const {
    Registers r = base();
    r.ax = 0x5600;
    r.ds = from.segment;
    r.dx = from.offset;
    r.es = to.segment;
    r.di = to.offset;
    return dos(r);
}

DosResult Cpu::duplicate(std::uint16_t handle) const {
    Registers r = base();
    r.ax = 0x4500;
    r.bx = handle;
    return dos(r);
}

std::int32_t Cpu::freeSpace(std::uint8_t drive) const {
    Registers r = base();
    r.ax = 0x3600;
    r.setDl(drive);
    r = intr(0x21, r);
    // AX 0xFFFF is the service's answer for an invalid drive.
    if (r.ax == 0xFFFF) {
        return -1;
    }
    // Free bytes are sectors per cluster (AX) times free clusters (BX) times bytes per sector
    // (CX). The product is taken in 64 bits: 128 * 65535 * 512 = 4,294,901,760 would overflow 32
    // bits, and it is clamped to INT32_MAX.
    const auto bytes = static_cast<std::int64_t>(r.bx) * r.ax * r.cx;
    return static_cast<std::int32_t>(std::min<std::int64_t>(bytes, INT32_MAX));
}

char Cpu::currentDrive() const {
    // AL is 0 for A, so adding it to 'A' gives the letter.
    return static_cast<char>('A' + intr(0x21, 0x1900).al());
}

char Cpu::driveOf(std::string_view name) const {
    if (name.size() >= 2 && name[1] == ':') {
        return platform::dos::upperCase(name[0]);
    }
    return currentDrive();
}

std::int32_t Cpu::freeSpaceOn(char drive) const {
    // 'A' maps to 1 because 0 asks for the current drive. Characters outside 'A'..'Z', lowercase
    // ones included, give -1, so callers pass upper case as driveOf and currentDrive produce.
    return drive >= 'A' && drive <= 'Z' ? freeSpace(static_cast<std::uint8_t>(drive - 'A' + 1))
                                        : -1;
}

DosResult Cpu::freeBlock(std::uint16_t segment) const {
    Registers r = base();
    r.ax = 0x4900;
    r.es = segment;
    return dos(r);
}

DosResult Cpu::resizeBlock(std::uint16_t segment, std::uint16_t paragraphs) const {
    Registers r = base();
    r.ax = 0x4A00;
    r.es = segment;
    // ES names the block and BX its new size in 16-byte paragraphs.
    r.bx = paragraphs;
    return dos(r);
}

std::uint16_t Cpu::currentPsp() const {
    return intr(0x21, 0x5100).bx;
}

void Cpu::setCurrentPsp(std::uint16_t psp) const {
    Registers r = base();
    r.ax = 0x5000;
    r.bx = psp;
    intr(0x21, r);
}

FarPtr Cpu::dta() const {
    // The DTA address comes back in ES:BX.
    const Registers r = intr(0x21, 0x2F00);
    return {r.es, r.bx};
}

void Cpu::setDta(FarPtr dta) const {
    Registers r = base();
    r.ax = 0x1A00;
    r.ds = dta.segment;
    r.dx = dta.offset;
    intr(0x21, r);
}

} // namespace popup
