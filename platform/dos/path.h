#pragma once
// DOS names: making a name canonical ("c:sub/../x.txt" -> "C:\X.TXT"), the 8.3 rules, and
// the blank-padded 11-character form that find first matches patterns in.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/dos_interface/errors.h"
#include "platform/dos_interface/names.h"

namespace platform::dos {

// A canonical name: drive letter, then the components below the root, all upper case and legal.
struct DosPath {
    char drive = 'C';
    std::vector<std::string> components;

    bool isRoot() const { return components.empty(); }
    std::string text() const; // "C:\DIR\FILE.EXT", "C:\" for the root
    // The directory part, without the drive: "\DIR", "\" for the root.
    std::string directoryText() const;
    DosPath parent() const;
    const std::string& last() const { return components.back(); }
    friend bool operator==(const DosPath&, const DosPath&) = default;
};

struct Canonical {
    // Current directory of a drive, as components below its root.
    std::function<std::vector<std::string>(char drive)> currentDirectory;
    char currentDrive = 'C';
    bool wildcards = false; // the last component may hold * and ?
};

// Upper case, "/" as "\", "." and ".." collapsed (".." stops at the root), names cut to 8.3
// as DOS cuts them, a trailing dot dropped. Errors: InvalidDrive, PathNotFound for a name
// that no file can have.
std::variant<DosPath, DosError> canonicalPath(std::string_view name, const Canonical& how);

// Whether `c` may appear in a DOS file name.
bool isNameCharacter(char c);
// A single legal 8.3 name component in upper case ("README.TXT"); wildcards not allowed.
bool isLegalName(std::string_view component);
// "FOO.C" -> "FOO     C  "; "*.CV" -> "????????CV ". `component` must be canonical.
std::string elevenCharacterForm(std::string_view component);
// Whether an 11-character name matches an 11-character pattern ('?' matches anything).
bool matchesPattern(std::string_view name11, std::string_view pattern11);

} // namespace platform::dos
