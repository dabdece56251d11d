/*
 * Tests the battle engine through Battle, driving robots with scripted programs that receive a
 * Share each turn, holding the robot index, its instruction budget, the comm cells and act. The
 * tests cover the order and budget of turns, the cost and value of world calls made by number,
 * allies sharing comm cells, a program that stops with a fault, and random numbers drawn from the
 * setup's seed. Calls made directly on Battle run outside any turn and name the robot by index.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "battle/rules.h"
#include "scripted_robot.h"

namespace battle {
namespace {

using scripted::Scripted;
using scripted::Share;
namespace call = scripted::call;
namespace op = scripted::op;

// Allies are listed in the same order as names. The fixed default seed makes each test repeatable.
BattleSetup BattleOf(std::vector<std::string> names, std::vector<std::string> allies = {},
                     std::uint64_t seed = 11) {
    BattleSetup setup;
    setup.names = std::move(names);
    setup.allies = std::move(allies);
    setup.seed = seed;
    return setup;
}

TEST(Scheduling, EveryRobotGetsTheSameShareInATurningOrder) {
    std::vector<int> order;
    std::vector<long> budgets;
    // Records, for each turn, which robot ran and the budget it was given.
    const auto recorder = Scripted([&](Share& s) {
        order.push_back(s.robot);
        budgets.push_back(s.budget);
        return true;
    });
    Battle battle(BattleOf({"A", "B", "C"}), {recorder, recorder, recorder});
    for (int i = 0; i < 3; ++i)
        battle.cycle();
    // The first robot moves on by one each cycle (0,1,2 then 1,2,0 then 2,0,1), so no robot always
    // goes first.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 1, 2, 0, 2, 0, 1}));
    EXPECT_TRUE(std::all_of(budgets.begin(), budgets.end(),
                            [](long b) { return b == rules::kInstructionsPerCycle; }));
}

TEST(Scheduling, ARobotThatNeverYieldsDoesNotStopAnotherFromMoving) {
    // BUSY never yields its turn. DRIVER drives at 90, which is north by the AngleTo check below,
    // so its y must change.
    Battle battle(BattleOf({"BUSY", "DRIVER"}), {Scripted(scripted::Busy()), Scripted([](Share& s) {
                                                     s.act(op::kDrive, {90, 100});
                                                     return true;
                                                 })});
    const Point start = battle.world().robots[1].position;
    for (int i = 0; i < 20; ++i)
        battle.cycle();
    // More than 20 meters in 20 cycles, plus a changed y, show that DRIVER moved even though BUSY
    // used its whole share every turn.
    EXPECT_GT(battle.world().robots[1].meters, 20);
    EXPECT_NE(battle.world().robots[1].position.y, start.y);
}

TEST(Scheduling, WorldCallsCostWhatTheRulesSay) {
    Battle battle(BattleOf({"A", "B"}), {Scripted(scripted::Busy()), Scripted(scripted::Busy())});
    const std::vector<int> none;
    const std::vector<int> two = {0, 10};
    EXPECT_EQ(battle.function(0, call::kNothing, none).cost, 10);
    EXPECT_EQ(battle.procedure(0, 66, none).cost, 10);
    EXPECT_EQ(battle.function(0, call::kScan, two).cost, 5);
    EXPECT_EQ(battle.function(0, 48, none).cost, 5);
    EXPECT_EQ(battle.procedure(0, op::kDrive, two).cost, 3);
    EXPECT_EQ(battle.procedure(0, op::kCannon, two).cost, 3);
    EXPECT_EQ(battle.function(0, call::kDamage, none).cost, 1);
    EXPECT_EQ(battle.procedure(0, op::kRaiseShield, none).cost, 1);
}

TEST(RobotFunctions, OptionsAndConstantsAsTheRobotSeesThem) {
    // Robot 0 gets these option points; robot 1 keeps the defaults.
    const RobotOptions options{.radar = 4,
                               .fuel = 5,
                               .engine = 4,
                               .armor = 0,
                               .warheads = 2,
                               .bombs = 3,
                               .shielding = 0,
                               .cloaking = 0,
                               .repairing = 2};
    BattleSetup setup = BattleOf({"A", "B"});
    setup.options = {options, RobotOptions{}};
    Battle battle(setup, {Scripted(scripted::Busy()), Scripted(scripted::Busy())});
    struct Case {
        const char* name;
        int number;
        int value;
    };
    // With these options, robot 0 reads FUEL 2000, MAXSPEED 165, MAXMISSILE 1500, BOMBSLEFT 6 and
    // HAVEREPAIR 1. LIMITEDFUEL is 1 because unlimited fuel is off. The size names are constants 0
    // to 4, and the armor and warhead class names are 0 to 2.
    const Case cases[] = {
        {"FUEL", 27, 2000},     {"ENEMY", 28, 1},
        {"ALLY", 29, 0},        {"OBSTRUCTION", 30, 0},
        {"DEAD", 39, 0},        {"WINNER", 40, 0},
        {"LIMITEDFUEL", 41, 1}, {"SHIELDRAISED", 42, 0},
        {"ALLYALIVE", 45, 0},   {"MAXRADARRANGE", 49, 1000},
        {"MAXSPEED", 50, 165},  {"ENGINE", 51, 4},
        {"ECONOMY", 52, 0},     {"COMPACT", 53, 1},
        {"STANDARD", 54, 2},    {"LARGE", 55, 3},
        {"EXTRALARGE", 56, 4},  {"ARMOR", 57, 0},
        {"LIGHT", 58, 0},       {"MEDIUM", 59, 1},
        {"HEAVY", 60, 2},       {"MAXMISSILE", 61, 1500},
        {"WARHEADS", 62, 2},    {"WIMP", 63, 0},
        {"NORMAL", 64, 1},      {"PREMIUM", 65, 2},
        {"BOMBSLEFT", 66, 6},   {"HAVESHIELD", 67, 0},
        {"HAVECLOAK", 68, 0},   {"HAVEREPAIR", 69, 1},
        {"TIME", 26, 0},        {"DAMAGE", 25, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(battle.function(0, c.number, {}).value, c.value) << c.name;

    const std::vector<int> points = {0, 0, 300, 400};
    // The distance from (0,0) to (300,400) is a 3-4-5 triangle, so it is 500.
    EXPECT_EQ(battle.function(0, 21, points).value, 500); // DISTANCE
    const Point at = battle.world().robots[0].position;
    // A point 1000 further in y from the robot lies at angle 90, so north is 90.
    const std::vector<int> north = {static_cast<int>(at.x), static_cast<int>(at.y) + 1000};
    EXPECT_EQ(battle.function(0, call::kAngleTo, north).value, 90);
    // LocX is the robot's x position rounded to the nearest whole number.
    EXPECT_EQ(battle.function(0, call::kLocX, {}).value, static_cast<int>(std::lround(at.x)));
}

TEST(Allies, NamingEachOtherSharesCommAndTheAllyFunctions) {
    std::vector<int> seen(3, -1);
    const auto writer = Scripted([](Share& s) {
        s.comm[0] = 42;
        return true;
    });
    const auto reader = [&](int slot) {
        return Scripted([&seen, slot](Share& s) {
            seen[slot] = s.comm[0];
            return true;
        });
    };
    // Ally names match without regard to case. RONIN names ronin2 and RONIN2 names RONIN, so the
    // two are allies. HUNTER names RONIN, which does not name it back.
    Battle battle(BattleOf({"RONIN", "RONIN2", "HUNTER"}, {"ronin2", "RONIN", "RONIN"}),
                  {writer, reader(1), reader(2)});
    // Two cycles let every reader run after the writer has stored 42.
    battle.cycle();
    battle.cycle();
    EXPECT_EQ(seen[1], 42);
    EXPECT_EQ(seen[2], 0); // HUNTER names RONIN, but RONIN names RONIN2
    EXPECT_EQ(battle.function(0, call::kAlly, {}).value, 1);
    EXPECT_EQ(battle.function(2, call::kAlly, {}).value, 0);
    EXPECT_EQ(battle.function(0, call::kEnemy, {}).value, 1);
    // Function 33 reads the ally's x position, rounded; robot 0's ally is robot 1.
    EXPECT_EQ(battle.function(0, 33, {}).value,
              static_cast<int>(std::lround(battle.world().robots[1].position.x)));
    EXPECT_EQ(battle.function(0, 45, {}).value, 1); // ALLYALIVE
}

TEST(Programs, AProgramThatEndsOrFailsLeavesItsRobotStandingAndTheBattleGoesOn) {
    // A hand-written program that drives on each run and stops with a fault text after its fifth
    // run.
    class Failing final : public RobotProgram {
      public:
        Failing(RobotWorld& world, int robot) : world_(world), robot_(robot) {}
        void run(long) override {
            const std::vector<int> order = {0, 100};
            world_.procedure(robot_, op::kDrive, order);
            // ++cycles_ < 5 holds for runs 1 to 4; on run 5, 5 < 5 is false, so running_ becomes
            // false.
            running_ = ++cycles_ < 5;
        }
        bool running() const override { return running_; }
        std::string fault() const override {
            return running_ ? "" : "FAILS line 3: division by zero";
        }

      private:
        RobotWorld& world_;
        int robot_;
        int cycles_ = 0;
        bool running_ = true;
    };
    // The factory receives the robot index, the world and the comm cells; this one ignores the
    // cells.
    const ProgramFactory failing = [](int robot, RobotWorld& world, CommCells&) {
        return std::make_unique<Failing>(world, robot);
    };
    Battle battle(BattleOf({"FAILS", "HUNTER"}), {failing, Scripted(scripted::Hunter())});
    for (int i = 0; i < 30; ++i)
        battle.cycle();
    // The fault is listed once, although the battle goes on for 25 more cycles after it.
    EXPECT_EQ(battle.faults(), (std::vector<std::string>{"FAILS line 3: division by zero"}));
    EXPECT_FALSE(battle.world().robots[0].programRunning);
    // The stopped robot's speed drops to 0 although it was driving, while HUNTER's program keeps
    // running.
    EXPECT_EQ(battle.world().robots[0].speed, 0);
    EXPECT_TRUE(battle.world().robots[1].programRunning);
}

TEST(Random, RandomComesFromTheBattlesSeed) {
    const auto draws = [](std::uint64_t seed) {
        Battle battle(BattleOf({"A", "B"}, {}, seed),
                      {Scripted(scripted::Busy()), Scripted(scripted::Busy())});
        std::vector<int> values;
        const std::vector<int> hundred = {100};
        for (int i = 0; i < 20; ++i)
            values.push_back(battle.function(i % 2, call::kRandom, hundred).value);
        return values;
    };
    // Equal seeds repeat the sequence, and seeds 5 and 6 differ.
    EXPECT_EQ(draws(5), draws(5));
    EXPECT_NE(draws(5), draws(6));
    const std::vector<int> values = draws(5);
    // Every draw with limit 100 falls in 0 to 99.
    EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](int v) { return v >= 0 && v < 100; }));
    Battle battle(BattleOf({"A", "B"}), {Scripted(scripted::Busy()), Scripted(scripted::Busy())});
    const std::vector<int> zero = {0};
    // A limit of 0 yields 0.
    EXPECT_EQ(battle.function(0, call::kRandom, zero).value, 0);
}

} // namespace
} // namespace battle
