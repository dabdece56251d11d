#include "shell/operations.h"

#include "picture/show_picture.h"
#include "shell/calculator.h"
#include "shell/message_box.h"
#include "shell/options.h"
#include "shell/printing.h"
#include "shell/shell.h"
#include "shell/tournament.h"
#include "shell/viewer.h"

namespace shell {

Operations DefaultOperations() {
    Operations o;
    o.EditRobotFile = [](Shell&, const std::string&, std::int16_t, std::uint16_t, std::uint16_t) {};
    o.SelectFileName = [](Shell&, std::string& name, std::string_view) { name.clear(); };
    o.TestCompile = [](Shell&) {};
    o.RenameRobotFile = [](Shell&) { return false; };
    o.SaveOptionFile = SaveOptionFile;
    o.BuildTournamentCommand = BuildTournamentCommand;
    o.WriteLaunchBatch = WriteLaunchBatch;
    o.ShowMessageBox = ShowMessageBox;
    o.ViewTextFile = ViewTextFile;
    o.PrintTextFile = PrintTextFile;
    o.ShowCalculator = ShowCalculator;
    o.ShowPicture = [](Shell& shell, std::string_view name, std::chrono::seconds time) {
        picture::ShowPicture(shell.toolkit, name, static_cast<std::uint16_t>(time.count()));
    };
    return o;
}

} // namespace shell
