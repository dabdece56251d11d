#pragma once
// Robots from their files: NAME.CV compiled for battle, NAME.CFG for the options, and a robot
// machine for every battle the robot fights.

#include <string>
#include <vector>

#include "battle/match.h"

namespace battle {

struct LoadedRobots {
    std::vector<Contender> contenders; // in the order named; empty when one was refused
    std::string messages;              // the compiler's own output for robots that did not compile
    std::string error;                 // why the battle cannot start, or empty
};

// Loads every named robot from `directory` (names in any letter case, without extension).
LoadedRobots LoadRobots(const std::string& directory, const std::vector<std::string>& names);

// The program of a compiled robot: a fresh machine for each battle.
ProgramFactory MachineFactory(std::shared_ptr<const RobotCode> code);

} // namespace battle
