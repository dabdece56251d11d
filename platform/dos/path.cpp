/*
 * Turns DOS names into canonical paths, and into the padded 11-character form that pattern
 * matching works on. canonicalPath splits a name on either slash. Unless the name is absolute, it
 * starts from the drive's current directory. It collapses "." and "..", then passes each remaining
 * component through canonicalComponent, which upper-cases it, checks its characters and cuts it to
 * 8.3. isLegalName reuses that cut by requiring a name to come out unchanged. elevenCharacterForm
 * and matchesPattern work only on the fixed 11-character layout.
 */
#include "platform/dos/path.h"

#include <algorithm>

namespace platform::dos {

namespace {

// The longest canonical name DOS hands out: "C:\" plus a 64-character directory and a name.
constexpr std::size_t kMaxCanonical = 79;

// Makes one component canonical: "readme.txt" -> "README.TXT", "longfilename.text" ->
// "LONGFILE.TEX", "x." -> "X". Empty when the component is not a legal name.
std::string canonicalComponent(std::string_view part, bool wildcards) {
    const std::string s = upperCase(part);
    const auto dot = s.find('.');
    std::string base = s.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : s.substr(dot + 1);
    // A second dot makes the name illegal: "A.B.C" leaves "B.C" as the extension, so it fails here
    // rather than being cut.
    if (ext.find('.') != std::string::npos) {
        return {};
    }
    auto legal = [wildcards](char c) {
        return isNameCharacter(c) || (wildcards && (c == '*' || c == '?'));
    };
    // An empty base rejects names such as ".TXT". "X." passes with an empty extension and loses
    // its dot below.
    if (base.empty() || !std::all_of(base.begin(), base.end(), legal) ||
        !std::all_of(ext.begin(), ext.end(), legal)) {
        return {};
    }
    // Cutting comes after the character checks, so an illegal character past the eighth still
    // rejects the name.
    base.resize(std::min<std::size_t>(base.size(), 8));
    ext.resize(std::min<std::size_t>(ext.size(), 3));
    return ext.empty() ? base : base + "." + ext;
}

} // namespace

bool isNameCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Every byte from 0x80 up is accepted. Lower-case letters are not, which is why
    // canonicalComponent upper-cases before testing.
    if (u >= 0x80) {
        return true;
    }
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool isLegalName(std::string_view component) {
    // A name is legal only if canonicalizing changes nothing: "readme.txt" and "LONGFILENAME" both
    // come out different and fail.
    return !component.empty() && canonicalComponent(component, false) == component;
}

std::string DosPath::text() const {
    std::string s{drive, ':'};
    s += directoryText();
    return s;
}

std::string DosPath::directoryText() const {
    if (components.empty()) {
        return "\\";
    }
    std::string s;
    for (const auto& c : components) {
        s += '\\';
        s += c;
    }
    return s;
}

DosPath DosPath::parent() const {
    DosPath p = *this;
    if (!p.components.empty()) {
        p.components.pop_back();
    }
    return p;
}

std::variant<DosPath, DosError> canonicalPath(std::string_view name, const Canonical& how) {
    DosPath path;
    path.drive = how.currentDrive;
    // Any character followed by a colon counts as a drive prefix; the letter is checked only after
    // upper-casing.
    const bool hadDrive = name.size() >= 2 && name[1] == ':';
    if (hadDrive) {
        const char d = upperCase(name[0]);
        if (d < 'A' || d > 'Z') {
            return DosError::InvalidDrive;
        }
        path.drive = d;
        name.remove_prefix(2);
    }
    // "C:" alone names the current directory of C:; an empty name names nothing.
    if (name.empty() && !hadDrive) {
        return DosError::PathNotFound;
    }
    const bool absolute = !name.empty() && (name.front() == '\\' || name.front() == '/');
    // A relative name starts from the drive's current directory; without a currentDirectory
    // callback it starts at the root.
    if (!absolute && how.currentDirectory) {
        path.components = how.currentDirectory(path.drive);
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Running to i == size emits the final piece: "\A\" yields "", "A" and "", and the empty
    // pieces are skipped below.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        const bool last = i + 1 == parts.size();
        if (part.empty() || part == ".") {
            continue;
        }
        // ".." at the root stays at the root rather than failing.
        if (part == "..") {
            if (!path.components.empty()) {
                path.components.pop_back();
            }
            continue;
        }
        // Wildcards are accepted only in the last component, so "C:\*\X" fails with PathNotFound.
        std::string component = canonicalComponent(part, how.wildcards && last);
        if (component.empty()) {
            return DosError::PathNotFound;
        }
        path.components.push_back(std::move(component));
    }
    // The limit counts the whole text, drive, colon and backslashes included.
    if (path.text().size() > kMaxCanonical) {
        return DosError::PathNotFound;
    }
    return path;
}

std::string elevenCharacterForm(std::string_view component) {
    std::string out(11, ' ');
    const auto dot = component.find('.');
    const std::string_view base = component.substr(0, dot);
    const std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : component.substr(dot + 1);
    auto fill = [&out](std::string_view field, std::size_t at, std::size_t width) {
        for (std::size_t i = 0; i < field.size() && i < width; ++i) {
            if (field[i] == '*') {
                std::fill(out.begin() + static_cast<std::ptrdiff_t>(at + i),
                          out.begin() + static_cast<std::ptrdiff_t>(at + width), '?');
                return;
            }
            out[at + i] = field[i];
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return out;
}

bool matchesPattern(std::string_view name11, std::string_view pattern11) {
    for (std::size_t i = 0; i < 11; ++i) {
        // Both arguments are read at positions 0 to 10 with no length check, so each must hold at
        // least 11 characters.
        if (pattern11[i] != '?' && pattern11[i] != name11[i]) {
            return false;
        }
    }
    return true;
}

} // namespace platform::dos
