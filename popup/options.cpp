/*
 * Reads hopout's command line into a Settings and tells the caller what to do next. ParseOptions
 * walks the parameters once, left to right, and upper-cases each one. The options F, H and S take
 * the following parameter as their argument. Numbers go through ReadLongInt, which uses digitValue
 * for each character. OptionHelp hands out the fixed lines of kHelp for /? to print.
 */
#include "popup/options.h"

#include <algorithm>
#include <array>

#include "platform/dos_interface/names.h"

namespace popup {

namespace {

using platform::dos::upperCase;

// Twelve lines, returned unchanged by OptionHelp.
constexpr std::array<const char*, 12> kHelp{
    "Command line options:",
    "  /1         single swap file",
    "  /A         visible attribute for swap files",
    "  /D         force disk swapping even if EMS/XMS available",
    "  /F kbytes  specify approx. kbytes free within DOS shell (default all)",
    "  /H hexkey  specify TSR hot key in hex (see HOPOUT.DOC)",
    "  /K         kill mouse management code",
    "  /M         disable swap message",
    "  /S path    specify drive and directory for swap files",
    "  /U         unload TSR",
    "  /X         use XMS memory for swap",
    "  /?         show these command line options",
};

// Checked against the argument before a trailing backslash is added, so a stored directory can
// reach 67 characters.
constexpr std::size_t kMaxSwapPath = 66;
// Bounds for /F after conversion to bytes. The upper bound over 16 is 65535 paragraphs, which is
// the largest std::uint16_t and the Settings default that means all.
constexpr std::int64_t kMinShellFreeBytes = 30000;
constexpr std::int64_t kMaxShellFreeBytes = 0xFFFF0;

// Gives -1 for any character that is not a digit, and for a digit too large for the base. In base
// 10, 'A' gives 10, which is not below 10, so it yields -1.
int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
    }
    return v < base ? v : -1;
}

// Every failure carries the text that was rejected, so the caller can show it.
ParsedOptions error(std::string text) {
    return {ParsedOptions::Action::Error, std::move(text)};
}

} // namespace

// A sign must come before the '$', so "-$FF" is read but "$-FF" is not. Text that holds only a
// sign or a '$', such as "+" or "$", is empty after the prefixes and is rejected.
std::optional<std::int32_t> ReadLongInt(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const bool hex = !text.empty() && text[0] == '$';
    if (hex) {
        text.remove_prefix(1);
    }
    // Eight hex digits fit in 32 bits, so the 64-bit accumulator cannot overflow for hex.
    if (text.empty() || (hex && text.size() > 8)) {
        return std::nullopt;
    }
    const int base = hex ? 16 : 10;
    std::int64_t value = 0;
    for (const char c : text) {
        const int d = digitValue(c, base);
        if (d < 0) {
            return std::nullopt;
        }
        value = value * base + d;
        // Decimal overflow is checked after each digit. A negative number may go one past
        // INT32_MAX, so "-2147483648" is read but "2147483648" is rejected.
        if (!hex && value > std::int64_t{INT32_MAX} + (negative ? 1 : 0)) {
            return std::nullopt;
        }
    }
    if (hex) {
        // Hex keeps its 32-bit pattern, so "$FFFFFFFF" becomes -1, and "-$FFFFFFFF" then becomes
        // 1.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

ParsedOptions ParseOptions(std::span<const std::string> parameters, Settings& s) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::string p = upperCase(parameters[i]);
        // Each option must be exactly a slash and one character, so "/F100" is rejected; its value
        // must be the next parameter.
        if (p.size() != 2 || p[0] != '/') {
            return error(p);
        }
        const char option = p[1];
        const bool takesArgument = option == 'F' || option == 'H' || option == 'S';
        std::string argument;
        if (takesArgument) {
            // An option that needs an argument but ends the list is an error, reported with the
            // option's own text.
            if (i + 1 >= parameters.size()) {
                return error(p);
            }
            // Skips the argument so the loop does not read it as an option.
            argument = upperCase(parameters[++i]);
        }
        switch (option) {
        case '1':
            s.SingleSwapFile = true;
            break;
        case 'A':
            s.swapFilesHidden = false;
            s.ShellSwapHidden = false;
            break;
        // Order matters. "/D /X" ends with XMS allowed and EMS still off, while "/X /D" leaves
        // both off.
        case 'D':
            s.ResidentEmsAllowed = false;
            s.ResidentXmsAllowed = false;
            s.ShellSwapEmsAllowed = false;
            s.ShellSwapXmsAllowed = false;
            break;
        case 'F': {
            // For example, "/F 100" gives 102400 bytes and 6400 paragraphs. "/F 10" gives 10240
            // bytes, which is raised to 30000 bytes, or 1875 paragraphs.
            const auto kb = ReadLongInt(argument);
            if (!kb) {
                return error(argument);
            }
            // In 64 bits, so that a large argument means "all" rather than wrapping round.
            const std::int64_t bytes =
                std::clamp(std::int64_t{*kb} * 1024, kMinShellFreeBytes, kMaxShellFreeBytes);
            s.ShellFreeParagraphs = static_cast<std::uint16_t>(bytes / 16);
            break;
        }
        case 'H': {
            // The key is always read as hex: "4400" becomes "$4400", or 0x4400. An empty argument
            // becomes "$" and fails with that text.
            if (argument.empty() || argument[0] != '$') {
                argument = "$" + argument;
            }
            const auto key = ReadLongInt(argument);
            if (!key) {
                return error(argument);
            }
            // Only the low 16 bits are kept, so "$12345" gives 0x2345.
            s.HotKey = static_cast<std::uint16_t>(static_cast<std::uint32_t>(*key) & 0xFFFF);
            break;
        }
        case 'K':
            s.MouseManagementOn = false;
            break;
        case 'M':
            s.ShowSwapMessage = false;
            break;
        case 'S':
            if (argument.empty()) { // an empty parameter, as a caller can pass one
                return error(p);
            }
            if (argument.size() > kMaxSwapPath) {
                return error(argument);
            }
            // "D:" is kept as it is, while "D:\SWAP" becomes "D:\SWAP\".
            if (argument.back() != '\\' && argument.back() != ':') {
                argument += '\\';
            }
            s.SwapDirectory = argument;
            break;
        case 'U':
            // Returns at once. Options read before it have already changed `s`, and those after it
            // are never checked.
            return {ParsedOptions::Action::Unload, {}};
        case 'X':
            s.ResidentXmsAllowed = true;
            s.ResidentPreferEms = false;
            s.ShellSwapXmsAllowed = true;
            s.ShellSwapPreferEms = false;
            break;
        case '?':
            return {ParsedOptions::Action::Help, {}};
        default:
            return error(p);
        }
    }
    // The default ParsedOptions, which means GoResident with no offending text.
    return {};
}

std::span<const char* const> OptionHelp() {
    return kHelp;
}

} // namespace popup
