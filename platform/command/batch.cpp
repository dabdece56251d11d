/*
 * Runs batch files for the command interpreter. `Batches` keeps a stack of running files, each
 * with its path, read position and arguments, and the innermost one is on top. `nextLine` reopens
 * that file, reads one line at the saved position with `readLineAt`, moves the position on and
 * replaces %n, %% and %NAME% through `substitute`. `gotoLabel` instead scans the whole text for a
 * matching label and sets the position just past that label's line. Starting the first batch saves
 * the echo state, and `endAll` or the end of the last file restores it.
 */
#include "platform/command/batch.h"

#include <algorithm>

#include "platform/command/text.h"

namespace platform::command {

namespace {

constexpr std::size_t kMaximumLine = 127;
constexpr char kEndOfFile = '\x1A';
// Set as the position when a line stopped at the file's end, so the next call reads nothing there
// and the batch ends.
constexpr std::uint32_t kPastTheEnd = 0x7FFFFFFF;

// What reading one line from a batch file's position found.
struct LineRead {
    std::string text;
    std::uint32_t consumed = 0; // bytes, its line end included
    bool newline = false;
    bool end = false; // the file's end, or an end-of-file character
};

// Reads 128-byte chunks until a line feed or the end. `consumed` counts CR and LF but not the
// end-of-file character, and carriage returns are left out of the text: "AB\r\nCD" gives text
// "AB", consumed 4 and newline true.
LineRead readLineAt(const Client& dos, std::uint16_t file, std::uint32_t position) {
    LineRead line;
    // A failed seek counts as the end of the file.
    if (!dos.seek(file, Origin::Start, static_cast<std::int32_t>(position))) {
        line.end = true;
        return line;
    }
    while (!line.newline && !line.end) {
        const auto data = dos.read(file, 128);
        if (!data || data.value.empty()) {
            line.end = true;
            break;
        }
        for (const char c : data.value) {
            if (c == kEndOfFile) {
                line.end = true;
                break;
            }
            ++line.consumed;
            if (c == '\n') {
                line.newline = true;
                break;
            }
            if (c != '\r') {
                line.text.push_back(c);
            }
        }
    }
    return line;
}

// "  :LOOP rest" -> "LOOP": labels count up to eight characters.
std::string batchLabel(std::string_view text) {
    // ":verylonglabel" becomes "VERYLONG", and "  :go now" becomes "GO".
    constexpr std::size_t kLabelLength = 8;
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

void Batches::start(const std::string& path, const std::string& word, std::string_view tail,
                    bool call) {
    // The full name: the batch file is found again after a CD.
    const auto full = dos_.trueName(path);
    Batch batch{full ? full.value : path, 0, {word}};
    for (auto& p : parameters(tail)) {
        batch.arguments.push_back(std::move(p));
    }
    // Only the outermost batch records the echo state the prompt had.
    if (stack_.empty()) {
        promptEcho_ = echo_.on;
        stack_.push_back(std::move(batch));
    } else if (call) {
        stack_.push_back(std::move(batch));
    } else {
        stack_.back() = std::move(batch); // the rest of the running one is left
    }
}

void Batches::endAll() {
    stack_.clear();
    echo_.on = promptEcho_;
}

void Batches::endIfRequested() {
    if (endRequested_) {
        endRequested_ = false;
        endAll();
    }
}

void Batches::shift() {
    if (!stack_.empty() && !stack_.back().arguments.empty()) {
        auto& arguments = stack_.back().arguments;
        arguments.erase(arguments.begin());
    }
}

std::optional<std::string> Batches::nextLine() {
    Batch& batch = stack_.back();
    // The file is opened again for every line, so a batch file may change while it runs.
    const Result<> file = dos_.open(batch.path, 0);
    if (!file) {
        output_.error("Batch file missing");
        endAll();
        return std::nullopt;
    }
    LineRead line = readLineAt(dos_, file.value, batch.position);
    dos_.close(file.value);
    // A batch ends only when nothing at all was read, so a last line without a line end is still
    // returned.
    if (line.end && line.text.empty() && !line.newline) {
        stack_.pop_back();
        if (stack_.empty()) {
            echo_.on = promptEcho_;
        }
        return std::nullopt;
    }
    batch.position = line.end ? kPastTheEnd : batch.position + line.consumed;
    // Lines over 127 characters are cut before parameters are replaced, so substitution can make
    // them longer.
    if (line.text.size() > kMaximumLine) {
        line.text.resize(kMaximumLine);
    }
    return substitute(line.text, batch);
}

std::string Batches::substitute(std::string_view line, const Batch& batch) const {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%') {
            out.push_back(line[i]);
            continue;
        }
        // With arguments {"RUN", "A"}, "%1" gives "A" and "%5" gives nothing. A '%' with no
        // closing '%' is dropped and the text after it is kept, so "50%x" gives "50x".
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
            // "%PATH%" takes the variable's value, and the loop goes on after the closing '%'.
            out += environment_.variable(line.substr(i + 1, close - i - 1));
            i = close;
        }
    }
    return out;
}

std::optional<std::string> Batches::wholeText() {
    const Result<> file = dos_.open(stack_.back().path, 0);
    if (!file) {
        return std::nullopt;
    }
    std::string text;
    while (true) {
        const auto data = dos_.read(file.value, dos_.transfer().size);
        if (!data || data.value.empty()) {
            break;
        }
        text += data.value;
    }
    dos_.close(file.value);
    // Without an end-of-file character, `find` gives npos and the whole text is kept.
    return text.substr(0, text.find(kEndOfFile));
}

bool Batches::gotoLabel(std::string_view label) {
    const std::string wanted = batchLabel(label);
    const auto text = wholeText();
    if (!text) {
        output_.error("Batch file missing");
        endAll();
        return false;
    }
    std::size_t start = 0;
    while (start < text->size()) {
        const std::size_t end = text->find('\n', start);
        const std::size_t next = end == std::string::npos ? text->size() : end + 1;
        const std::string_view line = trimLeft(std::string_view(*text).substr(start, next - start));
        // Only lines starting with ':' are compared, and the CR and LF are cut first. An empty
        // label matches nothing.
        if (!line.empty() && line.front() == ':' && !wanted.empty() &&
            batchLabel(trimRight(line.substr(0, line.find_first_of("\r\n")))) == wanted) {
            // The position is the byte after the label line's line feed, so the next `nextLine`
            // reads the line below it.
            stack_.back().position = static_cast<std::uint32_t>(next);
            return true;
        }
        start = next;
    }
    output_.error("Label not found");
    endAll();
    return false;
}

} // namespace platform::command
