// Statements: the instruction shapes of each construct, and their errors.

#include <gtest/gtest.h>

#include "tests/compiler/compile_helpers.h"

namespace compiler::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Locals of R: I (2,5), J (2,6), X (2,7), B (2,9), C (2,10).
constexpr std::string_view kLocals = "VAR I, J : INTEGER; X, Y : REAL; B : BOOLEAN; C : CHAR;";

std::unique_ptr<CompileRun> compileBody(std::string_view statements,
                                        std::string_view globals = "") {
    // globals goes before the robot text, and statements become R's body with kLocals as its
    // declarations.
    return compile(std::string(globals) + robot(kLocals, statements));
}

struct ShapeCase {
    std::string_view name;
    std::string_view statements;
    // The body's code; addresses relative to the body's start are written as 1000 + offset.
    std::vector<Instruction> code;
};

class StatementShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(StatementShape, EmitsTheInstructionsInOrderWithCompletedJumps) {
    const ShapeCase& c = GetParam();
    const auto run = compileBody(c.statements);
    ASSERT_EQ(run->errorNumber, -1) << run->io.screen;
    const int start = run->ident("R").address;
    std::vector<Instruction> expected = c.code;
    for (Instruction& i : expected) {
        // Relocates an offset to R's start. For example, with R at 120, jumpIfFalse(1005) becomes
        // 125.
        if (i.y >= 1000)
            i.y = static_cast<std::int16_t>(i.y - 1000 + start);
    }
    // The whole body is compared, so extra or missing instructions fail the case as well.
    EXPECT_THAT(run->body("R"), ElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Constructs, StatementShape,
    ::testing::Values(
        ShapeCase{"Assignment", "I := 1", {loadAddress(2, 5), literal(1), store()}},
        ShapeCase{
            "IntegerToReal", "X := I", {loadAddress(2, 7), loadValue(2, 5), toReal(0), store()}},
        ShapeCase{"IfThen",
                  "IF B THEN I := 1",
                  {loadValue(2, 9), jumpIfFalse(1005), loadAddress(2, 5), literal(1), store()}},
        ShapeCase{"IfThenElse",
                  "IF B THEN I := 1 ELSE I := 2",
                  {loadValue(2, 9), jumpIfFalse(1006), loadAddress(2, 5), literal(1), store(),
                   jump(1009), loadAddress(2, 5), literal(2), store()}},
        ShapeCase{"While",
                  "WHILE B DO I := 1",
                  {loadValue(2, 9), jumpIfFalse(1006), loadAddress(2, 5), literal(1), store(),
                   jump(1000)}},
        ShapeCase{"Repeat",
                  "REPEAT I := 1; J := 2 UNTIL B",
                  {loadAddress(2, 5), literal(1), store(), loadAddress(2, 6), literal(2), store(),
                   loadValue(2, 9), jumpIfFalse(1000)}},
        ShapeCase{"Case",
                  "CASE I OF 1, 2: J := 1; 3: J := 2 END",
                  {loadValue(2, 5), caseSwitch(1010), loadAddress(2, 6), literal(1), store(),
                   jump(1017), loadAddress(2, 6), literal(2), store(), jump(1017), caseEntry(1),
                   caseEntry(1002), caseEntry(2), caseEntry(1002), caseEntry(3), caseEntry(1006),
                   jump(0)}},
        ShapeCase{"CaseWithEmptyAlternatives",
                  "CASE C OF ; 'A': ; END",
                  {loadValue(2, 10), caseSwitch(1003), jump(1006), caseEntry(65), caseEntry(1002),
                   jump(0)}},
        ShapeCase{"ForTo",
                  "FOR I := 1 TO 10 DO J := I",
                  {loadAddress(2, 5), literal(1), literal(10), forUpHead(1008), loadAddress(2, 6),
                   loadValue(2, 5), store(), forUpTail(1004)}},
        ShapeCase{
            "ForDownto",
            "FOR C := 'Z' DOWNTO 'A' DO",
            {loadAddress(2, 10), literal(90), literal(65), forDownHead(1005), forDownTail(1004)}},
        ShapeCase{"Cobegin",
                  "COBEGIN XX_Update; XX_Final COEND",
                  {cobegin(), xxUpdate(), xxFinal(), coend()}},
        ShapeCase{"CobeginClosedByEnd", "COBEGIN XX_Update END", {cobegin(), xxUpdate(), coend()}},
        ShapeCase{"BeginClosedByCoend", "BEGIN XX_Update COEND", {xxUpdate()}},
        ShapeCase{"DriveRoundsItsArguments",
                  "DRIVE(90, 2.5)",
                  {literal(90), loadReal(1), standardFunction(StdFunction::Round), drive()}},
        ShapeCase{"CannonWithExpressions",
                  "CANNON(I + 1, J)",
                  {loadValue(2, 5), literal(1), addIntegers(), loadValue(2, 6), cannon()}},
        ShapeCase{"RobotProcedures",
                  "XX_Init; XX_Update; XX_Final; RaiseShield; LowerShield; RaiseCloak; "
                  "LowerCloak; MakeRepair; StopRepair; PlaceBomb; Detonate",
                  {xxInit(), xxUpdate(), xxFinal(), raiseShield(), lowerShield(), raiseCloak(),
                   lowerCloak(), makeRepair(), stopRepair(), placeBomb(), detonate()}}),
    CaseName());

TEST(Statements, FunctionResultIsCellZeroOneLevelBelowItsName) {
    // The result goes to cell 0 at level 2, and the function's exit follows its three-instruction
    // body.
    const auto run = compile("FUNCTION F : INTEGER; BEGIN F := 3 END;");
    ASSERT_EQ(run->errorNumber, -1) << run->io.screen;
    EXPECT_THAT(run->body("F"), ElementsAre(loadAddress(2, 0), literal(3), store()));
    EXPECT_EQ(run->code()[static_cast<std::size_t>(run->ident("F").address) + 3], exitFunction());
}

TEST(Statements, RecordAndArrayAssignmentCopiesTheBlock) {
    const auto run = compile(robot("TYPE T = RECORD A, B : INTEGER END; A = ARRAY[1..4] OF T;"
                                   "VAR P, Q : T; U, V : A;",
                                   "P := Q; U := V"));
    ASSERT_EQ(run->errorNumber, -1) << run->io.screen;
    EXPECT_THAT(run->body("R"), ElementsAre(loadAddress(2, 5), loadAddress(2, 7), copyBlock(2),
                                            loadAddress(2, 9), loadAddress(2, 17), copyBlock(8)));
}

TEST(Statements, CallsOfDeclaredRoutinesUpdateTheDisplayWhenCalledFromDeeper) {
    const auto run = compile("PROCEDURE Q(A : INTEGER; VAR B : REAL); BEGIN END;\n" +
                             robot("VAR X : REAL;", "Q(1, X); R"));
    ASSERT_EQ(run->errorNumber, -1) << run->io.screen;
    // markStack takes the routine's IdentTable index, found here as a pointer difference.
    const int q = static_cast<int>(&run->ident("Q") - run->tables().IdentTable.data());
    const int r = static_cast<int>(&run->ident("R") - run->tables().IdentTable.data());
    // The value parameter is pushed as a literal, while the VAR parameter X is passed by its
    // address. Every call is followed by updateDisplay(1, 2).
    EXPECT_THAT(run->body("R"),
                ElementsAre(markStack(q), literal(1), loadAddress(2, 5), call(6),
                            updateDisplay(1, 2), markStack(r), call(4), updateDisplay(1, 2)));
}

TEST(Statements, MainBodyRunsTheSparringRobotConcurrentlyWithoutDisplayUpdates) {
    const auto run = compile("");
    ASSERT_EQ(run->errorNumber, -1);
    const Tables& t = run->tables();
    const int target = static_cast<int>(&run->ident("TARGET") - t.IdentTable.data());
    const int score = static_cast<int>(&run->ident("XX_SCORE") - t.IdentTable.data());
    const auto code = run->code();
    // The main body runs from the address stored in IdentTable[95] to the end of the code.
    const std::vector<Instruction> main(code.begin() + t.IdentTable[95].address, code.end());
    EXPECT_THAT(main, ElementsAre(xxInit(), cobegin(), markStack(target), call(4), markStack(score),
                                  call(4), coend(), xxFinal(), halt()));
}

class StatementError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(StatementError, ReportsTheseErrorsInOrder) {
    const ErrorCase& c = GetParam();
    const auto run = compileBody(c.text);
    // The errors must match exactly and in order, including follow-on errors.
    EXPECT_EQ(run->errorNumbers(), c.errors) << run->io.screen;
}

INSTANTIATE_TEST_SUITE_P(
    Checks, StatementError,
    ::testing::Values(ErrorCase{"AssignToConstant", "TRUE := 1", {45, 14}},
                      ErrorCase{"AssignToType", "INTEGER := 1", {45, 14}},
                      ErrorCase{"EqualForBecomes", "I = 1", {51}},
                      ErrorCase{"MismatchedAssignment", "I := TRUE", {46}},
                      ErrorCase{"RealToInteger", "I := 2.5", {46}},
                      ErrorCase{"NonBooleanIf", "IF I THEN I := 1", {17}},
                      ErrorCase{"DoForThen", "IF B DO I := 1", {52}},
                      ErrorCase{"MissingDo", "WHILE B BEGIN END", {54}},
                      ErrorCase{"MissingUntil", "REPEAT I := 1", {53}},
                      ErrorCase{"NonBooleanUntil", "REPEAT UNTIL 1", {17}},
                      ErrorCase{"RealCase", "CASE X OF END", {23}},
                      ErrorCase{"CharLabelInIntegerCase", "CASE I OF 'A': END", {47}},
                      ErrorCase{"RepeatedLabel", "CASE I OF 1: ; 1: END", {1}},
                      ErrorCase{"CaseWithoutOf", "CASE I ; 1: END", {8}},
                      ErrorCase{"ForWithRealEnd", "FOR I := 1 TO 10.0 DO", {19}},
                      ErrorCase{"ForWithRealControl", "FOR X := 1 TO 2 DO", {18, 19, 19}},
                      ErrorCase{"ForWithoutBecomes", "FOR I TO 2 DO", {51}},
                      ErrorCase{"ForWithoutTo", "FOR I := 1 DO", {55}},
                      ErrorCase{"ForOverAConstant", "FOR TRUE := 1 TO 2 DO", {37}},
                      ErrorCase{"WriteIsUndefined", "WRITELN('X')", {0, 14}},
                      ErrorCase{"WaitIsUndefined", "WAIT", {0}},
                      ErrorCase{"DriveWithoutList", "DRIVE 90", {9, 14}},
                      ErrorCase{"DriveWithOneArgument", "DRIVE(90)", {39, 58}},
                      ErrorCase{"CallingAFunction", "SPEED", {45}},
                      ErrorCase{"MissingSemicolon", "I := 1 IF B THEN J := 2", {14}},
                      ErrorCase{"FactorAfterFactor", "I := 1 J := 2", {6, 6}},
                      ErrorCase{"UnclosedBegin", "BEGIN I := 1", {57, 14}}),
    CaseName());

TEST(Statements, ForWithAVarParameterAsControlVariableIsRefused) {
    const auto run = compile("PROCEDURE P(VAR V : INTEGER); BEGIN FOR V := 1 TO 2 DO END;");
    // A VAR parameter is refused as a FOR control variable with 37, the same error as for a
    // constant.
    EXPECT_EQ(run->errorNumbers(), std::vector<int>{37});
}

TEST(Statements, FunctionResultCanBeAssignedOnlyInItsOwnBody) {
    const auto nested = compile("FUNCTION F : INTEGER;\n"
                                "  PROCEDURE P; BEGIN F := 1 END;\n"
                                "BEGIN F := 2 END;");
    // The assignment inside the nested P is refused, while F := 2 in F's own body adds no error.
    EXPECT_EQ(nested->errorNumbers(), (std::vector<int>{45, 14}));
    EXPECT_EQ(nested->io.errors.front().line, 2);
}

} // namespace
} // namespace compiler::testing
