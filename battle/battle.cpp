#include "battle/battle.h"

#include <cmath>

#include "battle/rules.h"

namespace battle {

namespace {

int Whole(double value) {
    return static_cast<int>(std::floor(value));
}
int Tank(double fuel) {
    return static_cast<int>(std::ceil(fuel));
}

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
        const int i = static_cast<int>((world_.cycle + k) % count);
        Robot& robot = world_.robots[i];
        if (!robot.alive || !robot.programRunning)
            continue;
        RobotProgram& program = *programs_[i];
        program.run(rules::kInstructionsPerCycle);
        if (!program.running()) {
            ProgramEnded(world_, i);
            if (std::string fault = program.fault(); !fault.empty())
                faults_.push_back(std::move(fault));
        }
    }
    Step(world_);
}

void Battle::runToEnd() {
    while (!world_.over)
        cycle();
}

WorldAnswer Battle::function(int index, int number, std::span<const int> args) {
    const Robot& robot = world_.robots[index];
    const Robot* ally = robot.ally >= 0 ? &world_.robots[robot.ally] : nullptr;
    const auto arg = [&](std::size_t n) { return n < args.size() ? args[n] : 0; };
    const RobotOptions& options = robot.options;
    switch (number) {
    case 19:
        return Value(world_.random.below(arg(0)));
    case 20:
        return Wait();
    case 21:
        return Value(static_cast<int>(std::lround(
            Distance({double(arg(0)), double(arg(1))}, {double(arg(2)), double(arg(3))}))));
    case 22:
        return Value(static_cast<int>(std::lround(robot.position.x)));
    case 23:
        return Value(static_cast<int>(std::lround(robot.position.y)));
    case 24:
        return Value(static_cast<int>(std::lround(robot.speed)));
    case 25:
        return Value(Whole(robot.damage));
    case 26:
        return Value(static_cast<int>(world_.cycle));
    case 27:
        return Value(Tank(robot.fuel));
    case 28:
        return Value(EnemiesAlive(world_, index));
    case 29:
        return Flag(ally != nullptr);
    case 30:
        return Value(static_cast<int>(world_.obstructions.size()));
    case 31:
        return Value(Whole(robot.meters));
    case 32:
        return Value(ally ? Tank(ally->fuel) : 0);
    case 33:
        return Value(ally ? static_cast<int>(std::lround(ally->position.x)) : 0);
    case 34:
        return Value(ally ? static_cast<int>(std::lround(ally->position.y)) : 0);
    case 35:
        return Value(ally ? static_cast<int>(std::lround(ally->speed)) : 0);
    case 36:
        return Value(ally ? Whole(ally->damage) : 0);
    case 37:
        return Value(ally ? static_cast<int>(std::lround(ally->heading)) % 360 : 0);
    case 38:
        return Value(ally ? Whole(ally->meters) : 0);
    case 39:
        return Flag(!robot.alive);
    case 40:
        return Flag(IsWinner(world_, index));
    case 41:
        return Flag(!world_.unlimitedFuel);
    case 42:
        return Flag(robot.shield);
    case 43:
        return Flag(ally && ally->shield);
    case 44:
        return Flag(ally && !ally->alive);
    case 45:
        return Flag(ally && ally->alive);
    case 46:
        return Value(static_cast<int>(
                         std::lround(AngleTo(robot.position, {double(arg(0)), double(arg(1))}))) %
                     360);
    case 47:
        return {Scan(world_, index, arg(0), arg(1)), rules::kScanCost};
    case 48:
        return {ObjectScan(world_, index), rules::kScanCost};
    case 49:
        return Value(options.radarRange());
    case 50:
        return Value(options.maxSpeed());
    case 51:
        return Value(options.engine);
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
        return Value(number - 52);
    case 57:
        return Value(options.armor);
    case 58:
    case 59:
    case 60:
        return Value(number - 58);
    case 61:
        return Value(options.missileRange());
    case 62:
        return Value(options.warheads);
    case 63:
    case 64:
    case 65:
        return Value(number - 63);
    case 66:
        return Value(robot.bombsLeft);
    case 67:
        return Flag(options.hasShield());
    case 68:
        return Flag(options.hasCloak());
    case 69:
        return Flag(options.hasRepair());
    default:
        return Value(0);
    }
}

WorldAnswer Battle::procedure(int index, int operation, std::span<const int> args) {
    Robot& robot = world_.robots[index];
    const auto arg = [&](std::size_t n) { return n < args.size() ? args[n] : 0; };
    switch (operation) {
    case 66:
        return Wait();
    case 67:
        Drive(world_, index, arg(0), arg(1));
        return {0, rules::kActionCost};
    case 68:
        Fire(world_, index, arg(0), arg(1));
        return {0, rules::kActionCost};
    case 70:
        RaiseShield(world_, index);
        break;
    case 71:
        robot.shield = false;
        break;
    case 72:
        RaiseCloak(world_, index);
        break;
    case 73:
        robot.cloak = false;
        break;
    case 74:
        MakeRepair(world_, index);
        break;
    case 75:
        robot.repairing = false;
        break;
    case 76:
        PlaceBomb(world_, index);
        return {0, rules::kActionCost};
    case 77:
        Detonate(world_, index);
        return {0, rules::kActionCost};
    default:
        break; // XX_INIT, XX_FINAL: the battle keeps the score itself
    }
    return Value(0);
}

} // namespace battle
