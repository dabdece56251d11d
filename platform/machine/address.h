#pragma once
// Real-mode addresses: segment:offset far pointers, linear addresses and paragraphs.

#include <compare>
#include <cstdint>

namespace platform {

using Linear = std::uint32_t;

constexpr std::uint32_t kParagraph = 16;

struct FarPtr {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;

    // 16 x segment + offset; may exceed 1 MiB (the HMA), the memory applies the A20 gate.
    constexpr Linear linear() const { return Linear{segment} * kParagraph + offset; }
    constexpr bool isNull() const { return segment == 0 && offset == 0; }
    // The 32-bit form stored in vector tables and far pointer fields: offset low, segment high.
    constexpr std::uint32_t dword() const { return (std::uint32_t{segment} << 16) | offset; }
    static constexpr FarPtr fromDword(std::uint32_t v) {
        return {static_cast<std::uint16_t>(v >> 16), static_cast<std::uint16_t>(v & 0xFFFF)};
    }
    constexpr FarPtr operator+(std::uint16_t delta) const {
        return {segment, static_cast<std::uint16_t>(offset + delta)};
    }
    friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

// Paragraphs needed to hold a byte count.
constexpr std::uint32_t paragraphsFor(std::uint32_t bytes) {
    return (bytes + kParagraph - 1) / kParagraph;
}

} // namespace platform
