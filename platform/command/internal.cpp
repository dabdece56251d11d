// The internal commands, their table, and those about the system rather than files or batch
// files.

#include "platform/command/internal.h"

#include <algorithm>
#include <cstdio>

#include "platform/bios/data_area.h"
#include "platform/command/device_bits.h"
#include "platform/command/processor.h"
#include "platform/command/text.h"
#include "platform/command/texts.h"

namespace platform::command {

namespace {

// True only for ON, in any case, with blanks around it trimmed; isOff below does the same for OFF,
// so "ONX" is neither.
bool isOn(std::string_view s) {
    return upperCase(trim(s)) == "ON";
}

bool isOff(std::string_view s) {
    return upperCase(trim(s)) == "OFF";
}

// "A:" -> 1, for a drive letter and colon; 0 for anything else.
std::uint8_t driveNumber(std::string_view text) {
    // Only exactly two characters can pass, so "A:\" gives 0. A non-letter such as "1:" also gives
    // 0 through the range check below. 0 means no drive because A is 1.
    if (text.size() != 2 || text[1] != ':') {
        return 0;
    }
    const char letter = dos::upperCase(text[0]);
    return letter >= 'A' && letter <= 'Z' ? static_cast<std::uint8_t>(letter - 'A' + 1) : 0;
}

} // namespace

// run searches this table in order with exact comparison, so names must be in the upper-case form
// run receives. The aliases CHDIR, ERASE, MKDIR, RENAME and RMDIR point at the same member as
// their short forms.
std::span<const InternalCommands::Named> InternalCommands::commands() {
    using C = InternalCommands;
    static constexpr Named kCommands[] = {
        {"BREAK", &C::cmdBreak}, {"CALL", &C::cmdCall},     {"CD", &C::cmdCd},
        {"CHDIR", &C::cmdCd},    {"CLS", &C::cmdCls},       {"COPY", &C::cmdCopy},
        {"DATE", &C::cmdDate},   {"DEL", &C::cmdDel},       {"DIR", &C::cmdDir},
        {"ECHO", &C::cmdEcho},   {"ERASE", &C::cmdDel},     {"EXIT", &C::cmdExit},
        {"FOR", &C::cmdFor},     {"GOTO", &C::cmdGoto},     {"IF", &C::cmdIf},
        {"MD", &C::cmdMd},       {"MKDIR", &C::cmdMd},      {"PATH", &C::cmdPath},
        {"PAUSE", &C::cmdPause}, {"PROMPT", &C::cmdPrompt}, {"RD", &C::cmdRd},
        {"REM", &C::cmdRem},     {"REN", &C::cmdRen},       {"RENAME", &C::cmdRen},
        {"RMDIR", &C::cmdRd},    {"SET", &C::cmdSet},       {"SHIFT", &C::cmdShift},
        {"TIME", &C::cmdTime},   {"TYPE", &C::cmdType},     {"VER", &C::cmdVer},
        {"VOL", &C::cmdVol},
    };
    return kCommands;
}

// The name is compared exactly, so the caller upper-cases it. The arguments are passed on
// untouched, and each command does its own trimming.
bool InternalCommands::run(std::string_view name, std::string_view arguments) {
    for (const auto& c : commands()) {
        if (c.name == name) {
            (this->*(c.run))(arguments);
            return true;
        }
    }
    return false;
}

// Further words beyond count are not checked. The message goes through Output::error, so it is
// silent after an abort.
bool InternalCommands::requireParameters(const std::vector<std::string>& words, std::size_t count) {
    if (words.size() < count) {
        parts_.output.error("Required parameter missing");
        return false;
    }
    return true;
}

// Any failure of Environment::set is reported as lack of space, and the command carries on after
// the message.
void InternalCommands::setVariable(std::string_view name, std::string_view value) {
    if (!parts_.environment.set(name, value)) {
        parts_.output.error("Out of environment space");
    }
}

// Empty arguments show the state. Anything other than a lone ON or OFF, such as "ON OFF", is an
// error.
void InternalCommands::cmdBreak(std::string_view arguments) {
    if (trim(arguments).empty()) {
        parts_.output.printLine(parts_.dos.breakChecking() ? "BREAK is on" : "BREAK is off");
    } else if (isOn(arguments) || isOff(arguments)) {
        parts_.dos.setBreakChecking(isOn(arguments));
    } else {
        parts_.output.error("Must specify ON or OFF");
    }
}

// Trailing blanks and then delimiters are trimmed first. A bare drive such as "A:" prints that
// drive's current directory rather than changing to it.
void InternalCommands::cmdCd(std::string_view arguments) {
    const std::string target(trimDelimiters(trimRight(arguments)));
    if (target.empty()) {
        parts_.output.printLine(currentDirectoryText(parts_.dos));
        return;
    }
    // Any two-character name ending in a colon takes this branch, so "1:" reports Invalid drive.
    // currentDirectory is asked here only to learn whether the drive exists.
    if (target.size() == 2 && target[1] == ':') {
        const std::uint8_t drive = driveNumber(target);
        if (drive == 0 || !parts_.dos.currentDirectory(drive)) {
            parts_.output.error("Invalid drive");
            return;
        }
        parts_.output.printLine(currentDirectoryText(parts_.dos, drive));
        return;
    }
    if (!parts_.dos.changeDirectory(target)) {
        parts_.output.error("Invalid directory");
    }
}

// Clears through INT 10h in four steps: read the mode for the page and column count, read the
// attribute at the cursor, scroll the whole window blank, then home the cursor.
void InternalCommands::cmdCls(std::string_view) {
    const Result info = parts_.dos.deviceInformation(handle::kOutput);
    if (!info || !device_bits::leadsTo(info.value, device_bits::kConsoleOut)) {
        return; // output goes to a file: nothing to clear
    }
    constexpr std::uint8_t kVideo = 0x10;
    const DosCalls& dos = parts_.dos;
    const Registers state = dos.interrupt(kVideo, 0x0F00);
    const std::uint8_t page = state.bh();
    const std::uint8_t columns = state.ah();
    // The BIOS data area's row count less one. Zero there is treated as unset, and 24, the last
    // row of a 25-row screen, is used.
    std::uint8_t lastRow = bios::BiosDataReader(dos.memory()).get(bios::bda::rowsMinusOne);
    if (lastRow == 0) {
        lastRow = 24;
    }
    // Function 08h reads the character and attribute at the cursor on that page. Its attribute in
    // AH fills the cleared screen, so the colours stay.
    Registers r = dos.request(0x0800);
    r.setBh(page);
    const std::uint8_t attribute = dos.interrupt(kVideo, r).ah();
    // Function 06h with AL 0 blanks the window from row 0, column 0 in CX to lastRow and columns
    // minus 1 in DX, for example 24 and 79 on an 80-column screen.
    r = dos.request(0x0600);
    r.setBh(attribute);
    r.cx = 0;
    r.setDh(lastRow);
    r.setDl(static_cast<std::uint8_t>(columns - 1));
    dos.interrupt(kVideo, r);
    r = dos.request(0x0200);
    r.setBh(page);
    r.dx = 0;
    dos.interrupt(kVideo, r);
}

// A valid argument returns at once, with no prompt. No argument shows the current value first; an
// invalid one prints the invalid message. Either way the loop then asks until an empty line or a
// value set accepts.
void InternalCommands::setOrAsk(std::string_view arguments,
                                const std::function<std::string()>& current,
                                std::string_view question, std::string_view invalid,
                                bool (InternalCommands::*set)(std::string_view text)) {
    if (trim(arguments).empty()) {
        parts_.output.printLine(current());
    } else if ((this->*set)(trim(arguments))) {
        return;
    } else {
        parts_.output.printLine(invalid);
    }
    while (true) {
        parts_.output.print(question);
        const std::string line = parts_.dos.readLine();
        parts_.output.print("\r\n");
        // An empty line keeps the current value and is the way out of the loop.
        if (trim(line).empty() || (this->*set)(trim(line))) {
            return;
        }
        parts_.output.printLine(invalid);
    }
}

void InternalCommands::cmdDate(std::string_view arguments) {
    setOrAsk(
        arguments, [&] { return "Current date is " + dateText(parts_.dos); },
        "Enter new date (mm-dd-yy): ", "Invalid date", &InternalCommands::setDate);
}

// Takes month, day and year with the same separator (-, / or .) both times, for example "3-7-85".
// Month and day are not range-checked here: DOS function 2Bh refuses a bad date with a nonzero AL,
// which makes this false.
bool InternalCommands::setDate(std::string_view text) {
    unsigned month = 0, day = 0, year = 0;
    char s1 = 0, s2 = 0;
    const std::string t(text);
    if (std::sscanf(t.c_str(), "%u%c%u%c%u", &month, &s1, &day, &s2, &year) != 5 ||
        std::string_view("-/.").find(s1) == std::string_view::npos || s1 != s2) {
        return false;
    }
    // Two-digit years 0-79 become 2000-2079 and 80-99 become 1980-1999, so "85" is 1985. Three or
    // more digits are taken as written.
    if (year < 80) {
        year += 2000;
    } else if (year < 100) {
        year += 1900;
    }
    // CX holds 16 bits, so larger years fail here. Month and day are clamped to 255 so that DOS,
    // not truncation, rejects them.
    if (year > 0xFFFF) {
        return false;
    }
    Registers r = parts_.dos.request(0x2B00);
    r.cx = static_cast<std::uint16_t>(year);
    r.setDh(static_cast<std::uint8_t>(std::min(month, 255u)));
    r.setDl(static_cast<std::uint8_t>(std::min(day, 255u)));
    return parts_.dos.call(r).al() == 0;
}

void InternalCommands::cmdTime(std::string_view arguments) {
    setOrAsk(
        arguments, [&] { return "Current time is " + timeText(parts_.dos, false); },
        "Enter new time: ", "Invalid time", &InternalCommands::setTime);
}

// A trailing A or P marks 12-hour time, and the hour must then be 1 to 12. "1:30P" becomes 13:30
// and "12:05A" becomes 0:05. Fields left out stay 0, so "9" sets 9:00:00.00.
bool InternalCommands::setTime(std::string_view text) {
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
    // At least the hour must parse. A lone hour with a colon after it, such as "9:" or "9:X", is
    // refused because no minutes followed.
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
    // DOS function 2Dh checks the ranges, and AL 0 means it accepted the time. Each field is
    // clamped to 255 first so a large value cannot wrap into a valid one.
    Registers r = parts_.dos.request(0x2D00);
    r.setCh(static_cast<std::uint8_t>(std::min(hour, 255u)));
    r.setCl(static_cast<std::uint8_t>(std::min(minute, 255u)));
    r.setDh(static_cast<std::uint8_t>(std::min(second, 255u)));
    r.setDl(static_cast<std::uint8_t>(std::min(hundredths, 255u)));
    return parts_.dos.call(r).al() == 0;
}

void InternalCommands::cmdEcho(std::string_view arguments) {
    if (trim(arguments).empty()) {
        parts_.output.printLine(parts_.echo.on ? "ECHO is on" : "ECHO is off");
        return;
    }
    // The first character after ECHO is dropped as a separator, so "ECHO." prints an empty line.
    // Only a blank separator lets ON or OFF switch echo; ".ON" prints "ON".
    const std::string_view text = arguments.substr(1);
    if (isBlank(arguments.front()) && (isOn(text) || isOff(text))) {
        parts_.echo.on = isOn(text);
        return;
    }
    parts_.output.printLine(text);
}

void InternalCommands::cmdExit(std::string_view) {
    parts_.processor.exit();
}

void InternalCommands::cmdMd(std::string_view arguments) {
    const auto words = parameters(arguments);
    // Only the first parameter is used; any others are ignored.
    if (requireParameters(words, 1) && !parts_.dos.makeDirectory(words.front())) {
        parts_.output.error("Unable to create directory");
    }
}

void InternalCommands::cmdRd(std::string_view arguments) {
    const auto words = parameters(arguments);
    if (requireParameters(words, 1) && !parts_.dos.removeDirectory(words.front())) {
        // DOS reports the three causes alike, so the message names all of them.
        parts_.output.error("Invalid path, not directory,\r\nor directory not empty");
    }
}

void InternalCommands::cmdPath(std::string_view arguments) {
    std::string_view text = trim(arguments);
    // PATH may be followed by =. "PATH ;" sets the variable to empty, and any other text is stored
    // upper case.
    if (!text.empty() && text.front() == '=') {
        text = trim(text.substr(1));
    }
    if (text.empty()) {
        const std::string path = parts_.environment.variable("PATH");
        parts_.output.printLine(path.empty() ? "No Path" : "PATH=" + path);
    } else if (text == ";") {
        setVariable("PATH", "");
    } else {
        setVariable("PATH", upperCase(text));
    }
}

void InternalCommands::cmdPause(std::string_view) {
    parts_.output.pause();
}

void InternalCommands::cmdPrompt(std::string_view arguments) {
    // The text, after trimDelimiters, is stored with its case kept, unlike PATH.
    setVariable("PROMPT", trimDelimiters(arguments));
}

void InternalCommands::cmdRem(std::string_view) {}

void InternalCommands::cmdSet(std::string_view arguments) {
    // Leading blanks are skipped. The name must be non-empty and ends at the first =, so "A=B=C"
    // sets A to "B=C".
    const std::string_view text = trimLeft(arguments);
    if (trim(text).empty()) {
        for (const auto& e : parts_.environment.entries()) {
            parts_.output.printLine(e);
        }
        return;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        parts_.output.error("Syntax error");
        return;
    }
    setVariable(text.substr(0, equals), text.substr(equals + 1));
}

void InternalCommands::cmdVer(std::string_view) {
    parts_.output.printLine();
    parts_.output.printLine(versionText(parts_.dos));
    parts_.output.printLine();
}

void InternalCommands::cmdVol(std::string_view arguments) {
    const std::string text(trim(arguments));
    // currentDrive is 0-based, hence the +1 to match driveNumber. The drive's existence is checked
    // by asking its current directory.
    std::uint8_t drive = static_cast<std::uint8_t>(parts_.dos.currentDrive() + 1);
    if (!text.empty()) {
        drive = driveNumber(text);
    }
    if (drive == 0 || !parts_.dos.currentDirectory(drive)) {
        parts_.output.error("Invalid drive");
        return;
    }
    parts_.output.printLine();
    // No label is ever read: every drive that passes the check is reported as having no label.
    parts_.output.printLine(std::string(" Volume in drive ") + static_cast<char>('A' + drive - 1) +
                            " has no label");
}

} // namespace platform::command
