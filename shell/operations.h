#pragma once
// The operations the start-up and the dispatch call on other parts of the shell: robot files and
// the editor, the option file, the launch batch file, the message box, the viewers, printing,
// the calculator and the title picture. `DefaultOperations` gives the shell's own; a test puts
// its own in their place to see what the dispatch asks for.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace shell {

struct Shell;

struct Operations {
    // Runs the editor on a file; an error number of -1 means there is no error to show.
    std::function<void(Shell&, const std::string& name, std::int16_t errorNumber,
                       std::uint16_t line, std::uint16_t column)>
        EditRobotFile;
    // The file dialog: empties `name`, and fills it when a file is accepted.
    std::function<void(Shell&, std::string& name, std::string_view mask)> SelectFileName;
    // Compiles the current robot; leaves the result in errorNumber, errorLine and errorColumn.
    std::function<void(Shell&)> TestCompile;
    // Save As: renames the robot file on disk; true when the rename took place.
    std::function<bool(Shell&)> renameRobotFile;
    std::function<void(Shell&)> SaveOptionFile;
    // Rebuilds TournamentCommand and TournamentReady from the slots and the battle options.
    std::function<void(Shell&)> BuildTournamentCommand;
    std::function<void(Shell&, std::string_view commandLine)> WriteLaunchBatch;
    std::function<void(Shell&, std::string_view text)> ShowMessageBox;
    std::function<void(Shell&, std::string_view name, int rows, int width)> ViewTextFile;
    std::function<void(Shell&, std::string_view name)> PrintTextFile;
    std::function<void(Shell&)> ShowCalculator;
    std::function<void(Shell&, std::string_view name, std::chrono::seconds time)> ShowPicture;
};

Operations DefaultOperations();

} // namespace shell
