// The editor's search over plain text: each case is a text, a pattern, the option letters as
// typed at the prompt, where the search starts and the part of the text it may match in.

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/toolkit/text_search.h"

namespace platform::toolkit {
namespace {

// A scope end beyond any text, so the default scope covers all of it.
constexpr std::uint32_t kWholeText = 0xFFFFFFFF;

// from is where the search starts and match is the expected offset or none. scope is the range
// [start, end) that a match must lie wholly within.
struct SearchCase {
    const char* what;
    std::string_view text;
    std::string_view pattern;
    std::string_view letters;
    std::uint32_t from;
    std::optional<std::uint32_t> match;
    SearchScope scope{0, kWholeText};
};

class FindText : public ::testing::TestWithParam<SearchCase> {};

// Every case also goes through parseSearchOptions, so the letters are read as the prompt would
// read them.
TEST_P(FindText, FindsTheMatchTheEditorMovesTo) {
    const SearchCase& c = GetParam();
    const SearchOptions options = parseSearchOptions(c.letters);
    EXPECT_EQ(findText(c.text, c.pattern, options, c.from, c.scope), c.match) << c.what;
}

constexpr std::optional<std::uint32_t> kNone = std::nullopt;

// In "go to the goal" the matches of "go" are at 0 and 10. The scope applies whatever the letters:
// in the B-only case, {3, 8} hides the match at 0. In the last case the n just past the scope
// still counts as part of the word.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindText,
    ::testing::Values(
        // Direction and starting place.
        SearchCase{"forwards from the start", "go to the goal", "go", "", 0, 0},
        SearchCase{"forwards from inside the first match", "go to the goal", "go", "", 1, 10},
        SearchCase{"a match at the start place counts", "go to the goal", "go", "", 10, 10},
        SearchCase{"nothing after the last match", "go to the goal", "go", "", 11, kNone},
        SearchCase{"backwards: the last match before the start", "go to the goal", "go", "b", 14,
                   10},
        SearchCase{"backwards: a match at the start place does not count", "go to the goal", "go",
                   "b", 10, 0},
        SearchCase{"backwards from the start finds nothing", "go to the goal", "go", "B", 0, kNone},
        SearchCase{"a start beyond the text searches all of it backwards", "abcabc", "abc", "B",
                   100, 3},
        SearchCase{"a match that runs to the end of the text", "xxab", "ab", "", 0, 2},
        SearchCase{"a pattern longer than the text", "ab", "abc", "", 0, kNone},
        SearchCase{"an empty pattern matches nowhere", "abc", "", "", 0, kNone},
        SearchCase{"a match across a line break", "end\r\nbegin", "d\r\nb", "", 0, 2},
        // Case.
        SearchCase{"case matters without U", "Begin begin", "begin", "", 0, 6},
        SearchCase{"U ignores case", "Begin begin", "BEGIN", "u", 0, 0},
        SearchCase{"U folds a to z only, as DOS does", "caf\x82", "CAF\x90", "U", 0, kNone},
        SearchCase{"U: a character above 7Fh matches itself", "caf\x82", "CAF\x82", "U", 0, 0},
        // Whole words.
        SearchCase{"W skips a match inside a word", "scanner scan", "scan", "W", 0, 8},
        SearchCase{"W skips a match at the end of a word", "rescan scan", "scan", "W", 0, 7},
        SearchCase{"W: digits and '_' are part of a word", "scan1 _scan scan", "scan", "W", 0, 12},
        SearchCase{"W: characters above 7Fh are part of a word", "scan\x82 scan", "scan", "W", 0,
                   6},
        SearchCase{"W: punctuation and line breaks end a word", "(scan)\r\n", "scan", "W", 0, 1},
        SearchCase{"W and U together", "Scanner SCAN", "scan", "WU", 0, 8},
        SearchCase{"W backwards", "scan scanner", "scan", "WB", 12, 0},
        // Scope: only matches wholly inside it.
        SearchCase{"inside the scope", "ab ab ab", "ab", "L", 0, 3, {2, 6}},
        SearchCase{
            "a match running out of the scope is not one", "ab ab ab", "ab", "L", 0, kNone, {2, 4}},
        SearchCase{"backwards inside the scope", "ab ab ab", "ab", "LB", 8, 3, {0, 6}},
        SearchCase{"backwards, a start before the scope finds nothing",
                   "ab ab ab",
                   "ab",
                   "B",
                   2,
                   kNone,
                   {3, 8}},
        SearchCase{"W judges the words around the scope in the whole text",
                   "scanner",
                   "scan",
                   "W",
                   0,
                   kNone,
                   {0, 4}}));

// Letters count in any case and order; other characters, such as X, ? and the space, are ignored.
TEST(SearchOptions, TheLettersOfThePromptInAnyCaseAndOrder) {
    struct Case {
        std::string_view letters;
        SearchOptions options;
    };
    // The all-true entry sets the six fields in declaration order, so the order of names in its
    // letters does not matter.
    const Case cases[] = {
        {"", {}},
        {"U", {.ignoreCase = true}},
        {"w", {.wholeWords = true}},
        {"B", {.backwards = true}},
        {"g", {.wholeText = true}},
        {"L", {.inBlock = true}},
        {"n", {.noAsking = true}},
        {"NLGBWU", {true, true, true, true, true, true}},
        {"X? U", {.ignoreCase = true}},
    };
    // Each field is compared on its own, so a failure names the option that differs.
    for (const Case& c : cases) {
        const SearchOptions got = parseSearchOptions(c.letters);
        SCOPED_TRACE(std::string(c.letters));
        EXPECT_EQ(got.ignoreCase, c.options.ignoreCase);
        EXPECT_EQ(got.wholeWords, c.options.wholeWords);
        EXPECT_EQ(got.backwards, c.options.backwards);
        EXPECT_EQ(got.wholeText, c.options.wholeText);
        EXPECT_EQ(got.inBlock, c.options.inBlock);
        EXPECT_EQ(got.noAsking, c.options.noAsking);
    }
}

} // namespace
} // namespace platform::toolkit
