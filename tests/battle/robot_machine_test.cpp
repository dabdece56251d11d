// The robot machine: what each operation leaves, read through DRIVE(1, value); runtime errors;
// the share of instructions; concurrent blocks; COMM between allies.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "tests/battle/probe_world.h"
#include "tests/support/case_name.h"

namespace battle::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// One MachineOperations program: its declarations and statements become procedure R, and reported
// lists in order the values its DRIVE(1, ...) calls must pass.
struct ProgramCase {
    std::string_view name;
    std::string_view declarations;
    std::string_view statements;
    std::vector<int> reported;
};

using test_support::CaseName;

class MachineOperations : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(MachineOperations, LeaveTheValuesTheProgramReports) {
    const ProgramCase& c = GetParam();
    ProbeWorld world;
    ProbeRun run;
    runToEnd(run, world, robotText(c.declarations, c.statements));
    ASSERT_TRUE(run.machine);
    ASSERT_FALSE(run.machine->fault()) << run.machine->fault()->message;
    EXPECT_TRUE(run.machine->finished());
    EXPECT_THAT(world.reported(), ElementsAreArray(c.reported));
}

// Shared declarations for the cases that need only simple variables.
constexpr std::string_view kVars = "VAR I, J : INTEGER; X, Y : REAL; B : BOOLEAN; C : CHAR;";

INSTANTIATE_TEST_SUITE_P(
    Programs, MachineOperations,
    ::testing::Values(
        ProgramCase{"IntegerArithmetic",
                    kVars,
                    "DRIVE(1, 2 + 3 * 4); DRIVE(1, 7 DIV 2); DRIVE(1, -7 DIV 2);"
                    "DRIVE(1, 7 MOD 3); DRIVE(1, -7 MOD 3); I := 5; DRIVE(1, -(I - 8))",
                    {14, 3, -3, 1, -1, 3}},
        ProgramCase{"IntegerLimits",
                    kVars,
                    "I := 32767; DRIVE(1, I); I := -32767; DRIVE(1, I); DRIVE(1, -I)",
                    {32767, -32767, 32767}},
        ProgramCase{"RealArithmetic",
                    kVars,
                    "X := 7 / 2; DRIVE(1, X * 10); Y := X - 0.25; DRIVE(1, Y * 100);"
                    "DRIVE(1, -X * 2); X := 1 + 2.5; DRIVE(1, X * 2)",
                    {35, 325, -7, 7}},
        ProgramCase{"RoundAndTrunc",
                    kVars,
                    "DRIVE(1, TRUNC(-2.7)); DRIVE(1, ROUND(-2.5)); DRIVE(1, ROUND(2.5));"
                    "DRIVE(1, TRUNC(3)); DRIVE(1, ROUND(2.4999))",
                    {-2, -3, 3, 3, 2}},
        ProgramCase{"PureStandardFunctions",
                    kVars,
                    "DRIVE(1, ABS(-3)); DRIVE(1, ABS(-2.5) * 2); DRIVE(1, SQR(5));"
                    "DRIVE(1, SQR(1.5) * 4); DRIVE(1, ORD(ODD(3))); DRIVE(1, ORD(ODD(-4)));"
                    "DRIVE(1, ORD(CHR(65))); DRIVE(1, SUCC(4)); DRIVE(1, PRED(4));"
                    "DRIVE(1, ORD('A')); DRIVE(1, ORD(SUCC('A')))",
                    {3, 5, 25, 9, 1, 0, 65, 5, 3, 65, 66}},
        ProgramCase{"RealFunctions",
                    kVars,
                    "DRIVE(1, SIN(0) * 100); DRIVE(1, COS(0) * 100); DRIVE(1, EXP(1) * 1000);"
                    "DRIVE(1, LN(10) * 1000); DRIVE(1, SQRT(2) * 1000);"
                    "DRIVE(1, ARCTAN(1) * 4000)",
                    {0, 100, 2718, 2303, 1414, 3142}},
        ProgramCase{"ComparisonsAndLogic",
                    kVars,
                    "DRIVE(1, ORD(3 < 4)); DRIVE(1, ORD(2.5 > 3)); DRIVE(1, ORD(3 = 3.0));"
                    "DRIVE(1, ORD('A' < 'B')); DRIVE(1, ORD(TRUE AND FALSE));"
                    "DRIVE(1, ORD(TRUE OR FALSE)); DRIVE(1, ORD(NOT TRUE));"
                    "DRIVE(1, ORD(4 <> 4)); DRIVE(1, ORD(4 <= 4)); DRIVE(1, ORD(3 >= 4))",
                    {1, 0, 1, 1, 0, 1, 0, 0, 1, 0}},
        ProgramCase{"IfWhileRepeat",
                    kVars,
                    "I := 0; J := 0; WHILE I < 5 DO BEGIN I := I + 1; J := J + I END;"
                    "DRIVE(1, J); REPEAT I := I - 2 UNTIL I < 0; DRIVE(1, I);"
                    "IF I < 0 THEN DRIVE(1, 1) ELSE DRIVE(1, 2); IF I > 0 THEN DRIVE(1, 3)",
                    {15, -1, 1}},
        ProgramCase{"ForLoops",
                    kVars,
                    "FOR I := 1 TO 3 DO DRIVE(1, I); FOR I := 3 DOWNTO 2 DO DRIVE(1, I);"
                    "FOR I := 2 TO 1 DO DRIVE(1, 99); DRIVE(1, I);"
                    "FOR C := 'A' TO 'B' DO DRIVE(1, ORD(C));"
                    "FOR I := 32766 TO 32767 DO DRIVE(1, I)",
                    {1, 2, 3, 3, 2, 2, 65, 66, 32766, 32767}},
        ProgramCase{"CaseStatement",
                    kVars,
                    "FOR I := 1 TO 4 DO CASE I OF 1: DRIVE(1, 10); 2, 3: DRIVE(1, 20); "
                    "4: BEGIN DRIVE(1, 30); DRIVE(1, 31) END END;"
                    "C := 'B'; CASE C OF 'A': DRIVE(1, 1); 'B': DRIVE(1, 2) END",
                    {10, 20, 20, 30, 31, 2}},
        ProgramCase{"Arrays",
                    "VAR A : ARRAY[1..5] OF INTEGER; M : ARRAY[0..2, 1..3] OF INTEGER;"
                    " L : ARRAY['A'..'C'] OF REAL; I, J, S : INTEGER;",
                    "FOR I := 1 TO 5 DO A[I] := I * I; S := 0; FOR I := 1 TO 5 DO S := S + A[I];"
                    "DRIVE(1, S); FOR I := 0 TO 2 DO FOR J := 1 TO 3 DO M[I, J] := 10 * I + J;"
                    "DRIVE(1, M[2, 3]); DRIVE(1, M[1][2]); L['B'] := 2.5; DRIVE(1, L['B'] * 2)",
                    {55, 23, 12, 5}},
        ProgramCase{"RecordsAndBlockCopies",
                    "TYPE P = RECORD X, Y : INTEGER; T : ARRAY[1..2] OF INTEGER END;"
                    " VAR A, B : P; Q : ARRAY[1..2] OF P;",
                    "A.X := 1; A.Y := 2; A.T[2] := 3; B := A; A.Y := 9; DRIVE(1, B.Y);"
                    "DRIVE(1, B.T[2]); Q[2] := A; DRIVE(1, Q[2].Y); Q[1].T[1] := 7;"
                    "DRIVE(1, Q[1].T[1] + Q[2].T[2])",
                    {2, 3, 9, 10}},
        ProgramCase{"ValueAndVarParameters",
                    "TYPE V = ARRAY[1..3] OF INTEGER; VAR A : V; I, J : INTEGER;"
                    "\n PROCEDURE Swap(VAR P, Q : INTEGER); VAR T : INTEGER;"
                    "  BEGIN T := P; P := Q; Q := T END;"
                    "\n PROCEDURE Clear(W : V; VAR Z : V); BEGIN W[1] := 0; Z[2] := W[1] END;"
                    "\n PROCEDURE Half(R : REAL); BEGIN DRIVE(1, R * 10) END;",
                    "I := 1; J := 2; Swap(I, J); DRIVE(1, I); DRIVE(1, J); A[1] := 5; A[2] := 6;"
                    "Clear(A, A); DRIVE(1, A[1]); DRIVE(1, A[2]); Half(3)",
                    {2, 1, 5, 0, 30}},
        ProgramCase{"FunctionsAndRecursion",
                    "FUNCTION Fact(N : INTEGER) : INTEGER;"
                    " BEGIN IF N <= 1 THEN Fact := 1 ELSE Fact := N * Fact(N - 1) END;"
                    " FUNCTION Avg(A, B : REAL) : REAL; BEGIN Avg := (A + B) / 2 END;",
                    "DRIVE(1, Fact(7)); DRIVE(1, Avg(1, 2) * 10); DRIVE(1, Fact(Fact(3)))",
                    {5040, 15, 720}},
        ProgramCase{"NestedRoutinesSeeTheirOuterFrames",
                    "VAR Total : INTEGER;"
                    " PROCEDURE Count(N : INTEGER); VAR Mine : INTEGER;"
                    "  PROCEDURE Add; BEGIN Mine := Mine + N; Total := Total + 1 END;"
                    "  BEGIN Mine := 0; Add; IF N > 1 THEN Count(N - 1); Add;"
                    "  DRIVE(1, Mine) END;",
                    "Total := 0; Count(3); DRIVE(1, Total)",
                    {2, 4, 6, 6}},
        ProgramCase{"WorldFunctions",
                    kVars,
                    "DRIVE(1, RANDOM(7)); DRIVE(1, DISTANCE(1, 2, 3, 4)); DRIVE(1, SCAN(10, 2));"
                    "DRIVE(1, ANGLE_TO(2.6, 1)); DRIVE(1, SPEED); DRIVE(1, HAVEREPAIR)",
                    {1907, 2110, 4712, 4604, 2400, 6900}}),
    CaseName());

TEST(MachineOperations, GlobalsOfTheRobotFileAndComm) {
    ProbeWorld world;
    ProbeRun run;
    // The robot text continues the variable section that declares COMM.
    runToEnd(run, world,
             "G : INTEGER;\n"
             "FUNCTION Twice : INTEGER; BEGIN Twice := G * 2 END;\n" +
                 robotText("", "G := 4; COMM[20] := Twice; DRIVE(1, COMM[20])"));
    // Twice reads the global G set by R: 4 * 2 = 8.
    EXPECT_THAT(world.reported(), ElementsAre(8));
    // COMM[20] lands in comm[19], so COMM is indexed from 1 over the zero-based cells.
    EXPECT_EQ(run.comm[19], 8);
}

// One failing robot: the full file text and the exact fault message expected.
struct ErrorCase {
    std::string_view name;
    std::string_view text; // the whole robot file
    std::string_view message;
};

class RuntimeErrors : public ::testing::TestWithParam<ErrorCase> {};

// Each runtime error stops the robot with its name, the line of the failing statement and the
// error; what the robot did before stays done.
TEST_P(RuntimeErrors, StopTheRobotNamingItsLine) {
    const ErrorCase& c = GetParam();
    ProbeWorld world;
    ProbeRun run;
    runToEnd(run, world, c.text);
    ASSERT_TRUE(run.machine);
    ASSERT_TRUE(run.machine->fault());
    EXPECT_EQ(run.machine->fault()->message, c.message);
    // A faulted machine does not count as finished, which is why runToEnd checks both states.
    EXPECT_FALSE(run.machine->finished());
    EXPECT_THAT(world.reported(), ElementsAre(1)) << "the robot ran up to the error";
    EXPECT_EQ(run.machine->run(50), 0) << "a stopped robot runs no more";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RuntimeErrors,
    ::testing::Values(
        ErrorCase{"IndexOutOfRange",
                  "PROCEDURE R;\nVAR A : ARRAY[1..10] OF INTEGER; I : INTEGER;\nBEGIN\n"
                  " DRIVE(1, 1);\n FOR I := 1 TO 11 DO\n  A[I] := I\nEND;\n",
                  "TESTBOT line 6: index out of range"},
        ErrorCase{"IntegerDivisionByZero",
                  "PROCEDURE R;\nVAR I : INTEGER;\nBEGIN\n DRIVE(1, 1); I := 0;\n"
                  " I := 5 MOD I\nEND;\n",
                  "TESTBOT line 5: division by zero"},
        ErrorCase{"RealDivisionByZero",
                  "PROCEDURE R;\nVAR X : REAL;\nBEGIN\n DRIVE(1, 1); X := 0;\n X := 1 / X\nEND;\n",
                  "TESTBOT line 5: division by zero"},
        ErrorCase{"StackOverflow",
                  "PROCEDURE Deep(N : INTEGER);\nBEGIN\n Deep(N + 1)\nEND;\n"
                  "PROCEDURE R;\nBEGIN\n DRIVE(1, 1); Deep(1)\nEND;\n",
                  "TESTBOT line 3: stack overflow"},
        ErrorCase{"CaseValueWithoutLabel",
                  "PROCEDURE R;\nVAR I : INTEGER;\nBEGIN\n DRIVE(1, 1); I := 5;\n"
                  " CASE I OF\n  1: I := 2\n END\nEND;\n",
                  "TESTBOT line 5: case value without a label"},
        ErrorCase{"IntegerOverflow",
                  "PROCEDURE R;\nVAR I : INTEGER;\nBEGIN\n DRIVE(1, 1); I := 32767;\n"
                  " I := I + 1\nEND;\n",
                  "TESTBOT line 5: arithmetic overflow"},
        ErrorCase{"RoundOfAHugeReal",
                  "PROCEDURE R;\nVAR X : REAL;\nBEGIN\n DRIVE(1, 1); X := 300.0 * 200;\n"
                  " DRIVE(1, ROUND(X))\nEND;\n",
                  "TESTBOT line 5: arithmetic overflow"},
        ErrorCase{"RealOverflow",
                  "PROCEDURE R;\nVAR X : REAL;\nBEGIN\n DRIVE(1, 1);\n X := EXP(1000)\nEND;\n",
                  "TESTBOT line 5: arithmetic overflow"},
        ErrorCase{"SquareRootOfANegative",
                  "PROCEDURE R;\nVAR X : REAL;\nBEGIN\n DRIVE(1, 1);\n X := SQRT(-1)\nEND;\n",
                  "TESTBOT line 5: argument out of range"},
        ErrorCase{"TooManyProcesses",
                  "PROCEDURE R;\n PROCEDURE P; BEGIN WHILE TRUE DO END;\nBEGIN\n DRIVE(1, 1);\n"
                  " COBEGIN P; P; P; P; P; P; P; P COEND\nEND;\n",
                  "TESTBOT line 5: too many processes"}),
    CaseName());

// Runs `machines` cycle by cycle, each with the same share, as the arena does.
void runCycles(std::span<RobotMachine* const> machines, int cycles, long share) {
    // Machines take their turns in array order each cycle, so the order decides who acts first
    // within a cycle.
    for (int cycle = 0; cycle < cycles; ++cycle) {
        for (RobotMachine* m : machines) {
            m->run(share);
        }
    }
}

TEST(Scheduling, AnEndlessLoopSlowsNobodyElse) {
    ProbeWorld world;
    CommCells comm{};
    const CompiledRobot looping = CompileRobot("Loop", robotText("", "WHILE TRUE DO"));
    const CompiledRobot driving =
        CompileRobot("Driver", robotText("VAR I : INTEGER;", "I := 0;"
                                                             "WHILE TRUE DO BEGIN"
                                                             " I := I + 1; DRIVE(1, I) END"));
    ASSERT_TRUE(looping.code && driving.code);
    RobotMachine loop(looping.code, 0, world, comm);
    RobotMachine driver(driving.code, 1, world, comm);
    // run returns how much of the share it used. A loop with an empty body still uses all 50 and
    // reports nothing.
    EXPECT_EQ(loop.run(50), 50) << "an endless loop uses its whole share";
    const std::vector<int> alone = world.reported();
    // Clears the calls so the count covers only the joint run.
    world.calls.clear();
    const std::array machines{&loop, &driver};
    // Each machine gets 100 * 50 = 5000. The 454th DRIVE ends at 3 + 11 * 453 + 10 = 4996, and a
    // 455th would need 5007.
    runCycles(machines, 100, 50);
    const std::vector<int> together = world.reported();
    // After 3 instructions to set I, each turn of the driver's loop takes 11, its DRIVE being the
    // tenth: 100 shares of 50 reach 454 DRIVEs.
    EXPECT_EQ(together.size(), 454u);
    EXPECT_TRUE(alone.empty());
    EXPECT_FALSE(loop.finished() || loop.fault() || driver.finished() || driver.fault());
}

TEST(Scheduling, AWorldCallCostingMoreThanTheShareIsPaidFromTheNext) {
    ProbeWorld world;
    world.cost = 120;
    ProbeRun run;
    run.robot = CompileRobot("Waiter", robotText("", "WHILE TRUE DO DRIVE(1, 0)"));
    ASSERT_TRUE(run.robot.code);
    RobotMachine machine(run.robot.code, 0, world, run.comm);
    // DRIVE is the fifth instruction: 4 + 120 take this share, the next and 24 of the third.
    EXPECT_EQ(machine.run(50), 50);
    // The call is recorded as soon as DRIVE runs, while most of its cost is still owed.
    EXPECT_EQ(world.calls.size(), 1u);
    EXPECT_EQ(machine.run(50), 50);
    EXPECT_EQ(world.calls.size(), 1u) << "the call is still being paid for";
    EXPECT_EQ(machine.run(50), 50);
    // After the 24 still owed, the rest of the third share reaches the loop's next DRIVE.
    EXPECT_EQ(world.calls.size(), 2u);
}

TEST(Scheduling, AFinishedRobotReturnsWhatItUsed) {
    ProbeWorld world;
    ProbeRun run;
    run.robot = CompileRobot("Short", robotText("", "DRIVE(1, 5)"));
    ASSERT_TRUE(run.robot.code);
    RobotMachine machine(run.robot.code, 0, world, run.comm);
    // Two arguments, DRIVE and the return.
    EXPECT_EQ(machine.run(50), 4);
    EXPECT_TRUE(machine.finished());
    // Once finished, the machine uses nothing on later turns.
    EXPECT_EQ(machine.run(50), 0);
}

// Two processes each drive 20 times on their own channel, and the parent drives once more
// afterwards, which makes 41 calls. Each process keeps its own I, so channel 2 still reads 1 to 20
// in order.
TEST(ConcurrentBlocks, ProcessesInterleaveAndTheParentWaitsForThem) {
    ProbeWorld world;
    ProbeRun run;
    runToEnd(run, world,
             robotText(" PROCEDURE Count(C : INTEGER); VAR I : INTEGER;\n"
                       " BEGIN FOR I := 1 TO 20 DO DRIVE(C, I) END;",
                       "COBEGIN Count(2); Count(3) COEND; DRIVE(1, 0)"));
    ASSERT_FALSE(run.machine->fault()) << run.machine->fault()->message;
    ASSERT_TRUE(run.machine->finished());
    std::vector<int> channels;
    for (const ProbeWorld::Call& c : world.calls) {
        channels.push_back(c.args[0]);
    }
    ASSERT_EQ(channels.size(), 41u);
    EXPECT_EQ(channels.back(), 1) << "the parent goes on only after both processes ended";
    const auto firstThree = std::find(channels.begin(), channels.end(), 3);
    // base() of the reverse find points one past the last channel-2 call, so firstThree < lastTwo
    // means some channel-3 call came before the last channel-2 call.
    const auto lastTwo = std::find(channels.rbegin(), channels.rend(), 2).base();
    EXPECT_LT(firstThree, lastTwo) << "the processes take turns";
    EXPECT_THAT(world.reported(2),
                ElementsAreArray(std::vector<int>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                  11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
}

// The three Add processes update the shared Total by reference, giving 1 + 2 + 4 = 7 once all have
// run. Twice runs inside DRIVE's argument and yields 10.
TEST(ConcurrentBlocks, ProcessesShareTheRobotsVariablesAndFunctionsRunInTheBlock) {
    ProbeWorld world;
    ProbeRun run;
    runToEnd(run, world,
             robotText("VAR Total : INTEGER;\n"
                       " PROCEDURE Add(N : INTEGER; VAR Sum : INTEGER);"
                       " BEGIN Sum := Sum + N END;\n"
                       " FUNCTION Twice(N : INTEGER) : INTEGER; BEGIN Twice := 2 * N END;",
                       "Total := 0; COBEGIN Add(1, Total); Add(2, Total); Add(4, Total);"
                       " DRIVE(2, Twice(5)) COEND; DRIVE(1, Total)"));
    EXPECT_THAT(world.reported(), ElementsAre(7));
    EXPECT_THAT(world.reported(2), ElementsAre(10)) << "a function is called, not started";
}

TEST(ConcurrentBlocks, ANestedBlockIsARuntimeError) {
    ProbeWorld world;
    ProbeRun run;
    runToEnd(run, world, robotText("", "DRIVE(1, 1);\nCOBEGIN\n COBEGIN DRIVE(1, 2) COEND\nCOEND"));
    ASSERT_TRUE(run.machine->fault());
    EXPECT_EQ(run.machine->fault()->message,
              "TESTBOT line 6: concurrent block inside a concurrent block");
}

// The writer spins 100 empty turns before storing 42 in COMM[3]. The reader runs first each cycle
// and waits until it sees 42, then reports it and writes 7 to COMM[4]. Both share one CommCells
// array, and 30 cycles of 50 are enough for both to finish.
TEST(Comm, AlliesSeeEachOthersWrites) {
    ProbeWorld world;
    CommCells comm{};
    const CompiledRobot writer =
        CompileRobot("Writer", robotText("VAR I : INTEGER;", "FOR I := 1 TO 100 DO;"
                                                             "COMM[3] := 42"));
    const CompiledRobot reader = CompileRobot(
        "Reader", robotText("", "WHILE COMM[3] <> 42 DO; DRIVE(1, COMM[3]); COMM[4] := 7"));
    ASSERT_TRUE(writer.code && reader.code);
    RobotMachine w(writer.code, 0, world, comm);
    RobotMachine r(reader.code, 1, world, comm);
    const std::array machines{&r, &w};
    runCycles(machines, 30, 50);
    EXPECT_TRUE(w.finished());
    EXPECT_TRUE(r.finished());
    EXPECT_THAT(world.reported(), ElementsAre(42));
    // comm[2] and comm[3] are COMM[3] and COMM[4] as the robots see them.
    EXPECT_EQ(comm[2], 42);
    EXPECT_EQ(comm[3], 7);
}

} // namespace
} // namespace battle::testing
