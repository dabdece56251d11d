#pragma once
// The seam between the robot machine and the arena: everything a robot's code may ask of the
// world goes through here. The machine runs the language (arithmetic, control flow, frames,
// processes, the pure standard functions ABS ... ARCTAN); the world answers the robot's sensors,
// carries out its procedures and owns the one seeded random generator of a battle.

#include <span>

namespace battle {

struct WorldAnswer {
    int value = 0; // the function's result; Booleans are 0 and 1; ignored for procedures
    int cost = 1;  // robot instructions the call takes from the robot's share of the cycle (>= 1)
};

class RobotWorld {
  public:
    virtual ~RobotWorld() = default;

    // A standard function that needs the world, by the compiler's function number: 19 RANDOM,
    // 20 NOTHING, 21 DISTANCE, 22 to 45 and 48 to 69 (sensors, state and the option constants),
    // 46 ANGLE_TO, 47 SCAN. Arguments are integers (the compiler rounds real arguments).
    // `robot` is the robot's index in the battle (0 to 3).
    virtual WorldAnswer function(int robot, int number, std::span<const int> args) = 0;

    // A robot procedure, by its operation number: 65 XX_INIT, 66 XX_UPDATE, 67 DRIVE, 68 CANNON,
    // 69 XX_FINAL, 70 RAISESHIEL ... 77 DETONATE. DRIVE and CANNON take two arguments.
    virtual WorldAnswer procedure(int robot, int operation, std::span<const int> args) = 0;
};

} // namespace battle
