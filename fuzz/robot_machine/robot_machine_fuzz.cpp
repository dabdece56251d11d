// Fuzzes the robot machine over the robot text: whatever compiles must run, share by share,
// without a crash, and a runtime error must name the robot and its line.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "battle/robot_machine.h"

namespace {

// Answers with values that depend on what was asked, so that the robot's paths vary.
class EchoWorld : public battle::RobotWorld {
  public:
    battle::WorldAnswer function(int, int number, std::span<const int> args) override {
        int value = number;
        for (int a : args) {
            value = (value * 31 + a) % 1000;
        }
        return {value, 1 + number % 7};
    }
    battle::WorldAnswer procedure(int, int operation, std::span<const int>) override {
        return {0, operation % 5 + 1};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const battle::CompiledRobot robot =
        battle::CompileRobot("FUZZ", std::string(reinterpret_cast<const char*>(data), size));
    if (!robot.code) {
        return 0;
    }
    EchoWorld world;
    battle::CommCells comm{};
    battle::RobotMachine machine(robot.code, 0, world, comm);
    for (int cycle = 0; cycle < 2000 && !machine.finished() && !machine.fault(); ++cycle) {
        const long used = machine.run(50);
        if (used < 0 || used > 50 || (used < 50 && !machine.finished() && !machine.fault())) {
            std::abort();
        }
    }
    if (machine.fault() && machine.fault()->message.rfind("FUZZ line ", 0) != 0) {
        std::abort();
    }
    return 0;
}
