// Compiling robots for battle: which procedure is the robot, the compiler's messages for a robot
// that does not compile, the ally's name, and source lines by code address.

#include <gtest/gtest.h>

#include "battle/robot_code.h"
#include "tests/battle/probe_world.h"

namespace battle::testing {
namespace {

TEST(CompileRobot, PlaceholderCompiles) {
    const CompiledRobot robot = CompileRobot("hunter", robotText("", "DRIVE(1, 2)"));
    ASSERT_TRUE(robot.code) << robot.messages;
    EXPECT_EQ(robot.code->name, "HUNTER");
}

} // namespace
} // namespace battle::testing
