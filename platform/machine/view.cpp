/*
 * Converts between std::string and the three string layouts programs keep in memory: a length byte
 * followed by characters, fixed-width text padded or cut at a zero byte, and zero-terminated text.
 * The view forms bound each string by its field's `Bytes::length`, reserving one byte for the
 * count or the terminator.
 */
#include "platform/machine/view.h"

#include <algorithm>

namespace platform {

std::string readCounted(const Memory& memory, FarPtr at) {
    const std::uint8_t length = memory.read8(at);
    std::string s;
    for (std::uint16_t i = 0; i < length; ++i) {
        s.push_back(static_cast<char>(memory.read8(at + static_cast<std::uint16_t>(1 + i))));
    }
    return s;
}

void writeCounted(Memory& memory, FarPtr at, std::string_view s) {
    // The length byte can count at most 255, so longer strings are cut to 255 characters.
    const std::size_t length = std::min<std::size_t>(s.size(), 255);
    memory.write8(at, static_cast<std::uint8_t>(length));
    for (std::size_t i = 0; i < length; ++i) {
        memory.write8(at + static_cast<std::uint16_t>(1 + i), static_cast<std::uint8_t>(s[i]));
    }
}

std::string ReadOnlyView::counted(Bytes b) const {
    std::string s = readCounted(*memory_, at(b));
    // A field 11 bytes long holds the count and 10 characters; a stored count above 10 is trimmed
    // to 10.
    if (s.size() >= b.length) {
        s.resize(b.length - 1u);
    }
    return s;
}

void View::setCounted(Bytes b, std::string_view s) {
    writeCounted(*memory_, at(b), s.substr(0, b.length - 1u));
}

std::string ReadOnlyView::text(Bytes b) const {
    std::string s;
    // Stops at the first zero byte or after `b.length` bytes, whichever comes first.
    for (std::uint16_t i = 0; i < b.length; ++i) {
        const std::uint8_t c = memory_->read8(at(b) + i);
        if (c == 0) {
            break;
        }
        s.push_back(static_cast<char>(c));
    }
    return s;
}

void View::setText(Bytes b, std::string_view s, std::uint8_t pad) {
    for (std::uint16_t i = 0; i < b.length; ++i) {
        // Characters past the field's width are dropped; bytes past the end of `s` receive `pad`.
        memory_->write8(at(b) + i, i < s.size() ? static_cast<std::uint8_t>(s[i]) : pad);
    }
}

std::string ReadOnlyView::asciiz(Bytes b) const {
    // Reads one byte fewer than the field so its last byte stays for the terminator.
    return text(Bytes{b.offset, static_cast<std::uint16_t>(b.length - 1u)});
}

void View::setAsciiz(Bytes b, std::string_view s) {
    // With an 8-byte field and "ABCDEFGHIJ", seven characters are written and the zero lands at
    // offset 7.
    const std::size_t length = std::min<std::size_t>(s.size(), b.length - 1u);
    for (std::size_t i = 0; i < length; ++i) {
        memory_->write8(at(b) + static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(s[i]));
    }
    memory_->write8(at(b) + static_cast<std::uint16_t>(length), 0);
}

} // namespace platform
