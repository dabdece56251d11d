#pragma once
// The starter kit on disk: finding it beside the programs, and putting it into a player's
// directory without ever replacing a file the player has. Drive C: matches names without regard
// to letter case, so a player's "hunter.cv" is the kit's HUNTER.CV and is kept.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kit {

// Where the kit lies for a program at `program` (its bin/ directory's ../share/corvatek/kit).
std::filesystem::path KitDirectoryFor(const std::filesystem::path& program);

struct CopyResult {
    std::vector<std::string> copied;  // kit file names put into the directory
    std::vector<std::string> kept;    // names of the player's files that stood in their way
    std::optional<std::string> error; // why the copy stopped, if it did
};

// Copies every file of `kit` that `target` does not have, making `target` if needed.
CopyResult CopyStarterKit(const std::filesystem::path& kit, const std::filesystem::path& target);

// `corvatek-tools --init [DIR]`: puts the kit into DIR (the current directory by default) and
// says what it did. `args` are those after "--init". Returns the exit code.
int InitCommand(const std::filesystem::path& kit, const std::vector<std::string>& args,
                std::ostream& out, std::ostream& err);
// The same for the running program's own kit, with argv as main has it.
int InitCommand(int argc, char** argv);

} // namespace kit
