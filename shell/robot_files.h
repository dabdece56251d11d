#pragma once
// Robot source files: their names, the file dialog that chooses one, the editor run on one, and
// Save As, which renames the robot's file on disk.

#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

struct Shell;

// `name` without its directories: everything up to the last backslash goes; a drive prefix
// without a backslash stays ("C:ROBOT.CV").
std::string StripDirectory(std::string_view name);

// The file dialog over the names in the current directory that match `mask` (at most 12
// characters) and the directories. `name` is emptied first and, when a file is accepted, set
// to its full name (drive and directory) in upper case. A dialog that cannot be created ends the
// program (exit code 1).
void SelectFileName(Shell& shell, std::string& name, std::string_view mask);

// Runs the editor on a file until the player leaves it. With an error number of 0 or more the
// editor opens at `line` and `column` with the compiler's message for that number.
void EditRobotFile(Shell& shell, const std::string& fileName, std::int16_t errorNumber,
                   std::uint16_t line, std::uint16_t column);

// Save As: the robot's file gets a new name chosen in the file dialog, and the backup of its
// last save comes back under the old name. True when the file was renamed.
bool renameRobotFile(Shell& shell);

} // namespace shell
