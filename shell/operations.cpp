/*
 * Fills an Operations with the shell's own routines; the title-picture entry alone needs an
 * adapter lambda.
 */
#include "shell/operations.h"

#include "picture/show_picture.h"
#include "shell/calculator.h"
#include "shell/message_box.h"
#include "shell/options.h"
#include "shell/printing.h"
#include "shell/robot_files.h"
#include "shell/shell.h"
#include "shell/test_compile.h"
#include "shell/tournament.h"
#include "shell/viewer.h"

namespace shell {

Operations DefaultOperations() {
    Operations o;
    o.EditRobotFile = EditRobotFile;
    o.SelectFileName = SelectFileName;
    o.TestCompile = TestCompile;
    o.renameRobotFile = renameRobotFile;
    o.SaveOptionFile = SaveOptionFile;
    o.BuildTournamentCommand = BuildTournamentCommand;
    o.WriteLaunchBatch = WriteLaunchBatch;
    o.ShowMessageBox = ShowMessageBox;
    o.ViewTextFile = ViewTextFile;
    o.PrintTextFile = PrintTextFile;
    o.ShowCalculator = ShowCalculator;
    // The picture routine takes the toolkit and a 16-bit time, so the seconds count is narrowed to
    // std::uint16_t.
    o.ShowPicture = [](Shell& shell, std::string_view name, std::chrono::seconds time) {
        picture::ShowPicture(shell.toolkit, name, static_cast<std::uint16_t>(time.count()));
    };
    return o;
}

} // namespace shell
