/*
 * Tests ParseCommandLine on the two forms the battle program accepts: the shell's form, with robot
 * names followed by slash switches, and the headless form, with double-dash options. A parse
 * yields either a line with the robots and settings, or an error stating the reason. The last test
 * matches that error by its prefix.
 */
#include <gtest/gtest.h>

#include "apps/corvatek/command_line.h"

namespace corvatek {
namespace {

// Lets each test pass a braced list of arguments.
ParsedCommandLine Parse(std::vector<std::string> arguments) {
    return ParseCommandLine(arguments);
}

TEST(CommandLine, TakesTheLinesTheShellWrites) {
    const ParsedCommandLine plain = Parse({"HUNTER", "SNIPER"});
    ASSERT_TRUE(plain.line) << plain.error;
    EXPECT_EQ(plain.line->robots, (std::vector<std::string>{"HUNTER", "SNIPER"}));
    // Without /S the speed is 7 and no matches are set, which fits the shell leaving out /S when
    // the speed is 7.
    EXPECT_EQ(plain.line->speed, 7);
    EXPECT_EQ(plain.line->matches, 0);
    EXPECT_FALSE(plain.line->headless);

    const ParsedCommandLine all = Parse({"HUNTER", "Q77", "RONIN", "RONIN2", "/S3", "/O2", "/U"});
    ASSERT_TRUE(all.line) << all.error;
    EXPECT_EQ(all.line->robots.size(), 4u);
    EXPECT_EQ(all.line->speed, 3);
    EXPECT_EQ(all.line->obstructions, 2);
    EXPECT_TRUE(all.line->unlimitedFuel);

    // Lower-case names and switches are accepted, and the .cv extension is dropped. /M alone does
    // not make the run headless.
    const ParsedCommandLine match = Parse({"hunter", "sniper.cv", "/s10", "/m25"});
    ASSERT_TRUE(match.line) << match.error;
    EXPECT_EQ(match.line->robots, (std::vector<std::string>{"HUNTER", "SNIPER"}));
    EXPECT_EQ(match.line->matches, 25);
    EXPECT_FALSE(match.line->headless);
}

TEST(CommandLine, TheHeadlessForm) {
    const ParsedCommandLine line = Parse(
        {"--headless", "--matches", "500", "--seed", "18446744073709551615", "--json", "A", "B"});
    ASSERT_TRUE(line.line) << line.error;
    EXPECT_TRUE(line.line->headless);
    EXPECT_EQ(line.line->matches, 500);
    EXPECT_EQ(*line.line->seed, 18446744073709551615ULL);
    EXPECT_TRUE(line.line->json);

    // --headless with no --matches runs one match.
    const ParsedCommandLine one = Parse({"--headless", "A"});
    ASSERT_TRUE(one.line);
    EXPECT_EQ(one.line->matches, 1);

    // --round-robin implies headless and allows more than four robots.
    const ParsedCommandLine robin =
        Parse({"--round-robin", "--matches", "10", "A", "B", "C", "D", "E"});
    ASSERT_TRUE(robin.line) << robin.error;
    EXPECT_TRUE(robin.line->headless);
    EXPECT_EQ(robin.line->robots.size(), 5u);
}

TEST(CommandLine, RefusesBadArgumentsWithAClearReason) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    const Case cases[] = {
        {{}, "no robots named"},
        {{"/S3"}, "no robots named"},
        {{"A", "B", "C", "D", "E"}, "at most 4 robots fight in one battle (5 named)"},
        {{"A", "/S0"}, "the display speed /S0 must be /S1 to /S10"},
        {{"A", "/S11"}, "the display speed /S11 must be /S1 to /S10"},
        {{"A", "/Sx"}, "the display speed /Sx must be /S1 to /S10"},
        {{"A", "/M0"}, "the number of battles /M0 must be /M1 to /M1000"},
        {{"A", "/O6"}, "the obstructions /O6 must be /O0 to /O5"},
        {{"A", "/U1"}, "unknown switch /U1"},
        {{"A", "/X"}, "unknown switch /X"},
        {{"A", "--fast"}, "unknown option --fast"},
        {{"A", "--matches"}, "--matches needs a number"},
        {{"A", "--matches", "0"}, "--matches needs a number from 1 to 1000000, not \"0\""},
        {{"A", "--seed", "-4"}, "--seed needs a whole number from 0 up, not \"-4\""},
        {{"A", "--threads", "many"}, "--threads needs a number from 1 to 256, not \"many\""},
        {{"--round-robin", "A"}, "a round robin needs 2 robots or more"},
        {{"ROBOTS/HUNTER"}, "\"ROBOTS/HUNTER\" is not a robot name"},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = Parse(c.arguments);
        EXPECT_FALSE(parsed.line) << c.error;
        // Only the start of the message is compared, so the parser may add detail after it.
        EXPECT_TRUE(parsed.error.starts_with(c.error)) << parsed.error;
    }
}

} // namespace
} // namespace corvatek
