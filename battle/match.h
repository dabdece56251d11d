#pragma once
// A match: many battles of the same robots, each with its own seed (the match seed plus the
// battle's number, so `--seed S+i` replays battle i alone), fought on as many threads as asked.
// The tally is the same on any number of threads.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/battle.h"

namespace battle {

struct Contender {
    std::string name;
    RobotOptions options;
    std::string ally; // the name its "TeamAlly" line gives, or empty
    ProgramFactory program;
};

struct MatchSettings {
    int battles = 1;
    int obstructions = 0;
    bool unlimitedFuel = false;
    std::uint64_t seed = 0;
    int threads = 0; // 0: every core
};

struct RobotTally {
    std::string name;
    int wins = 0;
    int losses = 0;
    int draws = 0;
    double damageDealt = 0;
    double damageTaken = 0;
    long cyclesSurvived = 0;
    int points() const;
};

struct MatchResult {
    std::uint64_t seed = 0;
    int battles = 0;
    long cycles = 0;                 // of all battles together
    std::vector<RobotTally> robots;  // in the order of the contenders
    std::vector<std::string> faults; // runtime errors, the first of each robot
};

BattleSetup SetupFor(const std::vector<Contender>& contenders, const MatchSettings& settings,
                     int battle);
MatchResult RunMatch(const std::vector<Contender>& contenders, const MatchSettings& settings);

// All pairs of the contenders, each pair a match of `settings.battles` battles (the pair's
// match seed is the settings' seed plus the pair's number times the battle count).
struct RoundRobinResult {
    std::vector<MatchResult> pairs;
    std::vector<RobotTally> totals;
};
RoundRobinResult RunRoundRobin(const std::vector<Contender>& contenders,
                               const MatchSettings& settings);

// The results table (robots ranked by points, then damage dealt) and its JSON form.
std::string FormatTable(const MatchResult& result);
std::string FormatJson(const MatchResult& result);
std::string FormatRoundRobin(const RoundRobinResult& result, const MatchSettings& settings);
std::string FormatRoundRobinJson(const RoundRobinResult& result, const MatchSettings& settings);

} // namespace battle
