/*
 * Turns option menu ids into robot option points and battle options, turns battle options back
 * into the menu items that carry check marks, and writes a robot's option points to its ".CFG"
 * file. Each accepted menu id is first offered to SetOptionPoints, then to SetBattleOption, and
 * each stops at the first table entry that claims the id. BattleOptionItems reads the same tables
 * in the other direction, so a value has a check mark only if some table entry holds it.
 * SaveOptionFile joins OptionFileName and OptionFileText to make the file.
 */
#include "shell/options.h"

#include <array>

#include "platform/toolkit/dos_file.h"
#include "shell/robot_files.h"
#include "shell/shell.h"

namespace shell {

namespace {

// A run of consecutive menu ids from firstId to firstId + count - 1. Only the first count entries
// of values are read, so Shielding at 50 covers ids 50 and 51 with costs 0 and 2.
struct OptionChoice {
    std::int32_t firstId;
    Option option;
    std::array<std::int16_t, 6> values; // for firstId, firstId + 1, ...
    std::size_t count;
};

// Each option's menu ids in order, and the point cost each one stands for.
constexpr std::array<OptionChoice, kOptionCount> kOptionChoices{{
    {21, Option::Radar, {0, 1, 2, 3, 4, 5}, 6},
    {27, Option::Fuel, {0, 1, 2, 3, 4, 5}, 6},
    {33, Option::Engine, {0, 1, 2, 3, 4}, 5},
    {38, Option::Armor, {0, 1, 2}, 3},
    {41, Option::Warheads, {0, 1, 2}, 3},
    {44, Option::Bombs, {0, 1, 2, 3, 4, 5}, 6},
    {50, Option::Shielding, {0, 2}, 2},
    {52, Option::Cloaking, {0, 5}, 2},
    {54, Option::Repairing, {0, 2}, 2},
}};

struct IdValue {
    std::int32_t id;
    std::int16_t value;
};

// Match Play menu ids and the number of matches each one sets. A count of 0 means match play is
// off.
constexpr std::array<IdValue, 6> kMatchCounts{{
    {79, 0},
    {80, 5},
    {81, 10},
    {82, 25},
    {83, 50},
    {84, 100},
}};

// The one-obstruction item came last and took the next free id.
constexpr std::array<IdValue, 6> kObstructionCounts{{
    {85, 0},
    {97, 1},
    {86, 2},
    {87, 3},
    {88, 4},
    {89, 5},
}};

// The keys of the option file, in the order of OptionPoints.
constexpr std::array<std::string_view, kOptionCount> kOptionKeys{
    "Radar", "Fuel", "Engine", "Armor", "Warheads", "Bombs", "Shielding", "Cloaking", "Repairing",
};

constexpr std::int32_t kMatchPlayYes = 68;
// Speed ids 69 to 78 give speeds 1 to 10.
constexpr std::int32_t kFirstSpeed = 69;
constexpr std::int32_t kLastSpeed = 78;
constexpr std::int32_t kUnlimitedFuelOn = 90;
constexpr std::int32_t kUnlimitedFuelOff = 91;

} // namespace

bool SetOptionPoints(OptionPoints& points, std::int32_t id) {
    for (const auto& choice : kOptionChoices) {
        // For id 43, the offsets are 22 for Radar, 16 for Fuel, 10 for Engine and 5 for Armor, and
        // each of these is out of its range. Warheads gets offset 2 within a count of 3, so
        // Warheads takes value 2.
        const std::int32_t index = id - choice.firstId;
        if (index >= 0 && index < static_cast<std::int32_t>(choice.count)) {
            points[choice.option] = choice.values[static_cast<std::size_t>(index)];
            return true;
        }
    }
    return false;
}

bool SetBattleOption(BattleOptions& options, std::int32_t id) {
    if (id >= kFirstSpeed && id <= kLastSpeed) {
        options.speed = static_cast<std::int16_t>(id - kFirstSpeed + 1);
        return true;
    }
    for (const auto& m : kMatchCounts) {
        if (m.id == id) {
            options.matchCount = m.value;
            return true;
        }
    }
    for (const auto& o : kObstructionCounts) {
        if (o.id == id) {
            options.obstructionCount = o.value;
            return true;
        }
    }
    if (id == kUnlimitedFuelOn || id == kUnlimitedFuelOff) {
        options.unlimitedFuel = id == kUnlimitedFuelOn;
        return true;
    }
    return false;
}

std::vector<std::int32_t> BattleOptionItems(const BattleOptions& options) {
    // The speed item comes first. Speed 3 gives item 71.
    std::vector<std::int32_t> items{kFirstSpeed + options.speed - 1};
    for (const auto& m : kMatchCounts) {
        if (m.value == options.matchCount) {
            // Match Play YES gets a check mark only when the count is not 0. A count of 0 marks
            // only item 79.
            if (m.value != 0) {
                items.push_back(kMatchPlayYes);
            }
            items.push_back(m.id);
        }
    }
    for (const auto& o : kObstructionCounts) {
        if (o.value == options.obstructionCount) {
            items.push_back(o.id);
        }
    }
    items.push_back(options.unlimitedFuel ? kUnlimitedFuelOn : kUnlimitedFuelOff);
    return items;
}

std::int16_t TotalOptionPoints(const OptionPoints& points) {
    // The points are summed in int and narrowed once at the end.
    int total = 0;
    for (const std::int16_t p : points.points) {
        total += p;
    }
    return static_cast<std::int16_t>(total);
}

std::string OptionFileName(std::string_view robotFile) {
    std::string name = StripDirectory(robotFile);
    // The directory is stripped first, so a dot in a directory name, as in "C:\A.B\HUNTER.CV",
    // never cuts the name.
    if (const auto dot = name.find('.'); dot != std::string::npos) {
        name.resize(dot);
    }
    return name + ".CFG";
}

std::string OptionFileText(const OptionPoints& points) {
    std::string text;
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        // std::to_string writes the value in decimal with a leading minus for negatives, so a
        // point of 2 gives "Radar := 2;".
        text += std::string(kOptionKeys[i]) + " := " + std::to_string(points.points[i]) + ";\r\n";
    }
    return text;
}

void SaveOptionFile(Shell& shell) {
    platform::toolkit::DosFile file(shell.machine, shell.toolkit.heap(),
                                    OptionFileName(shell.state.CurrentFile()),
                                    platform::toolkit::DosFile::Access::Create);
    file.write(OptionFileText(shell.state.optionPoints));
}

} // namespace shell
