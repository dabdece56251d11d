/*
 * Runs one battle of robot programs over a shared World. The constructor makes one program per
 * robot, in robot order, and hands each the battle itself as its RobotWorld together with the COMM
 * cells of its side. cycle then runs the programs in a rotating order and steps the world. While a
 * program runs, its calls come back through function and procedure, which read or change the world
 * and answer with a value and a cost.
 */
#include "battle/battle.h"

#include <cmath>

#include "battle/rules.h"
#include "compiler/emission.h"
#include "compiler/tables.h"

namespace battle {

namespace {

int Whole(double value) {
    return static_cast<int>(std::floor(value));
}
int Nearest(double value) {
    return static_cast<int>(std::lround(value));
}
int Tank(double fuel) {
    return static_cast<int>(std::ceil(fuel));
}

// Each answer pairs the value with its cost: plain queries cost kCallCost, and Wait answers 0 at
// kWaitCost.
WorldAnswer Value(int value) {
    return {value, rules::kCallCost};
}
WorldAnswer Flag(bool value) {
    return {value ? 1 : 0, rules::kCallCost};
}
WorldAnswer Wait() {
    return {0, rules::kWaitCost};
}

} // namespace

Battle::Battle(const BattleSetup& setup, const std::vector<ProgramFactory>& programs)
    : world_(StartWorld(setup)), comm_(setup.names.size(), CommCells{}) {
    for (int i = 0; i < static_cast<int>(world_.robots.size()); ++i)
        programs_.push_back(programs.at(i)(i, *this, comm_[SideOf(world_, i)]));
}

void Battle::cycle() {
    if (world_.over)
        return;
    const int count = static_cast<int>(world_.robots.size());
    for (int k = 0; k < count; ++k) {
        // The starting robot moves on by one each cycle: with 3 robots at cycle 4 the order is 1,
        // 2, 0, so no robot always runs first.
        const int i = static_cast<int>((world_.cycle + k) % count);
        Robot& robot = world_.robots[i];
        // Dead robots and ended programs get no instructions.
        if (!robot.alive || !robot.programRunning)
            continue;
        RobotProgram& program = *programs_[i];
        program.run(rules::kInstructionsPerCycle);
        // A program's end is handled right after the run in which it stopped, and a non-empty
        // fault is kept in the order it happened.
        if (!program.running()) {
            ProgramEnded(world_, i);
            if (std::string fault = program.fault(); !fault.empty())
                faults_.push_back(std::move(fault));
        }
    }
    // The world steps only after every program has had its share.
    Step(world_);
}

void Battle::runToEnd() {
    while (!world_.over)
        cycle();
}

WorldAnswer Battle::function(int index, int number, std::span<const int> args) {
    using enum compiler::StdFunction;
    const Robot& robot = world_.robots[index];
    // robot.ally is -1 when the robot has no ally; every ally query then answers 0 or false.
    const Robot* ally = robot.ally >= 0 ? &world_.robots[robot.ally] : nullptr;
    // Missing arguments read as 0, so a short call never reads past args; point(n) takes x and y
    // from arguments n and n + 1.
    const auto arg = [&](std::size_t n) { return n < args.size() ? args[n] : 0; };
    const auto point = [&](std::size_t n) { return Point{double(arg(n)), double(arg(n + 1))}; };
    const RobotOptions& options = robot.options;
    switch (static_cast<compiler::StdFunction>(number)) {
    case Random:
        return Value(world_.random.below(arg(0)));
    case Nothing:
        return Wait();
    case Distance:
        return Value(Nearest(battle::Distance(point(0), point(2))));
    case LocX:
        return Value(Nearest(robot.position.x));
    case LocY:
        return Value(Nearest(robot.position.y));
    case Speed:
        return Value(Nearest(robot.speed));
    case Damage:
        return Value(Whole(robot.damage));
    case Time:
        return Value(static_cast<int>(world_.cycle));
    case Fuel:
        return Value(Tank(robot.fuel));
    case Enemy:
        return Value(EnemiesAlive(world_, index));
    case Ally:
        return Flag(ally != nullptr);
    case Obstruction:
        return Value(static_cast<int>(world_.obstructions.size()));
    case Meters:
        return Value(Whole(robot.meters));
    case AllyFuel:
        return Value(ally ? Tank(ally->fuel) : 0);
    case AllyLocX:
        return Value(ally ? Nearest(ally->position.x) : 0);
    case AllyLocY:
        return Value(ally ? Nearest(ally->position.y) : 0);
    case AllySpeed:
        return Value(ally ? Nearest(ally->speed) : 0);
    case AllyDamage:
        return Value(ally ? Whole(ally->damage) : 0);
    case AllyHeading:
        // Rounding can give 360, which % 360 turns into 0.
        return Value(ally ? Nearest(ally->heading) % 360 : 0);
    case AllyMeters:
        return Value(ally ? Whole(ally->meters) : 0);
    case Dead:
        return Flag(!robot.alive);
    case Winner:
        return Flag(IsWinner(world_, index));
    case LimitedFuel:
        return Flag(!world_.unlimitedFuel);
    case ShieldRaised:
        return Flag(robot.shield);
    case AllyShield:
        return Flag(ally && ally->shield);
    case AllyDead:
        return Flag(ally && !ally->alive);
    case AllyAlive:
        return Flag(ally && ally->alive);
    case AngleTo:
        return Value(Nearest(battle::AngleTo(robot.position, point(0))) % 360);
    case Scan:
        // Scans cost kScanCost instead of the usual call cost.
        return {battle::Scan(world_, index, arg(0), arg(1)), rules::kScanCost};
    case ObjectScan:
        return {battle::ObjectScan(world_, index), rules::kScanCost};
    case MaxRadarRange:
        return Value(options.radarRange());
    case MaxSpeed:
        return Value(options.maxSpeed());
    case Engine:
        return Value(options.engine);
    case Economy:
    case Compact:
    case Standard:
    case Large:
    case ExtraLarge:
        // Each size constant answers its distance from Economy in the function numbering; the
        // armor and warhead constants below do the same from Light and Wimp.
        return Value(number - compiler::number(Economy));
    case Armor:
        return Value(options.armor);
    case Light:
    case Medium:
    case Heavy:
        return Value(number - compiler::number(Light));
    case MaxMissile:
        return Value(options.missileRange());
    case Warheads:
        return Value(options.warheads);
    case Wimp:
    case Normal:
    case Premium:
        return Value(number - compiler::number(Wimp));
    case BombsLeft:
        return Value(robot.bombsLeft);
    case HaveShield:
        return Flag(options.hasShield());
    case HaveCloak:
        return Flag(options.hasCloak());
    case HaveRepair:
        return Flag(options.hasRepair());
    default:
        return Value(0); // the machine's own functions never come here
    }
}

WorldAnswer Battle::procedure(int index, int operation, std::span<const int> args) {
    using enum compiler::Operation;
    Robot& robot = world_.robots[index];
    const auto arg = [&](std::size_t n) { return n < args.size() ? args[n] : 0; };
    switch (static_cast<compiler::Operation>(operation)) {
    case XxUpdate:
        return Wait();
    case Drive:
        battle::Drive(world_, index, arg(0), arg(1));
        return {0, rules::kActionCost};
    case Cannon:
        Fire(world_, index, arg(0), arg(1));
        return {0, rules::kActionCost};
    case RaiseShield:
        battle::RaiseShield(world_, index);
        break;
    case LowerShield:
        // Lowering only clears the flag, while raising goes through the world's function.
        robot.shield = false;
        break;
    case RaiseCloak:
        battle::RaiseCloak(world_, index);
        break;
    case LowerCloak:
        robot.cloak = false;
        break;
    case MakeRepair:
        battle::MakeRepair(world_, index);
        break;
    case StopRepair:
        robot.repairing = false;
        break;
    case PlaceBomb:
        battle::PlaceBomb(world_, index);
        return {0, rules::kActionCost};
    case Detonate:
        battle::Detonate(world_, index);
        return {0, rules::kActionCost};
    default:
        break; // XX_INIT, XX_FINAL: the battle keeps the score itself
    }
    return Value(0);
}

} // namespace battle
