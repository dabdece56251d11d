#pragma once
// One battle: the world, the robots' programs and their COMM cells. Each cycle every live
// robot's program gets the same share of instructions, in an order that turns round by one
// robot a cycle, and then the world takes its step. The battle answers the robots' calls.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/robot_machine.h"
#include "battle/robot_world.h"
#include "battle/world.h"

namespace battle {

// What drives a robot: its compiled code in a robot machine, or a test's own code.
class RobotProgram {
  public:
    virtual ~RobotProgram() = default;
    // Runs the robot's share of one cycle.
    virtual void run(long budget) = 0;
    virtual bool running() const = 0;
    // Why the program stopped early, or empty.
    virtual std::string fault() const { return {}; }
};

using ProgramFactory =
    std::function<std::unique_ptr<RobotProgram>(int robot, RobotWorld& world, CommCells& comm)>;

class Battle final : public RobotWorld {
  public:
    // One factory per robot of the setup.
    Battle(const BattleSetup& setup, const std::vector<ProgramFactory>& programs);
    Battle(const Battle&) = delete;
    Battle& operator=(const Battle&) = delete;

    void cycle();
    void runToEnd();
    bool over() const { return world_.over; }
    const World& world() const { return world_; }
    // Runtime errors of robots, in the order they happened.
    const std::vector<std::string>& faults() const { return faults_; }

    WorldAnswer function(int robot, int number, std::span<const int> args) override;
    WorldAnswer procedure(int robot, int operation, std::span<const int> args) override;

  private:
    World world_;
    std::vector<CommCells> comm_; // by side: allies share their side's cells
    std::vector<std::unique_ptr<RobotProgram>> programs_;
    std::vector<std::string> faults_;
};

} // namespace battle
