/*
 * Turns the option letters typed at a prompt into SearchOptions, and finds a pattern by trying
 * each possible start in turn, forwards or backwards, inside a scope cut to the text's size.
 * matchesAt compares byte by byte, passing both sides through dos::upperCase when case is ignored,
 * then checks the bytes on either side of the match for the whole-word option. The four-argument
 * findText is the scoped one with the whole text as its scope.
 */
#include "platform/toolkit/text_search.h"

#include <algorithm>

#include "platform/dos_interface/names.h"

namespace platform::toolkit {

// Each letter is upper-cased before the switch, so "u" and "U" both set ignoreCase; a repeated
// letter only sets the same flag again.
SearchOptions parseSearchOptions(std::string_view letters) {
    SearchOptions options;
    for (const char c : letters) {
        switch (dos::upperCase(static_cast<std::uint8_t>(c))) {
        case 'U':
            options.ignoreCase = true;
            break;
        case 'W':
            options.wholeWords = true;
            break;
        case 'B':
            options.backwards = true;
            break;
        case 'G':
            options.wholeText = true;
            break;
        case 'L':
            options.inBlock = true;
            break;
        case 'N':
            options.noAsking = true;
            break;
        default:
            break;
        }
    }
    return options;
}

namespace {

// The caller must keep at + pattern.size() within the text; findText does so by never trying a
// start past last. The word test reads the text outside the scope on purpose.
bool matchesAt(std::string_view text, std::string_view pattern, const SearchOptions& options,
               std::uint32_t at) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        auto a = static_cast<std::uint8_t>(text[at + i]);
        auto b = static_cast<std::uint8_t>(pattern[i]);
        if (options.ignoreCase) {
            a = dos::upperCase(a);
            b = dos::upperCase(b);
        }
        if (a != b) {
            return false;
        }
    }
    if (options.wholeWords) {
        const std::size_t end = at + pattern.size();
        if (at > 0 && isWordCharacter(static_cast<std::uint8_t>(text[at - 1]))) {
            return false;
        }
        if (end < text.size() && isWordCharacter(static_cast<std::uint8_t>(text[end]))) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::uint32_t> findText(std::string_view text, std::string_view pattern,
                                      const SearchOptions& options, std::uint32_t from,
                                      SearchScope scope) {
    const auto size = static_cast<std::uint32_t>(text.size());
    const auto length = static_cast<std::uint32_t>(pattern.size());
    // Scope bounds past the text are cut to its size: a scope of [0, 0xFFFFFFFF) over 10 bytes
    // searches [0, 10).
    const std::uint32_t low = std::min(scope.begin, size);
    const std::uint32_t high = std::min(scope.end, size);
    // This also rejects an inverted scope and one shorter than the pattern, which keeps high -
    // length below from wrapping around.
    if (length == 0 || low > high || high - low < length) {
        return std::nullopt;
    }
    // Example: scope [2, 10) and a 3-byte pattern give last = 7, so starts 2 to 7 are tried.
    const std::uint32_t last = high - length; // the last place a match can start
    if (options.backwards) {
        // The test decrements before the body runs, so the first start tried is min(from, last +
        // 1) - 1 and a match must begin strictly before from: with from 5 and low 2 it tries 4, 3,
        // 2. The loop also ends cleanly when low is 0.
        for (std::uint32_t at = std::min(from, last + 1); at-- > low;) {
            if (matchesAt(text, pattern, options, at)) {
                return at;
            }
        }
        return std::nullopt;
    }
    // Forwards, a match starting exactly at from is found; a from past last finds nothing.
    for (std::uint32_t at = std::max(from, low); at <= last; ++at) {
        if (matchesAt(text, pattern, options, at)) {
            return at;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> findText(std::string_view text, std::string_view pattern,
                                      const SearchOptions& options, std::uint32_t from) {
    return findText(text, pattern, options, from,
                    SearchScope{0, static_cast<std::uint32_t>(text.size())});
}

} // namespace platform::toolkit
