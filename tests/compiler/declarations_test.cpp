// Declarations and block structure: storage allotment, the tables they fill, and their errors.

#include <gtest/gtest.h>

#include "tests/compiler/compile_helpers.h"

namespace compiler::testing {
namespace {

// For an array type identifier, ref indexes ArrayTable. For a record type, it indexes BlockTable
// instead, as the record test shows.
const ArrayEntry& arrayOf(const CompileRun& run, const IdentEntry& e) {
    return run.tables().ArrayTable[static_cast<std::size_t>(e.ref)];
}

TEST(Declarations, ArraysTakeTheirCellsAndIndexTypes) {
    const auto run = compile(robot("TYPE L = ARRAY['A'..'Z'] OF INTEGER;\n"
                                   "     M = ARRAY[1..10, 1..5] OF REAL;\n"
                                   "     N = ARRAY[-2:2] OF BOOLEAN;",
                                   ""));
    ASSERT_EQ(run->errorNumber, -1) << run->io.screen;
    const ArrayEntry& l = arrayOf(*run, run->ident("L"));
    EXPECT_EQ(l.indexType, TypeCode::CharType);
    EXPECT_EQ(l.low, 'A');
    EXPECT_EQ(l.high, 'Z');
    EXPECT_EQ(l.size, 26);
    // A type identifier's address holds its size in cells: 'Z' - 'A' + 1 = 26.
    EXPECT_EQ(run->ident("L").address, 26);

    const ArrayEntry& m = arrayOf(*run, run->ident("M"));
    // M is an array of 10 rows, each an array of 5 reals. elemSize is 5 and size is 10 * 5 = 50,
    // and the row type has its own ArrayTable entry, reached through elemRef.
    EXPECT_EQ(m.size, 50);
    EXPECT_EQ(m.elemType, TypeCode::ArrayType);
    EXPECT_EQ(m.elemSize, 5);
    const ArrayEntry& inner = run->tables().ArrayTable[static_cast<std::size_t>(m.elemRef)];
    EXPECT_EQ(inner.elemType, TypeCode::RealType);
    EXPECT_EQ(inner.size, 5);
    EXPECT_EQ(run->tables().arrayTop, 5) << "COMM, L, and two entries for M, then N";

    // N's bounds are written with a colon instead of .., which is accepted; -2 to 2 gives 5 cells.
    const ArrayEntry& n = arrayOf(*run, run->ident("N"));
    EXPECT_EQ(n.low, -2);
    EXPECT_EQ(n.size, 5);
}

TEST(Declarations, RecordFieldsHaveOffsetsInTheRecord) {
    const auto run =
        compile(robot("TYPE T = RECORD A, B : INTEGER; C : ARRAY[1..3] OF CHAR END;", ""));
    ASSERT_EQ(run->errorNumber, -1) << run->io.screen;
    const IdentEntry& t = run->ident("T");
    EXPECT_EQ(t.type, TypeCode::RecordType);
    // Fields are laid out from offset 0 in declaration order: A at 0, B at 1, and C takes 2 to 4.
    // The record is therefore 5 cells, kept both in T's address and in its block's varSize.
    EXPECT_EQ(t.address, 5);
    const BlockEntry& block = run->tables().BlockTable[static_cast<std::size_t>(t.ref)];
    EXPECT_EQ(block.varSize, 5);
    EXPECT_EQ(run->ident("A").address, 0);
    EXPECT_EQ(run->ident("B").address, 1);
    EXPECT_EQ(run->ident("C").address, 2);
}

TEST(Declarations, ParametersFollowTheFrameHeader) {
    const auto run = compile(robot("TYPE T = ARRAY[1..10] OF INTEGER;\n"
                                   "PROCEDURE P(A : T; VAR B : T); VAR L : REAL; BEGIN END;",
                                   ""));
    ASSERT_EQ(run->errorNumber, -1) << run->io.screen;
    // A frame begins with five cells, offsets 0 to 4, so the first parameter sits at 5. A is
    // passed by value and takes all 10 cells, 5 to 14. VAR B takes a single cell at 15, and the
    // local L follows at 16. paramSize 16 ends the parameters and varSize 17 ends the whole frame.
    EXPECT_EQ(run->ident("A").address, 5);
    EXPECT_TRUE(run->ident("A").isValue);
    EXPECT_EQ(run->ident("B").address, 15);
    EXPECT_FALSE(run->ident("B").isValue);
    EXPECT_EQ(run->ident("L").address, 16);
    EXPECT_EQ(run->ident("L").level, 3) << "P's block is one level below R's";
    const BlockEntry& block =
        run->tables().BlockTable[static_cast<std::size_t>(run->ident("P").ref)];
    EXPECT_EQ(block.paramSize, 16);
    EXPECT_EQ(block.varSize, 17);
}

TEST(Declarations, GlobalsOfTheRobotFollowComm) {
    // The robot text continues the test program's variable section after COMM.
    const auto run = compile("G, H : INTEGER;");
    ASSERT_EQ(run->errorNumber, -1);
    EXPECT_EQ(run->ident("G").address, 25);
    EXPECT_EQ(run->ident("G").level, 1);
    EXPECT_EQ(run->tables().BlockTable[2].varSize, 27);
}

TEST(Declarations, ConstantsKeepTheirTypeAndValue) {
    const auto run =
        compile(robot("CONST N = -5; RV = 2.5; M = -RV; B = TRUE; C = 'A'; K = N;", ""));
    ASSERT_EQ(run->errorNumber, -1) << run->io.screen;
    EXPECT_EQ(run->ident("N").type, TypeCode::IntType);
    // Integer, boolean and character constants keep their value in address: -5, 1 for TRUE, and
    // the character code for 'A'. Real constants keep an index into RealTable there instead, and M
    // = -RV gets its own entry holding -2.5.
    EXPECT_EQ(run->ident("N").address, -5);
    EXPECT_EQ(run->ident("K").address, -5);
    EXPECT_EQ(run->ident("B").type, TypeCode::BoolType);
    EXPECT_EQ(run->ident("B").address, 1);
    EXPECT_EQ(run->ident("C").type, TypeCode::CharType);
    EXPECT_EQ(run->ident("C").address, 'A');
    const auto& reals = run->tables().RealTable;
    EXPECT_EQ(reals[static_cast<std::size_t>(run->ident("RV").address)], 2.5);
    EXPECT_EQ(reals[static_cast<std::size_t>(run->ident("M").address)], -2.5);
}

TEST(Declarations, StandardNamesMayBeDeclaredAgainAndHideTheStandardMeaning) {
    const auto run = compile(robot("VAR Speed : REAL;\n"
                                   "PROCEDURE Drive(A : INTEGER); BEGIN END;",
                                   "Speed := 1; Drive(2)"));
    ASSERT_EQ(run->errorNumber, -1) << run->io.screen;
    const auto body = run->body("R");
    // Speed is a local variable of R at level 2, offset 5. Its assignment ends with the store at
    // body[3], and the call Drive(2) begins at body[4] with MarkStack, as a declared procedure's
    // call does.
    EXPECT_EQ(body[0], loadAddress(2, 5)) << "SPEED is the local variable";
    EXPECT_EQ(body[3], store());
    EXPECT_EQ(body[4].op, Operation::MarkStack) << "DRIVE is the declared procedure";
}

TEST(Declarations, SectionsOutOfOrderAreReportedButCompiledInAnotherRound) {
    // Constants, types, variables, routines: a section after a routine (or a second variable
    // section after COMM's) is reported as a missing BEGIN and then compiled all the same.
    const auto run = compile("PROCEDURE P; BEGIN END;\nCONST K = 1;\nVAR V : INTEGER;\n"
                             "PROCEDURE Q; BEGIN V := K END;");
    EXPECT_EQ(run->io.errors, (std::vector<ReportedError>{{56, 2, 6}})) << run->io.screen;
    EXPECT_EQ(run->ident("V").address, 25);
    EXPECT_EQ(run->ident("K").address, 1);

    const auto secondVar = compile("VAR G : INTEGER;");
    EXPECT_EQ(secondVar->io.errors, (std::vector<ReportedError>{{56, 1, 4}}));
    EXPECT_EQ(secondVar->ident("G").address, 25);
}

TEST(Declarations, LocalNamesMayRepeatGlobalOnes) {
    const auto run = compile("A : INTEGER;\nPROCEDURE P; VAR A : REAL; BEGIN A := 1.5 END;");
    EXPECT_EQ(run->errorNumber, -1) << run->io.screen;
}

class DeclarationErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DeclarationErrors, ReportsTheseErrors) {
    // Each text becomes the declarations of R. All reported numbers are compared in order, so when
    // one error sets off others, the case must list every one of them.
    const auto run = compile(robot(GetParam().text, ""));
    EXPECT_EQ(run->errorNumbers(), GetParam().errors) << run->io.screen;
}

// A text may give several errors, listed in the order reported; SpacedRange yields four and
// ParameterWithoutColon three.
INSTANTIATE_TEST_SUITE_P(
    Checks, DeclarationErrors,
    ::testing::Values(
        ErrorCase{"MissingColon", "VAR A INTEGER;", {5}},
        ErrorCase{"MissingSemicolon", "VAR A : INTEGER\nPROCEDURE P; BEGIN END;", {14}},
        ErrorCase{"CommaForSemicolon", "VAR A : INTEGER, B : REAL;", {14}},
        ErrorCase{"BecomesForEqual", "CONST A := 1;", {16}},
        ErrorCase{"UndefinedConstant", "CONST A = B;", {0}},
        ErrorCase{"TypeAsConstant", "CONST A = INTEGER;", {25}},
        ErrorCase{"StringAsConstant", "CONST X = 'AB';", {50}},
        ErrorCase{"NotAType", "TYPE T = 5;", {10}},
        ErrorCase{"ParenthesisForBracket", "TYPE T = ARRAY(1..2] OF INTEGER;", {11}},
        ErrorCase{"MissingClosingBracket", "TYPE T = ARRAY[1..2 OF INTEGER;", {12}},
        ErrorCase{"MissingOf", "TYPE T = ARRAY[1..2] INTEGER;", {8}},
        ErrorCase{"RealBound", "TYPE T = ARRAY[1.5..2] OF INTEGER;", {27}},
        ErrorCase{"BoundsOfDifferentTypes", "TYPE T = ARRAY[1..'A'] OF INTEGER;", {27}},
        ErrorCase{"EmptyRange", "TYPE T = ARRAY[1..0] OF INTEGER;", {27}},
        ErrorCase{"SpacedRange", "TYPE T = ARRAY[1 . . 2] OF INTEGER;", {6, 13, 50, 27}},
        ErrorCase{"UndefinedType", "VAR V : UNKNOWN;", {0}},
        ErrorCase{"VariableAsType", "VAR W : INTEGER; V : W;", {29}},
        ErrorCase{"TypeOfUnknownType", "TYPE T = NIX; VAR V : T;", {0, 30}},
        ErrorCase{"FieldsWithoutSemicolon", "TYPE T = RECORD A : INTEGER B : INTEGER END;", {14}},
        ErrorCase{"DuplicateVariable", "VAR A : INTEGER; A : REAL;", {1}},
        ErrorCase{"DuplicateParameter", "PROCEDURE P(A, A : INTEGER); BEGIN END;", {1}},
        ErrorCase{"ParameterWithoutColon", "PROCEDURE P(A INTEGER); BEGIN END;", {5, 14, 5}},
        ErrorCase{"ParameterOfNoName", "PROCEDURE P(5); BEGIN END;", {7}},
        ErrorCase{"UnclosedParameterList", "PROCEDURE P(A : INTEGER; BEGIN END;", {6, 4, 14}},
        ErrorCase{"ProcedureOfNoName", "PROCEDURE 5; BEGIN END;", {2}},
        ErrorCase{"FunctionWithoutResultType", "FUNCTION F; BEGIN END;", {5}},
        ErrorCase{"FunctionOfUnknownType", "FUNCTION F : NIX; BEGIN END;", {0}},
        ErrorCase{"FunctionOfArrayType",
                  "TYPE A = ARRAY[1..2] OF INTEGER;\nFUNCTION F : A; BEGIN END;",
                  {15}},
        ErrorCase{"FunctionOfVariableType", "VAR X : INTEGER;\nFUNCTION F : X; BEGIN END;", {29}}),
    CaseName());

TEST(Declarations, RoutinesOfTheTemplateDeclaredByTheRobotAreReportedAtItsLastLine) {
    // The template's declarations stand after the robot text: the column is in their line.
    const std::pair<std::string_view, int> cases[] = {{"Target", 17}, {"XX_Score", 19}};
    // Target and XX_Score are declared by the template after the robot text, so the duplicate is
    // found on the robot's last line, 3. The columns differ by 2 because XX_Score is two letters
    // longer than Target.
    for (const auto& [name, column] : cases) {
        const auto run = compile("PROCEDURE " + std::string(name) + ";\nBEGIN\nEND;\n");
        ASSERT_FALSE(run->io.errors.empty()) << name;
        EXPECT_EQ(run->io.errors.front(), (ReportedError{1, 3, column})) << name;
    }
}

TEST(Declarations, CommCannotBeDeclaredAgain) {
    // Names are matched regardless of letter case, so Comm collides with the template's COMM.
    EXPECT_EQ(compile("Comm : INTEGER;")->io.errors, (std::vector<ReportedError>{{1, 1, 5}}));
}

TEST(Declarations, MissingBeginIsReported) {
    const auto run = compile("PROCEDURE P; VAR A : INTEGER;\n  IF TRUE THEN A := 1\nEND;");
    // The IF is first not another declaration (error 6), then not BEGIN (error 56).
    ASSERT_GE(run->io.errors.size(), 2u);
    EXPECT_EQ(run->io.errors[0], (ReportedError{6, 2, 5}));
    EXPECT_EQ(run->io.errors[1], (ReportedError{56, 2, 5}));
}

} // namespace
} // namespace compiler::testing

namespace compiler::testing {
namespace {

// The program heading is the test program's own line 0; these cases put other headings there.
struct HeadingCase {
    std::string_view name;
    std::string_view heading;
    std::vector<int> errors;
    std::string_view screen; // a line the heading writes, if any
};

class Heading : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(Heading, IsCheckedBeforeTheStandardIdentifiersExist) {
    const HeadingCase& c = GetParam();
    std::array<std::string_view, kTemplateLineCount> lines = TestProgramTemplate;
    const std::string line0 = std::string(c.heading) + "  VAR COMM : ARRAY[1..20] OF Integer;";
    // lines holds a string_view into line0, so line0 must outlive the compilation run below.
    lines[0] = line0;
    // An empty robot text compiles without errors under the normal heading, so the errors checked
    // come from the replaced line.
    MemoryCompileIo io("");
    Compilation compilation(io, lines);
    int number = -1, line = 1, column = 1;
    compilation.run("ROBOT.CV", number, line, column);
    std::vector<int> errors;
    for (const ReportedError& e : io.errors)
        errors.push_back(e.number);
    EXPECT_EQ(errors, c.errors) << io.screen;
    // An empty screen line is found at position 0 of any string, so cases without one check only
    // the errors.
    EXPECT_NE(io.screen.find(c.screen), std::string::npos) << io.screen;
}

INSTANTIATE_TEST_SUITE_P(
    Checks, Heading,
    ::testing::Values(HeadingCase{"InputAndOutput", "PROGRAM Test(Input,Output);", {}, ""},
                      HeadingCase{"OutputAlone", "PROGRAM Test(Output);", {}, ""},
                      HeadingCase{"NoOutput", "PROGRAM Test(Input);", {20}, ""},
                      HeadingCase{"DataParameters",
                                  "PROGRAM Test(Output, Robots, More);",
                                  {0},
                                  " DFLAG <- TRUE     ROBOTS    6\r\n"},
                      HeadingCase{"DataParameterWithUnderscore",
                                  "PROGRAM Test(Data_1, Output);",
                                  {},
                                  " DFLAG <- TRUE       DATA    4\r\n"},
                      HeadingCase{"NoParenthesis", "PROGRAM Test Output);", {9, 4, 20, 14}, ""},
                      HeadingCase{"NoName", "PROGRAM (Output);", {2, 14, 56}, ""}),
    CaseName());

} // namespace
} // namespace compiler::testing
