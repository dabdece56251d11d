/*
 * Checks reading robot option files. ParseOptionFile takes the file text and a name used in
 * messages, and returns either options or an error naming the file and line. ReadOptionFile looks
 * in a directory for the robot's .CFG file in any letter case and falls back to the default
 * options when there is none. The accepted text is nine "Name := n;" lines in a fixed order whose
 * values add up to 10, with some options limited to listed values.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "battle/robot_options.h"

namespace battle {
namespace {

// The defaults laid out with CRLF endings. The values 2+2+2+1+1+0+2+0+0 add up to 10 and must
// parse to a default RobotOptions.
constexpr const char* kDefaultFile =
    "Radar := 2;\r\nFuel := 2;\r\nEngine := 2;\r\nArmor := 1;\r\nWarheads := 1;\r\nBombs := 0;\r\n"
    "Shielding := 2;\r\nCloaking := 0;\r\nRepairing := 0;\r\n";

TEST(OptionFile, TheFileTheShellWritesGivesItsOptions) {
    const OptionFileResult defaults = ParseOptionFile(kDefaultFile, "HUNTER.CFG");
    ASSERT_TRUE(defaults.options) << defaults.error;
    EXPECT_EQ(*defaults.options, RobotOptions{});

    // LF endings and a missing final newline are accepted. Radar 5 plus cloaking 5 makes 10, and
    // cloaking without shielding makes hasCloak true and hasShield false.
    const OptionFileResult cloaked = ParseOptionFile(
        "Radar := 5;\nFuel := 0;\nEngine := 0;\nArmor := 0;\nWarheads := 0;\nBombs := 0;\n"
        "Shielding := 0;\nCloaking := 5;\nRepairing := 0;",
        "SNEAK.CFG");
    ASSERT_TRUE(cloaked.options) << cloaked.error;
    EXPECT_EQ(cloaked.options->radar, 5);
    EXPECT_EQ(cloaked.options->cloaking, 5);
    EXPECT_TRUE(cloaked.options->hasCloak());
    EXPECT_FALSE(cloaked.options->hasShield());
}

// Each case swaps one line of a valid file. Errors are compared by prefix only, so text after the
// expected message is free.
TEST(OptionFile, RefusesWhatTheShellCannotWriteNamingFileAndLine) {
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    const std::string lines[] = {"Radar := 2;",     "Fuel := 2;",     "Engine := 2;",
                                 "Armor := 1;",     "Warheads := 1;", "Bombs := 0;",
                                 "Shielding := 2;", "Cloaking := 0;", "Repairing := 0;"};
    // Replaces the line at zero-based index; the error's line number is index + 1.
    const auto with = [&](int index, const std::string& line) {
        std::string text;
        for (int i = 0; i < 9; ++i)
            text += (i == index ? line : lines[i]) + "\r\n";
        return text;
    };
    const Case cases[] = {
        {"empty file", "", "X.CFG line 1: expected \"Radar := n;\""},
        {"lines out of order", with(0, "Fuel := 2;"), "X.CFG line 1: expected \"Radar := n;\""},
        {"no semicolon", with(2, "Engine := 2"), "X.CFG line 3: expected \"Engine := n;\""},
        {"not a number", with(3, "Armor := one;"), "X.CFG line 4: expected \"Armor := n;\""},
        {"engine out of range", with(2, "Engine := 5;"),
         "X.CFG line 3: Engine must be one of 0, 1, 2, 3, 4"},
        {"shielding is 0 or 2", with(6, "Shielding := 1;"),
         "X.CFG line 7: Shielding must be one of 0, 2"},
        {"cloaking is 0 or 5", with(7, "Cloaking := 2;"),
         "X.CFG line 8: Cloaking must be one of 0, 5"},
        {"total above 10", with(1, "Fuel := 3;"),
         "X.CFG line 9: the options total 11 points, not 10"},
        {"total below 10", with(0, "Radar := 0;"),
         "X.CFG line 9: the options total 8 points, not 10"},
        {"eight lines", with(8, ""), "X.CFG line 9: expected \"Repairing := n;\""},
        {"text after the options", with(0, "Radar := 2;") + "Turbo := 1;\r\n",
         "X.CFG line 10: nothing may follow"},
        {"a negative number", with(0, "Radar := -1;"), "X.CFG line 1: expected \"Radar := n;\""},
    };
    for (const Case& c : cases) {
        const OptionFileResult result = ParseOptionFile(c.text, "X.CFG");
        EXPECT_FALSE(result.options) << c.what;
        EXPECT_TRUE(result.error.starts_with(c.error)) << c.what << ": " << result.error;
    }
}

// Names in upper or lower case, missing or extra blanks around := and the value, and trailing
// blank lines are all accepted.
TEST(OptionFile, LetterCaseAndBlanksAroundTheWordsDoNotMatter) {
    const OptionFileResult result = ParseOptionFile(
        "RADAR:=2;\nfuel  :=  2 ;\nEngine := 2;\nArmor := 1;\nWarheads := 1;\nBombs := 0;\n"
        "Shielding := 2;\nCloaking := 0;\nRepairing := 0;\n\n",
        "X.CFG");
    EXPECT_TRUE(result.options) << result.error;
}

// Starts from an emptied temp directory. With no file the defaults come back, and a lower-case
// hunter.cfg is found for robot HUNTER. Errors name the file as HUNTER.CFG whatever its case on
// disk.
TEST(OptionFile, AMissingFileMeansTheDefaultsAndTheNameMatchesInAnyCase) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "battle_options_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const OptionFileResult missing = ReadOptionFile(dir.string(), "HUNTER");
    ASSERT_TRUE(missing.options);
    EXPECT_EQ(*missing.options, RobotOptions{});

    std::ofstream(dir / "hunter.cfg")
        << "Radar := 5;\nFuel := 2;\nEngine := 2;\nArmor := 1;\nWarheads := 0;\n"
           "Bombs := 0;\nShielding := 0;\nCloaking := 0;\nRepairing := 0;\n";
    const OptionFileResult found = ReadOptionFile(dir.string(), "HUNTER");
    ASSERT_TRUE(found.options) << found.error;
    EXPECT_EQ(found.options->radar, 5);

    std::ofstream(dir / "hunter.cfg") << "Radar := 9;\n";
    EXPECT_TRUE(ReadOptionFile(dir.string(), "HUNTER").error.starts_with("HUNTER.CFG line 1:"));
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace battle
