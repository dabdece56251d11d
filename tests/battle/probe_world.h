#pragma once
// A world for the machine's tests: it records every robot procedure called and answers every
// function with a value that shows which function was asked and with what.

#include <optional>
#include <string_view>
#include <vector>

#include "battle/robot_machine.h"

namespace battle::testing {

class ProbeWorld : public RobotWorld {
  public:
    struct Call {
        int robot = 0;
        int operation = 0;
        std::vector<int> args;
    };

    // Answers function `number` with number * 100 + the sum of its arguments.
    WorldAnswer function(int robot, int number, std::span<const int> args) override;
    WorldAnswer procedure(int robot, int operation, std::span<const int> args) override;

    // The second arguments of the DRIVE calls whose first argument is `channel`: the values a
    // test robot reports with DRIVE(channel, value).
    std::vector<int> reported(int channel = 1) const;

    std::vector<Call> calls;
    int cost = 1; // what every call costs
};

// A robot file of one procedure R with these declarations and statements.
std::string robotText(std::string_view declarations, std::string_view statements);

// Compiles `text` as robot TESTBOT and runs it in `world` until it finishes or fails (or a large
// number of instructions has run); returns the machine.
struct ProbeRun {
    CompiledRobot robot;
    CommCells comm{};
    std::optional<RobotMachine> machine;
};
void runToEnd(ProbeRun& run, ProbeWorld& world, std::string_view text);

} // namespace battle::testing
