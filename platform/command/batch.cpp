// Batch files: reading them line by line, their parameters, and the commands made for them.

#include <algorithm>
#include <cstdlib>

#include "platform/command/processor.h"
#include "platform/command/text.h"

namespace platform::command {

namespace {

constexpr std::size_t kLabelLength = 8;
constexpr std::size_t kMaximumLine = 127;
constexpr char kEndOfFile = '\x1A';
constexpr std::uint32_t kPastTheEnd = 0x7FFFFFFF;

std::string labelOf(std::string_view text) {
    text = trimLeft(text);
    if (!text.empty() && text.front() == ':') {
        text.remove_prefix(1);
    }
    std::size_t end = 0;
    while (end < text.size() && !isDelimiter(text[end])) {
        ++end;
    }
    return upperCase(text.substr(0, std::min(end, kLabelLength)));
}

} // namespace

void CommandProcessor::startBatch(const std::string& path, const std::string& word,
                                  std::string_view tail, bool call) {
    // The full name: the batch file is found again after a CD.
    Batch batch{dos_.trueName(path).value_or(path), 0, {word}};
    for (auto& p : parameters(tail)) {
        batch.arguments.push_back(std::move(p));
    }
    if (batches_.empty()) {
        promptEcho_ = echo_;
        batches_.push_back(std::move(batch));
    } else if (call) {
        batches_.push_back(std::move(batch));
    } else {
        batches_.back() = std::move(batch); // the rest of the running one is left
    }
}

void CommandProcessor::endBatches() {
    batches_.clear();
    echo_ = promptEcho_;
}

std::optional<std::string> CommandProcessor::nextBatchLine() {
    Batch& batch = batches_.back();
    // The file is opened again for every line, so a batch file may change while it runs.
    const Result file = dos_.open(batch.path, 0);
    if (!file) {
        error("Batch file missing");
        endBatches();
        return std::nullopt;
    }
    std::string line;
    std::uint32_t consumed = 0;
    bool newline = false;
    bool end = false;
    if (dos_.seek(file.value, 0, static_cast<std::int32_t>(batch.position), nullptr)) {
        while (!newline && !end) {
            const auto data = dos_.read(file.value, 128);
            if (!data || data->empty()) {
                end = true;
                break;
            }
            for (const char c : *data) {
                if (c == kEndOfFile) {
                    end = true;
                    break;
                }
                ++consumed;
                if (c == '\n') {
                    newline = true;
                    break;
                }
                if (c != '\r') {
                    line.push_back(c);
                }
            }
        }
    } else {
        end = true;
    }
    dos_.close(file.value);
    if (end && line.empty() && !newline) {
        batches_.pop_back();
        if (batches_.empty()) {
            echo_ = promptEcho_;
        }
        return std::nullopt;
    }
    batch.position = end ? kPastTheEnd : batch.position + consumed;
    if (line.size() > kMaximumLine) {
        line.resize(kMaximumLine);
    }
    return substitute(line, batch);
}

std::string CommandProcessor::substitute(std::string_view line, const Batch& batch) const {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%') {
            out.push_back(line[i]);
            continue;
        }
        if (i + 1 >= line.size()) {
            break; // a lone % at the end goes
        }
        const char next = line[i + 1];
        if (next == '%') {
            out.push_back('%');
            ++i;
        } else if (next >= '0' && next <= '9') {
            const std::size_t n = static_cast<std::size_t>(next - '0');
            if (n < batch.arguments.size()) {
                out += batch.arguments[n];
            }
            ++i;
        } else if (const std::size_t close = line.find('%', i + 1);
                   close != std::string_view::npos) {
            out += variable(line.substr(i + 1, close - i - 1));
            i = close;
        }
    }
    return out;
}

bool CommandProcessor::gotoLabel(std::string_view label) {
    Batch& batch = batches_.back();
    const std::string wanted = labelOf(label);
    const Result file = dos_.open(batch.path, 0);
    if (!file) {
        error("Batch file missing");
        endBatches();
        return false;
    }
    std::string text;
    while (true) {
        const auto data = dos_.read(file.value, DosCalls::kBufferSize);
        if (!data || data->empty()) {
            break;
        }
        text += *data;
    }
    dos_.close(file.value);
    text = text.substr(0, text.find(kEndOfFile));
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line = trimLeft(std::string_view(text).substr(start, next - start));
        if (!line.empty() && line.front() == ':' && !wanted.empty() &&
            labelOf(trimRight(line.substr(0, line.find_first_of("\r\n")))) == wanted) {
            batch.position = static_cast<std::uint32_t>(next);
            return true;
        }
        start = next;
    }
    error("Label not found");
    endBatches();
    return false;
}

void CommandProcessor::cmdCall(std::string_view arguments) {
    executeCommand(trimDelimiters(arguments), true);
}

void CommandProcessor::cmdGoto(std::string_view arguments) {
    if (batches_.empty()) {
        return; // at the prompt there is nowhere to go
    }
    gotoLabel(trimDelimiters(arguments));
}

void CommandProcessor::cmdShift(std::string_view) {
    if (!batches_.empty() && !batches_.back().arguments.empty()) {
        auto& arguments = batches_.back().arguments;
        arguments.erase(arguments.begin());
    }
}

void CommandProcessor::cmdIf(std::string_view arguments) {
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
    if (upperCase(word) == "ERRORLEVEL") {
        const auto [number, after] = firstWord(rest);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
            error("Syntax error");
            return;
        }
        condition = errorLevel_ >= std::strtoul(std::string(number).c_str(), nullptr, 10);
        command = after;
    } else if (upperCase(word) == "EXIST") {
        const auto [name, after] = firstWord(rest);
        if (name.empty()) {
            error("Syntax error");
            return;
        }
        const std::string n(name);
        if (hasWildcards(n)) {
            condition = !matches(n, 0).empty();
        } else {
            const Result a = dos_.attributes(n);
            condition = (a && (a.value & 0x18) == 0) || isDevice(n);
        }
        command = after;
    } else {
        const std::size_t equals = text.find("==");
        if (equals == std::string_view::npos) {
            error("Syntax error");
            return;
        }
        const std::string_view left = trimRight(text.substr(0, equals));
        const auto [right, after] = firstWord(text.substr(equals + 2));
        if (left.empty() || left.find_first_of(" \t") != std::string_view::npos) {
            error("Syntax error");
            return;
        }
        condition = left == right;
        command = after;
    }
    command = trim(command);
    if (command.empty()) {
        error("Syntax error");
        return;
    }
    if (condition != negate) {
        executeCommand(command);
    }
}

void CommandProcessor::cmdFor(std::string_view arguments) {
    if (inFor_) {
        error("FOR cannot be nested");
        return;
    }
    const auto [name, afterName] = firstWord(trimDelimiters(arguments));
    const auto [in, afterIn] = firstWord(afterName);
    const std::string_view rest = trimLeft(afterIn);
    const std::size_t close = rest.find(')');
    if (name.size() != 2 || name[0] != '%' || upperCase(in) != "IN" || rest.empty() ||
        rest.front() != '(' || close == std::string_view::npos) {
        error("Syntax error");
        return;
    }
    const auto [doWord, afterDo] = firstWord(rest.substr(close + 1));
    const std::string_view command = trim(afterDo);
    if (upperCase(doWord) != "DO" || command.empty()) {
        error("Syntax error");
        return;
    }
    std::vector<std::string> values;
    for (const auto& item : parameters(rest.substr(1, close - 1))) {
        if (!hasWildcards(item)) {
            values.push_back(item);
            continue;
        }
        for (auto& f : namesMatching(item)) {
            values.push_back(std::move(f));
        }
    }
    inFor_ = true;
    for (const auto& value : values) {
        std::string expanded(command);
        for (std::size_t at = expanded.find(name); at != std::string::npos;
             at = expanded.find(name, at + value.size())) {
            expanded.replace(at, name.size(), value);
        }
        if (echo_) {
            printLine();
            print(prompt());
            printLine(expanded);
        }
        executeCommand(expanded);
    }
    inFor_ = false;
}

} // namespace platform::command
