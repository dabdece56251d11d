// cv-shell in the terminal: a PC whose drive C: is the current directory runs the shell
// full-screen; the terminal is given back when it ends.
//
//     cv-shell [ROBOT.CV]

#include <string>
#include <vector>

#include "platform/host/runner.h"
#include "platform/host/terminal_run.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    platform::host::DosComputer computer;
    computer.programs().add(shell::kProgramName, shell::CvShellProgram());
    return platform::host::runInTerminal(computer, shell::kProgramName,
                                         std::vector<std::string>(argv + 1, argv + argc));
}
