/*
 * Holds the register file that native service routines read their arguments from and write their
 * results to. Byte halves are computed from the 16-bit registers on each call rather than stored,
 * so writing AH and then reading AX always agree. Flag helpers set or clear single bits, and the
 * paired accessors build the far pointers that services take as arguments, such as DS:DX or ES:DI.
 */
#pragma once
// The CPU register file as native routines see it: 16-bit registers with their 8-bit halves,
// segment registers, IP and FLAGS.

#include <cstdint>

#include "platform/machine/address.h"

namespace platform {

namespace flag {
constexpr std::uint16_t kCarry = 0x0001;
constexpr std::uint16_t kParity = 0x0004;
constexpr std::uint16_t kAuxCarry = 0x0010;
constexpr std::uint16_t kZero = 0x0040;
constexpr std::uint16_t kSign = 0x0080;
constexpr std::uint16_t kTrap = 0x0100;
constexpr std::uint16_t kInterrupt = 0x0200;
constexpr std::uint16_t kDirection = 0x0400;
constexpr std::uint16_t kOverflow = 0x0800;
// The flags a service reports its result in; the rest belong to the caller.
constexpr std::uint16_t kResult = kCarry | kParity | kAuxCarry | kZero | kSign | kOverflow;
// Bits 12-15 read as 1 on an 8086, bit 1 always reads as 1.
constexpr std::uint16_t kAlwaysSet = 0x0002;
} // namespace flag

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint16_t si = 0, di = 0, bp = 0, sp = 0;
    std::uint16_t cs = 0, ds = 0, es = 0, ss = 0;
    std::uint16_t ip = 0;
    // A fresh register file starts with FLAGS = 0202h: bit 1 set and interrupts enabled.
    std::uint16_t flags = flag::kAlwaysSet | flag::kInterrupt;

    std::uint8_t al() const { return low(ax); }
    std::uint8_t ah() const { return high(ax); }
    std::uint8_t bl() const { return low(bx); }
    std::uint8_t bh() const { return high(bx); }
    std::uint8_t cl() const { return low(cx); }
    std::uint8_t ch() const { return high(cx); }
    std::uint8_t dl() const { return low(dx); }
    std::uint8_t dh() const { return high(dx); }
    void setAl(std::uint8_t v) { setLow(ax, v); }
    void setAh(std::uint8_t v) { setHigh(ax, v); }
    void setBl(std::uint8_t v) { setLow(bx, v); }
    void setBh(std::uint8_t v) { setHigh(bx, v); }
    void setCl(std::uint8_t v) { setLow(cx, v); }
    void setCh(std::uint8_t v) { setHigh(cx, v); }
    void setDl(std::uint8_t v) { setLow(dx, v); }
    void setDh(std::uint8_t v) { setHigh(dx, v); }

    bool flagSet(std::uint16_t f) const { return (flags & f) != 0; }
    // Clearing masks with ~f; integer promotion widens it, and the assignment truncates back to 16
    // bits, so only the bits of `f` change.
    void setFlag(std::uint16_t f, bool on) { flags = on ? (flags | f) : (flags & ~f); }
    bool carry() const { return flagSet(flag::kCarry); }
    void setCarry(bool on) { setFlag(flag::kCarry, on); }
    bool zero() const { return flagSet(flag::kZero); }
    void setZero(bool on) { setFlag(flag::kZero, on); }
    bool interruptsEnabled() const { return flagSet(flag::kInterrupt); }
    void setInterruptsEnabled(bool on) { setFlag(flag::kInterrupt, on); }

    // Each pair is segment first, offset second, taken from the registers as they stand at the
    // call.
    FarPtr csip() const { return {cs, ip}; }
    FarPtr sssp() const { return {ss, sp}; }
    FarPtr dsdx() const { return {ds, dx}; }
    FarPtr dssi() const { return {ds, si}; }
    FarPtr esdi() const { return {es, di}; }
    FarPtr esbx() const { return {es, bx}; }

  private:
    static std::uint8_t low(std::uint16_t r) { return static_cast<std::uint8_t>(r & 0xFF); }
    static std::uint8_t high(std::uint16_t r) { return static_cast<std::uint8_t>(r >> 8); }
    static void setLow(std::uint16_t& r, std::uint8_t v) {
        r = static_cast<std::uint16_t>((r & 0xFF00) | v);
    }
    static void setHigh(std::uint16_t& r, std::uint8_t v) {
        // Keeps the low byte and replaces the high one: with AX = 1234h, setAh(ABh) gives AB34h.
        r = static_cast<std::uint16_t>((r & 0x00FF) | (v << 8));
    }
};

} // namespace platform
