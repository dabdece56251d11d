/*
 * Tests for the battle world's rules. Each one builds a small World, changes it with calls such as
 * Drive, Fire, Scan and PlaceBomb, then advances it one cycle at a time with Step. Placed fixes
 * the seed and overrides where the robots stand, so results depend only on the rule under test.
 * With builds options that differ from the defaults in a single field. The assertions read the
 * World's robots, missiles, bursts and bombs directly, so each expected number is a rule worked
 * out by hand, such as a speed, a fuel cost or a damage band.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "battle/rules.h"
#include "battle/world.h"

namespace battle {
namespace {

// Robots at the given places, standing, heading east; no obstructions unless added.
World Placed(std::vector<Point> at, std::vector<RobotOptions> options = {},
             bool unlimitedFuel = false) {
    // Names are R0, R1 and so on, and robots past the end of options get default RobotOptions; the
    // seed is fixed at 7 so StartWorld builds the same world on every run.
    BattleSetup setup;
    for (std::size_t i = 0; i < at.size(); ++i) {
        setup.names.push_back("R" + std::to_string(i));
        setup.options.push_back(i < options.size() ? options[i] : RobotOptions{});
    }
    setup.unlimitedFuel = unlimitedFuel;
    setup.seed = 7;
    World world = StartWorld(setup);
    // Positions are set after StartWorld, replacing its start places; nothing else StartWorld set
    // up is touched.
    for (std::size_t i = 0; i < at.size(); ++i)
        world.robots[i].position = at[i];
    return world;
}

// Takes a pointer to any RobotOptions member, so With(&RobotOptions::armor, 2) gives default
// options with only armor set to 2 points.
RobotOptions With(auto RobotOptions::*field, int points) {
    RobotOptions options;
    options.*field = points;
    return options;
}

void Steps(World& world, int n) {
    for (int i = 0; i < n; ++i)
        Step(world);
}

TEST(Motion, SpeedRisesTenPointsACycleAndCoversMaximumOverFiftyMetersPerCycle) {
    World world = Placed({{100, 500}, {900, 900}});
    Drive(world, 0, 0, 100);
    std::vector<double> speeds;
    for (int i = 0; i < 12; ++i) {
        Step(world);
        speeds.push_back(world.robots[0].speed);
    }
    // Speed is a percentage that climbs 10 a cycle to the ordered 100 and then holds there.
    EXPECT_EQ(speeds, (std::vector<double>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 100}));
    // 10% + 20% + ... + 100% + 100% + 100% of 2 m a cycle (maximum 100 units)
    EXPECT_NEAR(world.robots[0].position.x, 100 + 2 * (5.5 + 2), 1e-9);
    // meters adds up the same 15 m the robot covered.
    EXPECT_NEAR(world.robots[0].meters, 15, 1e-9);
    // Ordering speed 0 brings it down 10 a cycle, from 100 to 0 in exactly ten steps.
    Drive(world, 0, 0, 0);
    Steps(world, 10);
    EXPECT_EQ(world.robots[0].speed, 0);
}

TEST(Motion, EngineAndArmorSetTheMaximumSpeed) {
    struct Case {
        int engine;
        int armor;
        int maxSpeed;
    };
    // Each case's top speed shows in the movement: at 100% for one cycle the robot moves maxSpeed
    // / 50 m, so 100 gives 2 m and 165 gives 3.3 m.
    for (const Case c :
         {Case{0, 2, 35}, Case{0, 1, 60}, Case{1, 1, 80}, Case{2, 1, 100}, Case{3, 1, 120},
          Case{4, 1, 140}, Case{4, 0, 165}, Case{2, 0, 125}, Case{2, 2, 75}}) {
        RobotOptions options;
        options.engine = c.engine;
        options.armor = c.armor;
        EXPECT_EQ(options.maxSpeed(), c.maxSpeed) << c.engine << "/" << c.armor;
        World world = Placed({{100, 500}, {900, 900}}, {options});
        // Speed starts at 100 so the one cycle is spent at full speed instead of accelerating.
        world.robots[0].speed = 100;
        Drive(world, 0, 0, 100);
        Step(world);
        EXPECT_NEAR(world.robots[0].position.x - 100, c.maxSpeed / 50.0, 1e-9);
    }
}

TEST(Motion, TurningIsFortyDegreesStandingAndTenAtFullSpeed) {
    World world = Placed({{500, 500}, {900, 900}});
    // Standing, it turns at most 40 degrees a cycle: 0 to 40, then 80, then it stops at 90 without
    // passing it.
    Drive(world, 0, 90, 0);
    Step(world);
    EXPECT_NEAR(world.robots[0].heading, 40, 1e-9);
    Steps(world, 2);
    EXPECT_NEAR(world.robots[0].heading, 90, 1e-9);

    world.robots[0].speed = 100;
    // At full speed the turn shrinks to 40 - 0.3 * 100 = 10 degrees, so 90 goes to 100.
    Drive(world, 0, 180, 100);
    Step(world);
    EXPECT_NEAR(world.robots[0].heading, 100, 1e-9);
    Drive(world, 0, 50, 100); // the shorter way is back
    Step(world);
    EXPECT_NEAR(world.robots[0].heading, 90, 1e-9);
    Drive(world, 0, -90, 50); // slowing to 90%, it turns 40 - 0.3 * 90 = 13 degrees
    Step(world);
    EXPECT_NEAR(world.robots[0].speed, 90, 1e-9);
    EXPECT_NEAR(world.robots[0].heading, 103, 1e-9);
}

TEST(Motion, CollisionsStopTheRobotAndCostTwoPointsByArmor) {
    struct Case {
        const char* what;
        std::vector<Point> at;
        int armor;
        double damage;
        double otherDamage;
    };
    // Light armor takes 2.5, medium 2 and heavy 1.5, so armor scales the collision's 2 points by
    // 1.25, 1 and 0.75; when two robots collide, both take damage.
    const Case cases[] = {
        {"wall, medium armor", {{994, 500}, {100, 100}}, 1, 2.0, 0.0},
        {"wall, light armor", {{994, 500}, {100, 100}}, 0, 2.5, 0.0},
        {"wall, heavy armor", {{994, 500}, {100, 100}}, 2, 1.5, 0.0},
        {"another robot", {{500, 500}, {511, 500}}, 1, 2.0, 2.0},
    };
    for (const Case& c : cases) {
        World world = Placed(c.at, {With(&RobotOptions::armor, c.armor)});
        world.robots[0].speed = 100;
        Drive(world, 0, 0, 100);
        const Point before = world.robots[0].position;
        Step(world);
        // The robot stays exactly where it was, so a blocked move is dropped, not cut short to the
        // contact point; its ordered speed is cleared as well.
        EXPECT_EQ(world.robots[0].position.x, before.x) << c.what;
        EXPECT_EQ(world.robots[0].speed, 0) << c.what;
        EXPECT_EQ(world.robots[0].orderedSpeed, 0) << c.what;
        EXPECT_DOUBLE_EQ(world.robots[0].damage, c.damage) << c.what;
        EXPECT_DOUBLE_EQ(world.robots[1].damage, c.otherDamage) << c.what;
    }
}

TEST(Fuel, DrivingBurnsByTheMeterMoreForBiggerEngines) {
    // Burn per meter starts at 0.20 for engine 0 and rises 0.05 with each engine point; fuel used
    // is compared with the meters actually covered, not with a fixed distance.
    const double perMeter[] = {0.20, 0.25, 0.30, 0.35, 0.40};
    for (int engine = 0; engine < 5; ++engine) {
        World world = Placed({{100, 500}, {900, 900}}, {With(&RobotOptions::engine, engine)});
        Drive(world, 0, 0, 100);
        Steps(world, 30);
        const Robot& robot = world.robots[0];
        EXPECT_NEAR(robot.options.fuelTank() - robot.fuel, robot.meters * perMeter[engine], 1e-9)
            << engine;
    }
}

TEST(Fuel, TheTankFollowsTheOptionAndUnlimitedFuelNeverBurns) {
    // The tank is 750 plus 250 per fuel point.
    const int tanks[] = {750, 1000, 1250, 1500, 1750, 2000};
    for (int points = 0; points < 6; ++points)
        EXPECT_EQ(With(&RobotOptions::fuel, points).fuelTank(), tanks[points]);

    // The third argument turns unlimitedFuel on. After 30 cycles of driving with the shield
    // raised, the robot has moved, but the default tank of 1250 is untouched.
    World world = Placed({{100, 500}, {900, 900}}, {}, true);
    Drive(world, 0, 0, 100);
    RaiseShield(world, 0);
    Steps(world, 30);
    EXPECT_EQ(world.robots[0].fuel, 1250);
    EXPECT_GT(world.robots[0].meters, 0);
}

TEST(Fuel, ShieldBurnsOneACycleCloakTwoAndAnEmptyTankStopsEverything) {
    // Fuel 0 gives the smallest tank, 750, so the costs below are read straight off it.
    const RobotOptions cloaked{.radar = 0,
                               .fuel = 0,
                               .engine = 1,
                               .armor = 0,
                               .warheads = 0,
                               .shielding = 2,
                               .cloaking = 5};
    World world = Placed({{100, 500}, {900, 900}}, {cloaked});
    RaiseShield(world, 0);
    Steps(world, 10);
    EXPECT_DOUBLE_EQ(world.robots[0].fuel, 750 - 10);
    // With both shield and cloak up, ten cycles cost 30: the shield's 1 plus the cloak's 2 per
    // cycle.
    RaiseCloak(world, 0);
    Steps(world, 10);
    EXPECT_DOUBLE_EQ(world.robots[0].fuel, 750 - 10 - 30);

    // Two fuel cannot last three cycles of driving with shield and cloak up. Once the tank is
    // empty, both are dropped, the ordered speed goes to 0, and raising the shield again is
    // refused.
    world.robots[0].fuel = 2;
    Drive(world, 0, 0, 100);
    Steps(world, 3);
    EXPECT_EQ(world.robots[0].fuel, 0);
    EXPECT_FALSE(world.robots[0].shield);
    EXPECT_FALSE(world.robots[0].cloak);
    EXPECT_EQ(world.robots[0].orderedSpeed, 0);
    RaiseShield(world, 0);
    EXPECT_FALSE(world.robots[0].shield);
}

// A point `d` meters from (500, 500) at `degrees`.
Point From(double degrees, double d) {
    // Angles run from the x axis toward growing y, so From(90, 300) is (500, 800) and -90 points
    // toward smaller y.
    const double a = degrees * 3.14159265358979323846 / 180.0;
    return {500 + d * std::cos(a), 500 + d * std::sin(a)};
}

TEST(Radar, ScanSeesTheNearestRobotInsideTheArcAndRange) {
    struct Case {
        const char* what;
        Point target;
        int angle;
        int resolution;
        int radar;
        int expected;
    };
    // The resolution is the half-width of the arc: with 10, a target 9.9 degrees off is seen and
    // one 10.5 off is not. A target at 90 degrees is 25 off when scanning at 65, outside even the
    // capped 20, and 19 off at 71. The result is the distance, with 0 meaning nothing was found.
    const Case cases[] = {
        {"straight ahead", {800, 500}, 0, 0, 2, 300},
        {"inside the arc's edge", From(9.9, 300), 0, 10, 2, 300},
        {"just outside the arc", From(10.5, 300), 0, 10, 2, 0},
        {"resolution is capped at 20", {500, 800}, 65, 90, 2, 0},
        {"within 20 degrees", {500, 800}, 71, 90, 2, 300},
        {"angles wrap", {800, 500}, 355, 6, 2, 300},
        {"negative angles", {500, 200}, -90, 1, 2, 300},
        {"radar 0 reaches 200 m", {690, 500}, 0, 5, 0, 190},
        {"radar 0, beyond 200 m", {710, 500}, 0, 5, 0, 0},
        {"radar 1 reaches 400 m", {890, 500}, 0, 5, 1, 390},
        {"radar 1, beyond 400 m", {910, 500}, 0, 5, 1, 0},
        {"radar 5 reaches across", {500 + 490, 500}, 0, 5, 5, 490},
    };
    for (const Case& c : cases) {
        World world = Placed({{500, 500}, c.target}, {With(&RobotOptions::radar, c.radar)});
        EXPECT_EQ(Scan(world, 0, c.angle, c.resolution), c.expected) << c.what;
    }
    // Both targets lie inside the arc from (500, 500); the one at (600, 490), about 100 m away, is
    // reported over the one about 201 m away.
    World three = Placed({{500, 500}, {700, 520}, {600, 490}});
    EXPECT_EQ(Scan(three, 0, 0, 10), 100);
}

TEST(Radar, RangeFollowsTheRadarOption) {
    const int ranges[] = {200, 400, 600, 800, 1000, 1200};
    for (int points = 0; points < 6; ++points)
        EXPECT_EQ(With(&RobotOptions::radar, points).radarRange(), ranges[points]);
}

TEST(Radar, AlliesAreNotSeenCloakedRobotsOnlyCloseAndObstructionsHide) {
    // The third field pairs allies by name, A with B, so the scan passes over B at 100 m and finds
    // C at 300 m.
    BattleSetup setup{{"A", "B", "C"}, {}, {"B", "A", ""}, 0, false, 1};
    World allies = StartWorld(setup);
    allies.robots[0].position = {500, 500};
    allies.robots[1].position = {600, 500};
    allies.robots[2].position = {800, 500};
    EXPECT_EQ(Scan(allies, 0, 0, 5), 300);

    // A cloaked robot is missed at 150 m but found at 90 m.
    World cloak = Placed({{500, 500}, {650, 500}});
    cloak.robots[1].cloak = true;
    EXPECT_EQ(Scan(cloak, 0, 0, 5), 0);
    cloak.robots[1].position = {590, 500};
    EXPECT_EQ(Scan(cloak, 0, 0, 5), 90);

    World hidden = Placed({{300, 500}, {700, 500}});
    // The block's near face stands between scanner and target, 150 m out, so the robot scan finds
    // nothing while ObjectScan reports the face.
    hidden.obstructions.push_back({{450, 450}, {550, 550}});
    EXPECT_EQ(Scan(hidden, 0, 0, 5), 0);
    EXPECT_EQ(ObjectScan(hidden, 0), 150);
    // ObjectScan takes no angle and reports along the direction of the robot's latest Scan, so
    // each Scan here just turns the beam: west gives the wall 300 m off, 90 degrees gives the wall
    // 500 m off.
    Scan(hidden, 0, 180, 5);
    EXPECT_EQ(ObjectScan(hidden, 0), 300); // the west wall
    Scan(hidden, 0, 90, 5);
    EXPECT_EQ(ObjectScan(hidden, 0), 500);
    // With the range cut to 200 m, the wall 500 m away is out of reach and ObjectScan returns 0.
    hidden.robots[0].options.radar = 0; // 200 m
    EXPECT_EQ(ObjectScan(hidden, 0), 0);
}

TEST(Cannon, MissilesFlyTwentyFiveMetersACycleAndBurstAtTheirRange) {
    // At 25 m a cycle, a missile aimed 100 m out is at 375 after three cycles; the fourth brings
    // it to 400, where it bursts and leaves the missile list.
    World world = Placed({{300, 500}, {900, 900}});
    Fire(world, 0, 0, 100);
    Steps(world, 3);
    ASSERT_EQ(world.missiles.size(), 1u);
    EXPECT_NEAR(world.missiles[0].position.x, 375, 1e-9);
    Step(world);
    EXPECT_TRUE(world.missiles.empty());
    ASSERT_EQ(world.bursts.size(), 1u);
    EXPECT_NEAR(world.bursts[0].centre.x, 400, 1e-9);
}

TEST(Cannon, RangeIsClampedToTheWarheadAndWallsStopMissiles) {
    struct Case {
        int warheads;
        int asked;
        double range;
    };
    // Asked ranges are clamped to the warhead's limit of 350, 700 or 1500 m, and a negative range
    // is clamped to 0; remaining is checked right after firing.
    for (const Case c :
         {Case{0, 1000, 350}, Case{1, 1000, 700}, Case{2, 2000, 1500}, Case{1, -50, 0}}) {
        World world = Placed({{10, 10}, {900, 900}}, {With(&RobotOptions::warheads, c.warheads)});
        Fire(world, 0, 45, c.asked);
        ASSERT_EQ(world.missiles.size(), 1u);
        EXPECT_EQ(world.missiles[0].remaining, c.range) << c.warheads;
    }
    // From x = 100 heading west, the 700 m missile meets the wall after 100 m, in the fourth
    // cycle, and bursts at x = 0 without flying on.
    World west = Placed({{100, 500}, {900, 900}});
    Fire(west, 0, 180, 700);
    Steps(west, 5);
    ASSERT_EQ(west.bursts.size(), 1u);
    EXPECT_NEAR(west.bursts[0].centre.x, 0, 1e-9);

    // The block's west face at x = 200 stops the missile the same way.
    World blocked = Placed({{100, 500}, {900, 900}});
    blocked.obstructions.push_back({{200, 400}, {300, 600}});
    Fire(blocked, 0, 0, 700);
    Steps(blocked, 5);
    ASSERT_EQ(blocked.bursts.size(), 1u);
    EXPECT_NEAR(blocked.bursts[0].centre.x, 200, 1e-9);
}

TEST(Cannon, ReloadTakesFifteenCyclesAndTwoMissilesAtMostFly) {
    World world = Placed({{10, 10}, {900, 500}}, {With(&RobotOptions::warheads, 2)});
    Fire(world, 0, 45, 1500);
    // A second shot in the same cycle is refused while the cannon reloads.
    Fire(world, 0, 45, 1500);
    EXPECT_EQ(world.missiles.size(), 1u);
    // After 14 cycles a shot is still refused; the 15th step makes the cannon ready.
    Steps(world, 14);
    Fire(world, 0, 45, 1500);
    EXPECT_EQ(world.missiles.size(), 1u);
    Step(world);
    Fire(world, 0, 45, 1500);
    EXPECT_EQ(world.missiles.size(), 2u);
    // After 15 more cycles the cannon is reloaded, but a third shot is still refused because two
    // missiles are in flight; at 25 m a cycle the first has covered only 750 of its 1500 m.
    Steps(world, 15);
    Fire(world, 0, 45, 1500);
    EXPECT_EQ(world.missiles.size(), 2u);
}

TEST(Damage, BurstsHurtByDistanceBandsPerWarhead) {
    struct Case {
        int warheads;
        std::vector<double> damage; // at 0, 5, 6, 20, 21, the radius and just beyond it
    };
    const Case cases[] = {
        {0, {8, 8, 4, 4, 2, 2, 0}}, {1, {10, 10, 5, 5, 3, 3, 0}}, {2, {12, 12, 6, 6, 3, 3, 0}}};
    for (const Case& c : cases) {
        // Each warhead's blast radius comes from rules::kWarheads, so the last two distances
        // follow that table.
        const double radius = rules::kWarheads[c.warheads].blast.radius;
        const double distances[] = {0, 5, 6, 20, 21, radius, radius + 0.5};
        for (int k = 0; k < 7; ++k) {
            // A missile fired 200 m east from x = 300 bursts at (500, 500) after 8 cycles of 25 m,
            // with the target distances[k] away along y. Damage is full within 5 m, half from 6 to
            // 20 m, a smaller share out to the radius, and nothing beyond it.
            World world = Placed({{300, 500}, {500, 500 + distances[k]}},
                                 {With(&RobotOptions::warheads, c.warheads)});
            Fire(world, 0, 0, 200);
            Steps(world, 8);
            EXPECT_DOUBLE_EQ(world.robots[1].damage, c.damage[k])
                << c.warheads << " at " << distances[k];
            // The same amount is credited to the firer as dealt and to the target as taken.
            EXPECT_DOUBLE_EQ(world.robots[0].damageDealt, c.damage[k]);
            EXPECT_DOUBLE_EQ(world.robots[1].damageTaken, c.damage[k]);
        }
    }
}

TEST(Damage, ArmorAndShieldsScaleWhatABurstDoes) {
    struct Case {
        const char* what;
        int armor;
        bool shield;
        double damage;
    };
    // A burst at distance 0 does 10 to medium armor, 12.5 to light and 7.5 to heavy; a shield then
    // leaves a third of that, 10 / 3 and 2.5.
    const Case cases[] = {
        {"light", 0, false, 12.5},         {"medium", 1, false, 10},
        {"heavy", 2, false, 7.5},          {"medium, shielded", 1, true, 10.0 / 3},
        {"heavy, shielded", 2, true, 2.5},
    };
    for (const Case& c : cases) {
        World world =
            Placed({{300, 500}, {500, 500}}, {RobotOptions{}, With(&RobotOptions::armor, c.armor)});
        world.robots[1].shield = c.shield;
        Fire(world, 0, 0, 200);
        Steps(world, 8);
        EXPECT_NEAR(world.robots[1].damage, c.damage, 1e-9) << c.what;
    }
}

TEST(Damage, AShieldedOrCloakedRobotCannotFireAndAFirerCatchesItsOwnBurst) {
    World world = Placed({{300, 500}, {500, 500}});
    world.robots[0].shield = true;
    // With a raised shield or cloak, the shot is refused and no missile appears.
    Fire(world, 0, 0, 200);
    EXPECT_TRUE(world.missiles.empty());
    world.robots[0].shield = false;
    world.robots[0].cloak = true;
    Fire(world, 0, 0, 200);
    EXPECT_TRUE(world.missiles.empty());
    world.robots[0].cloak = false;
    // A range of 0 bursts on the firer in the first step: it takes the full 10, but damage to
    // itself is not counted as dealt.
    Fire(world, 0, 0, 0);
    Step(world);
    EXPECT_DOUBLE_EQ(world.robots[0].damage, 10);
    EXPECT_DOUBLE_EQ(world.robots[0].damageDealt, 0);
}

TEST(Repairing, StandingStillMendsAPointEveryEightCyclesForTwoJiggers) {
    // With two repairing points, standing still mends one point every 8 cycles; the first point
    // costs 2 fuel from the default 1250.
    World world = Placed({{300, 500}, {900, 900}}, {With(&RobotOptions::repairing, 2)});
    world.robots[0].damage = 10;
    MakeRepair(world, 0);
    Steps(world, 7);
    EXPECT_EQ(world.robots[0].damage, 10);
    Step(world);
    EXPECT_EQ(world.robots[0].damage, 9);
    EXPECT_EQ(world.robots[0].fuel, 1250 - 2);
    Steps(world, 8);
    EXPECT_EQ(world.robots[0].damage, 8);
    // Driving cancels the repair, and without the repairing option MakeRepair never starts one.
    Drive(world, 0, 0, 50);
    EXPECT_FALSE(world.robots[0].repairing);

    World without = Placed({{300, 500}, {900, 900}});
    MakeRepair(without, 0);
    EXPECT_FALSE(without.robots[0].repairing);
}

TEST(Bombs, TheOptionBuysTwoABombPointAndABurstHurtsEveryoneNear) {
    // Each bomb point buys two bombs.
    const int counts[] = {0, 2, 4, 6, 8, 10};
    for (int points = 0; points < 6; ++points)
        EXPECT_EQ(With(&RobotOptions::bombs, points).bombCount(), counts[points]);

    struct Case {
        double distance;
        double damage;
    };
    // Damage to the owner falls with distance from the bomb: 20 at 5 m, 10 from 12 to 20 m, 5 from
    // 40 to 60 m, and nothing at 61 m.
    for (const Case c :
         {Case{5, 20}, Case{12, 10}, Case{20, 10}, Case{40, 5}, Case{60, 5}, Case{61, 0}}) {
        // The other two robots stand in far corners, so neither sets the bomb off nor is hurt;
        // placing uses one of the two bombs.
        World world = Placed({{300, 300}, {900, 900}, {900, 100}}, {With(&RobotOptions::bombs, 1)});
        PlaceBomb(world, 0);
        EXPECT_EQ(world.robots[0].bombsLeft, 1);
        // Moving the owner after placing sets this case's distance; Detonate bursts the bomb in
        // the next Step, which empties the bomb list.
        world.robots[0].position = {300, 300 + c.distance};
        Detonate(world, 0);
        Step(world);
        EXPECT_DOUBLE_EQ(world.robots[0].damage, c.damage) << c.distance;
        EXPECT_TRUE(world.bombs.empty());
    }
}

TEST(Bombs, AnotherRobotWithinFifteenMetersSetsABombOff) {
    // The robots start 16 m apart, just outside the 15 m trigger.
    World world = Placed({{300, 300}, {316, 300}}, {With(&RobotOptions::bombs, 1)});
    PlaceBomb(world, 0);
    Step(world);
    EXPECT_EQ(world.bombs.size(), 1u); // its owner stands on it; the other is 16 m away
    // At 14 m the bomb goes off, and the 10 damage is credited to the bomb's owner as dealt.
    world.robots[1].position = {314, 300};
    Step(world);
    EXPECT_TRUE(world.bombs.empty());
    EXPECT_DOUBLE_EQ(world.robots[1].damage, 10);
    EXPECT_DOUBLE_EQ(world.robots[0].damageDealt, 10);
}

TEST(Ending, TheLastSideStandingWinsAndAlliesWinTogether) {
    // Damage 100 kills in the next Step, and diedAt records cycle 0, the cycle that Step ran.
    World duel = Placed({{300, 300}, {700, 700}});
    duel.robots[1].damage = 100;
    Step(duel);
    EXPECT_TRUE(duel.over);
    EXPECT_EQ(duel.robots[0].outcome, Outcome::Win);
    EXPECT_EQ(duel.robots[1].outcome, Outcome::Loss);
    EXPECT_EQ(duel.robots[1].diedAt, 0);

    // A and B are allies, so B's death leaves two sides and the battle goes on. Once C dies, B
    // wins with A even though B is dead.
    World team = StartWorld(BattleSetup{{"A", "B", "C"}, {}, {"B", "A", ""}, 0, false, 3});
    team.robots[1].damage = 100;
    Step(team);
    EXPECT_FALSE(team.over);
    team.robots[2].damage = 100;
    Step(team);
    EXPECT_TRUE(team.over);
    EXPECT_EQ(team.robots[0].outcome, Outcome::Win);
    EXPECT_EQ(team.robots[1].outcome, Outcome::Win);
    EXPECT_EQ(team.robots[2].outcome, Outcome::Loss);
}

TEST(Ending, DrawsWhenAllDieTogetherAtTheTimeLimitOrWhenNothingMoves) {
    // Robot 0 dies a step earlier and loses; robots 1 and 2 die in the same step, leaving no one
    // standing, so both draw.
    World together = Placed({{300, 300}, {700, 700}, {300, 700}});
    together.robots[0].damage = 100;
    Step(together);
    together.robots[1].damage = 100;
    together.robots[2].damage = 100;
    Step(together);
    EXPECT_EQ(together.robots[0].outcome, Outcome::Loss);
    EXPECT_EQ(together.robots[1].outcome, Outcome::Draw);
    EXPECT_EQ(together.robots[2].outcome, Outcome::Draw);

    World limit = Placed({{300, 300}, {700, 700}});
    // Starting two cycles short of rules::kCycleLimit, the first Step leaves the battle running
    // and the second ends it in a draw.
    limit.cycle = rules::kCycleLimit - 2;
    Step(limit);
    EXPECT_FALSE(limit.over);
    Step(limit);
    EXPECT_TRUE(limit.over);
    EXPECT_EQ(limit.robots[0].outcome, Outcome::Draw);

    // Both programs must end before an idle battle is declared a draw; one ended program is not
    // enough.
    World idle = Placed({{300, 300}, {700, 700}});
    ProgramEnded(idle, 0);
    Step(idle);
    EXPECT_FALSE(idle.over);
    ProgramEnded(idle, 1);
    Step(idle);
    EXPECT_TRUE(idle.over);
    EXPECT_EQ(idle.robots[1].outcome, Outcome::Draw);
}

TEST(Start, ObstructionsAndStartPlacesKeepTheirSizesAndDistances) {
    // Fifty seeds, each with four robots and five obstructions, are all checked against the same
    // placement rules.
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        const World world = StartWorld(BattleSetup{{"A", "B", "C", "D"}, {}, {}, 5, false, seed});
        EXPECT_EQ(world.obstructions.size(), 5u);
        for (std::size_t a = 0; a < world.obstructions.size(); ++a) {
            const Obstruction& block = world.obstructions[a];
            // Each block is a square between 60 and 120 m a side, with its centre between 200 and
            // 800 m on both axes.
            const double side = block.high.x - block.low.x;
            EXPECT_NEAR(block.high.y - block.low.y, side, 1e-9);
            EXPECT_GE(side, 60);
            EXPECT_LE(side, 120);
            for (const double centre :
                 {(block.low.x + block.high.x) / 2, (block.low.y + block.high.y) / 2}) {
                EXPECT_GE(centre, 200);
                EXPECT_LE(centre, 800);
            }
            for (std::size_t b = 0; b < a; ++b) {
                const Obstruction& other = world.obstructions[b];
                // This is the gap between two rectangles on one axis, 0 where they overlap on it;
                // with block.low.x 300 and other.high.x 250 it is 50. The hypot of both gaps is
                // the nearest distance between the blocks, which must be at least 40 m.
                const double dx =
                    std::max({block.low.x - other.high.x, 0.0, other.low.x - block.high.x});
                const double dy =
                    std::max({block.low.y - other.high.y, 0.0, other.low.y - block.high.y});
                EXPECT_GE(std::hypot(dx, dy), 40) << seed;
            }
        }
        std::vector<int> quadrants;
        for (const Robot& robot : world.robots) {
            // The quadrant index is (x > 500) + 2 * (y > 500), so (700, 300) is 1 and (300, 700)
            // is 2; sorted, the four robots must give 0, 1, 2, 3, one robot per quadrant.
            quadrants.push_back((robot.position.x > 500) + 2 * (robot.position.y > 500));
            // Each robot is 100 to 400 m from its nearer side wall, at least 100 m from the nearer
            // top or bottom wall, and at least 35 m from every block, measured with the same
            // per-axis gaps.
            const double fromWallX = std::min(robot.position.x, 1000 - robot.position.x);
            const double fromWallY = std::min(robot.position.y, 1000 - robot.position.y);
            EXPECT_GE(fromWallX, 100);
            EXPECT_LE(fromWallX, 400);
            EXPECT_GE(fromWallY, 100);
            for (const Obstruction& block : world.obstructions) {
                const double dx = std::max(
                    {block.low.x - robot.position.x, 0.0, robot.position.x - block.high.x});
                const double dy = std::max(
                    {block.low.y - robot.position.y, 0.0, robot.position.y - block.high.y});
                EXPECT_GE(std::hypot(dx, dy), 35) << seed;
            }
        }
        std::sort(quadrants.begin(), quadrants.end());
        EXPECT_EQ(quadrants, (std::vector<int>{0, 1, 2, 3})) << seed;
    }
}

} // namespace
} // namespace battle
