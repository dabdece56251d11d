// Real robots: compiled from their files and run by the robot machine in the arena.

#include <gtest/gtest.h>

#include "battle/robot_files.h"
#include "tests/support/tmux_pane.h"

namespace battle {
namespace {

// The directory holding the robot files, set at build time through CV_BATTLE_ROBOTS.
const std::string kRobots = CV_BATTLE_ROBOTS;

// A load error fails the test, but the match still runs with whatever contenders were loaded.
MatchResult Fight(const std::vector<std::string>& names, std::uint64_t seed, int battles = 1) {
    const LoadedRobots loaded = LoadRobots(kRobots, names);
    EXPECT_EQ(loaded.error, "");
    MatchSettings settings;
    settings.seed = seed;
    settings.battles = battles;
    return RunMatch(loaded.contenders, settings);
}

// Builds one Battle straight from the loaded contenders, so tests can step single cycles and
// inspect the world and the faults.
std::unique_ptr<Battle> BattleOf(const LoadedRobots& loaded) {
    std::vector<ProgramFactory> programs;
    for (const Contender& contender : loaded.contenders)
        programs.push_back(contender.program);
    return std::make_unique<Battle>(SetupFor(loaded.contenders, {}, 0), programs);
}

// SPINNER is robot 0 and DRIVER robot 1. After 60 cycles the spinner is still running while the
// driver has covered more than 50 meters, so the endless loop does not starve the other robot.
TEST(RobotBattle, ARobotInAnEndlessLoopDoesNotStopAnotherFromMoving) {
    const LoadedRobots loaded = LoadRobots(kRobots, {"SPINNER", "DRIVER"});
    ASSERT_EQ(loaded.error, "");
    const std::unique_ptr<Battle> owner = BattleOf(loaded);
    Battle& battle = *owner;
    for (int i = 0; i < 60; ++i)
        battle.cycle();
    EXPECT_GT(battle.world().robots[1].meters, 50);
    EXPECT_TRUE(battle.world().robots[0].programRunning);
}

// At seed 12 the shooter wins all four battles and deals more than 90 damage per battle on
// average. A rerun gives identical JSON.
TEST(RobotBattle, AShooterFindsAndDestroysARobotThatDoesNotFightBack) {
    const MatchResult result = Fight({"SHOOTER", "DRIVER"}, 12, 4);
    EXPECT_EQ(result.robots[0].wins, 4);
    EXPECT_EQ(result.robots[1].losses, 4);
    EXPECT_GT(result.robots[0].damageDealt, 4 * 90);
    EXPECT_EQ(FormatJson(Fight({"SHOOTER", "DRIVER"}, 12, 4)), FormatJson(result));
}

// DIVIDER must fault within 20 cycles with exactly one message, which names the robot and contains
// 5, its line. Its program stops while DRIVER keeps moving.
TEST(RobotBattle, ARuntimeErrorStopsThatRobotOnlyAndNamesItsLine) {
    const LoadedRobots loaded = LoadRobots(kRobots, {"DIVIDER", "DRIVER"});
    ASSERT_EQ(loaded.error, "");
    const std::unique_ptr<Battle> owner = BattleOf(loaded);
    Battle& battle = *owner;
    for (int i = 0; i < 20; ++i)
        battle.cycle();
    ASSERT_EQ(battle.faults().size(), 1u);
    EXPECT_NE(battle.faults()[0].find("DIVIDER"), std::string::npos) << battle.faults()[0];
    EXPECT_NE(battle.faults()[0].find("5"), std::string::npos) << battle.faults()[0];
    EXPECT_FALSE(battle.world().robots[0].programRunning);
    EXPECT_GT(battle.world().robots[1].meters, 0);
}

// Whatever the reason for a refusal, no contenders load. Only a compile failure carries compiler
// messages; a missing robot file or a bad option file leaves them empty.
TEST(RobotBattle, RobotsThatCannotFightAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> names;
        const char* error;
        bool compilerMessages;
    };
    const Case cases[] = {
        {{"DRIVER", "BROKEN"}, "BROKEN does not compile\n", true},
        {{"DRIVER", "NOBODY"}, "NOBODY.CV is not in the current directory\n", false},
        {{"BADCFG", "DRIVER"}, "BADCFG.CFG line 9: Repairing must be one of 0, 2\n", false},
    };
    for (const Case& c : cases) {
        const LoadedRobots loaded = LoadRobots(kRobots, c.names);
        EXPECT_TRUE(loaded.contenders.empty());
        EXPECT_EQ(loaded.error, c.error);
        EXPECT_EQ(!loaded.messages.empty(), c.compilerMessages) << loaded.messages;
    }
}

// Runs the built program inside the robots directory through sh, with stderr merged into stdout.
// Status 0 means a battle ran, 2 means bad arguments (with usage text for a bad speed), and 1
// means robots that cannot be loaded.
TEST(RobotBattle, TheProgramTellsWhyABattleCannotStartByMessageAndStatus) {
    struct Case {
        const char* arguments;
        int status;
        std::vector<const char*> output;
    };
    const Case cases[] = {
        {"--headless --seed 3 SHOOTER DRIVER", 0, {"SHOOTER          1", "Seed 3\n"}},
        {"DRIVER /S0",
         2,
         {"corvatek: the display speed /S0 must be /S1 to /S10\n", "Usage: corvatek"}},
        {"", 2, {"corvatek: no robots named\n"}},
        {"DRIVER BROKEN", 1, {"NUMBER OF PARAMETERS DO NOT MATCH", "BROKEN does not compile\n"}},
        {"DRIVER NOBODY", 1, {"NOBODY.CV is not in the current directory\n"}},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string output = test_support::run(
            {"sh", "-c", "cd '" + kRobots + "' && '" + CORVATEK + "' " + c.arguments + " 2>&1"},
            &status);
        EXPECT_EQ(status, c.status) << c.arguments << "\n" << output;
        for (const char* text : c.output)
            EXPECT_NE(output.find(text), std::string::npos) << c.arguments << ": " << text << "\n"
                                                            << output;
    }
}

} // namespace
} // namespace battle
