// The command processor's internal commands, except those of batch files (batch.cpp).

#include <algorithm>
#include <cstdio>

#include "platform/command/processor.h"
#include "platform/command/text.h"

namespace platform::command {

namespace {

constexpr std::uint8_t kDirectoryAttribute = 0x10;
constexpr std::uint8_t kVolumeAttribute = 0x08;
constexpr std::uint8_t kHiddenAndSystem = 0x06;
constexpr std::uint16_t kDeviceBit = 0x80;
constexpr char kEndOfFile = '\x1A';
constexpr int kLinesPerPage = 23;

bool isOn(std::string_view s) {
    return upperCase(trim(s)) == "ON";
}

bool isOff(std::string_view s) {
    return upperCase(trim(s)) == "OFF";
}

// "HUNTER.CV" -> "HUNTER   CV "
std::string listedName(const std::string& name) {
    if (name == "." || name == "..") {
        char text[16];
        std::snprintf(text, sizeof text, "%-12s", name.c_str());
        return text;
    }
    const std::size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    char text[16];
    std::snprintf(text, sizeof text, "%-8s %-3s", base.c_str(), extension.c_str());
    return text;
}

std::string stampText(std::uint16_t date, std::uint16_t time) {
    const unsigned hour = time >> 11;
    char text[24];
    std::snprintf(text, sizeof text, "%02u-%02u-%02u  %2u:%02u%c", (date >> 5) & 0x0Fu,
                  date & 0x1Fu, (1980u + (date >> 9)) % 100u, hour % 12 == 0 ? 12u : hour % 12u,
                  (time >> 5) & 0x3Fu, hour < 12 ? 'a' : 'p');
    return text;
}

// The name `pattern` makes of `name`, as REN and COPY apply a wildcard target: '?' keeps the
// character in its place, '*' keeps the rest of the part.
std::string applyPattern(const std::string& name, const std::string& pattern) {
    auto part = [](const std::string& s, bool extension) {
        const std::size_t dot = s.find('.');
        if (extension) {
            return dot == std::string::npos ? std::string{} : s.substr(dot + 1);
        }
        return s.substr(0, dot);
    };
    auto apply = [](const std::string& from, const std::string& with) {
        std::string out;
        for (std::size_t i = 0; i < with.size(); ++i) {
            if (with[i] == '*') {
                if (i < from.size()) {
                    out += from.substr(i);
                }
                break;
            }
            if (with[i] == '?') {
                if (i < from.size()) {
                    out.push_back(from[i]);
                }
            } else {
                out.push_back(with[i]);
            }
        }
        return out;
    };
    std::string result = apply(part(name, false), part(pattern, false));
    const std::string extension = apply(part(name, true), part(pattern, true));
    if (!extension.empty()) {
        result += "." + extension;
    }
    return result;
}

// Splits the switches off the words: "*.CV/W" -> "*.CV" and "W".
void takeSwitches(std::string_view arguments, std::vector<std::string>& words,
                  std::vector<std::string>& switches) {
    for (const auto& p : parameters(arguments)) {
        const auto pieces = split(p, "/");
        if (!pieces.front().empty()) {
            words.emplace_back(pieces.front());
        }
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            if (!pieces[i].empty()) {
                switches.push_back(upperCase(pieces[i]));
            }
        }
    }
}

} // namespace

std::span<const CommandProcessor::InternalCommand> CommandProcessor::internalCommands() {
    static constexpr InternalCommand kCommands[] = {
        {"BREAK", &CommandProcessor::cmdBreak}, {"CALL", &CommandProcessor::cmdCall},
        {"CD", &CommandProcessor::cmdCd},       {"CHDIR", &CommandProcessor::cmdCd},
        {"CLS", &CommandProcessor::cmdCls},     {"COPY", &CommandProcessor::cmdCopy},
        {"DATE", &CommandProcessor::cmdDate},   {"DEL", &CommandProcessor::cmdDel},
        {"DIR", &CommandProcessor::cmdDir},     {"ECHO", &CommandProcessor::cmdEcho},
        {"ERASE", &CommandProcessor::cmdDel},   {"EXIT", &CommandProcessor::cmdExit},
        {"FOR", &CommandProcessor::cmdFor},     {"GOTO", &CommandProcessor::cmdGoto},
        {"IF", &CommandProcessor::cmdIf},       {"MD", &CommandProcessor::cmdMd},
        {"MKDIR", &CommandProcessor::cmdMd},    {"PATH", &CommandProcessor::cmdPath},
        {"PAUSE", &CommandProcessor::cmdPause}, {"PROMPT", &CommandProcessor::cmdPrompt},
        {"RD", &CommandProcessor::cmdRd},       {"REM", &CommandProcessor::cmdRem},
        {"REN", &CommandProcessor::cmdRen},     {"RENAME", &CommandProcessor::cmdRen},
        {"RMDIR", &CommandProcessor::cmdRd},    {"SET", &CommandProcessor::cmdSet},
        {"SHIFT", &CommandProcessor::cmdShift}, {"TIME", &CommandProcessor::cmdTime},
        {"TYPE", &CommandProcessor::cmdType},   {"VER", &CommandProcessor::cmdVer},
        {"VOL", &CommandProcessor::cmdVol},
    };
    return kCommands;
}

bool CommandProcessor::requireParameters(const std::vector<std::string>& words, std::size_t count) {
    if (words.size() < count) {
        error("Required parameter missing");
        return false;
    }
    return true;
}

std::string CommandProcessor::versionText() {
    const Registers r = dos_.call(0x3000);
    char text[32];
    std::snprintf(text, sizeof text, "DOS Version %u.%02u", r.al(), r.ah());
    return text;
}

void CommandProcessor::cmdBreak(std::string_view arguments) {
    if (trim(arguments).empty()) {
        printLine(dos_.call(0x3300).dl() != 0 ? "BREAK is on" : "BREAK is off");
    } else if (isOn(arguments) || isOff(arguments)) {
        dos_.call(0x3301, [&](Registers& r) { r.setDl(isOn(arguments) ? 1 : 0); });
    } else {
        error("Must specify ON or OFF");
    }
}

void CommandProcessor::cmdCd(std::string_view arguments) {
    const std::string target(trimDelimiters(trimRight(arguments)));
    if (target.empty()) {
        printLine(currentDirectoryText());
        return;
    }
    if (target.size() == 2 && target[1] == ':') {
        const char letter = dos::upperCase(target[0]);
        if (letter < 'A' || letter > 'Z' || !dos_.currentDirectory(letter - 'A' + 1)) {
            error("Invalid drive");
            return;
        }
        printLine(currentDirectoryText(static_cast<std::uint8_t>(letter - 'A' + 1)));
        return;
    }
    if (!dos_.changeDirectory(target)) {
        error("Invalid directory");
    }
}

void CommandProcessor::cmdCls(std::string_view) {
    const Result info = dos_.deviceInformation(handle::kOutput);
    if (!info || (info.value & 0x82) != 0x82) {
        return; // output goes to a file: nothing to clear
    }
    Machine& m = dos_.machine();
    auto video = [&](std::uint16_t ax, const std::function<void(Registers&)>& set = {}) {
        Registers r = m.registers();
        r.ax = ax;
        if (set) {
            set(r);
        }
        m.interrupt(0x10, r);
        return r;
    };
    const Registers state = video(0x0F00);
    const std::uint8_t page = state.bh();
    const std::uint8_t columns = state.ah();
    std::uint8_t lastRow = dos_.memory().read8(FarPtr{0x0040, 0x0084});
    if (lastRow == 0) {
        lastRow = 24;
    }
    const std::uint8_t attribute = video(0x0800, [&](Registers& r) { r.setBh(page); }).ah();
    video(0x0600, [&](Registers& r) {
        r.setBh(attribute);
        r.cx = 0;
        r.setDh(lastRow);
        r.setDl(static_cast<std::uint8_t>(columns - 1));
    });
    video(0x0200, [&](Registers& r) {
        r.setBh(page);
        r.dx = 0;
    });
}

void CommandProcessor::cmdDate(std::string_view arguments) {
    if (!trim(arguments).empty()) {
        if (setDate(trim(arguments))) {
            return;
        }
        printLine("Invalid date");
    } else {
        printLine("Current date is " + dateText());
    }
    while (true) {
        print("Enter new date (mm-dd-yy): ");
        const std::string line = dos_.readLine();
        print("\r\n");
        if (trim(line).empty() || setDate(trim(line))) {
            return;
        }
        printLine("Invalid date");
    }
}

bool CommandProcessor::setDate(std::string_view text) {
    unsigned month = 0, day = 0, year = 0;
    char s1 = 0, s2 = 0;
    const std::string t(text);
    if (std::sscanf(t.c_str(), "%u%c%u%c%u", &month, &s1, &day, &s2, &year) != 5 ||
        std::string_view("-/.").find(s1) == std::string_view::npos || s1 != s2) {
        return false;
    }
    if (year < 80) {
        year += 2000;
    } else if (year < 100) {
        year += 1900;
    }
    if (year > 0xFFFF) {
        return false;
    }
    return dos_.call(0x2B00,
                     [&](Registers& r) {
                         r.cx = static_cast<std::uint16_t>(year);
                         r.setDh(static_cast<std::uint8_t>(std::min(month, 255u)));
                         r.setDl(static_cast<std::uint8_t>(std::min(day, 255u)));
                     })
               .al() == 0;
}

void CommandProcessor::cmdTime(std::string_view arguments) {
    if (!trim(arguments).empty()) {
        if (setTime(trim(arguments))) {
            return;
        }
        printLine("Invalid time");
    } else {
        printLine("Current time is " + timeText(false));
    }
    while (true) {
        print("Enter new time: ");
        const std::string line = dos_.readLine();
        print("\r\n");
        if (trim(line).empty() || setTime(trim(line))) {
            return;
        }
        printLine("Invalid time");
    }
}

bool CommandProcessor::setTime(std::string_view text) {
    std::string t = upperCase(text);
    bool pm = false;
    bool am = false;
    if (!t.empty() && (t.back() == 'P' || t.back() == 'A')) {
        pm = t.back() == 'P';
        am = !pm;
        t.pop_back();
    }
    unsigned hour = 0, minute = 0, second = 0, hundredths = 0;
    const int n = std::sscanf(t.c_str(), "%u:%u:%u.%u", &hour, &minute, &second, &hundredths);
    if (n < 1 || (n == 1 && t.find(':') != std::string::npos)) {
        return false;
    }
    if ((am || pm) && (hour < 1 || hour > 12)) {
        return false;
    }
    if (pm && hour < 12) {
        hour += 12;
    } else if (am && hour == 12) {
        hour = 0;
    }
    return dos_.call(0x2D00,
                     [&](Registers& r) {
                         r.setCh(static_cast<std::uint8_t>(std::min(hour, 255u)));
                         r.setCl(static_cast<std::uint8_t>(std::min(minute, 255u)));
                         r.setDh(static_cast<std::uint8_t>(std::min(second, 255u)));
                         r.setDl(static_cast<std::uint8_t>(std::min(hundredths, 255u)));
                     })
               .al() == 0;
}

void CommandProcessor::cmdDir(std::string_view arguments) {
    std::vector<std::string> words;
    std::vector<std::string> switches;
    takeSwitches(arguments, words, switches);
    bool wide = false;
    bool bare = false;
    bool pages = false;
    std::uint8_t attributes = kDirectoryAttribute;
    for (const auto& s : switches) {
        if (s == "W") {
            wide = true;
        } else if (s == "B") {
            bare = true;
        } else if (s == "P") {
            pages = true;
        } else if (s[0] == 'A') {
            attributes |= kHiddenAndSystem;
        } else {
            error("Invalid switch - /" + s);
            return;
        }
    }
    if (words.size() > 1) {
        error("Too many parameters - " + words[1]);
        return;
    }
    std::string target = words.empty() ? std::string{} : words.front();
    if (target.empty() || target.back() == ':' || target.back() == '\\') {
        target += "*.*";
    } else if (!hasWildcards(target) && isDirectory(target)) {
        target += "\\*.*";
    } else if (target.substr(directoryPart(target).size()).find('.') == std::string::npos) {
        target += ".*";
    }
    std::string directory = directoryPart(target);
    const auto shown = dos_.trueName(directory.empty() ? "." : directory + ".");
    if (!shown) {
        error("Invalid drive");
        return;
    }
    const char drive = (*shown)[0];
    Result outcome;
    auto entries = dos_.find(target, attributes, &outcome);
    if (outcome.error == code(dos::DosError::InvalidDrive)) {
        error("Invalid drive");
        return;
    }
    if (abortCommand_) {
        return; // the user chose Abort when the drive was not ready
    }
    std::erase_if(entries, [](const Found& f) { return (f.attributes & kVolumeAttribute) != 0; });

    int lines = 0;
    auto line = [&](std::string_view text) {
        printLine(text);
        if (pages && ++lines % kLinesPerPage == 0) {
            pause();
        }
    };
    if (!bare) {
        line("");
        line(std::string(" Volume in drive ") + drive + " has no label");
        line(" Directory of " + *shown);
        line("");
    }
    if (entries.empty()) {
        error("File not found");
        return;
    }
    std::uint32_t files = 0;
    std::uint64_t bytes = 0;
    std::string row;
    for (const auto& e : entries) {
        const bool isDir = (e.attributes & kDirectoryAttribute) != 0;
        ++files;
        bytes += isDir ? 0 : e.size;
        if (bare) {
            if (e.name != "." && e.name != "..") {
                line(e.name);
            }
        } else if (wide) {
            char cell[20];
            std::snprintf(cell, sizeof cell, "%-16s",
                          isDir ? ("[" + e.name + "]").c_str() : e.name.c_str());
            row += cell;
            if (files % 5 == 0) {
                line(trimRight(row));
                row.clear();
            }
        } else {
            char size[16];
            if (isDir) {
                std::snprintf(size, sizeof size, "%s", " <DIR>    ");
            } else {
                std::snprintf(size, sizeof size, "%10u", e.size);
            }
            line(listedName(e.name) + size + " " + stampText(e.date, e.time));
        }
    }
    if (bare) {
        return;
    }
    if (!row.empty()) {
        line(trimRight(row));
    }
    char summary[64];
    std::snprintf(summary, sizeof summary, "%9u file(s)%11llu bytes", files,
                  static_cast<unsigned long long>(bytes));
    line(summary);
    const auto free = dos_.freeBytes(static_cast<std::uint8_t>(drive - 'A' + 1));
    std::snprintf(summary, sizeof summary, "%28llu bytes free",
                  static_cast<unsigned long long>(free.value_or(0)));
    line(summary);
}

void CommandProcessor::cmdEcho(std::string_view arguments) {
    if (trim(arguments).empty()) {
        printLine(echo_ ? "ECHO is on" : "ECHO is off");
        return;
    }
    const std::string_view text = arguments.substr(1);
    if (isBlank(arguments.front())) {
        if (isOn(text) || isOff(text)) {
            echo_ = isOn(text);
            return;
        }
    }
    printLine(text);
}

void CommandProcessor::cmdExit(std::string_view) {
    if (permanent_) {
        return;
    }
    exit_ = true;
    batches_.clear();
}

void CommandProcessor::cmdMd(std::string_view arguments) {
    const auto words = parameters(arguments);
    if (!requireParameters(words, 1)) {
        return;
    }
    if (!dos_.makeDirectory(words.front())) {
        error("Unable to create directory");
    }
}

void CommandProcessor::cmdRd(std::string_view arguments) {
    const auto words = parameters(arguments);
    if (!requireParameters(words, 1)) {
        return;
    }
    if (!dos_.removeDirectory(words.front())) {
        error("Invalid path, not directory,\r\nor directory not empty");
    }
}

void CommandProcessor::cmdDel(std::string_view arguments) {
    const auto words = parameters(arguments);
    if (!requireParameters(words, 1)) {
        return;
    }
    std::string target = words.front();
    if (!hasWildcards(target) && isDirectory(target)) {
        target += target.back() == '\\' || target.back() == ':' ? "*.*" : "\\*.*";
    }
    const std::string directory = directoryPart(target);
    const std::string name = upperCase(target.substr(directory.size()));
    if (name == "*.*" || name == "????????.???") {
        print("All files in directory will be deleted!\r\nAre you sure (Y/N)?");
        const std::string answer = dos_.readLine();
        print("\r\n");
        if (upperCase(trim(answer)).substr(0, 1) != "Y") {
            return;
        }
    }
    const auto files = namesMatching(target);
    if (files.empty()) {
        error("File not found");
        return;
    }
    for (const auto& f : files) {
        if (!dos_.remove(f)) {
            error("Access denied");
        }
    }
}

void CommandProcessor::cmdRen(std::string_view arguments) {
    const auto words = parameters(arguments);
    if (!requireParameters(words, 2)) {
        return;
    }
    if (!directoryPart(words[1]).empty()) {
        error("Invalid parameter");
        return;
    }
    const std::string directory = directoryPart(words[0]);
    const auto files = matches(words[0], 0);
    if (files.empty()) {
        error("Duplicate file name or file not found");
        return;
    }
    const std::string pattern = upperCase(words[1]);
    for (const auto& f : files) {
        if (!dos_.rename(directory + f.name, directory + applyPattern(f.name, pattern))) {
            error("Duplicate file name or file not found");
        }
    }
}

void CommandProcessor::cmdCopy(std::string_view arguments) {
    std::vector<std::string> words;
    std::vector<std::string> switches;
    takeSwitches(arguments, words, switches);
    if (!requireParameters(words, 1)) {
        return;
    }
    if (words.size() > 2) {
        error("Too many parameters - " + words[2]);
        return;
    }
    // The sources: "A+B" joins files; wildcards and directories stand for what they hold.
    std::vector<std::string> sources;
    const auto pieces = split(words[0], "+");
    const bool joining = pieces.size() > 1;
    for (const auto& piece : pieces) {
        std::string source(piece);
        if (source.empty()) {
            continue;
        }
        if (!hasWildcards(source) && isDirectory(source)) {
            source += source.back() == '\\' || source.back() == ':' ? "*.*" : "\\*.*";
        }
        if (!hasWildcards(source)) {
            sources.push_back(source);
            continue;
        }
        for (auto& f : namesMatching(source)) {
            sources.push_back(std::move(f));
        }
    }
    if (sources.empty()) {
        error("File not found - " + words[0]);
        printLine("        0 file(s) copied");
        return;
    }
    std::string destination = words.size() > 1 ? words[1] : std::string{};
    const bool intoDirectory = destination.empty() || isDirectory(destination);
    if (intoDirectory && !destination.empty() && destination.back() != '\\' &&
        destination.back() != ':') {
        destination += '\\';
    }
    const bool byPattern = !intoDirectory && hasWildcards(destination);
    // Several files onto one name are joined into it.
    const bool join = joining || (!intoDirectory && !byPattern && sources.size() > 1);
    unsigned successes = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string& from = sources[i];
        const std::string name = upperCase(from.substr(directoryPart(from).size()));
        std::string to = destination;
        if (intoDirectory) {
            to = destination + name;
        } else if (byPattern) {
            const std::string directory = directoryPart(destination);
            to = directory + applyPattern(name, upperCase(destination.substr(directory.size())));
        }
        if (join && words.size() == 1) {
            to = upperCase(sources.front().substr(directoryPart(sources.front()).size()));
        }
        const auto fromName = dos_.trueName(from);
        const auto toName = dos_.trueName(to);
        if (fromName && toName && *fromName == *toName) {
            if (join && i == 0) {
                continue; // "COPY A+B A": what is joined starts with A as it is
            }
            error("File cannot be copied onto itself");
            continue;
        }
        if (copyFile(from, to, join && i > 0)) {
            ++successes;
        }
    }
    const unsigned copied = join ? (successes > 0 ? 1u : 0u) : successes;
    char summary[40];
    std::snprintf(summary, sizeof summary, "%9u file(s) copied", copied);
    printLine(summary);
}

bool CommandProcessor::copyFile(const std::string& from, const std::string& to, bool append) {
    const Result source = dos_.open(from, 0);
    if (!source) {
        error("File not found - " + from);
        return false;
    }
    const Result info = dos_.deviceInformation(source.value);
    const bool fromDevice = info && (info.value & kDeviceBit) != 0;
    Result target = append ? dos_.open(to, 1) : dos_.create(to);
    if (append && target) {
        dos_.seek(target.value, 2, 0, nullptr);
    } else if (append) {
        target = dos_.create(to);
    }
    if (!target) {
        dos_.close(source.value);
        error("File creation error");
        return false;
    }
    bool ok = true;
    while (true) {
        auto data = dos_.read(source.value, DosCalls::kBufferSize);
        if (!data || data->empty()) {
            break;
        }
        bool end = false;
        if (fromDevice) {
            if (const std::size_t z = data->find(kEndOfFile); z != std::string::npos) {
                data->resize(z);
                end = true;
            }
        }
        std::uint32_t before = 0;
        std::uint32_t after = 0;
        dos_.seek(target.value, 1, 0, &before);
        dos_.write(target.value, *data);
        dos_.seek(target.value, 1, 0, &after);
        const Result targetInfo = dos_.deviceInformation(target.value);
        const bool toDevice = targetInfo && (targetInfo.value & kDeviceBit) != 0;
        if (!toDevice && after - before < data->size()) {
            error("Insufficient disk space");
            ok = false;
            break;
        }
        if (end) {
            break;
        }
    }
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    if (ok && !append && !fromDevice && dos_.fileTime(source.value, &time, &date)) {
        dos_.setFileTime(target.value, time, date);
    }
    dos_.close(source.value);
    dos_.close(target.value);
    if (!ok) {
        dos_.remove(to);
    }
    return ok;
}

void CommandProcessor::cmdPath(std::string_view arguments) {
    std::string_view text = trim(arguments);
    if (!text.empty() && text.front() == '=') {
        text = trim(text.substr(1));
    }
    if (text.empty()) {
        const std::string path = variable("PATH");
        printLine(path.empty() ? "No Path" : "PATH=" + path);
    } else if (text == ";") {
        setVariable("PATH", "");
    } else {
        setVariable("PATH", upperCase(text));
    }
}

void CommandProcessor::cmdPause(std::string_view) {
    pause();
}

void CommandProcessor::cmdPrompt(std::string_view arguments) {
    setVariable("PROMPT", trimDelimiters(arguments));
}

void CommandProcessor::cmdRem(std::string_view) {}

void CommandProcessor::cmdSet(std::string_view arguments) {
    const std::string_view text = trimLeft(arguments);
    if (trim(text).empty()) {
        for (const auto& e : environment_) {
            printLine(e);
        }
        return;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        error("Syntax error");
        return;
    }
    setVariable(text.substr(0, equals), text.substr(equals + 1));
}

void CommandProcessor::cmdType(std::string_view arguments) {
    const auto words = parameters(arguments);
    if (!requireParameters(words, 1)) {
        return;
    }
    if (hasWildcards(words.front())) {
        error("Invalid filename or file not found");
        return;
    }
    const Result file = dos_.open(words.front(), 0);
    if (!file) {
        error("File not found - " + words.front());
        return;
    }
    while (true) {
        auto data = dos_.read(file.value, DosCalls::kBufferSize);
        if (!data || data->empty()) {
            break;
        }
        const std::size_t z = data->find(kEndOfFile);
        print(std::string_view(*data).substr(0, z));
        if (z != std::string::npos) {
            break;
        }
    }
    dos_.close(file.value);
}

void CommandProcessor::cmdVer(std::string_view) {
    printLine();
    printLine(versionText());
    printLine();
}

void CommandProcessor::cmdVol(std::string_view arguments) {
    const std::string text(trim(arguments));
    char drive = static_cast<char>('A' + dos_.currentDrive());
    if (!text.empty()) {
        if (text.size() != 2 || text[1] != ':') {
            error("Invalid drive");
            return;
        }
        drive = dos::upperCase(text[0]);
    }
    if (drive < 'A' || drive > 'Z' || !dos_.currentDirectory(drive - 'A' + 1)) {
        error("Invalid drive");
        return;
    }
    printLine();
    printLine(std::string(" Volume in drive ") + drive + " has no label");
}

} // namespace platform::command
