#pragma once
// The small text rules of command lines: blanks, the delimiters that separate parameters, and
// upper case.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_interface/names.h"
#include "platform/dos_interface/program.h"

namespace platform::command {

using dos::upperCase;

constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// What separates the parameters of a command.
constexpr bool isDelimiter(char c) {
    return isBlank(c) || c == ',' || c == ';' || c == '=';
}

inline std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

inline std::string_view trimRight(std::string_view s) {
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

inline std::string_view trim(std::string_view s) {
    return trimRight(trimLeft(s));
}

inline std::string_view trimDelimiters(std::string_view s) {
    while (!s.empty() && isDelimiter(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

// The pieces between any of `separators`, empty ones included.
inline std::vector<std::string_view> split(std::string_view s, std::string_view separators) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = s.find_first_of(separators, start);
        out.push_back(s.substr(start, end - start));
        if (end == std::string_view::npos) {
            return out;
        }
        start = end + 1;
    }
}

// The parameters of a command: the words between delimiters.
inline std::vector<std::string> parameters(std::string_view s) {
    return dos::splitWhere(s, isDelimiter);
}

// The first word (up to a blank) and what follows it.
inline std::pair<std::string_view, std::string_view> firstWord(std::string_view s) {
    s = trimLeft(s);
    std::size_t end = 0;
    while (end < s.size() && !isBlank(s[end])) {
        ++end;
    }
    return {s.substr(0, end), s.substr(end)};
}

} // namespace platform::command
