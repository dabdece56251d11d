/*
 * Turns a robot's nine option points into battle figures, and reads those points from a text file.
 * Each accessor looks its points up in a table of battle/rules.h with at(), which throws
 * std::out_of_range for points outside the table. ParseOptionFile walks the text line by line
 * against kLines, which fixes each line's order, key and allowed points. parseLine checks one
 * line's syntax, and the loop then checks the value, the total of 10 and that only blank lines
 * follow. ReadOptionFile locates the file and hands its text to ParseOptionFile.
 */
#include "battle/robot_options.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "battle/host_files.h"
#include "battle/rules.h"
#include "compiler/host_files.h"

namespace battle {

int RobotOptions::radarRange() const {
    return rules::kRadarRange.at(radar);
}
int RobotOptions::fuelTank() const {
    return rules::kFuelTank.at(fuel);
}
int RobotOptions::maxSpeed() const {
    // Example: engine 4 and armor 0 give 140 + 25 = 165; the defaults, engine 2 and armor 1, give
    // 100 + 0 = 100.
    return rules::kEngineSpeed.at(engine) + rules::kArmorSpeedChange.at(armor);
}
int RobotOptions::missileRange() const {
    return rules::kWarheads.at(warheads).range;
}
int RobotOptions::bombCount() const {
    return rules::kBombs.at(bombs);
}

namespace {

// One expected line of the file: its key, the RobotOptions member it sets through a pointer to
// member, and the point values it accepts.
struct OptionLine {
    std::string_view key;
    int RobotOptions::*field;
    std::array<bool, 6> allowed; // points 0 to 5
};

// The nine lines in the order they must appear. The allowed columns keep each value inside its
// table in rules.h; for instance Engine stops at 4 because kEngineSpeed has five entries.
constexpr std::array<OptionLine, 9> kLines = {{
    {"Radar", &RobotOptions::radar, {true, true, true, true, true, true}},
    {"Fuel", &RobotOptions::fuel, {true, true, true, true, true, true}},
    {"Engine", &RobotOptions::engine, {true, true, true, true, true, false}},
    {"Armor", &RobotOptions::armor, {true, true, true, false, false, false}},
    {"Warheads", &RobotOptions::warheads, {true, true, true, false, false, false}},
    {"Bombs", &RobotOptions::bombs, {true, true, true, true, true, true}},
    {"Shielding", &RobotOptions::shielding, {true, false, true, false, false, false}},
    {"Cloaking", &RobotOptions::cloaking, {true, false, false, false, false, true}},
    {"Repairing", &RobotOptions::repairing, {true, false, true, false, false, false}},
}};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The trailing CR is dropped too, so CR LF lines parse like LF lines.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

// Builds the refusal text; for Shielding it gives "0, 2".
std::string allowedList(const OptionLine& line) {
    std::string list;
    for (int v = 0; v < 6; ++v)
        if (line.allowed[v])
            list += (list.empty() ? "" : ", ") + std::to_string(v);
    return list;
}

// "Key := n;" -> n, or nullopt.
std::optional<int> parseLine(std::string_view text, std::string_view key) {
    text = trim(text);
    // The key is matched ignoring case and must be followed, after optional blanks, by ":=". So
    // "radar:=3;" passes, while "RadarX := 3;" fails at the ":=" check.
    if (text.size() < key.size() || !sameIgnoringCase(text.substr(0, key.size()), key))
        return std::nullopt;
    text = trim(text.substr(key.size()));
    if (!text.starts_with(":="))
        return std::nullopt;
    text = trim(text.substr(2));
    if (!text.ends_with(';'))
        return std::nullopt;
    text = trim(text.substr(0, text.size() - 1));
    // At most four digits, so stoi cannot overflow, and a sign or any other character refuses the
    // line. Values above 5 pass here and are refused by the caller.
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(std::string(text));
}

} // namespace

OptionFileResult ParseOptionFile(std::string_view text, std::string_view fileName) {
    const auto refuse = [&](std::size_t line, const std::string& why) {
        return OptionFileResult{std::nullopt, std::string(fileName) + " line " +
                                                  std::to_string(line) + ": " + why};
    };
    RobotOptions options;
    std::size_t lineNumber = 0;
    int total = 0;
    while (lineNumber < kLines.size() || !text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (lineNumber > kLines.size()) {
            if (!trim(line).empty())
                return refuse(lineNumber, "nothing may follow the nine options");
            continue;
        }
        const OptionLine& expected = kLines[lineNumber - 1];
        const std::optional<int> value = parseLine(line, expected.key);
        if (!value)
            return refuse(lineNumber, "expected \"" + std::string(expected.key) + " := n;\"");
        if (*value > 5 || !expected.allowed[*value])
            return refuse(lineNumber,
                          std::string(expected.key) + " must be one of " + allowedList(expected));
        options.*expected.field = *value;
        total += *value;
        // Text that ends before the ninth line is refused at the number of the first missing line,
        // naming its key.
        if (text.empty() && lineNumber < kLines.size())
            return refuse(lineNumber + 1,
                          "expected \"" + std::string(kLines[lineNumber].key) + " := n;\"");
    }
    // The RobotOptions defaults total 2+2+2+1+1+0+2+0+0 = 10, so a file that repeats them passes.
    if (total != 10)
        return refuse(kLines.size(),
                      "the options total " + std::to_string(total) + " points, not 10");
    return {options, {}};
}

OptionFileResult ReadOptionFile(const std::string& directory, std::string_view robotName) {
    const std::string fileName = std::string(robotName) + ".CFG";
    const auto path = compiler::findHostFile(directory, fileName, compiler::HostEntry::RegularFile);
    // A missing option file is not an error: the robot gets the default options.
    if (!path)
        return {RobotOptions{}, {}};
    const std::optional<std::string> text = ReadWholeFile(*path);
    if (!text)
        return {std::nullopt, fileName + ": cannot be read"};
    return ParseOptionFile(*text, fileName);
}

} // namespace battle
