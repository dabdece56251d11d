/*
 * Simulates the arena one cycle at a time over the plain data of a World. StartWorld builds the
 * robots, their mutual allies, the obstructions and the start points, drawing every random number
 * from world.random. Between steps, the public order and sensor functions only record a robot's
 * wishes or read the world. Step then applies them in a fixed order: fuel, motion, upkeep,
 * missiles, bombs, deaths and reload, expired bursts, and finally Decide. Decide may set every
 * outcome and mark the world over, after which Step does nothing.
 */
#include "battle/world.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>

#include "battle/rules.h"

namespace battle {

namespace {

// Headings are in degrees, with 0 along +x and 90 along +y, as the cos and sin in Ahead show.
constexpr double kDegree = std::numbers::pi / 180.0;
// A burst recorded in cycle c is erased in the step of cycle c + 4, so it stays listed through
// four steps.
constexpr int kBurstCyclesShown = 4;

Point Ahead(Point from, double heading, double meters) {
    return {from.x + meters * std::cos(heading * kDegree),
            from.y + meters * std::sin(heading * kDegree)};
}

// -180 to 180: how far `to` is from `from`, turning the shorter way.
double AngleDifference(double to, double from) {
    // fmod keeps the sign of to - from, so d starts in (-360, 360). Example: to 10 and from 350
    // give -340, corrected to 20; opposite headings give 180.
    double d = std::fmod(to - from, 360.0);
    if (d > 180.0)
        d -= 360.0;
    if (d <= -180.0)
        d += 360.0;
    return d;
}

// Per axis, how far p lies outside the box; a point inside the box gives 0.
double DistanceToBlock(Point p, const Obstruction& block) {
    const double dx = std::max({block.low.x - p.x, 0.0, p.x - block.high.x});
    const double dy = std::max({block.low.y - p.y, 0.0, p.y - block.high.y});
    return std::hypot(dx, dy);
}

double BlockGap(const Obstruction& a, const Obstruction& b) {
    const double dx = std::max({a.low.x - b.high.x, 0.0, b.low.x - a.high.x});
    const double dy = std::max({a.low.y - b.high.y, 0.0, b.low.y - a.high.y});
    return std::hypot(dx, dy);
}

// The fraction (0 to 1) of the segment from `a` to `b` at which it enters `block`, or a value
// above 1 when it misses.
double Entry(Point a, Point b, const Obstruction& block) {
    // Clips the interval [0, 1] by each axis's slab between low and high, and reports an empty
    // interval as 2.0. A segment that starts inside the block gives 0.
    double enter = 0.0;
    double leave = 1.0;
    const std::array<double, 2> from = {a.x, a.y};
    const std::array<double, 2> delta = {b.x - a.x, b.y - a.y};
    const std::array<double, 2> low = {block.low.x, block.low.y};
    const std::array<double, 2> high = {block.high.x, block.high.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (delta[axis] == 0.0) {
            if (from[axis] < low[axis] || from[axis] > high[axis])
                return 2.0;
            continue;
        }
        double t0 = (low[axis] - from[axis]) / delta[axis];
        double t1 = (high[axis] - from[axis]) / delta[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return 2.0;
    }
    return enter;
}

// The fraction of the segment at which it leaves the arena, or above 1.
double WallEntry(Point a, Point b) {
    // Only the end point is tested against the walls, so `a` must lie inside the arena. Example: x
    // going from 990 to 1010 gives (1000 - 990) / 20 = 0.5.
    double t = 2.0;
    const auto cross = [&](double from, double to) {
        if (to < 0.0)
            t = std::min(t, from / (from - to));
        if (to > rules::kArenaSize)
            t = std::min(t, (rules::kArenaSize - from) / (to - from));
    };
    cross(a.x, b.x);
    cross(a.y, b.y);
    return t;
}

// Only walls and obstructions count here; robots never stop a missile or end an object scan.
double FirstObstacle(const World& world, Point a, Point b) {
    double t = WallEntry(a, b);
    for (const Obstruction& block : world.obstructions)
        t = std::min(t, Entry(a, b, block));
    return t;
}

bool Hidden(const World& world, Point a, Point b) {
    return std::any_of(world.obstructions.begin(), world.obstructions.end(),
                       [&](const Obstruction& block) { return Entry(a, b, block) <= 1.0; });
}

bool Limited(const World& world) {
    return !world.unlimitedFuel;
}

void Burn(World& world, Robot& robot, double jiggers) {
    if (Limited(world))
        robot.fuel = std::max(0.0, robot.fuel - jiggers);
}

// Damage to `victim`, scaled by its armor (and its shield when `shieldable`); `owner` is the
// robot it is counted for, or -1.
void Hurt(World& world, int victim, double points, int owner, bool shieldable) {
    Robot& robot = world.robots[victim];
    // Example: 8 points on armor 0 become 10, and a raised shield lets a third of that through,
    // about 3.33.
    double amount = points * rules::kArmorDamageFactor.at(robot.options.armor);
    if (shieldable && robot.shield)
        amount *= rules::kShieldPasses;
    // Damage stops at 100, and the tallies count the capped amount. Collisions pass owner -1, and
    // a robot that hurts itself is credited nothing.
    amount = std::min(amount, 100.0 - robot.damage);
    robot.damage += amount;
    robot.damageTaken += amount;
    if (owner >= 0 && owner != victim)
        world.robots[owner].damageDealt += amount;
}

// Every living robot in range is hurt, owner and ally included, by tier: within 5 m direct, within
// 20 m near, within the radius edge. Example: warhead 1 at 12 m deals 5. The burst is recorded
// even when nobody is hit.
void Explode(World& world, Point centre, const rules::Blast& blast, int owner) {
    for (int i = 0; i < static_cast<int>(world.robots.size()); ++i) {
        const Robot& robot = world.robots[i];
        if (!robot.alive)
            continue;
        const double d = Distance(centre, robot.position);
        const double points = d <= rules::kDirectHit ? blast.direct
                              : d <= rules::kNearHit ? blast.near
                              : d <= blast.radius    ? blast.edge
                                                     : 0.0;
        if (points > 0.0)
            Hurt(world, i, points, owner, true);
    }
    world.bursts.push_back({centre, blast.radius, world.cycle});
}

bool Blocked(const World& world, Point p) {
    // The robot's disk of radius 5 must stay inside the walls and keep off every obstruction;
    // touching a block at exactly 5 m is allowed.
    const double r = rules::kRobotRadius;
    if (p.x < r || p.y < r || p.x > rules::kArenaSize - r || p.y > rules::kArenaSize - r)
        return true;
    return std::any_of(world.obstructions.begin(), world.obstructions.end(),
                       [&](const Obstruction& block) { return DistanceToBlock(p, block) < r; });
}

int RobotInTheWay(const World& world, int self, Point p) {
    for (int i = 0; i < static_cast<int>(world.robots.size()); ++i)
        if (i != self && world.robots[i].alive &&
            Distance(p, world.robots[i].position) < rules::kCollisionDistance)
            return i;
    return -1;
}

void Move(World& world, int index) {
    Robot& robot = world.robots[index];
    // Speed moves toward the order by at most 10 percent a cycle, and the turn limit shrinks with
    // speed: 40 degrees at speed 0, 10 at speed 100.
    const double change = std::clamp(robot.orderedSpeed - robot.speed, -rules::kAccelerationPercent,
                                     rules::kAccelerationPercent);
    robot.speed += change;
    const double maxTurn = rules::kTurnStanding - rules::kTurnPerPercent * robot.speed;
    const double turn =
        std::clamp(AngleDifference(robot.orderedHeading, robot.heading), -maxTurn, maxTurn);
    robot.heading = NormalAngle(robot.heading + turn);

    // Example: 100 percent of maxSpeed 100 covers 100 / 50 = 2 m a cycle, and 50 percent of 140
    // covers 1.4 m. The robot turns even when it does not move.
    const double meters =
        robot.speed / 100.0 * robot.options.maxSpeed() / rules::kSpeedUnitsPerMeter;
    if (meters <= 0.0)
        return;
    const Point next = Ahead(robot.position, robot.heading, meters);
    const int other = RobotInTheWay(world, index, next);
    // A blocked step leaves the robot in place and stops it and its order. It and any robot in the
    // way each take 2 unshielded points, while the other robot keeps its speed. Robots move in
    // index order, so each one checks positions already updated this cycle.
    if (Blocked(world, next) || other >= 0) {
        robot.speed = 0;
        robot.orderedSpeed = 0;
        Hurt(world, index, rules::kCollisionDamage, -1, false);
        if (other >= 0)
            Hurt(world, other, rules::kCollisionDamage, -1, false);
        return;
    }
    robot.position = next;
    robot.meters += meters;
    // Fuel burns per metre according to the engine: 2 m on engine 2 costs 0.6.
    Burn(world, robot, meters * rules::kFuelPerMeter.at(robot.options.engine));
}

void Upkeep(World& world, Robot& robot) {
    if (robot.shield)
        Burn(world, robot, rules::kShieldFuelPerCycle);
    if (robot.cloak)
        Burn(world, robot, rules::kCloakFuelPerCycle);
    // Only cycles spent standing still count toward repair. Every eighth such cycle removes one
    // point for 2 fuel, and an undamaged robot resets the count without burning fuel.
    if (robot.repairing && robot.speed == 0.0 &&
        ++robot.repairCycles >= rules::kRepairCyclesPerPoint) {
        robot.repairCycles = 0;
        if (robot.damage > 0.0) {
            robot.damage = std::max(0.0, robot.damage - 1.0);
            Burn(world, robot, rules::kRepairFuelPerPoint);
        }
    }
}

// Clears the orders and devices only; the robot keeps its heading and slows down through Move's
// acceleration limit.
void StandDown(Robot& robot) {
    robot.orderedSpeed = 0;
    robot.shield = false;
    robot.cloak = false;
    robot.repairing = false;
}

// Each missile advances up to 25 m a cycle and bursts where it first meets a wall or obstruction,
// or where its range runs out. It passes through robots, which only the burst can hurt. The blast
// size comes from the owner's warheads option.
void FlyMissiles(World& world) {
    std::vector<Missile> flying;
    for (Missile missile : world.missiles) {
        const double step = std::min(rules::kMissileSpeed, missile.remaining);
        const Point end = Ahead(missile.position, missile.heading, step);
        const double hit = FirstObstacle(world, missile.position, end);
        const rules::Blast& blast =
            rules::kWarheads.at(world.robots[missile.owner].options.warheads).blast;
        if (hit <= 1.0) {
            const Point at = {missile.position.x + hit * (end.x - missile.position.x),
                              missile.position.y + hit * (end.y - missile.position.y)};
            Explode(world, at, blast, missile.owner);
            continue;
        }
        missile.position = end;
        missile.remaining -= step;
        if (missile.remaining <= 0.0)
            Explode(world, end, blast, missile.owner);
        else
            flying.push_back(missile);
    }
    world.missiles = std::move(flying);
}

// A bomb bursts when its owner ordered detonation, or when any other living robot, ally included,
// comes within 15 m. Its owner never sets it off by standing near it.
void SetOffBombs(World& world) {
    std::vector<Bomb> lying;
    for (const Bomb& bomb : world.bombs) {
        bool triggered = bomb.detonate;
        for (int i = 0; i < static_cast<int>(world.robots.size()) && !triggered; ++i)
            triggered = i != bomb.owner && world.robots[i].alive &&
                        Distance(bomb.position, world.robots[i].position) <= rules::kBombTrigger;
        if (triggered)
            Explode(world, bomb.position, rules::kBombBlast, bomb.owner);
        else
            lying.push_back(bomb);
    }
    world.bombs = std::move(lying);
}

void Decide(World& world, long lastCycle) {
    std::vector<int> sides;
    std::vector<int> sidesAlive;
    bool anyRunning = false;
    bool anyMoving = false;
    for (int i = 0; i < static_cast<int>(world.robots.size()); ++i) {
        const Robot& robot = world.robots[i];
        const int side = SideOf(world, i);
        if (std::find(sides.begin(), sides.end(), side) == sides.end())
            sides.push_back(side);
        if (robot.alive &&
            std::find(sidesAlive.begin(), sidesAlive.end(), side) == sidesAlive.end())
            sidesAlive.push_back(side);
        anyRunning |= robot.alive && robot.programRunning;
        anyMoving |= robot.alive && robot.speed > 0.0;
    }
    // Missiles in flight and bombs set to detonate can still change the result, so a quiet battle
    // waits for them; bombs that merely lie do not count.
    const bool pending =
        !world.missiles.empty() || std::any_of(world.bombs.begin(), world.bombs.end(),
                                               [](const Bomb& b) { return b.detonate; });
    const auto finish = [&](auto outcomeOf) {
        for (int i = 0; i < static_cast<int>(world.robots.size()); ++i)
            world.robots[i].outcome = outcomeOf(i, world.robots[i]);
        world.over = true;
    };
    // Example: with allies 0 and 2 against robot 1, if only a robot of side 0 lives, both 0 and 2
    // win, even when one of them is dead.
    if (sides.size() >= 2 && sidesAlive.size() == 1) {
        const int winner = sidesAlive.front();
        finish([&](int i, const Robot&) {
            return SideOf(world, i) == winner ? Outcome::Win : Outcome::Loss;
        });
    } else if (sidesAlive.empty()) {
        finish([&](int, const Robot& r) {
            return r.diedAt == lastCycle ? Outcome::Draw : Outcome::Loss;
        });
    } else if (world.cycle >= rules::kCycleLimit || (!anyRunning && !anyMoving && !pending)) {
        finish([](int, const Robot& r) { return r.alive ? Outcome::Draw : Outcome::Loss; });
    }
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

double Distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

double NormalAngle(double degrees) {
    double a = std::fmod(degrees, 360.0);
    if (a < 0.0)
        a += 360.0;
    // A tiny negative input plus 360 can round to exactly 360, which is mapped to 0 to keep the
    // result in [0, 360). Example: -370 gives 350.
    return a >= 360.0 ? 0.0 : a;
}

double AngleTo(Point from, Point to) {
    return NormalAngle(std::atan2(to.y - from.y, to.x - from.x) / kDegree);
}

int SideOf(const World& world, int robot) {
    const int ally = world.robots[robot].ally;
    // Allies share the lower of their two indices as their side number; allies 1 and 3 are side 1.
    return ally >= 0 ? std::min(robot, ally) : robot;
}

int EnemiesAlive(const World& world, int robot) {
    int count = 0;
    for (int i = 0; i < static_cast<int>(world.robots.size()); ++i)
        count += world.robots[i].alive && SideOf(world, i) != SideOf(world, robot);
    return count;
}

bool IsWinner(const World& world, int robot) {
    bool ownAlive = false;
    bool othersExist = false;
    for (int i = 0; i < static_cast<int>(world.robots.size()); ++i) {
        const bool own = SideOf(world, i) == SideOf(world, robot);
        ownAlive |= own && world.robots[i].alive;
        othersExist |= !own;
    }
    // A battle with a single side has no winner, and a side whose robots are all dead never wins.
    return ownAlive && othersExist && EnemiesAlive(world, robot) == 0;
}

World StartWorld(const BattleSetup& setup) {
    World world;
    world.random = Random(setup.seed);
    world.unlimitedFuel = setup.unlimitedFuel;
    const int count = static_cast<int>(setup.names.size());
    for (int i = 0; i < count; ++i) {
        Robot robot;
        robot.name = setup.names[i];
        // Robots beyond the options list get the defaults; their fuel tank and bomb supply follow
        // from the options.
        robot.options =
            i < static_cast<int>(setup.options.size()) ? setup.options[i] : RobotOptions{};
        robot.fuel = robot.options.fuelTank();
        robot.bombsLeft = robot.options.bombCount();
        world.robots.push_back(robot);
    }
    const auto named = [&](int i) {
        return i < static_cast<int>(setup.allies.size()) ? Upper(setup.allies[i]) : std::string();
    };
    // Two robots become allies only when each names the other, ignoring case. The loop stops for i
    // once it has an ally, so each robot gets at most one.
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count && world.robots[i].ally < 0 && !named(i).empty(); ++j)
            if (world.robots[j].ally < 0 && named(i) == Upper(setup.names[j]) &&
                named(j) == Upper(setup.names[i])) {
                world.robots[i].ally = j;
                world.robots[j].ally = i;
            }

    // Each obstruction gets 200 tries to land at least 40 m from every earlier one. When all tries
    // fail it is left out, so fewer obstructions than asked may exist.
    for (int n = 0; n < setup.obstructions; ++n)
        for (int attempt = 0; attempt < 200; ++attempt) {
            const double side =
                world.random.between(rules::kObstructionMinSide, rules::kObstructionMaxSide);
            const Point centre = {
                world.random.between(rules::kObstructionCentreLow, rules::kObstructionCentreHigh),
                world.random.between(rules::kObstructionCentreLow, rules::kObstructionCentreHigh)};
            const Obstruction block = {{centre.x - side / 2, centre.y - side / 2},
                                       {centre.x + side / 2, centre.y + side / 2}};
            if (std::all_of(world.obstructions.begin(), world.obstructions.end(),
                            [&](const Obstruction& other) {
                                return BlockGap(block, other) >= rules::kObstructionGap;
                            })) {
                world.obstructions.push_back(block);
                break;
            }
        }

    // Shuffles the four corners with draws from world.random. Corner bit 0 selects the far x wall
    // and bit 1 the far y wall.
    std::array<int, 4> quadrants = {0, 1, 2, 3};
    for (int i = 3; i > 0; --i)
        std::swap(quadrants[i], quadrants[world.random.below(i + 1)]);
    // A fifth robot would share the first robot's corner. Each start lies 100 to 400 m from both
    // walls of its corner, so robots in different corners start at least 200 m apart on some axis.
    for (int i = 0; i < count; ++i) {
        const int quadrant = quadrants[i % 4];
        Point p;
        for (int attempt = 0; attempt < 200; ++attempt) {
            const double dx =
                world.random.between(rules::kStartFromWallLow, rules::kStartFromWallHigh);
            const double dy =
                world.random.between(rules::kStartFromWallLow, rules::kStartFromWallHigh);
            p = {quadrant % 2 == 0 ? dx : rules::kArenaSize - dx,
                 quadrant / 2 == 0 ? dy : rules::kArenaSize - dy};
            // A start needs 30 + 5 = 35 m between the robot's centre and every obstruction; after
            // 200 failed tries the last point drawn is kept anyway.
            if (std::all_of(world.obstructions.begin(), world.obstructions.end(),
                            [&](const Obstruction& block) {
                                return DistanceToBlock(p, block) >=
                                       rules::kStartClearance + rules::kRobotRadius;
                            }))
                break;
        }
        world.robots[i].position = p;
    }
    return world;
}

void Drive(World& world, int index, int heading, int speed) {
    Robot& robot = world.robots[index];
    robot.orderedHeading = NormalAngle(heading);
    // Only the orders are set here, and Move approaches them. A positive speed ends repair, while
    // a negative speed clamps to 0 and leaves repair on.
    robot.orderedSpeed = std::clamp(speed, 0, 100);
    if (speed > 0)
        robot.repairing = false;
}

void Fire(World& world, int index, int angle, int range) {
    Robot& robot = world.robots[index];
    const auto inFlight = std::count_if(world.missiles.begin(), world.missiles.end(),
                                        [&](const Missile& m) { return m.owner == index; });
    // A refused shot is dropped silently: the robot is dead or reloading, two of its missiles are
    // already flying, or its shield or cloak is up.
    if (!robot.alive || robot.reload > 0 || inFlight >= rules::kMissilesInFlight || robot.shield ||
        robot.cloak)
        return;
    world.missiles.push_back(
        {index, robot.position, NormalAngle(angle),
         static_cast<double>(std::clamp(range, 0, robot.options.missileRange()))});
    // Step lowers reload by one each cycle, so the next shot becomes possible 15 steps later.
    robot.reload = rules::kReloadCycles;
    robot.repairing = false;
}

int Scan(World& world, int index, int angle, int resolution) {
    Robot& robot = world.robots[index];
    robot.lastScanAngle = NormalAngle(angle);
    // The wedge spans up to resolution degrees on each side of the angle, clamped to 0..20; angle
    // 90 with resolution 10 covers 80 to 100.
    const double halfWidth = std::clamp(resolution, 0, rules::kMaxScanResolution);
    double nearest = 0.0;
    for (int i = 0; i < static_cast<int>(world.robots.size()); ++i) {
        const Robot& other = world.robots[i];
        // The robot itself, its ally and dead robots are never reported; cloaked robots are seen
        // only within 100 m.
        if (i == index || i == robot.ally || !other.alive)
            continue;
        const double d = Distance(robot.position, other.position);
        if (d > robot.options.radarRange() || (other.cloak && d > rules::kCloakVisibleWithin))
            continue;
        if (std::abs(AngleDifference(AngleTo(robot.position, other.position),
                                     robot.lastScanAngle)) > halfWidth)
            continue;
        // 0 means none found yet. The nearest robot not hidden by an obstruction wins, and the
        // result stays 0 when none qualifies.
        if ((nearest == 0.0 || d < nearest) && !Hidden(world, robot.position, other.position))
            nearest = d;
    }
    return static_cast<int>(std::lround(nearest));
}

int ObjectScan(const World& world, int index) {
    const Robot& robot = world.robots[index];
    const double range = robot.options.radarRange();
    const Point end = Ahead(robot.position, robot.lastScanAngle, range);
    const double t = FirstObstacle(world, robot.position, end);
    // Example: with radar 600 and a wall 250 m along the last scan angle, t = 250 / 600, so the
    // result is 250; nothing within range gives 0.
    return t <= 1.0 ? static_cast<int>(std::lround(t * range)) : 0;
}

void PlaceBomb(World& world, int index) {
    Robot& robot = world.robots[index];
    if (robot.alive && robot.bombsLeft > 0) {
        --robot.bombsLeft;
        // The owner cannot trigger its own bomb, so it can drive away; a robot with no bombs left
        // places nothing.
        world.bombs.push_back({index, robot.position, false});
    }
}

void Detonate(World& world, int index) {
    // Only marks the bombs; they burst in the next Step's SetOffBombs. Bombs placed afterwards are
    // not marked.
    for (Bomb& bomb : world.bombs)
        bomb.detonate |= bomb.owner == index;
}

namespace {
bool HasFuel(const World& world, const Robot& robot) {
    return !Limited(world) || robot.fuel > 0.0;
}
} // namespace

void RaiseShield(World& world, int index) {
    Robot& robot = world.robots[index];
    // Raising the shield needs the option, life and fuel. Once up, it stays up, and in this file
    // only StandDown lowers it.
    robot.shield =
        robot.shield || (robot.options.hasShield() && robot.alive && HasFuel(world, robot));
}

void RaiseCloak(World& world, int index) {
    Robot& robot = world.robots[index];
    robot.cloak = robot.cloak || (robot.options.hasCloak() && robot.alive && HasFuel(world, robot));
}

void MakeRepair(World& world, int index) {
    Robot& robot = world.robots[index];
    // Starts a fresh eight-cycle count; a Drive with positive speed or a shot ends repairing.
    if (!robot.repairing && robot.options.hasRepair() && robot.alive && HasFuel(world, robot)) {
        robot.repairing = true;
        robot.repairCycles = 0;
    }
}

void ProgramEnded(World& world, int index) {
    world.robots[index].programRunning = false;
    // Decide then counts the robot as no longer running, so a battle of stopped robots can end
    // early.
    StandDown(world.robots[index]);
}

void Step(World& world) {
    if (world.over)
        return;
    // Robots out of fuel stand down before moving, so they coast down under the acceleration limit
    // instead of stopping at once.
    for (Robot& robot : world.robots)
        if (robot.alive && !HasFuel(world, robot))
            StandDown(robot);
    // Motion comes before missiles and bombs, so bursts hit the positions reached in this cycle.
    for (int i = 0; i < static_cast<int>(world.robots.size()); ++i)
        if (world.robots[i].alive)
            Move(world, i);
    for (Robot& robot : world.robots)
        if (robot.alive)
            Upkeep(world, robot);
    FlyMissiles(world);
    SetOffBombs(world);
    // Deaths are settled only after all of the cycle's damage, so robots killed together share
    // diedAt, which Decide uses to give a draw. Reload falls for dead robots too.
    for (Robot& robot : world.robots) {
        robot.reload = std::max(0, robot.reload - 1);
        if (robot.alive && robot.damage >= 100.0) {
            robot.alive = false;
            robot.diedAt = world.cycle;
            robot.damage = 100.0;
            robot.speed = 0;
            StandDown(robot);
        }
    }
    std::erase_if(world.bursts,
                  [&](const Burst& b) { return world.cycle - b.cycle >= kBurstCyclesShown; });
    const long lastCycle = world.cycle++;
    Decide(world, lastCycle);
}

} // namespace battle
