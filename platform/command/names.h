#pragma once
// File names as the commands take them: wildcards, the directory a name gives, and what a name
// is on the drive, as DOS answers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command/dos_calls.h"

namespace platform::command {

bool hasWildcards(std::string_view name);
// "SUB\*.TXT" -> "SUB\"; "A:X" -> "A:"; "X" -> "".
std::string directoryPart(std::string_view name);
// The name without its directory, upper case.
std::string fileNamePart(std::string_view name);

// Attributes of a file, not of a directory or volume label.
bool isFileEntry(std::uint16_t attributes);
// A file (not a directory or volume label) of that name exists.
bool isFile(const Client& dos, std::string_view name);
bool isDirectory(const Client& dos, const std::string& name);
// A device such as NUL or CON, which is in every existing directory.
bool isDevice(const Client& dos, const std::string& name);
// The files that match, each with the directory the pattern gives ("SUB\A.TXT").
std::vector<std::string> namesMatching(const Client& dos, const std::string& pattern);
// "DIR" -> "DIR\*.*", "A:" -> "A:*.*": the name of a directory as the files in it.
std::string filesIn(const std::string& directory);

} // namespace platform::command
