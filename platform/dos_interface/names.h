#pragma once
// DOS's upper-case rule for names: only the letters a to z change.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::dos {

// DOS's upper case: the letters a to z become A to Z; every other byte stays as it is.
constexpr char upperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr std::uint8_t upperCase(std::uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}
std::string upperCase(std::string_view s);

} // namespace platform::dos
