// The compile as a whole: its results, the error marks and messages, the error list, the
// storage check, the stop on a full table, and the golden listings.

#include <gtest/gtest.h>

#include "compiler/compiler.h"
#include "tests/compiler/compile_helpers.h"
#include "tests/support/read_file.h"

namespace compiler::testing {
namespace {

// A correct compile sets the error number to -1 but leaves the caller's line and column as they
// were passed, so the start values 7, 3 and 4 would show any write.
TEST(Results, OfACorrectRobotLeaveTheCallersPlaceAlone) {
    MemoryCompileIo io("PROCEDURE R; BEGIN END;");
    int number = 7, line = 3, column = 4;
    const CompileOutcome outcome = CompileRobotProgram(io, "ROBOT.CV", number, line, column);
    EXPECT_EQ(outcome.status, CompileStatus::Completed);
    EXPECT_TRUE(outcome.listingWritten);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(column, 4);
    EXPECT_EQ(io.robotName(), "ROBOT.CV");
    EXPECT_EQ(io.listingName(), "LISTING.TXT");
    // The listing numbers robot lines from 0, ends each line with CR LF, and here adds one empty
    // line after the source.
    EXPECT_EQ(io.listing, "   0      0  PROCEDURE R; BEGIN END;\r\n\r\n");
}

TEST(Results, NameTheFirstErrorReported) {
    const auto run = compile("A : NIX;\nB : INTEGER\nBEGIN");
    EXPECT_EQ(run->errorNumber, 0);
    EXPECT_EQ(run->errorLine, 1);
    EXPECT_EQ(run->errorColumn, 8);
    EXPECT_GT(run->io.errors.size(), 1u);
}

TEST(ErrorMarks, FourColumnsApartBothGetCaretsAndJoinTheList) {
    // A mark takes three columns ("^ 0"): the next one must stand beyond them.
    const auto run = compile(robot("VAR I : INTEGER;", "I := U + V"));
    // U ends at column 6 and V at column 10, so the errors stand at 7 and 11.
    ASSERT_EQ(run->io.errors.size(), 2u);
    EXPECT_EQ(run->io.errors[0], (ReportedError{0, 4, 7}));
    EXPECT_EQ(run->io.errors[1], (ReportedError{0, 4, 11}));
    // A caret goes at position 12 plus its column. Column 7 goes to 19, and its mark fills 19 to
    // 21. Column 11 goes to 23, one blank later.
    EXPECT_NE(run->io.listing.find("   3      0  I := U + V\r\n"
                                   "[**>              ^ 0 ^ 0\r\n"),
              std::string::npos)
        << run->io.listing;
    EXPECT_NE(run->io.listing.find("\r\n ERROR MESSAGE(S)\r\n 0  UNDEFINED IDENTIFIER\r\n"),
              std::string::npos);
}

TEST(ErrorMarks, NotBeyondTheLastMarkTheErrorHasNoCaretAndIsNotListed) {
    // The tab gives error 60 at column 6, and error 24 at column 7 where a symbol is wanted;
    // then error 46 at column 18 stands beyond the first mark.
    const auto run = compile(robot("VAR B : BOOLEAN;", "B := \tTRUE; B:=1; XX_Init"));
    // Error 24 at column 7 would fall at position 19, inside the first mark's positions 18 to 20,
    // so it gets no caret. Error 46 at column 18 goes to position 30.
    EXPECT_EQ(run->io.errors, (std::vector<ReportedError>{{60, 4, 6}, {24, 4, 7}, {46, 4, 18}}));
    EXPECT_NE(run->io.listing.find("   3      0  B := \tTRUE; B:=1; XX_Init\r\n[**>       " +
                                   std::string(6, ' ') + "^60" + std::string(9, ' ') + "^46\r\n"),
              std::string::npos)
        << run->io.listing;
    // Only marked errors are listed, in rising number order, with the number right-aligned in two
    // columns.
    EXPECT_NE(run->io.listing.find("\r\n ERROR MESSAGE(S)\r\n46  TYPES MUST MATCH IN AN "
                                   "ASSIGNMENT\r\n60  CONTROL CHARACTER PRESENT IN SOURCE \r\n"),
              std::string::npos)
        << run->io.listing;
    // On the screen every error has its message line, and a further mark starts a new line
    // without the prefix.
    EXPECT_NE(run->io.screen.find("B := \tTRUE; B:=1; XX_Init\r\n"
                                  "[**>             ^60\r\n"
                                  "CONTROL CHARACTER PRESENT IN SOURCE  4 6\r\n"
                                  "\r\n"
                                  "ILLEGAL CHARACTER 4 7\r\n"
                                  " char is :: 9\r\n"
                                  "         ^46\r\n"
                                  "TYPES MUST MATCH IN AN ASSIGNMENT 4 18\r\n"
                                  "\r\n"
                                  "END;\r\n"),
              std::string::npos)
        << run->io.screen;
}

// The ';' is at column 23, so the blanks after the caret at 21 to 23 run on to position 35, which
// is 12 plus 23.
TEST(ErrorMarks, ArePaddedWithBlanksOverSkippedSymbols) {
    const auto run = compile(robot("", "WRITELN('Hello', 1, 2);"));
    // Error 0 once "(" is scanned (column 9), error 14 there too without a caret, then the
    // skipped symbols up to the ";" are covered with blanks.
    EXPECT_NE(run->io.listing.find("   3      0  WRITELN('Hello', 1, 2);\r\n[**>       " +
                                   std::string(9, ' ') + "^ 0" + std::string(12, ' ') + "\r\n"),
              std::string::npos)
        << run->io.listing;
}

// A TeamAlly line error is reported as 40 at column 0, and as the only error it brings no error
// list to the screen.
TEST(ErrorList, IsNotWrittenForATeamAllyErrorAlone) {
    const auto run = compile("TeamAlly SNIPER\"\n");
    EXPECT_EQ(run->errorNumber, 40);
    EXPECT_EQ(run->errorColumn, 0);
    EXPECT_EQ(run->io.screen.find("ERROR MESSAGE"), std::string::npos);
}

// 475 array cells plus the template's 25 make 500 and compile cleanly. One more cell gives error
// 49.
TEST(StorageCheck, CountsTheTemplatesOwnTwentyFiveCells) {
    EXPECT_EQ(compile("G : ARRAY[1..475] OF INTEGER;")->errorNumber, -1);
    const auto over = compile("G : ARRAY[1..476] OF INTEGER;");
    EXPECT_EQ(over->errorNumber, 49);
    EXPECT_NE(over->io.listing.find("49  THE PROGRAM REQUIRES TOO MUCH STORAGE\r\n"),
              std::string::npos);
}

TEST(SourceEnd, AnUnclosedCommentEndsTheCompileWithError22) {
    const auto run = compile("PROCEDURE R; BEGIN END;\n(* never closed\n");
    EXPECT_EQ(run->outcome.status, CompileStatus::Completed);
    EXPECT_EQ(run->errorNumbers(), std::vector<int>{22});
    EXPECT_EQ(run->errorLine, 2);
    EXPECT_NE(run->io.listing.find("22  EXPECT PERIOD"), std::string::npos) << run->io.listing;
}

TEST(SourceEnd, SymbolsWantedAfterTheLastLineEndTheCompileWithError22) {
    std::array<std::string_view, kTemplateLineCount> lines = TestProgramTemplate;
    lines[64] = "END"; // the main block's check wants one more symbol
    MemoryCompileIo io("");
    Compilation compilation(io, lines);
    int number = -1, line = 1, column = 1;
    const CompileOutcome outcome = compilation.run("ROBOT.CV", number, line, column);
    EXPECT_EQ(outcome.status, CompileStatus::Completed);
    EXPECT_EQ(io.errors, (std::vector<ReportedError>{{22, 0, 4}}));
    EXPECT_EQ(compilation.code().instructions().back(), xxFinal())
        << "XX_Final is the last: no halt after the end";
}

// NIX gives error 0 first, and then forty real constants overflow the REALS table. Listing and
// screen both end with the error list, the table message and the fatal line. The first error's
// number and line are kept.
TEST(FatalStop, WritesTheErrorListThenTheStopAndKeepsTheResultsSoFar) {
    std::string text = "A : NIX;\nPROCEDURE R;\nCONST\n";
    for (int i = 1; i <= 40; ++i)
        text += "C" + std::to_string(i) + " = " + std::to_string(i) + ".5;\n";
    const auto run = compile(text);
    EXPECT_EQ(run->outcome.status, CompileStatus::TableFull);
    EXPECT_EQ(run->outcome.fullTable, "REALS");
    EXPECT_EQ(run->errorNumber, 0);
    EXPECT_EQ(run->errorLine, 1);
    const std::string ending = "\r\n ERROR MESSAGE(S)\r\n 0  UNDEFINED IDENTIFIER\r\n"
                               "\r\nCOMPILER TABLE for REALS is too SMALL\r\n\r\n\r\n"
                               " FATAL termination of Corvatek\r\n";
    EXPECT_TRUE(run->io.listing.ends_with(ending)) << run->io.listing;
    EXPECT_TRUE(run->io.screen.ends_with(ending)) << run->io.screen;
}

TEST(FatalStop, WithoutEarlierErrorsLeavesTheNumberAtMinusOne) {
    std::string text = "PROCEDURE R;\nTYPE\n";
    for (int i = 1; i <= 60; ++i)
        text += "A" + std::to_string(i) + " = ARRAY[1..2] OF INTEGER;\n";
    const auto run = compile(text);
    EXPECT_EQ(run->outcome.status, CompileStatus::TableFull);
    EXPECT_EQ(run->errorNumber, -1) << "the outcome, not the number, tells of the stop";
    EXPECT_TRUE(run->io.listing.ends_with("  61      0  A60 = ARRAY[1..2] OF INTEGER;\r\n"
                                          "\r\nCOMPILER TABLE for ARRAYS is too SMALL\r\n\r\n\r\n"
                                          " FATAL termination of Corvatek\r\n"))
        << run->io.listing;
}

// The golden files: a robot (NAME.CV), its listing (NAME.TXT) and its screen output (NAME.SCR).
using test_support::readFile;

class Golden : public ::testing::TestWithParam<std::string_view> {};

// Each base name is joined to CV_GOLDEN_DIR, and the compiled listing and screen text must equal
// the .TXT and .SCR files exactly.
TEST_P(Golden, ListingAndScreenAreByteForByte) {
    const std::string base = std::string(CV_GOLDEN_DIR) + "/" + std::string(GetParam());
    const auto run = compile(readFile(base + ".CV"));
    EXPECT_EQ(run->io.listing, readFile(base + ".TXT"));
    EXPECT_EQ(run->io.screen, readFile(base + ".SCR"));
}

INSTANTIATE_TEST_SUITE_P(Robots, Golden, ::testing::Values("GOOD", "ERRORS", "ALLY", "FATAL"));

} // namespace
} // namespace compiler::testing
