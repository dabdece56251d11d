// Expressions and type rules: the code of each operator and conversion, selectors, calls of
// declared routines and of the standard functions, and the type errors.

#include <gtest/gtest.h>

#include "tests/compiler/compile_helpers.h"

namespace compiler::testing {
namespace {

using ::testing::ElementsAreArray;

// Locals of R: I (2,5), J (2,6), X (2,7), Y (2,8), B (2,9), C (2,10), A (2,11) an array of
// 10 integers indexed 1..10, P (2,21) a record {F, G : INTEGER}, M (2,23) ARRAY[1..2] OF P's type.
constexpr std::string_view kLocals = "TYPE T = RECORD F, G : INTEGER END;"
                                     "VAR I, J : INTEGER; X, Y : REAL; B : BOOLEAN; C : CHAR;"
                                     "A : ARRAY[1..10] OF INTEGER; P : T; M : ARRAY[1..2] OF T;";

struct ExpressionCase {
    std::string_view name;
    std::string_view statement;
    std::vector<Instruction> code; // the body's code
    std::vector<int> errors;
};

class ExpressionCode : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(ExpressionCode, EmitsTheseInstructionsAndErrors) {
    const ExpressionCase& c = GetParam();
    const auto run = compile(robot(kLocals, c.statement));
    EXPECT_EQ(run->errorNumbers(), c.errors) << run->io.screen;
    EXPECT_THAT(run->body("R"), ElementsAreArray(c.code));
}

INSTANTIATE_TEST_SUITE_P(
    Arithmetic, ExpressionCode,
    ::testing::Values(
        ExpressionCase{"IntegerPlusReal",
                       "X := 1 + 2.5",
                       {opXY(0, 2, 7), opY(24, 1), opY(25, 1), opY(26, 1), op(54), op(38)},
                       {}},
        ExpressionCase{"RealMinusInteger",
                       "X := Y - I",
                       {opXY(0, 2, 7), opXY(1, 2, 8), opXY(1, 2, 5), opY(26, 0), op(55), op(38)},
                       {}},
        ExpressionCase{"IntegerOperators",
                       "I := I * J DIV 2 MOD 3 + 1 - J",
                       {opXY(0, 2, 5), opXY(1, 2, 5), opXY(1, 2, 6), op(57), opY(24, 2), op(58),
                        opY(24, 3), op(59), opY(24, 1), op(52), opXY(1, 2, 6), op(53), op(38)},
                       {}},
        ExpressionCase{
            "DivisionIsReal",
            "X := 7 / 2",
            {opXY(0, 2, 7), opY(24, 7), opY(24, 2), opY(26, 1), opY(26, 0), op(61), op(38)},
            {}},
        ExpressionCase{"RealTimesReal",
                       "X := X * Y",
                       {opXY(0, 2, 7), opXY(1, 2, 7), opXY(1, 2, 8), op(60), op(38)},
                       {}},
        ExpressionCase{"Negation", "I := -J", {opXY(0, 2, 5), opXY(1, 2, 6), op(36), op(38)}, {}},
        ExpressionCase{
            "UnaryPlusEmitsNothing", "I := +J", {opXY(0, 2, 5), opXY(1, 2, 6), op(38)}, {}},
        ExpressionCase{
            "BooleanOperators",
            "B := NOT B AND TRUE OR FALSE",
            {opXY(0, 2, 9), opXY(1, 2, 9), op(35), opY(24, 1), op(56), opY(24, 0), op(51), op(38)},
            {}},
        ExpressionCase{"Parentheses",
                       "I := (1 + 2) * 3",
                       {opXY(0, 2, 5), opY(24, 1), opY(24, 2), op(52), opY(24, 3), op(57), op(38)},
                       {}},
        ExpressionCase{"NotOfAnInteger", "B := NOT 5", {opXY(0, 2, 9), opY(24, 5)}, {32, 46}},
        ExpressionCase{"MinusOfABoolean", "B := -TRUE", {opXY(0, 2, 9), opY(24, 1), op(38)}, {33}},
        ExpressionCase{
            "DivOfAReal", "I := 5 DIV 2.0", {opXY(0, 2, 5), opY(24, 5), opY(25, 1)}, {34}},
        ExpressionCase{
            "AndOfIntegers", "B := 1 AND 2", {opXY(0, 2, 9), opY(24, 1), opY(24, 2)}, {32}},
        ExpressionCase{
            "OrOfIntegers", "B := 1 OR 2", {opXY(0, 2, 9), opY(24, 1), opY(24, 2)}, {32}},
        ExpressionCase{
            "CharInArithmetic", "I := C + 1", {opXY(0, 2, 5), opXY(1, 2, 10), opY(24, 1)}, {33}},
        ExpressionCase{"BooleanDivided",
                       "X := TRUE / 2",
                       {opXY(0, 2, 7), opY(24, 1), opY(24, 2), opY(26, 0)},
                       {33}},
        ExpressionCase{
            "FactorAfterFactor", "I := 1 2", {opXY(0, 2, 5), opY(24, 1), opY(24, 2), op(38)}, {6}}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    Comparisons, ExpressionCode,
    ::testing::Values(
        ExpressionCase{"Chars",
                       "B := 'A' < 'B'",
                       {opXY(0, 2, 9), opY(24, 65), opY(24, 66), op(47), op(38)},
                       {}},
        ExpressionCase{"Booleans",
                       "B := TRUE > FALSE",
                       {opXY(0, 2, 9), opY(24, 1), opY(24, 0), op(49), op(38)},
                       {}},
        ExpressionCase{"IntegerOperators",
                       "B := (I = J) = (I <> J); B := (I <= J) = (I >= J)",
                       {opXY(0, 2, 9), opXY(1, 2, 5), opXY(1, 2, 6), op(45), opXY(1, 2, 5),
                        opXY(1, 2, 6), op(46), op(45), op(38), opXY(0, 2, 9), opXY(1, 2, 5),
                        opXY(1, 2, 6), op(48), opXY(1, 2, 5), opXY(1, 2, 6), op(50), op(45),
                        op(38)},
                       {}},
        ExpressionCase{"IntegerWithReal",
                       "B := 3 = 3.0",
                       {opXY(0, 2, 9), opY(24, 3), opY(25, 1), opY(26, 1), op(39), op(38)},
                       {}},
        ExpressionCase{"RealWithInteger",
                       "B := X > 1",
                       {opXY(0, 2, 9), opXY(1, 2, 7), opY(24, 1), opY(26, 0), op(43), op(38)},
                       {}},
        ExpressionCase{"Reals",
                       "B := X <> Y",
                       {opXY(0, 2, 9), opXY(1, 2, 7), opXY(1, 2, 8), op(40), op(38)},
                       {}},
        ExpressionCase{
            "Arrays", "B := A = A", {opXY(0, 2, 9), opXY(0, 2, 11), opXY(0, 2, 11), op(38)}, {35}},
        ExpressionCase{"CharWithInteger",
                       "B := C = 1",
                       {opXY(0, 2, 9), opXY(1, 2, 10), opY(24, 1), opY(26, 0), op(38)},
                       {35}}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    Selectors, ExpressionCode,
    ::testing::Values(
        ExpressionCase{"IndexOfSizeOne",
                       "I := A[J]",
                       {opXY(0, 2, 5), opXY(0, 2, 11), opXY(1, 2, 6), opY(20, 2), op(34), op(38)},
                       {}},
        ExpressionCase{"FieldWithOffset",
                       "I := P.G",
                       {opXY(0, 2, 5), opXY(0, 2, 21), opY(9, 1), op(34), op(38)},
                       {}},
        ExpressionCase{"FieldAtOffsetZero", "P.F := 1", {opXY(0, 2, 21), opY(24, 1), op(38)}, {}},
        ExpressionCase{
            "IndexOfLargerElements",
            "I := M[2].G",
            {opXY(0, 2, 5), opXY(0, 2, 23), opY(24, 2), opY(21, 3), opY(9, 1), op(34), op(38)},
            {}},
        ExpressionCase{
            "FieldOfAnInteger", "I := I.F", {opXY(0, 2, 5), opXY(0, 2, 5), op(34), op(38)}, {31}},
        ExpressionCase{"UnknownField", "I := P.H", {opXY(0, 2, 5), opXY(0, 2, 21), op(34)}, {0}},
        ExpressionCase{"RealIndex",
                       "I := A[2.5]",
                       {opXY(0, 2, 5), opXY(0, 2, 11), opY(25, 1), op(34), op(38)},
                       {26}},
        ExpressionCase{"IndexOfAnInteger",
                       "I := I[1]",
                       {opXY(0, 2, 5), opXY(0, 2, 5), opY(24, 1), op(34), op(38)},
                       {28}},
        ExpressionCase{"ParenthesisForBracket",
                       "I := A(1)",
                       {opXY(0, 2, 5), opXY(0, 2, 11), opY(24, 1), opY(20, 2), op(34), op(38)},
                       {11, 6, 12}}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    StandardFunctions, ExpressionCode,
    ::testing::Values(
        ExpressionCase{"AbsOfInteger",
                       "I := ABS(-3)",
                       {opXY(0, 2, 5), opY(24, 3), op(36), opY(8, 0), op(38)},
                       {}},
        ExpressionCase{"AbsOfReal",
                       "X := ABS(-3.5)",
                       {opXY(0, 2, 7), opY(25, 1), op(36), opY(8, 1), op(38)},
                       {}},
        ExpressionCase{
            "SqrOfReal", "X := SQR(X)", {opXY(0, 2, 7), opXY(1, 2, 7), opY(8, 3), op(38)}, {}},
        ExpressionCase{"SqrOfBoolean", "B := SQR(TRUE)", {opXY(0, 2, 9), opY(24, 1), op(38)}, {48}},
        ExpressionCase{"OddChrOrd",
                       "B := ODD(I); C := CHR(65); I := ORD(C)",
                       {opXY(0, 2, 9), opXY(1, 2, 5), opY(8, 4), op(38), opXY(0, 2, 10),
                        opY(24, 65), opY(8, 5), op(38), opXY(0, 2, 5), opXY(1, 2, 10), opY(8, 6),
                        op(38)},
                       {}},
        ExpressionCase{"SuccKeepsTheType",
                       "C := SUCC(C)",
                       {opXY(0, 2, 10), opXY(1, 2, 10), opY(8, 7), op(38)},
                       {}},
        ExpressionCase{"RoundOfInteger",
                       "I := ROUND(I)",
                       {opXY(0, 2, 5), opXY(1, 2, 5), opY(26, 0), opY(8, 9), op(38)},
                       {}},
        ExpressionCase{"SinOfInteger",
                       "X := SIN(1)",
                       {opXY(0, 2, 7), opY(24, 1), opY(26, 0), opY(8, 11), op(38)},
                       {}},
        ExpressionCase{
            "RandomOfReal", "X := RANDOM(X)", {opXY(0, 2, 7), opXY(1, 2, 7), op(38)}, {48}},
        ExpressionCase{"ScanRoundsARealArgument",
                       "I := SCAN(2.5, 10)",
                       {opXY(0, 2, 5), opY(25, 1), opY(8, 9), opY(24, 10), opY(8, 47), op(38)},
                       {}},
        ExpressionCase{
            "DistanceWithThreeArguments",
            "I := DISTANCE(1, 2, 3)",
            {opXY(0, 2, 5), opY(24, 1), opY(24, 2), opY(24, 3), opY(8, 9), opY(8, 21), op(38)},
            {39, 58}},
        ExpressionCase{"SpeedBare", "I := SPEED", {opXY(0, 2, 5), opY(8, 24), op(38)}, {}},
        ExpressionCase{
            "SpeedWithEmptyList", "I := SPEED()", {opXY(0, 2, 5), opY(8, 24), op(38)}, {}},
        ExpressionCase{"SpeedWithArgument",
                       "I := SPEED(1)",
                       {opXY(0, 2, 5), opY(8, 24), opY(24, 1), op(38)},
                       {4, 6, 6}},
        ExpressionCase{"BooleanSensor",
                       "B := DEAD OR HaveCloak",
                       {opXY(0, 2, 9), opY(8, 39), opY(8, 68), op(51), op(38)},
                       {}},
        ExpressionCase{"LongNameBeyondTenCharacters",
                       "I := ObstructionAhead",
                       {opXY(0, 2, 5), opY(8, 30), op(38)},
                       {}},
        ExpressionCase{"Eof", "B := EOF", {opXY(0, 2, 9), op(38)}, {9, 0, 4}},
        ExpressionCase{"AbsWithoutParenthesis",
                       "I := ABS 1",
                       {opXY(0, 2, 5), opY(24, 1), opY(8, 0), op(38)},
                       {9, 4}}),
    CaseName());

TEST(Expressions, CallsPassArgumentsByValueAndByReference) {
    const auto run = compile(robot("TYPE V = ARRAY[1..3] OF INTEGER; W = ARRAY[1..3] OF INTEGER;\n"
                                   "VAR P : V; K : W; I : INTEGER;\n"
                                   "FUNCTION F(A : V; X : REAL; VAR Q : W) : INTEGER;\n"
                                   "BEGIN F := 1 END;",
                                   "I := F(P, 2, K)"));
    ASSERT_EQ(run->errorNumber, -1) << run->io.screen;
    const int f = static_cast<int>(&run->ident("F") - run->tables().identTable.data());
    // F's frame: header 5, A 3 cells, X 1, Q 1 (a reference): parameter size 10. F is declared
    // in R: called from R's body it is at the caller's level and needs no display update.
    EXPECT_THAT(run->body("R"),
                ElementsAreArray({opXY(0, 2, 11), opY(18, f), opXY(0, 2, 5), opY(22, 3), opY(24, 2),
                                  opY(26, 0), opXY(0, 2, 8), opY(19, 9), op(38)}));
}

TEST(Expressions, SimpleVarParametersAreLoadedIndirectly) {
    const auto run = compile("PROCEDURE P(VAR N : INTEGER; VAR Z : T0); BEGIN N := N + 1 END;");
    // T0 is undefined (error 0); Z keeps the type of the group before it.
    EXPECT_EQ(run->errorNumbers(), std::vector<int>{0});
    EXPECT_THAT(run->body("P"),
                ElementsAreArray({opXY(1, 2, 5), opXY(2, 2, 5), opY(24, 1), op(52), op(38)}));
}

class CallError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CallError, ReportsTheseErrors) {
    const auto run = compile(robot("TYPE V = ARRAY[1..3] OF INTEGER; W = ARRAY[1..3] OF INTEGER;\n"
                                   "VAR I : INTEGER; P : V; K : W;\n"
                                   "PROCEDURE Q(A : INTEGER; VAR B : V); BEGIN END;",
                                   GetParam().text));
    EXPECT_EQ(run->errorNumbers(), GetParam().errors) << run->io.screen;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CallError,
    ::testing::Values(ErrorCase{"Correct", "Q(1, P)", {}},
                      ErrorCase{"OneTooMany", "Q(1, P, 3)", {39, 6}},
                      ErrorCase{"TooFew", "Q(1)", {39}}, ErrorCase{"NoList", "Q", {39}},
                      ErrorCase{"OtherArrayTypeOfSameShape", "Q(1, K)", {36}},
                      ErrorCase{"ExpressionForVarParameter", "Q(1, 2)", {2, 6}},
                      ErrorCase{"ConstantForVarParameter", "Q(1, TRUE)", {37, 36}},
                      ErrorCase{"BooleanForInteger", "Q(TRUE, P)", {36}},
                      ErrorCase{"TypeAsValue", "I := INTEGER", {44}},
                      ErrorCase{"ProcedureAsValue", "I := Q", {44}}),
    CaseName());

} // namespace
} // namespace compiler::testing
