#pragma once
// The battle program's command line: the shell's form `ROBOT... [/Sn] [/Mn] [/On] [/U]` and the
// headless form `--headless [--matches N] [--seed S] [--json] [--round-robin] ROBOT...`.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvatek {

struct CommandLine {
    std::vector<std::string> robots; // upper case, without an extension
    int speed = 7;                   // /S1 to /S10
    int matches = 0;                 // /Mn or --matches: battles without the view; 0 shows one
    int obstructions = 0;            // /O0 to /O5
    bool unlimitedFuel = false;      // /U
    bool headless = false;
    bool json = false;
    bool roundRobin = false;
    int threads = 0; // 0: every core
    std::optional<std::uint64_t> seed;
    bool help = false;
};

struct ParsedCommandLine {
    std::optional<CommandLine> line;
    std::string error; // a sentence for the user when the line is refused
};

ParsedCommandLine ParseCommandLine(std::span<const std::string> arguments);

extern const char* const kUsage;

} // namespace corvatek
