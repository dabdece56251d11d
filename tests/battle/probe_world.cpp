/*
 * Implements the probe world. Functions answer with a value built from the function number and its
 * arguments, procedures are recorded and answer 0, and both charge the world's current cost.
 * runToEnd compiles a robot and steps its machine against this world.
 */
#include "tests/battle/probe_world.h"

#include <gtest/gtest.h>

#include <string>

namespace battle::testing {

namespace {
// The operation number that reported treats as DRIVE.
constexpr int kDrive = 67;
}

WorldAnswer ProbeWorld::function(int robot, int number, std::span<const int> args) {
    (void)robot;
    // For example, function 3 with arguments 4 and 5 answers 300 + 9 = 309.
    int value = number * 100;
    for (int a : args) {
        value += a;
    }
    return WorldAnswer{value, cost};
}

WorldAnswer ProbeWorld::procedure(int robot, int operation, std::span<const int> args) {
    calls.push_back(Call{robot, operation, std::vector<int>(args.begin(), args.end())});
    return WorldAnswer{0, cost};
}

std::vector<int> ProbeWorld::reported(int channel) const {
    std::vector<int> values;
    for (const Call& c : calls) {
        if (c.operation == kDrive && c.args.size() == 2 && c.args[0] == channel) {
            values.push_back(c.args[1]);
        }
    }
    return values;
}

std::string robotText(std::string_view declarations, std::string_view statements) {
    return "PROCEDURE R;\n" + std::string(declarations) + "\nBEGIN\n" + std::string(statements) +
           "\nEND;\n";
}

void runToEnd(ProbeRun& run, ProbeWorld& world, std::string_view text) {
    run.robot = CompileRobot("TestBot", text);
    // An ASSERT in a void helper returns from the helper only, so callers must still check
    // run.machine.
    ASSERT_TRUE(run.robot.code) << run.robot.messages;
    run.machine.emplace(run.robot.code, 0, world, run.comm);
    // Shares of 100 at most 100,000 times, so a robot that never ends still stops the helper after
    // at most ten million units of work.
    for (int cycle = 0; cycle < 100'000 && !run.machine->finished() && !run.machine->fault();
         ++cycle) {
        run.machine->run(100);
    }
}

} // namespace battle::testing
