/*
 * Builds the text the command processor shows from what DOS reports. promptText walks a PROMPT
 * format and replaces each "$" and the letter after it, either with a fixed character from a table
 * or with live text from the directory, date, time and version helpers. Those helpers read their
 * values straight from the registers that INT 21h returns.
 */
#include "platform/command/texts.h"

#include <array>
#include <cstdio>
#include <utility>

#include "platform/command/text.h"

namespace platform::command {

namespace {

// The $ codes that stand for one character.
constexpr std::array<std::pair<char, char>, 7> kPromptCharacters = {{
    {'G', '>'},
    {'L', '<'},
    {'B', '|'},
    {'Q', '='},
    {'$', '$'},
    {'E', '\x1B'},
    {'H', '\b'},
}};

// Looks in the single-character table first, then handles the codes that need DOS calls. An
// unknown code gives an empty string, so "$X" drops out of the prompt.
std::string promptCode(DosCalls& dos, char code) {
    for (const auto& [letter, character] : kPromptCharacters) {
        if (letter == code) {
            return std::string(1, character);
        }
    }
    switch (code) {
    case 'P':
        return currentDirectoryText(dos);
    case 'N':
        return std::string(1, static_cast<char>('A' + dos.currentDrive()));
    case 'T':
        return timeText(dos, true);
    case 'D':
        return dateText(dos);
    case 'V':
        return versionText(dos);
    case '_':
        return "\r\n";
    default:
        return {};
    }
}

} // namespace

std::string promptText(DosCalls& dos, std::string_view format) {
    if (format.empty()) {
        format = "$P$G";
    }
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A "$" that is the last character is kept as it is.
        if (format[i] != '$' || i + 1 >= format.size()) {
            out.push_back(format[i]);
            continue;
        }
        // The code letter is upper-cased, so "$n$g" works like "$N$G". On drive C (currentDrive
        // 2), either gives "C>".
        out += promptCode(dos, dos::upperCase(format[++i]));
    }
    return out;
}

std::string currentDirectoryText(DosCalls& dos, std::uint8_t drive) {
    // currentDrive is 0-based and the drive argument is 1-based. Current drive 2 becomes number 3,
    // which prints as "C".
    const std::uint8_t number =
        drive == 0 ? static_cast<std::uint8_t>(dos.currentDrive() + 1) : drive;
    return std::string(1, static_cast<char>('A' + number - 1)) + ":\\" +
           dos.currentDirectory(number).value;
}

std::string dateText(DosCalls& dos) {
    static constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                              "Thu", "Fri", "Sat"};
    // Function 2Ah returns the weekday in AL, the month in DH, the day in DL and the year in CX.
    // The "% 7" keeps the weekday index inside the table.
    const Registers r = dos.call(0x2A00);
    char text[24];
    std::snprintf(text, sizeof text, "%s %02u-%02u-%04u", kDays[r.al() % 7].data(), r.dh(), r.dl(),
                  r.cx);
    return text;
}

std::string timeText(DosCalls& dos, bool hundredths) {
    // Function 2Ch returns hours in CH, minutes in CL, seconds in DH and hundredths in DL.
    const Registers r = dos.call(0x2C00);
    char text[24];
    if (hundredths) {
        std::snprintf(text, sizeof text, "%2u:%02u:%02u.%02u", r.ch(), r.cl(), r.dh(), r.dl());
    } else {
        // Converts to a 12-hour clock: hour 0 shows as 12 with "a", and hour 13 shows as 1 with
        // "p".
        const unsigned hour = r.ch() % 12 == 0 ? 12u : r.ch() % 12u;
        std::snprintf(text, sizeof text, "%2u:%02u:%02u.%02u%c", hour, r.cl(), r.dh(), r.dl(),
                      r.ch() < 12 ? 'a' : 'p');
    }
    return text;
}

std::string versionText(DosCalls& dos) {
    const dos_client::DosVersion version = dos.version();
    char text[32];
    // The minor version is printed as two digits, so 5.0 shows as "5.00".
    std::snprintf(text, sizeof text, "DOS Version %u.%02u", version.major, version.minor);
    return text;
}

} // namespace platform::command
