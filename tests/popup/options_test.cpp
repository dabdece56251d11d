// The command line of hopout: each option's effect and each error, read as hopout reads them.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "popup/options.h"

namespace popup {
namespace {

using Action = ParsedOptions::Action;

// One command line and what ParseOptions must make of it: the action, the parameter it names as
// offending (empty when there is none), and an optional check run on the Settings it filled.
struct Case {
    std::vector<std::string> parameters;
    Action action;
    std::string offending;
    std::function<void(const Settings&)> check;
};

// Parses into default-constructed Settings, so each check sees the defaults plus only the effects
// of these parameters. The parameters are joined by spaces to label any failure.
void run(const Case& c) {
    Settings s;
    const ParsedOptions result = ParseOptions(c.parameters, s);
    std::string line;
    for (const auto& p : c.parameters) {
        line += p + " ";
    }
    EXPECT_EQ(result.action, c.action) << line;
    EXPECT_EQ(result.offending, c.offending) << line;
    if (c.check) {
        c.check(s);
    }
}

// With no parameters the parse still asks to go resident, and the settings below keep their
// defaults.
TEST(Options, NoneLeavesTheDefaults) {
    run({{}, Action::GoResident, "", [](const Settings& s) {
             EXPECT_EQ(s.HotKey, 0x0844);
             EXPECT_EQ(s.SwapDirectory, "C:\\");
             EXPECT_TRUE(s.ShowSwapMessage);
             EXPECT_TRUE(s.MouseManagementOn);
             EXPECT_EQ(s.ShellFreeParagraphs, 65535);
             EXPECT_TRUE(s.ResidentEmsAllowed);
             EXPECT_FALSE(s.ResidentXmsAllowed);
             EXPECT_TRUE(s.ResidentPreferEms);
             EXPECT_TRUE(s.ShellSwapEmsAllowed);
             EXPECT_FALSE(s.ShellSwapXmsAllowed);
             EXPECT_TRUE(s.ShellSwapPreferEms);
             EXPECT_TRUE(s.ShellSwapHidden);
             EXPECT_FALSE(s.SingleSwapFile);
             EXPECT_TRUE(s.swapFilesHidden);
         }});
}

// Each case starts from the defaults, so its check shows what one option, or one order of options,
// changes.
TEST(Options, EachOptionChangesItsSettings) {
    const std::vector<Case> cases = {
        {{"/1"}, Action::GoResident, "", [](const Settings& s) { EXPECT_TRUE(s.SingleSwapFile); }},
        {{"/a"},
         Action::GoResident,
         "",
         [](const Settings& s) {
             EXPECT_FALSE(s.swapFilesHidden);
             EXPECT_FALSE(s.ShellSwapHidden);
         }},
        {{"/D"},
         Action::GoResident,
         "",
         [](const Settings& s) {
             // /D turns off both memory media for the resident image and for the shell swap, which
             // leaves the disk.
             EXPECT_FALSE(s.ResidentEmsAllowed || s.ResidentXmsAllowed || s.ShellSwapEmsAllowed ||
                          s.ShellSwapXmsAllowed);
         }},
        {{"/k"},
         Action::GoResident,
         "",
         [](const Settings& s) { EXPECT_FALSE(s.MouseManagementOn); }},
        {{"/M"},
         Action::GoResident,
         "",
         [](const Settings& s) { EXPECT_FALSE(s.ShowSwapMessage); }},
        {{"/X"},
         Action::GoResident,
         "",
         [](const Settings& s) {
             // /X allows extended memory for both the image and the shell swap, and drops the
             // preference for expanded memory without forbidding it.
             EXPECT_TRUE(s.ResidentXmsAllowed && s.ShellSwapXmsAllowed);
             EXPECT_FALSE(s.ResidentPreferEms || s.ShellSwapPreferEms);
             EXPECT_TRUE(s.ResidentEmsAllowed && s.ShellSwapEmsAllowed);
         }},
        // /D /X leaves extended memory as the only memory medium; /X /D leaves the disk.
        {{"/D", "/X"},
         Action::GoResident,
         "",
         [](const Settings& s) {
             EXPECT_FALSE(s.ResidentEmsAllowed);
             EXPECT_TRUE(s.ResidentXmsAllowed);
         }},
        {{"/X", "/D"},
         Action::GoResident,
         "",
         [](const Settings& s) { EXPECT_FALSE(s.ResidentEmsAllowed || s.ResidentXmsAllowed); }},
        {{"/s", "d:\\swap"},
         Action::GoResident,
         "",
         [](const Settings& s) { EXPECT_EQ(s.SwapDirectory, "D:\\SWAP\\"); }},
        {{"/S", "D:"},
         Action::GoResident,
         "",
         [](const Settings& s) { EXPECT_EQ(s.SwapDirectory, "D:"); }},
        {{"/S", "C:\\TMP\\"},
         Action::GoResident,
         "",
         [](const Settings& s) { EXPECT_EQ(s.SwapDirectory, "C:\\TMP\\"); }},
        {{"/S", std::string(66, 'A')},
         Action::GoResident,
         "",
         [](const Settings& s) { EXPECT_EQ(s.SwapDirectory, std::string(66, 'A') + "\\"); }},
        {{"/M", "/S", "A:", "/S", "B:"},
         Action::GoResident,
         "",
         [](const Settings& s) { EXPECT_EQ(s.SwapDirectory, "B:"); }},
    };
    // The swap directory cases show these rules: the path is uppercased and gets a trailing
    // backslash (d:\swap becomes D:\SWAP\); a bare drive D: is kept as it is; an existing trailing
    // backslash is not doubled; 66 characters are accepted and become 67 with the backslash; a
    // later /S replaces an earlier one.
    for (const Case& c : cases) {
        run(c);
    }
}

// The /F argument is in kilobytes and is stored in 16-byte paragraphs, so within the limits
// paragraphs = KB × 64: 30 gives 30720 / 16 = 1920. Below 30000 bytes it is raised to 30000 / 16 =
// 1875, and above 1048560 bytes it ends as 65535.
TEST(Options, FreeMemoryForTheShellIsClampedAndCountedInParagraphs) {
    const std::vector<std::pair<std::string, std::uint16_t>> cases = {
        {"10", 1875},       // 10240 bytes, raised to 30000
        {"-5", 1875},       // negative: raised
        {"30", 1920},       // 30720 bytes
        {"64", 4096},       //
        {"$40", 4096},      // hexadecimal
        {"1023", 65472},    //
        {"2000", 65535},    // lowered to 1048560 bytes
        {"5000000", 65535}, // far beyond: still "all", never wrapped round to the minimum
    };
    for (const auto& [argument, paragraphs] : cases) {
        run({{"/F", argument}, Action::GoResident, "", [&, p = paragraphs](const Settings& s) {
                 EXPECT_EQ(s.ShellFreeParagraphs, p) << argument;
             }});
    }
}

// The argument is always read as hexadecimal, so 59 gives 0x0059 and not decimal 59. Case does not
// matter, and 1FFFF ends as 0xFFFF.
TEST(Options, TheHotKeyIsHexadecimalWithOrWithoutTheDollar) {
    const std::vector<std::pair<std::string, std::uint16_t>> cases = {
        {"3B", 0x003B}, {"$0844", 0x0844}, {"844", 0x0844},  {"0", 0x0000},
        {"59", 0x0059}, {"1FFFF", 0xFFFF}, {"ff3b", 0xFF3B},
    };
    for (const auto& [argument, key] : cases) {
        run({{"/H", argument}, Action::GoResident, "", [&, k = key](const Settings& s) {
                 EXPECT_EQ(s.HotKey, k) << argument;
             }});
    }
}

// /U and /? end the parse where they stand: parameters after them, even an unknown /Z, are not
// read, while options before them still take effect. An error met first still wins, as /Z /?
// shows.
TEST(Options, UnloadAndHelpActWhereTheyStand) {
    run({{"/U"}, Action::Unload, "", nullptr});
    run({{"/?"}, Action::Help, "", nullptr});
    run({{"/?", "/Z"}, Action::Help, "", nullptr});
    run({{"/M", "/U", "/Z"}, Action::Unload, "", [](const Settings& s) {
             EXPECT_FALSE(s.ShowSwapMessage);
         }});
    run({{"/Z", "/?"}, Action::Error, "/Z", nullptr});
}

// The offending text is reported uppercased (/z as /Z, 12x as 12X). A missing or empty argument
// names its option. A bad /H argument is reported with a $ before it. 67 characters is one too
// many for a swap directory. Options run together or without a slash are not recognised.
TEST(Options, ErrorsNameTheOffendingParameter) {
    const std::vector<Case> cases = {
        {{"/Z"}, Action::Error, "/Z", nullptr},
        {{"/z"}, Action::Error, "/Z", nullptr},
        {{"-M"}, Action::Error, "-M", nullptr},
        {{"M"}, Action::Error, "M", nullptr},
        {{"/M/K"}, Action::Error, "/M/K", nullptr},
        {{"/"}, Action::Error, "/", nullptr},
        {{"/F"}, Action::Error, "/F", nullptr},
        {{"/H"}, Action::Error, "/H", nullptr},
        {{"/M", "/S"}, Action::Error, "/S", nullptr},
        {{"/F", "12x"}, Action::Error, "12X", nullptr},
        {{"/F", "$"}, Action::Error, "$", nullptr},
        {{"/H", "QQ"}, Action::Error, "$QQ", nullptr},
        {{"/H", "-5"}, Action::Error, "$-5", nullptr},
        {{"/S", std::string(67, 'b')}, Action::Error, std::string(67, 'B'), nullptr},
        {{"/S", ""}, Action::Error, "/S", nullptr},
    };
    for (const Case& c : cases) {
        run(c);
    }
}

// ReadLongInt accepts decimal with an optional sign within the 32-bit signed range, or $ and hex
// digits whose 32 bits are taken as they are ($FFFFFFFF is -1). It returns nullopt for empty text,
// a lone sign or $, spaces, trailing letters and values out of range.
TEST(Options, LongIntegersAsTheOptionsReadThem) {
    const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {
        {"0", 0},
        {"+12", 12},
        {"-12", -12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"$7FFFFFFF", INT32_MAX},
        {"$FFFFFFFF", -1},
        {"$100000000", std::nullopt},
        {"$", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
        {"$G", std::nullopt},
        {"12K", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ReadLongInt(text), value) << text;
    }
}

// The help is twelve C strings: the heading first and the /? line last.
TEST(Options, TheHelpHasTwelveLines) {
    const auto help = OptionHelp();
    ASSERT_EQ(help.size(), 12u);
    EXPECT_STREQ(help[0], "Command line options:");
    EXPECT_STREQ(help[11], "  /?         show these command line options");
}

} // namespace
} // namespace popup
