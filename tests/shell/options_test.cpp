// The robot's option points as the player sets them in Edit / Edit Configuration, the 10-point
// rule, and the option file that Save .CFG Options writes (golden files: the exact bytes are
// what the battle program reads).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/bios/keys.h"
#include "shell/options.h"
#include "tests/shell/shell_session.h"

namespace shell {
namespace {

using platform::bios::Key;
using testing::ShellSession;

// Reads a golden file from CV_SHELL_GOLDEN_DIR as raw bytes, keeping its line ends; a missing file
// fails the test and yields an empty string.
std::string golden(const std::string& name) {
    std::ifstream in(std::filesystem::path(CV_SHELL_GOLDEN_DIR) / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), {}};
}

// The options in the order of the Configuration frame (and of the file).
enum Item { Radar, Fuel, Engine, Armor, Warheads, Bombs, Shielding, Cloaking, Repairing, Save };

// Drives the shell through the keyboard: set and save reopen the Configuration frame each time,
// and file reads the result.
class OptionsTest : public ::testing::Test {
  protected:
    // Harness options go to the session, e.g. a small free-space figure for FullDiskOptionsTest.
    explicit OptionsTest(platform::host::HarnessOptions options = {}) : shell_(options) {}

    // Alt+E, then Edit Configuration: the Configuration frame, whatever was open before.
    void configuration() {
        shell_.pc.press({0x12, false, platform::bios::modifier::kAlt});
        shell_.pc.type("c");
    }
    // Opens the option's submenu and chooses the item whose hot key is the point count.
    void set(Item item, char points) {
        configuration();
        // Home first so the Down count, the enum value, starts at Radar whichever item was
        // highlighted last.
        shell_.pc.press(Key::Home);
        for (int i = 0; i < item; ++i) {
            shell_.pc.press(Key::Down);
        }
        shell_.pc.press(Key::Enter);
        // The option items' hot key is the point digit, so '5' chooses the 5-point item.
        shell_.pc.type(std::string(1, points));
    }
    void save() {
        configuration();
        shell_.pc.press(Key::End); // Save .CFG Options
        shell_.pc.press(Key::Enter);
    }
    std::string file(const char* name) const {
        // "(none)" for a missing file makes a failed comparison show that nothing was written.
        return shell_.pc.fileExists(name) ? shell_.pc.readFile(name) : std::string("(none)");
    }

    ShellSession shell_;
};

TEST_F(OptionsTest, DefaultsSavedAtOnce) {
    shell_.start();
    save();
    // With no robot loaded the file is NONAME.CFG.
    EXPECT_EQ(file("NONAME.CFG"), golden("DEFAULTS.CFG"));
    shell_.quit();
}

TEST_F(OptionsTest, CloakingAndFullRadarWithEverythingElseAtZero) {
    shell_.start();
    // Radar 5 plus Cloaking 5 makes 10 only once the others are zero; Bombs and Repairing stay at
    // their zero defaults, as the totals in the next test show.
    for (const auto& [item, points] : {std::pair{Cloaking, '5'},
                                       {Radar, '5'},
                                       {Fuel, '0'},
                                       {Engine, '0'},
                                       {Armor, '0'},
                                       {Warheads, '0'},
                                       {Shielding, '0'}}) {
        set(item, points);
    }
    save();
    EXPECT_EQ(file("NONAME.CFG"), golden("CLOAKED.CFG"));
    shell_.quit();
}

TEST_F(OptionsTest, TotalOtherThanTenIsRefusedWithAMessage) {
    // An existing file, so the test can see that a refusal leaves it alone.
    shell_.pc.writeFile("NONAME.CFG", "old\r\n");
    shell_.start();
    set(Fuel, '3'); // 11 points
    save();
    EXPECT_EQ(shell_.text(11, 20, 41), "Total Option Points must equal 10 points!");
    shell_.pc.press(Key::Enter);
    EXPECT_EQ(file("NONAME.CFG"), "old\r\n") << "nothing written";
    set(Bombs, '0'); // still 11
    set(Radar, '0'); // 9
    save();
    EXPECT_EQ(shell_.text(11, 20, 41), "Total Option Points must equal 10 points!");
    shell_.pc.press(Key::Escape);
    set(Radar, '1'); // 10: the values chosen before the refusals stand
    save();
    // Defaults with Fuel 3, Bombs 0 and Radar 1: 1 + 3 + 2 + 1 + 1 + 0 + 2 + 0 + 0 = 10, so it is
    // written.
    EXPECT_EQ(file("NONAME.CFG"), "Radar := 1;\r\nFuel := 3;\r\nEngine := 2;\r\nArmor := 1;\r\n"
                                  "Warheads := 1;\r\nBombs := 0;\r\nShielding := 2;\r\n"
                                  "Cloaking := 0;\r\nRepairing := 0;\r\n")
        << "an existing file is overwritten";
    shell_.quit();
}

TEST_F(OptionsTest, RobotFromAnotherDirectoryGetsItsFileHere) {
    // The robot is named in lower case with a backslash and lives in ROBOTS, yet its option file
    // is expected in the current directory with an upper-case name.
    std::filesystem::create_directory(shell_.pc.driveC() / "ROBOTS");
    shell_.pc.writeFile("ROBOTS/HUNTER.CV", "");
    shell_.start("robots\\hunter.cv");
    // Starting with a robot opens it in the editor, which Escape leaves.
    shell_.pc.press(Key::Escape); // out of the editor the robot opened in
    save();
    EXPECT_EQ(file("HUNTER.CFG"), golden("DEFAULTS.CFG"));
    EXPECT_FALSE(shell_.pc.fileExists("ROBOTS/HUNTER.CFG"));
    shell_.quit();
}

TEST_F(OptionsTest, CloseReturnsTheRobotOptionsToTheirDefaults) {
    shell_.start();
    set(Bombs, '2');                                                // 12 points
    shell_.pc.press({0x21, false, platform::bios::modifier::kAlt}); // Alt+F
    shell_.pc.type("n");                                            // New
    shell_.pc.press(Key::Escape);                                   // out of the editor
    shell_.pc.type("fc");                                           // Close
    set(Engine, '2'); // the check mark is on 2 points again, and so is the value
    save();
    EXPECT_EQ(file("NONAME.CFG"), golden("DEFAULTS.CFG"));
    shell_.quit();
}

class FullDiskOptionsTest : public OptionsTest {
  protected:
    // Only 20 bytes free on the first drive.
    FullDiskOptionsTest() : OptionsTest(withFreeBytes(20)) {}
    static platform::host::HarnessOptions withFreeBytes(std::uint64_t bytes) {
        platform::host::HarnessOptions options;
        options.dos.drives[0].freeBytes = bytes;
        return options;
    }
};

TEST_F(FullDiskOptionsTest, FullDiskIsNotReported) {
    shell_.start();
    save();
    // The write stops after the 20 free bytes, and the shell shows nothing and keeps running.
    EXPECT_EQ(file("NONAME.CFG"), golden("DEFAULTS.CFG").substr(0, 20)) << "cut short";
    EXPECT_EQ(shell_.character(11, 20), 176) << "no message";
    EXPECT_TRUE(shell_.pc.running());
    shell_.quit();
}

TEST(OptionFileNameTest, NameBesideTheRobotInTheCurrentDirectory) {
    const struct {
        const char* robot;
        const char* file;
    } cases[] = {
        {"HUNTER.CV", "HUNTER.CFG"},    {"C:\\ROBOTS\\HUNTER.CV", "HUNTER.CFG"},
        {"NONAME.CV", "NONAME.CFG"},    {"A.B.CV", "A.CFG"},
        {"ROBOT", "ROBOT.CFG"},         {"A:HUNTER.CV", "A:HUNTER.CFG"},
        {"C:\\ROBOTS.OLD\\X", "X.CFG"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OptionFileName(c.robot), c.file) << c.robot;
    }
}

// Ids are consecutive from firstId and choose the costs in order, e.g. Cloaking 52 gives 0 and 53
// gives 5. Each option is first set to 99 so the new value must come from the call, and the other
// options must keep their defaults.
TEST(OptionPointsTest, EveryOptionItemSetsItsPointCost) {
    struct Range {
        Option option;
        std::int32_t firstId;
        std::vector<std::int16_t> points;
    };
    const Range ranges[] = {
        {Option::Radar, 21, {0, 1, 2, 3, 4, 5}}, {Option::Fuel, 27, {0, 1, 2, 3, 4, 5}},
        {Option::Engine, 33, {0, 1, 2, 3, 4}},   {Option::Armor, 38, {0, 1, 2}},
        {Option::Warheads, 41, {0, 1, 2}},       {Option::Bombs, 44, {0, 1, 2, 3, 4, 5}},
        {Option::Shielding, 50, {0, 2}},         {Option::Cloaking, 52, {0, 5}},
        {Option::Repairing, 54, {0, 2}},
    };
    for (const auto& r : ranges) {
        for (std::size_t i = 0; i < r.points.size(); ++i) {
            const std::int32_t id = r.firstId + static_cast<std::int32_t>(i);
            OptionPoints points = kDefaultOptionPoints;
            points[r.option] = 99;
            ASSERT_TRUE(SetOptionPoints(points, id)) << id;
            OptionPoints expected = kDefaultOptionPoints;
            expected[r.option] = r.points[i];
            EXPECT_EQ(points.points, expected.points) << id;
        }
    }
    OptionPoints points = kDefaultOptionPoints;
    // Ids of items that set no option, such as Save .CFG Options (20) or Tournament (56), are
    // refused.
    for (const std::int32_t other : {20, 56, 60, 69}) {
        EXPECT_FALSE(SetOptionPoints(points, other)) << other;
    }
    // The defaults already meet the 10-point rule, so saving at once succeeds.
    EXPECT_EQ(TotalOptionPoints(kDefaultOptionPoints), 10);
}

} // namespace
} // namespace shell
