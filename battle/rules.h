#pragma once
// The figures of docs/battle-rules.md, in one place. A change here is a change to the rules.

#include <array>

namespace battle::rules {

constexpr double kArenaSize = 1000.0;
constexpr double kRobotRadius = 5.0;
constexpr double kCollisionDistance = 10.0; // centre to centre
constexpr int kInstructionsPerCycle = 50;
constexpr long kCycleLimit = 10'000;

// Robot instructions a world call takes.
constexpr int kScanCost = 5;
constexpr int kActionCost = 3; // DRIVE, CANNON, PLACEBOMB, DETONATE
constexpr int kCallCost = 1;
constexpr int kWaitCost = 10; // NOTHING, XX_UPDATE

// Motion.
constexpr std::array<int, 5> kEngineSpeed = {60, 80, 100, 120, 140};
constexpr std::array<int, 3> kArmorSpeedChange = {25, 0, -25};
constexpr std::array<double, 3> kArmorDamageFactor = {1.25, 1.0, 0.75};
constexpr double kSpeedUnitsPerMeter = 50.0; // s units cover s / 50 m a cycle
constexpr double kAccelerationPercent = 10.0;
constexpr double kTurnStanding = 40.0;  // degrees a cycle at speed 0
constexpr double kTurnPerPercent = 0.3; // fewer degrees for every percent of speed
constexpr double kCollisionDamage = 2.0;

// Fuel.
constexpr std::array<int, 6> kFuelTank = {750, 1000, 1250, 1500, 1750, 2000};
constexpr std::array<double, 5> kFuelPerMeter = {0.20, 0.25, 0.30, 0.35, 0.40};
constexpr double kShieldFuelPerCycle = 1.0;
constexpr double kCloakFuelPerCycle = 2.0;
constexpr double kRepairFuelPerPoint = 2.0;

// Radar.
constexpr std::array<int, 6> kRadarRange = {200, 400, 600, 800, 1000, 1200};
constexpr int kMaxScanResolution = 20;
constexpr double kCloakVisibleWithin = 100.0;

// Cannon.
constexpr double kMissileSpeed = 25.0;
constexpr int kMissilesInFlight = 2;
constexpr int kReloadCycles = 15;

// Damage of a burst by the distance from its centre.
struct Blast {
    double direct; // within 5 m
    double near;   // within 20 m
    double edge;   // within the radius
    double radius;
};
constexpr double kDirectHit = 5.0;
constexpr double kNearHit = 20.0;

struct Warhead {
    int range;
    Blast blast;
};
constexpr std::array<Warhead, 3> kWarheads = {{
    {350, {8, 4, 2, 30}},
    {700, {10, 5, 3, 40}},
    {1500, {12, 6, 3, 50}},
}};
constexpr double kShieldPasses = 1.0 / 3.0; // of burst damage

// Repairing.
constexpr int kRepairCyclesPerPoint = 8;

// Bombs.
constexpr std::array<int, 6> kBombs = {0, 2, 4, 6, 8, 10};
constexpr Blast kBombBlast = {20, 10, 5, 60};
constexpr double kBombTrigger = 15.0;

// Obstructions and the start.
constexpr double kObstructionMinSide = 60.0;
constexpr double kObstructionMaxSide = 120.0;
constexpr double kObstructionCentreLow = 200.0;
constexpr double kObstructionCentreHigh = 800.0;
constexpr double kObstructionGap = 40.0;
constexpr double kStartFromWallLow = 100.0;
constexpr double kStartFromWallHigh = 400.0;
constexpr double kStartClearance = 30.0;

// Scoring.
constexpr int kWinPoints = 3;
constexpr int kDrawPoints = 1;

} // namespace battle::rules
