/*
 * Checks the match runner. Results depend only on the seed and not on the thread count. A match of
 * N battles adds up the same as N single battles at consecutive seeds. Every tally covers each
 * battle and scores three points a win and one a draw, and a round robin fights every pair of
 * contenders. Hunters builds all contenders from one scripted hunter program and varies the
 * options by index, so the robots share their behaviour but not their equipment.
 */
#include <gtest/gtest.h>

#include "battle/match.h"
#include "battle/rules.h"
#include "scripted_robot.h"

namespace battle {
namespace {

// Names come from a fixed table of four, so count must be at most 4. Robot 0 gets radar 3, no
// shielding and fuel 3; the others get radar 2, shielding 2 and fuel 2. Warheads run 0, 1, 2, 0 by
// index.
std::vector<Contender> Hunters(int count) {
    std::vector<Contender> contenders;
    const char* names[] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA"};
    for (int i = 0; i < count; ++i) {
        RobotOptions options;
        options.warheads = i % 3; // different robots, different fights
        options.radar = 2 + (i == 0);
        options.shielding = i == 0 ? 0 : 2;
        options.fuel = i == 0 ? 3 : 2;
        contenders.push_back({names[i], options, "", scripted::Scripted(scripted::Hunter())});
    }
    return contenders;
}

// The JSON from one thread is the reference. A rerun and a four-thread run must match it byte for
// byte, and changing only the seed must change it, which shows the seed reaches the battles.
TEST(Match, TheSameSeedGivesTheSameResultByteForByteOnAnyNumberOfThreads) {
    MatchSettings settings;
    settings.battles = 12;
    settings.seed = 2024;
    settings.obstructions = 2;
    settings.threads = 1;
    const std::vector<Contender> robots = Hunters(3);
    const std::string once = FormatJson(RunMatch(robots, settings));
    EXPECT_EQ(FormatJson(RunMatch(robots, settings)), once);
    settings.threads = 4;
    EXPECT_EQ(FormatJson(RunMatch(robots, settings)), once);
    EXPECT_EQ(FormatTable(RunMatch(robots, settings)), FormatTable(RunMatch(robots, settings)));
    settings.seed = 2025;
    EXPECT_NE(FormatJson(RunMatch(robots, settings)), once);
}

// Each single-battle result (seeds 90 to 94) is subtracted from the five-battle match at seed 90,
// and all zeros afterwards show that battle i used seed 90 + i. A default MatchSettings must tally
// exactly one battle per robot.
TEST(Match, BattleIOfAMatchIsTheSingleBattleOfSeedPlusI) {
    MatchSettings match;
    match.battles = 5;
    match.seed = 90;
    const std::vector<Contender> robots = Hunters(2);
    MatchResult whole = RunMatch(robots, match);
    MatchResult sum;
    for (int i = 0; i < 5; ++i) {
        MatchSettings single;
        single.seed = 90 + i;
        const MatchResult one = RunMatch(robots, single);
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(one.robots[r].wins + one.robots[r].losses + one.robots[r].draws, 1);
            whole.robots[r].wins -= one.robots[r].wins;
            whole.robots[r].draws -= one.robots[r].draws;
            whole.robots[r].cyclesSurvived -= one.robots[r].cyclesSurvived;
        }
    }
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(whole.robots[r].wins, 0);
        EXPECT_EQ(whole.robots[r].draws, 0);
        EXPECT_EQ(whole.robots[r].cyclesSurvived, 0);
    }
}

// With 20 battles, each robot's wins, losses and draws must add up to 20. Points must be 3 * wins
// + draws, so for example 12 wins and 3 draws give 39.
TEST(Match, TheTallyCountsEveryBattleAndPointsAreThreeAWinOneADraw) {
    MatchSettings settings;
    settings.battles = 20;
    settings.seed = 7;
    const MatchResult result = RunMatch(Hunters(2), settings);
    int wins = 0;
    for (const RobotTally& robot : result.robots) {
        EXPECT_EQ(robot.wins + robot.losses + robot.draws, 20) << robot.name;
        EXPECT_EQ(robot.points(), 3 * robot.wins + robot.draws);
        wins += robot.wins;
    }
    EXPECT_GT(wins, 0); // hunters do finish each other off
    // Both report formats print the seed, the table as a "Seed 7" line and the JSON as a seed
    // field.
    EXPECT_NE(FormatTable(result).find("Seed 7\n"), std::string::npos);
    EXPECT_NE(FormatJson(result).find("\"seed\":7,"), std::string::npos);
}

// Four robots give 4 * 3 / 2 = 6 pairs. Each robot meets 3 others for 4 battles each, so its total
// is 12. Pairs come in index order: ALPHA against BRAVO first, and the last pair starts with
// CHARLIE.
TEST(Match, ARoundRobinFightsEveryPairAndAddsThemUp) {
    MatchSettings settings;
    settings.battles = 4;
    settings.seed = 3;
    const RoundRobinResult result = RunRoundRobin(Hunters(4), settings);
    ASSERT_EQ(result.pairs.size(), 6u);
    for (const RobotTally& total : result.totals)
        EXPECT_EQ(total.wins + total.losses + total.draws, 3 * 4) << total.name;
    EXPECT_EQ(result.pairs[0].robots[0].name, "ALPHA");
    EXPECT_EQ(result.pairs[0].robots[1].name, "BRAVO");
    EXPECT_EQ(result.pairs[5].robots[0].name, "CHARLIE");
}

} // namespace
} // namespace battle
