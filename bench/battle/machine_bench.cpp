// Robot instructions per second on one core: a robot that computes, indexes arrays, calls a
// function and asks the world, run in the arena's shares of 50 instructions and in long runs.

#include <benchmark/benchmark.h>

#include <span>
#include <string_view>

#include "battle/robot_machine.h"

namespace {

constexpr std::string_view kBusyRobot = R"(PROCEDURE Busy;
VAR A : ARRAY[1..20] OF INTEGER; I, J, S : INTEGER; X : REAL;
 FUNCTION Dist(DX, DY : INTEGER) : INTEGER;
 BEGIN Dist := ROUND(SQRT(DX * DX + DY * DY)) END;
BEGIN
 WHILE TRUE DO BEGIN
  S := 0;
  FOR I := 1 TO 20 DO BEGIN A[I] := (I * 7) MOD 13; S := S + A[I] END;
  J := Dist(S MOD 100, 30);
  X := J / 3.0;
  IF SCAN(J, 10) > X THEN DRIVE(J, 50)
 END
END;
)";

// Answers at once, so that the figure is the machine's own.
class QuietWorld : public battle::RobotWorld {
  public:
    battle::WorldAnswer function(int, int, std::span<const int>) override { return {0, 1}; }
    battle::WorldAnswer procedure(int, int, std::span<const int>) override { return {0, 1}; }
};

void RobotInstructions(benchmark::State& state) {
    const battle::CompiledRobot robot = battle::CompileRobot("Busy", kBusyRobot);
    if (!robot.code) {
        state.SkipWithError("the robot does not compile");
        return;
    }
    QuietWorld world;
    battle::CommCells comm{};
    battle::RobotMachine machine(robot.code, 0, world, comm);
    const long share = state.range(0);
    long instructions = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            instructions += machine.run(share);
        }
    }
    if (machine.fault()) {
        state.SkipWithError(machine.fault()->message.c_str());
    }
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(RobotInstructions)->Arg(50)->Arg(100'000);

} // namespace
