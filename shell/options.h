#pragma once
// The option points and battle options that the option submenus set.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/state.h"

namespace shell {

struct Shell;

// Sets the option point value that menu id `id` stands for; false for any other id.
bool SetOptionPoints(OptionPoints& points, std::int32_t id);
// Sets the battle option that menu id `id` stands for; false for any other id.
bool SetBattleOption(BattleOptions& options, std::int32_t id);

std::int16_t TotalOptionPoints(const OptionPoints& points);

// The robot option file for a robot file: the name without its directory, up to its first full
// stop, with ".CFG" ("C:\\ROBOTS\\HUNTER.CV" gives "HUNTER.CFG"). A drive without a directory
// stays ("A:HUNTER.CV" gives "A:HUNTER.CFG").
std::string OptionFileName(std::string_view robotFile);
// The option file's text: one line per option, "Radar := 2;" and so on, each ended by CR LF.
std::string OptionFileText(const OptionPoints& points);
// Writes the option file of CurrentFile with the current points, replacing one that exists.
// A file that cannot be written is not reported.
void SaveOptionFile(Shell& shell);

// The items checked in the option submenus when no robot is open.
inline constexpr std::int32_t kDefaultOptionItems[] = {23, 29, 35, 39, 42, 44, 51, 52, 54};
// The battle option items that stand for `options`, for the check marks: speed, match play
// (with the match count under Match Play YES), obstructions, unlimited fuel.
std::vector<std::int32_t> BattleOptionItems(const BattleOptions& options);

} // namespace shell
