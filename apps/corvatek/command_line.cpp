/*
 * Parses the battle program's arguments into a CommandLine in one pass, then applies checks that
 * need the whole line. Each argument is a long option, a slash switch whose letter may be any case
 * and whose number follows it directly, or a robot name. The first bad argument ends parsing with
 * a refusal that carries a sentence for the user. Help returns before the whole-line checks, so
 * --help works with no robots named.
 */
#include "apps/corvatek/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace corvatek {

const char* const kUsage =
    "Usage: corvatek ROBOT... [/Sn] [/Mn] [/On] [/U]\n"
    "       corvatek --headless [--matches N] [--seed S] [--json] [--threads N] [--round-robin] "
    "ROBOT...\n"
    "\n"
    "  ROBOT        1 to 4 robots: ROBOT.CV (and ROBOT.CFG, if any) in the current directory\n"
    "  /S1../S10    display speed (default 7)\n"
    "  /Mn          n battles (1 to 1000) without the display, then the results table\n"
    "  /O1../O5     that many obstructions\n"
    "  /U           unlimited fuel\n"
    "  --headless   no display, full speed, the results table (one battle unless --matches)\n"
    "  --matches N  N battles (a round robin: N for every pair)\n"
    "  --seed S     the seed that decides the battles (printed at the end)\n"
    "  --json       the results as JSON\n"
    "  --threads N  threads for the battles (default: every core)\n"
    "  --round-robin  every pair of the robots fights (2 robots or more)\n";

namespace {

// Each byte goes through unsigned char before toupper, which needs values that fit an unsigned
// char.
std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Accepts only text that from_chars consumes entirely: empty text, a leading + or space, trailing
// letters or a value out of range all give nullopt, so "12x" is refused, and "-3" parses as an int
// but not as a uint64_t.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

ParsedCommandLine ParseCommandLine(std::span<const std::string> arguments) {
    CommandLine line;
    const auto refuse = [](std::string why) {
        return ParsedCommandLine{std::nullopt, std::move(why)};
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the next argument as this option's value and moves i past it, so the loop does not
        // read the value as a robot name; at the last argument it gives nullopt.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        if (argument == "--help" || argument == "-h" || argument == "/?") {
            line.help = true;
        } else if (argument == "--headless") {
            line.headless = true;
        } else if (argument == "--json") {
            line.json = true;
        } else if (argument == "--round-robin") {
            line.roundRobin = true;
        } else if (argument == "--matches" || argument == "--seed" || argument == "--threads") {
            const std::optional<std::string> text = value();
            if (!text)
                return refuse(argument + " needs a number");
            // The seed is read as an unsigned 64-bit number, and continue skips the int checks
            // below.
            if (argument == "--seed") {
                line.seed = ParseNumber<std::uint64_t>(*text);
                if (!line.seed)
                    return refuse("--seed needs a whole number from 0 up, not \"" + *text + "\"");
                continue;
            }
            const std::optional<int> n = ParseNumber<int>(*text);
            // --matches allows up to a million while /M stops at 1000; both set the same field, so
            // the last one given wins.
            if (argument == "--matches" && (!n || *n < 1 || *n > 1'000'000))
                return refuse("--matches needs a number from 1 to 1000000, not \"" + *text + "\"");
            if (argument == "--threads" && (!n || *n < 1 || *n > 256))
                return refuse("--threads needs a number from 1 to 256, not \"" + *text + "\"");
            (argument == "--matches" ? line.matches : line.threads) = *n;
        } else if (argument.size() >= 2 && argument[0] == '/') {
            // The letter may be any case and the number must follow it directly: /s7 sets speed 7,
            // /S followed by a separate 7 leaves rest empty and is refused, and /U5 is an unknown
            // switch.
            const char letter =
                static_cast<char>(std::toupper(static_cast<unsigned char>(argument[1])));
            const std::string_view rest = std::string_view(argument).substr(2);
            const std::optional<int> n = ParseNumber<int>(rest);
            if (letter == 'U' && rest.empty())
                line.unlimitedFuel = true;
            else if (letter == 'S' && n && *n >= 1 && *n <= 10)
                line.speed = *n;
            else if (letter == 'M' && n && *n >= 1 && *n <= 1000)
                line.matches = *n;
            else if (letter == 'O' && n && *n >= 0 && *n <= 5)
                line.obstructions = *n;
            else if (letter == 'S')
                return refuse("the display speed " + argument + " must be /S1 to /S10");
            else if (letter == 'M')
                return refuse("the number of battles " + argument + " must be /M1 to /M1000");
            else if (letter == 'O')
                return refuse("the obstructions " + argument + " must be /O0 to /O5");
            else
                return refuse("unknown switch " + argument);
        } else if (argument.starts_with("-")) {
            // Any other dash option is refused, which also stops a robot name that begins with a
            // dash.
            return refuse("unknown option " + argument);
        } else {
            // robot, ROBOT.cv and Robot.CV all become ROBOT. A name still holding a slash,
            // backslash, colon, dot or wildcard is refused, as is one that was only .CV. The same
            // robot may be named more than once.
            std::string name = Upper(argument);
            if (name.ends_with(".CV"))
                name.resize(name.size() - 3);
            if (name.empty() || name.find_first_of("/\\:.*?") != std::string::npos)
                return refuse(
                    "\"" + argument +
                    "\" is not a robot name (a robot is ROBOT.CV in the current directory)");
            line.robots.push_back(name);
        }
    }
    if (line.help)
        return {line, {}};
    if (line.robots.empty())
        return refuse("no robots named");
    if (line.roundRobin && line.robots.size() < 2)
        return refuse("a round robin needs 2 robots or more");
    // More than four robots are allowed only in a round robin.
    if (!line.roundRobin && line.robots.size() > 4)
        return refuse("at most 4 robots fight in one battle (" +
                      std::to_string(line.robots.size()) + " named)");
    // A round robin or --json implies headless, and headless with no count runs one battle. /M
    // without --headless keeps headless false, so Run prints the table and then waits for a key.
    if (line.roundRobin || line.json)
        line.headless = true;
    if (line.headless && line.matches == 0)
        line.matches = 1;
    return {line, {}};
}

} // namespace corvatek
