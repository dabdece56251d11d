// The internal commands about files: DIR, COPY, DEL, REN and TYPE.

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/command/device_bits.h"
#include "platform/command/internal.h"
#include "platform/command/names.h"
#include "platform/command/text.h"
#include "platform/dos_interface/attributes.h"

namespace platform::command {

namespace {

// Ctrl-Z, where TYPE stops and where data read from a device is cut.
constexpr char kEndOfFile = '\x1A';
// With /P, DIR pauses after every 23 lines it prints.
constexpr int kLinesPerPage = 23;

// "HUNTER.CV" -> "HUNTER   CV "
std::string listedName(const std::string& name) {
    // The base is padded to eight columns and the extension to three, which gives twelve columns
    // for names of up to 8.3; "." and ".." are padded whole.
    char text[16];
    if (name == "." || name == "..") {
        std::snprintf(text, sizeof text, "%-12s", name.c_str());
        return text;
    }
    const std::size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::snprintf(text, sizeof text, "%-8s %-3s", base.c_str(), extension.c_str());
    return text;
}

// Unpacks the DOS date (year since 1980 in bits 9-15, month in 5-8, day in 0-4) and time (hour in
// 11-15, minute in 5-10) into MM-DD-YY and a 12-hour clock. 1992-03-07 at 13:05 gives "03-07-92
// 1:05p", and hour 0 shows as 12 with 'a'.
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
    // The base is everything before the first dot and the extension everything after it, empty
    // when there is no dot.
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
    // An empty extension leaves no trailing dot.
    if (!extension.empty()) {
        result += "." + extension;
    }
    return result;
}

// Splits the switches off the words: "*.CV/W" -> "*.CV" and "W".
void takeSwitches(std::string_view arguments, std::vector<std::string>& words,
                  std::vector<std::string>& switches) {
    // A parameter that is only switches, such as "/W", adds no word. Empty pieces ("//") are
    // skipped, so every switch has a first character.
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

// A handle whose IOCTL query fails counts as a file.
bool isDeviceHandle(const Client& dos, std::uint16_t h) {
    const Result<> info = dos.deviceInformation(h);
    return info && (info.value & device_bits::kDevice) != 0;
}

// DIR's way of listing, from its switches.
struct ListingStyle {
    bool wide = false;  // /W: names only, five to a line
    bool bare = false;  // /B: names only, no heading or summary
    bool pages = false; // /P: a pause after each screenful
    // Directories are listed by default; /A adds hidden and system entries.
    std::uint8_t attributes = dos::attribute::kDirectory;
};

// The switch that is none of DIR's, if any.
std::optional<std::string> applySwitches(const std::vector<std::string>& switches,
                                         ListingStyle& style) {
    // Any switch starting with A, such as /A:H, counts as /A; the first unknown switch is
    // returned.
    for (const auto& s : switches) {
        if (s == "W") {
            style.wide = true;
        } else if (s == "B") {
            style.bare = true;
        } else if (s == "P") {
            style.pages = true;
        } else if (s[0] == 'A') {
            style.attributes |= dos::attribute::kHidden | dos::attribute::kSystem;
        } else {
            return s;
        }
    }
    return std::nullopt;
}

// What DIR lists for a name: a directory stands for the files in it, a name without an
// extension for any extension.
std::string dirPattern(const Client& dos, std::string target) {
    // "" gives *.*, "A:" gives A:*.*, and an existing directory GAMES gives GAMES\*.*. A last part
    // without a dot, such as HUNTER or H*, gets .* appended.
    if (target.empty() || target.back() == ':' || target.back() == '\\') {
        return target + "*.*";
    }
    if (!hasWildcards(target) && isDirectory(dos, target)) {
        return target + "\\*.*";
    }
    if (fileNamePart(target).find('.') == std::string::npos) {
        return target + ".*";
    }
    return target;
}

// DIR's lines, with a pause after each screenful when asked.
class Listing {
  public:
    Listing(Output& output, const ListingStyle& style) : output_(output), style_(style) {}

    void line(std::string_view text) {
        output_.printLine(text);
        if (style_.pages && ++lines_ % kLinesPerPage == 0) {
            output_.pause();
        }
    }

    void heading(char drive, const std::string& directory) {
        line("");
        line(std::string(" Volume in drive ") + drive + " has no label");
        line(" Directory of " + directory);
        line("");
    }

    // Every entry counts as a file, including directories and the . and .. entries that /B hides;
    // only non-directories add to the byte total.
    void entry(const DirectoryEntry& e) {
        const bool isDirectory = (e.attributes & dos::attribute::kDirectory) != 0;
        ++files_;
        bytes_ += isDirectory ? 0 : e.size;
        if (style_.bare) {
            if (e.name != "." && e.name != "..") {
                line(e.name);
            }
        } else if (style_.wide) {
            // Wide cells are 16 columns, with directories in brackets. A row is printed at every
            // fifth entry, and summary prints what remains.
            char cell[20];
            std::snprintf(cell, sizeof cell, "%-16s",
                          isDirectory ? ("[" + e.name + "]").c_str() : e.name.c_str());
            row_ += cell;
            if (files_ % 5 == 0) {
                line(trimRight(row_));
                row_.clear();
            }
        } else {
            char size[16];
            if (isDirectory) {
                std::snprintf(size, sizeof size, "%s", " <DIR>    ");
            } else {
                std::snprintf(size, sizeof size, "%10u", e.size);
            }
            line(listedName(e.name) + size + " " + stampText(e.date, e.time));
        }
    }

    void summary(std::uint64_t freeBytes) {
        if (!row_.empty()) {
            line(trimRight(row_));
        }
        char text[64];
        std::snprintf(text, sizeof text, "%9u file(s)%11llu bytes", files_,
                      static_cast<unsigned long long>(bytes_));
        line(text);
        std::snprintf(text, sizeof text, "%28llu bytes free",
                      static_cast<unsigned long long>(freeBytes));
        line(text);
    }

  private:
    Output& output_;
    // This is a reference, so the style must outlive the listing, as cmdDir's local style does.
    const ListingStyle& style_;
    int lines_ = 0;
    std::uint32_t files_ = 0;
    std::uint64_t bytes_ = 0;
    std::string row_; // of a wide listing
};

} // namespace

// Switch and parameter errors stop DIR before any search. The heading comes before the empty
// check, so a pattern with no match shows the heading and then "File not found".
void InternalCommands::cmdDir(std::string_view arguments) {
    std::vector<std::string> words;
    std::vector<std::string> switches;
    takeSwitches(arguments, words, switches);
    ListingStyle style;
    if (const auto wrong = applySwitches(switches, style)) {
        parts_.output.error("Invalid switch - /" + *wrong);
        return;
    }
    if (words.size() > 1) {
        parts_.output.error("Too many parameters - " + words[1]);
        return;
    }
    const std::string target = dirPattern(parts_.dos, words.empty() ? std::string{} : words[0]);
    const std::string directory = directoryPart(target);
    // trueName of the pattern's directory with "." appended, or of "." for the current one, gives
    // the path shown. Its first character is the drive whose free space ends the listing.
    const auto shown = parts_.dos.trueName(directory.empty() ? "." : directory + ".");
    if (!shown) {
        parts_.output.error("Invalid drive");
        return;
    }
    const char drive = shown.value[0];
    auto [entries, error] = parts_.dos.find(target, style.attributes);
    if (error == dos::DosError::InvalidDrive) {
        parts_.output.error("Invalid drive");
        return;
    }
    if (parts_.output.commandAborted()) {
        return; // the user chose Abort when the drive was not ready
    }
    // Entries with the volume-label bit are dropped before listing.
    std::erase_if(entries, [](const DirectoryEntry& f) {
        return (f.attributes & dos::attribute::kVolumeLabel) != 0;
    });
    Listing listing(parts_.output, style);
    if (!style.bare) {
        listing.heading(drive, shown.value);
    }
    if (entries.empty()) {
        parts_.output.error("File not found");
        return;
    }
    for (const auto& e : entries) {
        listing.entry(e);
    }
    if (!style.bare) {
        // The drive letter becomes a DOS drive number, A giving 1.
        listing.summary(parts_.dos.freeBytes(static_cast<std::uint8_t>(drive - 'A' + 1)).value);
    }
}

// Only the first parameter is used; a directory stands for the files in it.
void InternalCommands::cmdDel(std::string_view arguments) {
    const auto words = parameters(arguments);
    if (!requireParameters(words, 1)) {
        return;
    }
    std::string target = words.front();
    if (!hasWildcards(target) && isDirectory(parts_.dos, target)) {
        target = filesIn(target);
    }
    const std::string name = fileNamePart(target);
    if (name == "*.*" || name == "????????.???") {
        parts_.output.print("All files in directory will be deleted!\r\nAre you sure (Y/N)?");
        const std::string answer = parts_.dos.readLine();
        parts_.output.print("\r\n");
        if (upperCase(trim(answer)).substr(0, 1) != "Y") {
            return;
        }
    }
    const auto files = namesMatching(parts_.dos, target);
    if (files.empty()) {
        parts_.output.error("File not found");
        return;
    }
    // A file that cannot be removed is reported, and the rest are still tried.
    for (const auto& f : files) {
        if (!parts_.dos.remove(f)) {
            parts_.output.error("Access denied");
        }
    }
}

void InternalCommands::cmdRen(std::string_view arguments) {
    const auto words = parameters(arguments);
    if (!requireParameters(words, 2)) {
        return;
    }
    // The new name may not carry a directory; the first parameter's directory part is put before
    // both the old and the new name.
    if (!directoryPart(words[1]).empty()) {
        parts_.output.error("Invalid parameter");
        return;
    }
    const std::string directory = directoryPart(words[0]);
    const auto files = parts_.dos.find(words[0], 0).value;
    if (files.empty()) {
        parts_.output.error("Duplicate file name or file not found");
        return;
    }
    const std::string pattern = upperCase(words[1]);
    // The uppercased second parameter is applied to each matching name; a failure is reported and
    // the other names are still renamed.
    for (const auto& f : files) {
        if (!parts_.dos.rename(directory + f.name, directory + applyPattern(f.name, pattern))) {
            parts_.output.error("Duplicate file name or file not found");
        }
    }
}

// Splits a COPY source on '+', skipping empty pieces. A directory means the files in it and a
// pattern the names matching it, while a plain name is kept unchecked for copyFile to report.
std::vector<std::string> InternalCommands::copySources(const std::string& word) {
    std::vector<std::string> sources;
    for (const auto& piece : split(word, "+")) {
        std::string source(piece);
        if (source.empty()) {
            continue;
        }
        if (!hasWildcards(source) && isDirectory(parts_.dos, source)) {
            source = filesIn(source);
        }
        if (!hasWildcards(source)) {
            sources.push_back(source);
            continue;
        }
        for (auto& f : namesMatching(parts_.dos, source)) {
            sources.push_back(std::move(f));
        }
    }
    return sources;
}

void InternalCommands::cmdCopy(std::string_view arguments) {
    std::vector<std::string> words;
    std::vector<std::string> switches;
    takeSwitches(arguments, words, switches);
    if (!requireParameters(words, 1)) {
        return;
    }
    if (words.size() > 2) {
        parts_.output.error("Too many parameters - " + words[2]);
        return;
    }
    const std::vector<std::string> sources = copySources(words[0]);
    if (sources.empty()) {
        parts_.output.error("File not found - " + words[0]);
        parts_.output.printLine("        0 file(s) copied");
        return;
    }
    std::string destination = words.size() > 1 ? words[1] : std::string{};
    // No destination, or an existing directory, means each source keeps its name there; a
    // backslash is added unless one or a colon already ends it.
    const bool intoDirectory = destination.empty() || isDirectory(parts_.dos, destination);
    if (intoDirectory && !destination.empty() && destination.back() != '\\' &&
        destination.back() != ':') {
        destination += '\\';
    }
    const bool byPattern = !intoDirectory && hasWildcards(destination);
    // Several files onto one name are joined into it.
    const bool join =
        split(words[0], "+").size() > 1 || (!intoDirectory && !byPattern && sources.size() > 1);
    unsigned successes = 0;
    // With join, COPY *.TXT ALL.TXT creates ALL.TXT from the first match and appends every later
    // one.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string& from = sources[i];
        std::string to = destination;
        if (intoDirectory) {
            to = destination + fileNamePart(from);
        } else if (byPattern) {
            const std::string directory = directoryPart(destination);
            to = directory + applyPattern(fileNamePart(from), fileNamePart(destination));
        }
        // A join with no destination goes into the first source's name in the current directory,
        // so COPY A+B puts B after A in A.
        if (join && words.size() == 1) {
            to = fileNamePart(sources.front());
        }
        const auto fromName = parts_.dos.trueName(from);
        const auto toName = parts_.dos.trueName(to);
        // Sameness is decided on trueName, so different spellings of one file still match.
        if (fromName && toName && fromName.value == toName.value) {
            if (join && i == 0) {
                continue; // "COPY A+B A": what is joined starts with A as it is
            }
            parts_.output.error("File cannot be copied onto itself");
            continue;
        }
        // Pieces of a join after the first are appended.
        if (copyFile(from, to, join && i > 0)) {
            ++successes;
        }
    }
    // A join reports one file copied when any piece succeeded.
    const unsigned copied = join ? (successes > 0 ? 1u : 0u) : successes;
    char summary[40];
    std::snprintf(summary, sizeof summary, "%9u file(s) copied", copied);
    parts_.output.printLine(summary);
}

// Opens the source with mode 0 and notes whether it is a device. An appended piece opens the
// target with mode 1 at its end, or creates it when that fails. Only a whole copy from a file
// keeps the source's date and time, and a failed copy removes the target, whether it was created
// or appended to.
bool InternalCommands::copyFile(const std::string& from, const std::string& to, bool append) {
    const Client& dos = parts_.dos;
    const Result<> source = dos.open(from, 0);
    if (!source) {
        parts_.output.error("File not found - " + from);
        return false;
    }
    const bool fromDevice = isDeviceHandle(dos, source.value);
    Result<> target = append ? dos.open(to, 1) : dos.create(to);
    if (append && target) {
        dos.seek(target.value, Origin::End, 0);
    } else if (append) {
        target = dos.create(to);
    }
    if (!target) {
        dos.close(source.value);
        parts_.output.error("File creation error");
        return false;
    }
    const bool ok = copyData(source.value, target.value, fromDevice);
    if (ok && !append && !fromDevice) {
        if (const auto stamp = dos.fileTime(source.value)) {
            dos.setFileTime(target.value, stamp.value);
        }
    }
    dos.close(source.value);
    dos.close(target.value);
    if (!ok) {
        dos.remove(to);
    }
    return ok;
}

// Copies in chunks the size of the transfer area until a read fails or returns nothing, and both
// count as success. From a device it stops at the first Ctrl-Z, writing what came before it.
bool InternalCommands::copyData(std::uint16_t source, std::uint16_t target, bool fromDevice) {
    const Client& dos = parts_.dos;
    while (true) {
        auto [data, error] = dos.read(source, DosCalls::kTransferBytes);
        if (error != dos::DosError::None || data.empty()) {
            return true;
        }
        bool end = false;
        if (fromDevice) {
            if (const std::size_t z = data.find(kEndOfFile); z != std::string::npos) {
                data.resize(z);
                end = true;
            }
        }
        // A disk target whose position advances by fewer bytes than were written is full: 4096
        // bytes written with the position moving 1000 gives "Insufficient disk space". Device
        // positions are not checked.
        const std::uint32_t before = dos.seek(target, Origin::Current, 0).value;
        dos.write(target, data);
        const std::uint32_t after = dos.seek(target, Origin::Current, 0).value;
        if (!isDeviceHandle(dos, target) && after - before < data.size()) {
            parts_.output.error("Insufficient disk space");
            return false;
        }
        if (end) {
            return true;
        }
    }
}

// Wildcards are refused. The file is printed in transfer-area chunks up to its first Ctrl-Z or its
// end, and a read error ends the output without a message.
void InternalCommands::cmdType(std::string_view arguments) {
    const auto words = parameters(arguments);
    if (!requireParameters(words, 1)) {
        return;
    }
    if (hasWildcards(words.front())) {
        parts_.output.error("Invalid filename or file not found");
        return;
    }
    const Result<> file = parts_.dos.open(words.front(), 0);
    if (!file) {
        parts_.output.error("File not found - " + words.front());
        return;
    }
    while (true) {
        const auto data = parts_.dos.read(file.value, DosCalls::kTransferBytes);
        if (!data || data.value.empty()) {
            break;
        }
        const std::size_t z = data.value.find(kEndOfFile);
        // Without a Ctrl-Z, z is npos and substr prints the whole chunk.
        parts_.output.print(std::string_view(data.value).substr(0, z));
        if (z != std::string::npos) {
            break;
        }
    }
    parts_.dos.close(file.value);
}

} // namespace platform::command
