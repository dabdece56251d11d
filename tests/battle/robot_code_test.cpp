// Compiling robots for battle: which procedure is the robot, the compiler's messages for a robot
// that does not compile, and the ally's name.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "battle/robot_code.h"
#include "compiler/compiler.h"
#include "compiler/memory_io.h"
#include "tests/battle/probe_world.h"
#include "tests/support/read_file.h"

namespace battle::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(CompileRobot, TheRobotIsTheLastTopLevelProcedureWithoutParameters) {
    ProbeWorld world;
    ProbeRun run;
    runToEnd(run, world,
             "PROCEDURE First; BEGIN DRIVE(1, 1) END;\n"
             "PROCEDURE Second;\n"
             " PROCEDURE Inner; BEGIN DRIVE(1, 3) END;\n"
             "BEGIN DRIVE(1, 2) END;\n"
             "PROCEDURE Helper(N : INTEGER); BEGIN DRIVE(1, N) END;\n"
             "FUNCTION Value : INTEGER; BEGIN Value := 4 END;\n");
    EXPECT_EQ(run.robot.code->name, "TESTBOT");
    EXPECT_THAT(world.reported(), ElementsAre(2));
}

TEST(CompileRobot, AFileWithoutARobotProcedureHasNoCode) {
    const CompiledRobot robot =
        CompileRobot("Lonely", "PROCEDURE Helper(N : INTEGER); BEGIN DRIVE(1, N) END;\n");
    EXPECT_FALSE(robot.code);
    EXPECT_THAT(robot.messages, HasSubstr("LONELY.CV declares no robot"));
}

TEST(CompileRobot, ARobotWithErrorsGetsTheCompilersMessagesAndNoCode) {
    const CompiledRobot robot = CompileRobot("Broken", "PROCEDURE R;\nBEGIN\n DRIVE(1, X)\nEND;\n");
    EXPECT_FALSE(robot.code);
    EXPECT_THAT(robot.messages, HasSubstr(" DRIVE(1, X)\n[**> "));
    EXPECT_THAT(robot.messages, HasSubstr("UNDEFINED IDENTIFIER 3 12\n"));
    EXPECT_THAT(robot.messages, HasSubstr(" 0  UNDEFINED IDENTIFIER\n"));
}

// The battle program differs from the test program only after the robot's text, so the robot's
// lines, marks and messages are those of the test compile.
TEST(CompileRobot, EchoesTheRobotAsTheTestCompileDoes) {
    const std::string text = "PROCEDURE R;\nVAR I : INTEGER;\nBEGIN\n I := 'A';\n I := 1 2\nEND;\n";
    compiler::MemoryCompileIo io(text);
    int number = -1;
    int line = 1;
    int column = 1;
    compiler::CompileRobotProgram(io, "R.CV", number, line, column);
    std::string testCompile;
    for (char c : io.screen) {
        if (c != '\r') {
            testCompile += c;
        }
    }
    const std::string robotPart = testCompile.substr(0, testCompile.find("END;\n") + 5);
    const CompiledRobot robot = CompileRobot("R", text);
    EXPECT_EQ(robot.messages.substr(0, robotPart.size()), robotPart);
    EXPECT_THAT(robotPart, HasSubstr("TYPES MUST MATCH IN AN ASSIGNMENT 4 11"));
}

TEST(CompileRobot, TheTeamAllyLineNamesTheAlly) {
    const CompiledRobot withAlly =
        CompileRobot("Hunter", "{ TeamAlly \"Sniper\" }\n" + robotText("", "DRIVE(1, COMM[1])"));
    ASSERT_TRUE(withAlly.code) << withAlly.messages;
    EXPECT_EQ(withAlly.ally, "SNIPER");
    const CompiledRobot alone = CompileRobot("Hunter", robotText("", "DRIVE(1, 2)"));
    EXPECT_EQ(alone.ally, "");
}

// Compiling for battle leaves nothing behind that would change the test compile: the compiler's
// golden robots still give their listings and screens byte for byte.
class TestCompileAfterBattle : public ::testing::TestWithParam<std::string_view> {};

TEST_P(TestCompileAfterBattle, GivesTheGoldenListingAndScreen) {
    const std::string base = std::string(CV_GOLDEN_DIR) + "/" + std::string(GetParam());
    const std::string text = test_support::readFile(base + ".CV");
    ASSERT_FALSE(text.empty());
    const CompiledRobot robot = CompileRobot(GetParam(), text);
    EXPECT_EQ(robot.code != nullptr, GetParam() == "GOOD") << robot.messages;
    compiler::MemoryCompileIo io(text);
    int number = -1;
    int line = 1;
    int column = 1;
    compiler::CompileRobotProgram(io, "ROBOT.CV", number, line, column);
    EXPECT_EQ(io.listing, test_support::readFile(base + ".TXT"));
    EXPECT_EQ(io.screen, test_support::readFile(base + ".SCR"));
}

INSTANTIATE_TEST_SUITE_P(Robots, TestCompileAfterBattle,
                         ::testing::Values("GOOD", "ERRORS", "ALLY", "FATAL"));

} // namespace
} // namespace battle::testing
