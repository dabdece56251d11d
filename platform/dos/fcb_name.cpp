/*
 * Fills the drive, name and extension fields of the FCB at ES:DI from the text at DS:SI, under the
 * option bits in AL. It skips leading blanks and, if AL bit 0 asks, one separator. It then reads
 * an optional drive letter, a name field and an optional extension field. SI advances by the
 * number of characters consumed.
 */
#include "platform/dos/fcb_name.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "platform/dos/path.h"

namespace platform::dos {

void parseFileName(Memory& m, Registers& r, const std::function<bool(char)>& driveExists) {
    const std::uint8_t options = r.al();
    auto at = [&](std::uint16_t i) { return static_cast<char>(m.read8(r.dssi() + i)); };
    auto separator = [](char c) {
        return std::string_view(":.;,=+").find(c) != std::string_view::npos;
    };
    auto terminator = [](char c) {
        return static_cast<unsigned char>(c) < 0x21 ||
               std::string_view(".\"/\\[]:|<>+=;,").find(c) != std::string_view::npos;
    };
    std::uint16_t i = 0;
    while (at(i) == ' ' || at(i) == '\t') {
        ++i;
    }
    // AL bit 0: one separator from the set above is skipped, along with the blanks after it.
    if ((options & 0x01) != 0 && separator(at(i))) {
        ++i;
        while (at(i) == ' ' || at(i) == '\t') {
            ++i;
        }
    }
    const FarPtr fcb = r.esdi();
    bool wildcards = false;
    bool badDrive = false;
    if (at(static_cast<std::uint16_t>(i + 1)) == ':' &&
        std::isalpha(static_cast<unsigned char>(at(i)))) {
        const char letter = upperCase(at(i));
        badDrive = !driveExists(letter);
        m.write8(fcb, static_cast<std::uint8_t>(letter - 'A' + 1));
        i = static_cast<std::uint16_t>(i + 2);
    } else if ((options & 0x02) == 0) {
        m.write8(fcb, 0);
    }
    auto field = [&](std::uint16_t offset, std::size_t width, bool keep) {
        std::string text;
        // Characters are consumed up to a terminator, at most 64, even past the field width. For
        // example, "LONGFILENAME" stores "LONGFILE", yet SI still moves past all 12 characters.
        while (!terminator(at(i)) && text.size() < 64) {
            text.push_back(at(i));
            ++i;
        }
        // With keep set (AL bit 2 for the name), an empty field leaves the FCB bytes untouched.
        if (text.empty() && keep) {
            return;
        }
        std::string out(width, ' ');
        for (std::size_t k = 0, j = 0; k < text.size() && j < width; ++k) {
            if (text[k] == '*') {
                std::fill(out.begin() + static_cast<std::ptrdiff_t>(j), out.end(), '?');
                break;
            }
            out[j++] = upperCase(text[k]);
        }
        wildcards = wildcards || out.find('?') != std::string::npos;
        for (std::size_t k = 0; k < width; ++k) {
            m.write8(fcb + static_cast<std::uint16_t>(offset + k),
                     static_cast<std::uint8_t>(out[k]));
        }
    };
    field(1, 8, (options & 0x04) != 0);
    if (at(i) == '.') {
        ++i;
        field(9, 3, false);
    } else if ((options & 0x08) == 0) {
        for (std::uint16_t k = 9; k < 12; ++k) {
            m.write8(fcb + k, ' ');
        }
    }
    r.si = static_cast<std::uint16_t>(r.si + i);
    r.setAl(badDrive ? 0xFF : wildcards ? 0x01 : 0x00);
}

} // namespace platform::dos
