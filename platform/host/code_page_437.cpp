/*
 * Maps Unicode characters back to code page 437 codes and writes code points as UTF-8. The reverse
 * table is built at compile time from kCodePage437 plus a few extra characters mapped onto
 * existing codes. It is then searched by binary search.
 */
#include "platform/host/code_page_437.h"

#include <algorithm>
#include <utility>

namespace platform::host {

namespace {

using Entry = std::pair<char32_t, std::uint8_t>;

constexpr std::array<Entry, 4> kLookAlikes = {
    {{U'β', 0xE1}, {U'μ', 0xE6}, {U'Ω', 0xEA}, {U'∑', 0xE4}}};

// Unicode to code, sorted by Unicode. Code 00h is left out: its blank glyph is the space's.
constexpr std::array<Entry, 255 + kLookAlikes.size()> buildReverse() {
    std::array<Entry, 255 + kLookAlikes.size()> table{};
    std::size_t n = 0;
    for (std::size_t code = 1; code < 256; ++code) {
        table[n++] = {kCodePage437[code], static_cast<std::uint8_t>(code)};
    }
    for (const Entry& e : kLookAlikes) {
        table[n++] = e;
    }
    // Sorting by code point is what makes the lower_bound search in codePage437From valid.
    std::sort(table.begin(), table.end(),
              [](const Entry& a, const Entry& b) { return a.first < b.first; });
    return table;
}

} // namespace

std::optional<std::uint8_t> codePage437From(char32_t c) {
    // Built once as a constant. Any character with no entry gives nullopt.
    static constexpr auto reverse = buildReverse();
    const auto it = std::lower_bound(reverse.begin(), reverse.end(), c,
                                     [](const Entry& e, char32_t key) { return e.first < key; });
    if (it == reverse.end() || it->first != c) {
        return std::nullopt;
    }
    return it->second;
}

void appendUtf8(std::string& out, char32_t c) {
    // The sequence length is picked by range: below 80h one byte, below 800h two, below 10000h
    // three, else four. For example, é (U+00E9) becomes C3 A9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace platform::host
