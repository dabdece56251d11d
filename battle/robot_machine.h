#pragma once
// The robot machine: runs one robot's code, compiled by the robot compiler as a program of its
// own, a share of instructions at a time. Every robot of a battle has its own machine; allies
// share only the cells of COMM.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "battle/robot_world.h"

namespace battle {

// COMM : ARRAY[1..20] OF Integer, the one storage allies share.
using CommCells = std::array<std::int32_t, 20>;

struct RobotCode; // the compiled robot: code, real and string tables, source lines by address

struct CompiledRobot {
    std::shared_ptr<const RobotCode> code; // empty when the robot did not compile
    std::string ally;                      // the name its "TeamAlly" line gives, upper case, or empty
    std::string messages;                  // the compiler's own output (robot lines, errors, list)
};

// Compiles the text of robot file NAME.CV; `name` is the bare robot name (HUNTER).
CompiledRobot CompileRobot(std::string_view name, std::string_view sourceText);

struct RuntimeError {
    int line = 0;        // robot source line of the failing instruction
    std::string message; // e.g. "HUNTER line 12: index out of range"
};

class RobotMachine {
  public:
    // `robot` is the index the world knows the robot by; `comm` outlives the machine and is
    // shared with the robot's ally, if any.
    RobotMachine(std::shared_ptr<const RobotCode> code, int robot, RobotWorld& world,
                 CommCells& comm);
    ~RobotMachine();
    RobotMachine(RobotMachine&&) noexcept;
    RobotMachine& operator=(RobotMachine&&) noexcept;

    // Runs up to `budget` instructions (world calls count what the world says they cost) and
    // returns the instructions used. Returns early only when the robot has finished or failed.
    long run(long budget);

    bool finished() const;                          // the robot's procedure has returned
    const std::optional<RuntimeError>& fault() const; // set when a runtime error stopped it

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace battle
