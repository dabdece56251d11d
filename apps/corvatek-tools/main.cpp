// The Corvatek tool set in the terminal: one PC whose drive C: is the current directory loads
// the pop-up shell HOPOUT.EXE, which stays resident, and then runs the program shell
// CV-SHELL.EXE with the arguments given. Alt+F10 in the shell runs CMDLINE.BAT (the battle)
// with the shell swapped out. The run ends when the shell ends; the resident copy is unloaded
// then, so that its swap files do not stay behind.
//
//     corvatek-tools [ROBOT.CV]

#include <cstdio>
#include <string>
#include <vector>

#include "kit/starter_kit.h"
#include "platform/host/pc.h"
#include "platform/host/runner.h"
#include "popup/hopout.h"
#include "shell/shell.h"

namespace {

// Ctrl+Alt+Del: the machine restarts, which ends the tool set.
struct Restart {};

constexpr std::uint8_t kStayedResident = 3;

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--init") {
        return kit::InitCommand(argc, argv);
    }
    platform::host::Computer computer;
    computer.programs().add(popup::kProgramFileName, popup::HopoutProgram());
    computer.programs().add(shell::kProgramName, shell::CvShellProgram());
    computer.bios().keyboardServices().onReset([] { throw Restart{}; });
    try {
        const int loaded = platform::host::runInTerminal(computer, popup::kProgramFileName, {});
        if ((computer.dos().dataArea().returnCode() >> 8) != kStayedResident) {
            return loaded == 0 ? 1 : loaded;
        }
        const int code = platform::host::runInTerminal(
            computer, shell::kProgramName, std::vector<std::string>(argv + 1, argv + argc));
        popup::UnloadQuietly(computer.dos());
        return code;
    } catch (const Restart&) {
        std::fputs("corvatek-tools: the PC was restarted (Ctrl+Alt+Del)\n", stderr);
        return 1;
    }
}
