#pragma once
// The option points and battle options that the option submenus set.

#include <cstdint>

#include "shell/state.h"

namespace shell {

// Sets the option point value that menu id `id` stands for; false for any other id.
bool SetOptionPoints(OptionPoints& points, std::int32_t id);
// Sets the battle option that menu id `id` stands for; false for any other id.
bool SetBattleOption(BattleOptions& options, std::int32_t id);

std::int16_t TotalOptionPoints(const OptionPoints& points);

// The items checked in the option submenus when no robot is open.
inline constexpr std::int32_t kDefaultOptionItems[] = {23, 29, 35, 39, 42, 44, 51, 52, 54};
inline constexpr std::int32_t kDefaultBattleOptionItems[] = {75, 79, 85, 91};

} // namespace shell
