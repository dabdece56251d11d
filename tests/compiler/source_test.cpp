// The test program and the line source: line delivery and numbering, line ends, the echo of
// robot lines, the "TeamAlly" rule, long lines and unreadable robot files.

#include <gtest/gtest.h>

#include "compiler/compiler.h"
#include "tests/compiler/compile_helpers.h"

namespace compiler::testing {
namespace {

TEST(TestProgram, HasItsFixedLinesAndCompilesWithoutARobot) {
    EXPECT_EQ(TestProgramTemplate[0],
              "PROGRAM Test(Input,Output);  VAR COMM : ARRAY[1..20] OF Integer;");
    EXPECT_EQ(TestProgramTemplate[58], "Target;");
    EXPECT_EQ(TestProgramTemplate[64], "END.");
    for (std::string_view line : TestProgramTemplate)
        EXPECT_LE(line.size(), 70u);

    const auto run = compile("");
    // With no robot text, the error outputs keep the values they had on entry: -1, 1, 1.
    EXPECT_EQ(run->errorNumber, -1);
    EXPECT_EQ(run->errorLine, 1);
    EXPECT_EQ(run->errorColumn, 1);
    EXPECT_EQ(run->io.screen, "\r\n\r\n");
    EXPECT_EQ(run->io.listing, "\r\n");
    EXPECT_EQ(run->outcome.status, CompileStatus::Completed);
}

TEST(RobotLines, AreEchoedAndNumberedWithTheCodeCounter) {
    const auto run = compile("PROCEDURE R;\nVAR I : INTEGER;\nBEGIN\n  I := 1;\n  I := 2\nEND;\n");
    EXPECT_EQ(run->errorNumber, -1);
    // Each listing line shows the robot line number from 0, the code counter when the line was
    // read, and the text. "I := 2" shows 3 because the store of "I := 1" was emitted before the
    // line was read. END shows 5 because it is read after the load and literal of "I := 2" but
    // before its store.
    EXPECT_EQ(run->io.listing, "   0      0  PROCEDURE R;\r\n"
                               "   1      0  VAR I : INTEGER;\r\n"
                               "   2      0  BEGIN\r\n"
                               "   3      0    I := 1;\r\n"
                               "   4      3    I := 2\r\n"
                               "   5      5  END;\r\n"
                               "\r\n");
    EXPECT_EQ(
        run->io.screen,
        "PROCEDURE R;\r\nVAR I : INTEGER;\r\nBEGIN\r\n  I := 1;\r\n  I := 2\r\nEND;\r\n\r\n\r\n");
}

TEST(RobotLines, EndWithCrLfLfOrCrAndTheLastNeedsNoLineEnd) {
    for (std::string_view end : {"\r\n", "\n", "\r"}) {
        const std::string text =
            "A : INTEGER;" + std::string(end) + "B : INTEGER;" + std::string(end) + "C : NIX;";
        const auto run = compile(text);
        ASSERT_EQ(run->io.errors.size(), 1u);
        EXPECT_EQ(run->io.errors[0], (ReportedError{0, 3, 8}));
        EXPECT_NE(run->io.listing.find("   2      0  C : NIX;\r\n"), std::string::npos);
    }
}

TEST(RobotLines, CtrlZEndsTheFile) {
    // 0x1A ends the robot text, so whatever follows it is neither compiled nor listed.
    const auto run = compile("A : INTEGER;\r\n\x1a$$$ garbage");
    EXPECT_EQ(run->errorNumber, -1) << run->io.screen;
    EXPECT_EQ(run->io.listing.find("garbage"), std::string::npos);
}

TEST(RobotLines, ErrorsInTheTemplateAfterTheRobotAreReportedAtItsLastLine) {
    // The robot procedure lacks its final END: the template's declarations follow inside it.
    const auto run = compile("PROCEDURE R;\nBEGIN\n  XX_Init;\n");
    ASSERT_FALSE(run->io.errors.empty());
    for (const ReportedError& e : run->io.errors)
        EXPECT_EQ(e.line, 3);
    EXPECT_EQ(run->errorLine, 3);
}

TEST(RobotLines, ErrorsInTemplateLineZeroAreOnLineZero) {
    std::array<std::string_view, kTemplateLineCount> lines = TestProgramTemplate;
    lines[0] = "PROGRAM Test(Input);  VAR COMM : ARRAY[1..20] OF Integer;";
    MemoryCompileIo io("");
    Compilation compilation(io, lines);
    int number = -1, line = 1, column = 1;
    compilation.run("ROBOT.CV", number, line, column);
    EXPECT_EQ(number, 20);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 21);
}

TEST(RobotLines, LongLinesAreCutAfter253CharactersAndEchoedWhole) {
    // 12 + 241 = 253 characters fit, and UNDEFINED_NAME lies past the cut.
    const std::string longLine = "A : INTEGER;" + std::string(241, ' ') + "UNDEFINED_NAME;";
    ASSERT_EQ(longLine.size(), 268u);
    const auto run = compile(longLine + "\nB : NIX;\n");
    ASSERT_EQ(run->io.errors.size(), 2u);
    EXPECT_EQ(run->io.errors[0], (ReportedError{24, 1, 254})) << "the cut is marked";
    EXPECT_EQ(run->io.errors[1].line, 2) << "the text past the cut is not compiled";
    // The listing still echoes all 268 characters.
    EXPECT_NE(run->io.listing.find(longLine + "\r\n"), std::string::npos);
    EXPECT_NE(run->io.screen.find(" line cut after 253 characters\r\n"), std::string::npos);

    const auto exact = compile("A : INTEGER;" + std::string(241, ' '));
    EXPECT_EQ(exact->errorNumber, -1) << "253 characters fit";
}

TEST(RobotLines, HugeLinesAndFilesAreReadThroughABoundedBuffer) {
    // A 200 000-character line is cut once, with a single error 24. The 20 000 comment lines after
    // it are read normally.
    std::string text(200'000, ' ');
    text += "\n";
    for (int i = 0; i < 20'000; ++i)
        text += "{ comment line }\n";
    const auto run = compile(text);
    EXPECT_EQ(run->errorNumbers(), std::vector<int>{24});
    EXPECT_EQ(run->io.errors[0].column, 254);
}

struct TeamAllyCase {
    std::string_view name;
    std::string_view line;
    std::vector<int> errors;
};

class TeamAlly : public ::testing::TestWithParam<TeamAllyCase> {};

TEST_P(TeamAlly, LineIsSkippedAndItsNameFormatChecked) {
    const TeamAllyCase& c = GetParam();
    // A "TeamAlly" line is never compiled; the line after it is, with its own number.
    const auto run = compile("A : INTEGER;\n" + std::string(c.line) + "\nB : NIX;\n");
    std::vector<ReportedError> expected;
    for (int n : c.errors)
        expected.push_back(ReportedError{n, 2, 0});
    expected.push_back(ReportedError{0, 3, 8});
    EXPECT_EQ(run->io.errors, expected) << run->io.screen;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TeamAlly,
    ::testing::Values(TeamAllyCase{"Named", "TeamAlly \"SNIPER\"", {}},
                      TeamAllyCase{"AnyCase", "teamALLY := \"X\" garbage $$$", {}},
                      TeamAllyCase{"InAComment", "{ my TEAMALLY is \"X\" }", {}},
                      TeamAllyCase{"InAString", "S := 'TeamAlly\"\"';", {}},
                      TeamAllyCase{"OneQuote", "TeamAlly \"SNIPER", {40}},
                      TeamAllyCase{"NoQuotes", "TeamAlly SNIPER", {40, 40}}),
    CaseName());

TEST(TeamAllyLines, AreEchoedButTheLineInTheirPlaceHasNoNumber) {
    const auto run = compile("A : INTEGER;\nTeamAlly \"X\"\nB : INTEGER;\nC : INTEGER;\n");
    // The line after TeamAlly is echoed with no number and does not advance the count, so C is
    // numbered 2, not 3.
    EXPECT_EQ(run->io.listing, "   0      0  A : INTEGER;\r\n"
                               "   1      0  TeamAlly \"X\"\r\n"
                               "B : INTEGER;\r\n"
                               "   2      0  C : INTEGER;\r\n"
                               "\r\n");
}

TEST(TeamAllyLines, ABadOneLeavesItsMarkerOpenIntoTheNextListingLine) {
    const auto run = compile("TeamAlly \"X\nB : INTEGER;\n");
    EXPECT_EQ(run->errorNumber, 40);
    EXPECT_EQ(run->errorLine, 1);
    EXPECT_EQ(run->errorColumn, 0);
    // After the bad line, the next listing line starts with the open "[**>" marker in place of its
    // number.
    EXPECT_EQ(run->io.listing, "   0      0  TeamAlly \"X\r\n"
                               "[**>       B : INTEGER;\r\n"
                               "\r\n");
    EXPECT_EQ(run->io.listing.find("ERROR MESSAGE"), std::string::npos) << "no caret, no list";
}

TEST(TeamAllyLines, AsTheLastLineLeaveNothingBehind) {
    const auto run = compile("A : INTEGER;\nTeamAlly \"X\"\n");
    EXPECT_EQ(run->errorNumber, -1);
    // No unnumbered line follows, and the listing ends normally.
    EXPECT_EQ(run->io.listing, "   0      0  A : INTEGER;\r\n   1      0  TeamAlly \"X\"\r\n\r\n");
    // The robot file's last line stays its last line for errors found after it.
    const auto unclosed = compile("PROCEDURE R; BEGIN\nTeamAlly \"X\"\n");
    ASSERT_FALSE(unclosed->io.errors.empty());
    EXPECT_EQ(unclosed->io.errors.front().line, 2);
}

TEST(RobotFile, ThatCannotBeOpenedEndsTheCompileWithAMessage) {
    MemoryCompileIo io("");
    // A robot file that cannot be opened ends the compile.
    io.robotExists = false;
    int number = -1, line = 1, column = 1;
    const CompileOutcome outcome = CompileRobotProgram(io, "NEW.CV", number, line, column);
    EXPECT_EQ(outcome.status, CompileStatus::RobotFileUnreadable);
    // The error number keeps its entry value, -1.
    EXPECT_EQ(number, -1);
    EXPECT_EQ(io.robotName(), "NEW.CV");
    EXPECT_EQ(io.screen, "Cannot open robot file NEW.CV\r\n");
    // Only this message is in the listing, so nothing from an earlier compile remains.
    EXPECT_EQ(io.listing, "Cannot open robot file NEW.CV\r\n")
        << "no listing of an earlier compile";
}

// The first read hands over at most four characters, and every later read returns -1, as a file
// failing partway through would. buffer.first(4) needs a buffer of at least four characters.
class FailingRobot : public MemoryCompileIo {
  public:
    using MemoryCompileIo::MemoryCompileIo;
    std::ptrdiff_t readRobot(std::span<char> buffer) override {
        // reads_ counts reads, so the failure starts on the second one.
        if (reads_++ > 0)
            return -1;
        return MemoryCompileIo::readRobot(buffer.first(4));
    }

  private:
    int reads_ = 0;
};

TEST(RobotFile, ThatFailsWhileBeingReadIsReported) {
    FailingRobot io("A : INTEGER;\n");
    int number = -1, line = 1, column = 1;
    const CompileOutcome outcome = CompileRobotProgram(io, "ROBOT.CV", number, line, column);
    // A read failure is given the same status as a file that cannot be opened.
    EXPECT_EQ(outcome.status, CompileStatus::RobotFileUnreadable);
    EXPECT_NE(io.screen.find("Robot file ROBOT.CV could not be read to its end\r\n"),
              std::string::npos);
}

TEST(ListingFile, ThatCannotBeCreatedLeavesTheCompileRunning) {
    MemoryCompileIo io("A : NIX;");
    // A listing that cannot be created does not stop the compile.
    io.listingWritable = false;
    int number = -1, line = 1, column = 1;
    const CompileOutcome outcome = CompileRobotProgram(io, "ROBOT.CV", number, line, column);
    EXPECT_FALSE(outcome.listingWritten);
    EXPECT_EQ(outcome.status, CompileStatus::Completed);
    // NIX is still found undefined and reported as error 0.
    EXPECT_EQ(number, 0);
    EXPECT_EQ(io.listingName(), "LISTING.TXT");
    EXPECT_TRUE(io.listing.empty());
}

} // namespace
} // namespace compiler::testing
