#pragma once
// hopout's configuration and its command line: the settings with their defaults, and the
// options that change them. Parsing is a pure function of the parameters, so that every option
// and every error can be checked on its own.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/bios/data_area.h"
#include "platform/machine/scan_codes.h"

namespace popup {

inline constexpr const char* kProgramName = "HOPOUT";
inline constexpr const char* kVersionText = "1.03";
inline constexpr const char* kHotKeyName = "<Alt><F10>";

struct Settings {
    // Scan code low, shift mask high.
    std::uint16_t HotKey = platform::bios::shift::kAlt << 8 | platform::scan::kF10;
    std::string SwapDirectory = "C:\\";
    bool ShowSwapMessage = true;
    bool MouseManagementOn = true;
    std::uint16_t ShellFreeParagraphs = 65535; // all
    bool ResidentEmsAllowed = true;
    bool ResidentXmsAllowed = false;
    bool ResidentPreferEms = true;
    bool ShellSwapEmsAllowed = true;
    bool ShellSwapXmsAllowed = false;
    bool ShellSwapPreferEms = true;
    bool ShellSwapHidden = true;
    bool SingleSwapFile = false;
    bool swapFilesHidden = true; // the resident swap files' attribute: hidden and system
};

struct ParsedOptions {
    enum class Action {
        GoResident, // everything was read; load, unless a copy is resident
        Help,       // /? was reached
        Unload,     // /U was reached
        Error,      // `offending` is the message
    };
    Action action = Action::GoResident;
    std::string offending;
};

// Reads the parameters from left to right into `settings` (each upper-cased first). /U and /?
// act when they are reached: what follows them is not looked at.
ParsedOptions ParseOptions(std::span<const std::string> parameters, Settings& settings);

// A 32-bit integer as the options read it: an optional sign, then decimal digits, or "$" and
// hexadecimal digits (up to eight, read as the 32-bit pattern they spell). Nothing else.
std::optional<std::int32_t> ReadLongInt(std::string_view text);

// The lines /? shows after an empty line.
std::span<const char* const> OptionHelp();

} // namespace popup
