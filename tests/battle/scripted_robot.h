#pragma once
// Robots driven from C++ for the arena's tests: a script is called once for each share of a
// cycle the robot gets, with the world to call and the instructions it may use.

#include <functional>
#include <memory>
#include <utility>

#include "battle/battle.h"

namespace battle::scripted {

struct Share {
    RobotWorld& world;
    int robot;
    long budget;
    CommCells& comm;

    int call(int number, std::initializer_list<int> args = {}) {
        const std::vector<int> a(args);
        return world.function(robot, number, a).value;
    }
    void act(int operation, std::initializer_list<int> args = {}) {
        const std::vector<int> a(args);
        world.procedure(robot, operation, a);
    }
};

// Returns false when the robot's program ends.
using Script = std::function<bool(Share&)>;

class ScriptedProgram final : public RobotProgram {
  public:
    ScriptedProgram(Script script, int robot, RobotWorld& world, CommCells& comm)
        : script_(std::move(script)), robot_(robot), world_(world), comm_(comm) {}
    void run(long budget) override {
        Share share{world_, robot_, budget, comm_};
        running_ = script_(share);
    }
    bool running() const override { return running_; }

  private:
    Script script_;
    int robot_;
    RobotWorld& world_;
    CommCells& comm_;
    bool running_ = true;
};

inline ProgramFactory Scripted(Script script) {
    return [script](int robot, RobotWorld& world, CommCells& comm) {
        return std::make_unique<ScriptedProgram>(script, robot, world, comm);
    };
}

// Function and procedure numbers the scripts use.
namespace call {
constexpr int kRandom = 19, kNothing = 20, kLocX = 22, kLocY = 23, kSpeed = 24, kDamage = 25,
              kTime = 26, kFuel = 27, kEnemy = 28, kAlly = 29, kWinner = 40, kAngleTo = 46,
              kScan = 47, kMaxRadar = 49, kMaxSpeed = 50, kMaxMissile = 61, kBombsLeft = 66;
}
namespace op {
constexpr int kDrive = 67, kCannon = 68, kRaiseShield = 70, kPlaceBomb = 76, kDetonate = 77;
}

// A plain fighter: sweeps its radar, fires at what it sees, and wanders.
// Its state lives in the lambda, so every program made from it has its own.
inline Script Hunter() {
    return [angle = 0](Share& s) mutable {
        const int range = s.call(call::kScan, {angle, 10});
        if (range > 0)
            s.act(op::kCannon, {angle, range});
        else
            angle = (angle + 20) % 360;
        if (s.call(call::kSpeed) == 0)
            s.act(op::kDrive, {s.call(call::kRandom, {360}), 60});
        return true;
    };
}

// A robot that never gives up its share and never acts.
inline Script Busy() {
    return [](Share&) { return true; };
}

} // namespace battle::scripted
