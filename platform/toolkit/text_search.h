#pragma once
// The editor's search, apart from the editor: where a pattern occurs in a text, with the options
// the find and replace prompts take. Positions count bytes from the start of the text.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::toolkit {

// The option letters typed at the find and replace prompts (any case, any order; others are
// ignored): U ignores case, W matches whole words only, B searches backwards, G goes through
// the whole text from its start (its end, backwards), L only inside the marked block, and N
// replaces without asking.
struct SearchOptions {
    bool ignoreCase = false;
    bool wholeWords = false;
    bool backwards = false;
    bool wholeText = false;
    bool inBlock = false;
    bool noAsking = false;
};
SearchOptions parseSearchOptions(std::string_view letters);

// Letters, digits, '_' and every character above 7Fh: what the editor's word commands and a
// whole-word match take as a word.
constexpr bool isWordCharacter(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           c >= 0x80;
}

// The part of the text a search may match in: [begin, end).
struct SearchScope {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};

// The next match of `pattern` inside `scope` of `text`: forwards the first that starts at or
// after `from`, backwards the last that starts before it. Case is compared by DOS's upper-case
// rule; a whole word is judged against the characters beside the match in the whole text, not
// only in the scope. An empty pattern matches nowhere.
std::optional<std::uint32_t> findText(std::string_view text, std::string_view pattern,
                                      const SearchOptions& options, std::uint32_t from,
                                      SearchScope scope);
// The same over the whole text.
std::optional<std::uint32_t> findText(std::string_view text, std::string_view pattern,
                                      const SearchOptions& options, std::uint32_t from);

} // namespace platform::toolkit
