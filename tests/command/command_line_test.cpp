// The command processor's own command line, and how a command line is cut into redirections
// and pipeline stages before anything runs.

#include <gtest/gtest.h>

#include "platform/command/options.h"
#include "platform/command/redirection.h"

namespace platform::command {
namespace {

// Switches may be lower case or run together without spaces, and an /E size outside its range is
// brought back into it: 10 becomes 160 and 99999 becomes 32768. Everything after /C is the command
// word for word, later switches and double spaces included; "/Cver" needs no space, and a bare /C
// gives an empty command rather than none.
TEST(CommandProcessorOptions, ReadAsTyped) {
    struct Case {
        std::string_view tail;
        bool permanent;
        std::optional<std::string> command;
        std::uint16_t environmentBytes;
    };
    const Case cases[] = {
        {"", false, std::nullopt, 256},
        {" /p", true, std::nullopt, 256},
        {"/P/E:512", true, std::nullopt, 512},
        {"/E:10", false, std::nullopt, 160},
        {"/E:99999", false, std::nullopt, 32768},
        {"/C dir  a:", false, "dir  a:", 256},
        {"/P /c echo /P /E:512", true, "echo /P /E:512", 256},
        {"/Cver", false, "ver", 256},
        {"/C", false, "", 256},
    };
    for (const auto& c : cases) {
        const Options o = parseOptions(c.tail);
        EXPECT_EQ(o.permanent, c.permanent) << c.tail;
        EXPECT_EQ(o.command, c.command) << c.tail;
        EXPECT_EQ(o.environmentBytes, c.environmentBytes) << c.tail;
    }
}

TEST(Redirections, AreTakenOutOfTheCommand) {
    struct Case {
        std::string_view line;
        std::optional<RedirectedCommand> parsed;
    };
    const Case cases[] = {
        {"DIR", RedirectedCommand{"DIR", {}}},
        {"DIR >OUT.TXT", RedirectedCommand{"DIR ", {{1, "OUT.TXT", false}}}},
        {"DIR >> LOG", RedirectedCommand{"DIR ", {{1, "LOG", true}}}},
        {"SORT<IN>OUT", RedirectedCommand{"SORT", {{0, "IN", false}, {1, "OUT", false}}}},
        {"TYPE <A.TXT X", RedirectedCommand{"TYPE  X", {{0, "A.TXT", false}}}},
        {"DIR >", std::nullopt},
        {"DIR > <IN", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseRedirections(c.line), c.parsed) << c.line;
    }
}

// Stages are trimmed but keep their inner quotes; an empty stage at either end or between two bars
// rejects the whole line.
TEST(Pipelines, AreCutIntoTrimmedStages) {
    using Stages = std::vector<std::string>;
    struct Case {
        std::string_view line;
        std::optional<Stages> stages;
    };
    const Case cases[] = {
        {"DIR", Stages{"DIR"}},
        {"DIR | SORT", Stages{"DIR", "SORT"}},
        {"TYPE A|FIND \"X\" |  MORE ", Stages{"TYPE A", "FIND \"X\"", "MORE"}},
        {"DIR |", std::nullopt},
        {"| SORT", std::nullopt},
        {"DIR || SORT", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pipelineStages(c.line), c.stages) << c.line;
    }
}

} // namespace
} // namespace platform::command
