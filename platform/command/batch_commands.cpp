// The internal commands made for batch files: CALL, GOTO, SHIFT, IF and FOR.

#include <cstdlib>

#include "platform/command/internal.h"
#include "platform/command/names.h"
#include "platform/command/processor.h"
#include "platform/command/text.h"

namespace platform::command {

// Passes the rest of the line, delimiters trimmed, to executeCommand with its second argument
// true; IF and FOR pass the command alone.
void InternalCommands::cmdCall(std::string_view arguments) {
    parts_.processor.executeCommand(trimDelimiters(arguments), true);
}

// When no batch file is running, GOTO prints nothing and does nothing.
void InternalCommands::cmdGoto(std::string_view arguments) {
    if (parts_.batches.running()) { // at the prompt there is nowhere to go
        parts_.batches.gotoLabel(trimDelimiters(arguments));
    }
}

void InternalCommands::cmdShift(std::string_view) {
    parts_.batches.shift();
}

// Reads an optional NOT and then one of three condition forms. A malformed form, or a missing
// command, prints "Syntax error" and runs nothing.
void InternalCommands::cmdIf(std::string_view arguments) {
    std::string_view text = trimDelimiters(arguments);
    bool negate = false;
    auto [word, rest] = firstWord(text);
    if (upperCase(word) == "NOT") {
        negate = true;
        text = trimLeft(rest);
        std::tie(word, rest) = firstWord(text);
    }
    bool condition = false;
    std::string_view command;
    // True when the error level is at least the number, which must be all decimal digits, so
    // ERRORLEVEL 1 holds at levels 1 and up.
    if (upperCase(word) == "ERRORLEVEL") {
        const auto [number, after] = firstWord(rest);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
            parts_.output.error("Syntax error");
            return;
        }
        condition =
            parts_.processor.errorLevel() >= std::strtoul(std::string(number).c_str(), nullptr, 10);
        command = after;
    } else if (upperCase(word) == "EXIST") {
        const auto [name, after] = firstWord(rest);
        if (name.empty()) {
            parts_.output.error("Syntax error");
            return;
        }
        const std::string n(name);
        // A pattern holds when find returns any entry; a plain name holds for an existing file or
        // a device.
        condition = hasWildcards(n) ? !parts_.dos.find(n, 0).value.empty()
                                    : isFile(parts_.dos, n) || isDevice(parts_.dos, n);
        command = after;
    } else {
        // The comparison is case-sensitive. It takes all text before "==", which must be one word,
        // and only the first word after it, so IF A==B ECHO X compares A with B.
        const std::size_t equals = text.find("==");
        if (equals == std::string_view::npos) {
            parts_.output.error("Syntax error");
            return;
        }
        const std::string_view left = trimRight(text.substr(0, equals));
        const auto [right, after] = firstWord(text.substr(equals + 2));
        if (left.empty() || left.find_first_of(" \t") != std::string_view::npos) {
            parts_.output.error("Syntax error");
            return;
        }
        condition = left == right;
        command = after;
    }
    command = trim(command);
    if (command.empty()) {
        parts_.output.error("Syntax error");
        return;
    }
    // Runs the command when exactly one of condition and negate is true, so IF NOT ERRORLEVEL 2
    // runs it at level 0 or 1.
    if (condition != negate) {
        parts_.processor.executeCommand(command);
    }
}

void InternalCommands::cmdFor(std::string_view arguments) {
    // inFor_ stays set while the DO commands run, so a FOR reached from them is refused.
    if (inFor_) {
        parts_.output.error("FOR cannot be nested");
        return;
    }
    const auto [name, afterName] = firstWord(trimDelimiters(arguments));
    const auto [in, afterIn] = firstWord(afterName);
    const std::string_view rest = trimLeft(afterIn);
    const std::size_t close = rest.find(')');
    // The variable must be two characters starting with '%', such as %F, and the list runs from
    // '(' to the first ')'.
    if (name.size() != 2 || name[0] != '%' || upperCase(in) != "IN" || rest.empty() ||
        rest.front() != '(' || close == std::string_view::npos) {
        parts_.output.error("Syntax error");
        return;
    }
    const auto [doWord, afterDo] = firstWord(rest.substr(close + 1));
    const std::string_view command = trim(afterDo);
    if (upperCase(doWord) != "DO" || command.empty()) {
        parts_.output.error("Syntax error");
        return;
    }
    std::vector<std::string> values;
    // Plain items are used as written; each pattern adds the names matching it, possibly none.
    for (const auto& item : parameters(rest.substr(1, close - 1))) {
        if (!hasWildcards(item)) {
            values.push_back(item);
            continue;
        }
        for (auto& f : namesMatching(parts_.dos, item)) {
            values.push_back(std::move(f));
        }
    }
    inFor_ = true;
    for (const auto& value : values) {
        std::string expanded(command);
        // Searching on after the inserted value keeps a value that contains the variable from
        // being expanded again. With A.TXT, TYPE %F becomes TYPE A.TXT.
        for (std::size_t at = expanded.find(name); at != std::string::npos;
             at = expanded.find(name, at + value.size())) {
            expanded.replace(at, name.size(), value);
        }
        if (parts_.echo.on) {
            parts_.processor.showCommand(expanded);
        }
        parts_.processor.executeCommand(expanded);
    }
    inFor_ = false;
}

} // namespace platform::command
