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

// One case holds the statement compiled as R's body after kLocals, the exact instructions of that
// body, and the error numbers in the order reported, which is empty for a clean compile.
struct ExpressionCase {
    std::string_view name;
    std::string_view statement;
    std::vector<Instruction> code; // the body's code
    std::vector<int> errors;
};

class ExpressionCode : public ::testing::TestWithParam<ExpressionCase> {};

// Both checks run for every case: the error numbers in order, and R's whole body element by
// element, so any extra or missing instruction fails the case.
TEST_P(ExpressionCode, EmitsTheseInstructionsAndErrors) {
    const ExpressionCase& c = GetParam();
    // kLocals become R's declarations, so the statement's variables sit at the level-2 addresses
    // listed above kLocals.
    const auto run = compile(robot(kLocals, c.statement));
    EXPECT_EQ(run->errorNumbers(), c.errors) << run->io.screen;
    EXPECT_THAT(run->body("R"), ElementsAreArray(c.code));
}

INSTANTIATE_TEST_SUITE_P(
    Arithmetic, ExpressionCode,
    ::testing::Values(
        ExpressionCase{"IntegerPlusReal",
                       "X := 1 + 2.5",
                       {loadAddress(2, 7), literal(1), loadReal(1), toReal(1), addReals(), store()},
                       {}},
        ExpressionCase{"RealMinusInteger",
                       "X := Y - I",
                       {loadAddress(2, 7), loadValue(2, 8), loadValue(2, 5), toReal(0),
                        subtractReals(), store()},
                       {}},
        ExpressionCase{"IntegerOperators",
                       "I := I * J DIV 2 MOD 3 + 1 - J",
                       {loadAddress(2, 5), loadValue(2, 5), loadValue(2, 6), multiplyIntegers(),
                        literal(2), integerDivide(), literal(3), modulo(), literal(1),
                        addIntegers(), loadValue(2, 6), subtractIntegers(), store()},
                       {}},
        ExpressionCase{"DivisionIsReal",
                       "X := 7 / 2",
                       {loadAddress(2, 7), literal(7), literal(2), toReal(1), toReal(0),
                        divideReals(), store()},
                       {}},
        ExpressionCase{
            "RealTimesReal",
            "X := X * Y",
            {loadAddress(2, 7), loadValue(2, 7), loadValue(2, 8), multiplyReals(), store()},
            {}},
        ExpressionCase{
            "Negation", "I := -J", {loadAddress(2, 5), loadValue(2, 6), negate(), store()}, {}},
        ExpressionCase{
            "UnaryPlusEmitsNothing", "I := +J", {loadAddress(2, 5), loadValue(2, 6), store()}, {}},
        ExpressionCase{"BooleanOperators",
                       "B := NOT B AND TRUE OR FALSE",
                       {loadAddress(2, 9), loadValue(2, 9), logicalNot(), literal(1), logicalAnd(),
                        literal(0), logicalOr(), store()},
                       {}},
        ExpressionCase{"Parentheses",
                       "I := (1 + 2) * 3",
                       {loadAddress(2, 5), literal(1), literal(2), addIntegers(), literal(3),
                        multiplyIntegers(), store()},
                       {}},
        ExpressionCase{"NotOfAnInteger", "B := NOT 5", {loadAddress(2, 9), literal(5)}, {32, 46}},
        ExpressionCase{
            "MinusOfABoolean", "B := -TRUE", {loadAddress(2, 9), literal(1), store()}, {33}},
        ExpressionCase{
            "DivOfAReal", "I := 5 DIV 2.0", {loadAddress(2, 5), literal(5), loadReal(1)}, {34}},
        ExpressionCase{
            "AndOfIntegers", "B := 1 AND 2", {loadAddress(2, 9), literal(1), literal(2)}, {32}},
        ExpressionCase{
            "OrOfIntegers", "B := 1 OR 2", {loadAddress(2, 9), literal(1), literal(2)}, {32}},
        ExpressionCase{"CharInArithmetic",
                       "I := C + 1",
                       {loadAddress(2, 5), loadValue(2, 10), literal(1)},
                       {33}},
        ExpressionCase{"BooleanDivided",
                       "X := TRUE / 2",
                       {loadAddress(2, 7), literal(1), literal(2), toReal(0)},
                       {33}},
        ExpressionCase{"FactorAfterFactor",
                       "I := 1 2",
                       {loadAddress(2, 5), literal(1), literal(2), store()},
                       {6}}),
    CaseName());

// Chars and booleans compare with the integer instructions: 'A' and 'B' as 65 and 66, TRUE and
// FALSE as 1 and 0. An integer against a real is widened as in arithmetic, and then a real
// comparison is used. Arrays push addresses and give error 35, and like a char against an integer
// they get no comparison instruction.
INSTANTIATE_TEST_SUITE_P(
    Comparisons, ExpressionCode,
    ::testing::Values(
        ExpressionCase{"Chars",
                       "B := 'A' < 'B'",
                       {loadAddress(2, 9), literal(65), literal(66), intLess(), store()},
                       {}},
        ExpressionCase{"Booleans",
                       "B := TRUE > FALSE",
                       {loadAddress(2, 9), literal(1), literal(0), intGreater(), store()},
                       {}},
        ExpressionCase{"IntegerOperators",
                       "B := (I = J) = (I <> J); B := (I <= J) = (I >= J)",
                       {loadAddress(2, 9), loadValue(2, 5), loadValue(2, 6), intEqual(),
                        loadValue(2, 5), loadValue(2, 6), intNotEqual(), intEqual(), store(),
                        loadAddress(2, 9), loadValue(2, 5), loadValue(2, 6), intLessEqual(),
                        loadValue(2, 5), loadValue(2, 6), intGreaterEqual(), intEqual(), store()},
                       {}},
        ExpressionCase{
            "IntegerWithReal",
            "B := 3 = 3.0",
            {loadAddress(2, 9), literal(3), loadReal(1), toReal(1), realEqual(), store()},
            {}},
        ExpressionCase{
            "RealWithInteger",
            "B := X > 1",
            {loadAddress(2, 9), loadValue(2, 7), literal(1), toReal(0), realGreater(), store()},
            {}},
        ExpressionCase{
            "Reals",
            "B := X <> Y",
            {loadAddress(2, 9), loadValue(2, 7), loadValue(2, 8), realNotEqual(), store()},
            {}},
        ExpressionCase{"Arrays",
                       "B := A = A",
                       {loadAddress(2, 9), loadAddress(2, 11), loadAddress(2, 11), store()},
                       {35}},
        ExpressionCase{"CharWithInteger",
                       "B := C = 1",
                       {loadAddress(2, 9), loadValue(2, 10), literal(1), toReal(0), store()},
                       {35}}),
    CaseName());

// An element or field address is built on the variable's address and read with loadValueAtAddress.
// G adds offset 1, while F at offset 0 adds nothing. In M[2].G the index instruction comes before
// the field offset. A field of an integer, an unknown field, a real index or an index of an
// integer drops its own selector instruction, but the code still reads through the address. A(1)
// is indexed despite errors 11, 6 and 12.
INSTANTIATE_TEST_SUITE_P(
    Selectors, ExpressionCode,
    ::testing::Values(
        ExpressionCase{"IndexOfSizeOne",
                       "I := A[J]",
                       {loadAddress(2, 5), loadAddress(2, 11), loadValue(2, 6), indexSingleCell(2),
                        loadValueAtAddress(), store()},
                       {}},
        ExpressionCase{
            "FieldWithOffset",
            "I := P.G",
            {loadAddress(2, 5), loadAddress(2, 21), addOffset(1), loadValueAtAddress(), store()},
            {}},
        ExpressionCase{
            "FieldAtOffsetZero", "P.F := 1", {loadAddress(2, 21), literal(1), store()}, {}},
        ExpressionCase{"IndexOfLargerElements",
                       "I := M[2].G",
                       {loadAddress(2, 5), loadAddress(2, 23), literal(2), index(3), addOffset(1),
                        loadValueAtAddress(), store()},
                       {}},
        ExpressionCase{"FieldOfAnInteger",
                       "I := I.F",
                       {loadAddress(2, 5), loadAddress(2, 5), loadValueAtAddress(), store()},
                       {31}},
        ExpressionCase{"UnknownField",
                       "I := P.H",
                       {loadAddress(2, 5), loadAddress(2, 21), loadValueAtAddress()},
                       {0}},
        ExpressionCase{
            "RealIndex",
            "I := A[2.5]",
            {loadAddress(2, 5), loadAddress(2, 11), loadReal(1), loadValueAtAddress(), store()},
            {26}},
        ExpressionCase{
            "IndexOfAnInteger",
            "I := I[1]",
            {loadAddress(2, 5), loadAddress(2, 5), literal(1), loadValueAtAddress(), store()},
            {28}},
        ExpressionCase{"ParenthesisForBracket",
                       "I := A(1)",
                       {loadAddress(2, 5), loadAddress(2, 11), literal(1), indexSingleCell(2),
                        loadValueAtAddress(), store()},
                       {11, 6, 12}}),
    CaseName());

// The argument type picks the instruction: ABS uses Abs or AbsReal, ROUND and SIN first widen an
// integer with toReal(0), and -3 is literal 3 then negate. SQR of a boolean or RANDOM of a real
// gives 48 and no call. SCAN rounds a real first argument before the second is pushed. SPEED bare
// and SPEED() compile alike, while SPEED(1) calls SPEED and then pushes 1, giving errors 4, 6 and
// 6. Mixed-case HaveCloak and the long ObstructionAhead are both recognised.
INSTANTIATE_TEST_SUITE_P(
    StandardFunctions, ExpressionCode,
    ::testing::Values(
        ExpressionCase{
            "AbsOfInteger",
            "I := ABS(-3)",
            {loadAddress(2, 5), literal(3), negate(), standardFunction(StdFunction::Abs), store()},
            {}},
        ExpressionCase{"AbsOfReal",
                       "X := ABS(-3.5)",
                       {loadAddress(2, 7), loadReal(1), negate(),
                        standardFunction(StdFunction::AbsReal), store()},
                       {}},
        ExpressionCase{
            "SqrOfReal",
            "X := SQR(X)",
            {loadAddress(2, 7), loadValue(2, 7), standardFunction(StdFunction::SqrReal), store()},
            {}},
        ExpressionCase{
            "SqrOfBoolean", "B := SQR(TRUE)", {loadAddress(2, 9), literal(1), store()}, {48}},
        ExpressionCase{"OddChrOrd",
                       "B := ODD(I); C := CHR(65); I := ORD(C)",
                       {loadAddress(2, 9), loadValue(2, 5), standardFunction(StdFunction::Odd),
                        store(), loadAddress(2, 10), literal(65),
                        standardFunction(StdFunction::Chr), store(), loadAddress(2, 5),
                        loadValue(2, 10), standardFunction(StdFunction::Ord), store()},
                       {}},
        ExpressionCase{
            "SuccKeepsTheType",
            "C := SUCC(C)",
            {loadAddress(2, 10), loadValue(2, 10), standardFunction(StdFunction::Succ), store()},
            {}},
        ExpressionCase{"RoundOfInteger",
                       "I := ROUND(I)",
                       {loadAddress(2, 5), loadValue(2, 5), toReal(0),
                        standardFunction(StdFunction::Round), store()},
                       {}},
        ExpressionCase{
            "SinOfInteger",
            "X := SIN(1)",
            {loadAddress(2, 7), literal(1), toReal(0), standardFunction(StdFunction::Sin), store()},
            {}},
        ExpressionCase{
            "RandomOfReal", "X := RANDOM(X)", {loadAddress(2, 7), loadValue(2, 7), store()}, {48}},
        ExpressionCase{"ScanRoundsARealArgument",
                       "I := SCAN(2.5, 10)",
                       {loadAddress(2, 5), loadReal(1), standardFunction(StdFunction::Round),
                        literal(10), standardFunction(StdFunction::Scan), store()},
                       {}},
        ExpressionCase{"DistanceWithThreeArguments",
                       "I := DISTANCE(1, 2, 3)",
                       {loadAddress(2, 5), literal(1), literal(2), literal(3),
                        standardFunction(StdFunction::Round),
                        standardFunction(StdFunction::Distance), store()},
                       {39, 58}},
        ExpressionCase{"SpeedBare",
                       "I := SPEED",
                       {loadAddress(2, 5), standardFunction(StdFunction::Speed), store()},
                       {}},
        ExpressionCase{"SpeedWithEmptyList",
                       "I := SPEED()",
                       {loadAddress(2, 5), standardFunction(StdFunction::Speed), store()},
                       {}},
        ExpressionCase{
            "SpeedWithArgument",
            "I := SPEED(1)",
            {loadAddress(2, 5), standardFunction(StdFunction::Speed), literal(1), store()},
            {4, 6, 6}},
        ExpressionCase{"BooleanSensor",
                       "B := DEAD OR HaveCloak",
                       {loadAddress(2, 9), standardFunction(StdFunction::Dead),
                        standardFunction(StdFunction::HaveCloak), logicalOr(), store()},
                       {}},
        ExpressionCase{"LongNameBeyondTenCharacters",
                       "I := ObstructionAhead",
                       {loadAddress(2, 5), standardFunction(StdFunction::Obstruction), store()},
                       {}},
        ExpressionCase{"Eof", "B := EOF", {loadAddress(2, 9), store()}, {9, 0, 4}},
        ExpressionCase{"AbsWithoutParenthesis",
                       "I := ABS 1",
                       {loadAddress(2, 5), literal(1), standardFunction(StdFunction::Abs), store()},
                       {9, 4}}),
    CaseName());

TEST(Expressions, CallsPassArgumentsByValueAndByReference) {
    const auto run = compile(robot("TYPE V = ARRAY[1..3] OF INTEGER; W = ARRAY[1..3] OF INTEGER;\n"
                                   "VAR P : V; K : W; I : INTEGER;\n"
                                   "FUNCTION F(A : V; X : REAL; VAR Q : W) : INTEGER;\n"
                                   "BEGIN F := 1 END;",
                                   "I := F(P, 2, K)"));
    ASSERT_EQ(run->errorNumber, -1) << run->io.screen;
    // markStack takes F's position in IdentTable, found by pointer difference from the table's
    // start.
    const int f = static_cast<int>(&run->ident("F") - run->tables().IdentTable.data());
    // F's frame: header 5, A 3 cells, X 1, Q 1 (a reference): parameter size 10. F is declared
    // in R: called from R's body it is at the caller's level and needs no display update.
    EXPECT_THAT(run->body("R"),
                ElementsAreArray({loadAddress(2, 11), markStack(f), loadAddress(2, 5), loadBlock(3),
                                  literal(2), toReal(0), loadAddress(2, 8), call(9), store()}));
}

TEST(Expressions, SimpleVarParametersAreLoadedIndirectly) {
    const auto run = compile("PROCEDURE P(VAR N : INTEGER; VAR Z : T0); BEGIN N := N + 1 END;");
    // T0 is undefined (error 0); Z keeps the type of the group before it.
    EXPECT_EQ(run->errorNumbers(), std::vector<int>{0});
    // N is a VAR parameter at (2,5). The store target is the value held in its cell, fetched with
    // loadValue, and reading N goes through loadIndirect on the same cell.
    EXPECT_THAT(run->body("P"), ElementsAreArray({loadValue(2, 5), loadIndirect(2, 5), literal(1),
                                                  addIntegers(), store()}));
}

// Q takes an integer by value and a V array by reference. K's type W has V's shape but is another
// declared type.
class CallError : public ::testing::TestWithParam<ErrorCase> {};

// Each case compiles its text as R's body after these declarations and compares only the error
// numbers, in order.
TEST_P(CallError, ReportsTheseErrors) {
    const auto run = compile(robot("TYPE V = ARRAY[1..3] OF INTEGER; W = ARRAY[1..3] OF INTEGER;\n"
                                   "VAR I : INTEGER; P : V; K : W;\n"
                                   "PROCEDURE Q(A : INTEGER; VAR B : V); BEGIN END;",
                                   GetParam().text));
    EXPECT_EQ(run->errorNumbers(), GetParam().errors) << run->io.screen;
}

// K is refused with 36 even though W has V's shape, so argument types match by declaration, not by
// layout. A call with no list counts as too few arguments and gives 39.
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
