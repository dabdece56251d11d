#pragma once
// The battle as plain data, and the rules that change it: what a robot's calls do at once
// (orders, shots, scans) and the step that advances the world by one cycle. The view only reads
// a World; nothing here knows of robot programs or threads.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/random.h"
#include "battle/robot_options.h"

namespace battle {

struct Point {
    double x = 0;
    double y = 0;
};

enum class Outcome { Undecided, Win, Loss, Draw };

struct Robot {
    std::string name;
    RobotOptions options;
    int ally = -1; // index of the ally, or -1

    Point position;
    double heading = 0; // degrees
    double orderedHeading = 0;
    double speed = 0; // percent of the maximum
    double orderedSpeed = 0;
    double damage = 0; // 0 to 100
    double fuel = 0;   // jiggers
    double meters = 0;
    int reload = 0; // cycles until the cannon can fire
    int bombsLeft = 0;
    bool shield = false;
    bool cloak = false;
    bool repairing = false;
    int repairCycles = 0; // cycles repaired towards the next point
    double lastScanAngle = 0;

    bool alive = true;
    bool programRunning = true;
    long diedAt = -1; // cycle of death
    double damageDealt = 0;
    double damageTaken = 0;
    Outcome outcome = Outcome::Undecided;
};

struct Missile {
    int owner = 0;
    Point position;
    double heading = 0;
    double remaining = 0; // meters until it bursts
};

struct Bomb {
    int owner = 0;
    Point position;
    bool detonate = false; // set off by its owner, bursts in the next step
};

struct Obstruction {
    Point low;  // south-west corner
    Point high; // north-east corner
};

// A burst of the last cycles, for the view.
struct Burst {
    Point centre;
    double radius = 0;
    long cycle = 0;
};

struct BattleSetup {
    std::vector<std::string> names;
    std::vector<RobotOptions> options;
    std::vector<std::string> allies; // the name each robot's "TeamAlly" line gives, or empty
    int obstructions = 0;
    bool unlimitedFuel = false;
    std::uint64_t seed = 0;
};

struct World {
    std::vector<Robot> robots;
    std::vector<Missile> missiles;
    std::vector<Bomb> bombs;
    std::vector<Obstruction> obstructions;
    std::vector<Burst> bursts; // of the last few cycles
    bool unlimitedFuel = false;
    long cycle = 0;
    bool over = false;
    Random random;
};

// The world at the start: allies paired, obstructions laid, robots placed, all from the seed.
World StartWorld(const BattleSetup& setup);

// What a robot's calls do at once.
void Drive(World& world, int robot, int heading, int speed);
void Fire(World& world, int robot, int angle, int range);
int Scan(World& world, int robot, int angle, int resolution);
int ObjectScan(const World& world, int robot);
void PlaceBomb(World& world, int robot);
void Detonate(World& world, int robot);
void RaiseShield(World& world, int robot);
void RaiseCloak(World& world, int robot);
void MakeRepair(World& world, int robot);
// The robot's program has returned or failed: it stands still with nothing raised.
void ProgramEnded(World& world, int robot);

// Advances the world by one cycle and decides the battle when it is over.
void Step(World& world);

// Helpers the rules share with the robots' functions.
double Distance(Point a, Point b);
double AngleTo(Point from, Point to); // degrees, 0 to < 360
double NormalAngle(double degrees);   // 0 to < 360
int SideOf(const World& world, int robot);
int EnemiesAlive(const World& world, int robot);
bool IsWinner(const World& world, int robot);

} // namespace battle
