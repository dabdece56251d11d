// cv-shell in the terminal: a PC whose drive C: is the current directory runs the shell
// full-screen; the terminal is given back when it ends.
//
//     cv-shell [ROBOT.CV]

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/runner.h"
#include "platform/host/terminal_session.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    platform::host::Computer computer;
    computer.programs().add(shell::kProgramName, shell::CvShellProgram());
    const std::vector<std::string> arguments(argv + 1, argv + argc);

    platform::host::RunResult result;
    {
        platform::host::TerminalSession session(computer.pc());
        computer.dos().setConsoleOutput(&session.consoleOutput());
        result = computer.run(shell::kProgramName, platform::host::commandTail(arguments),
                              session.host());
        computer.dos().setConsoleOutput(nullptr);
    }
    switch (result.outcome) {
    case platform::host::RunResult::Outcome::Exited:
        return result.exitCode;
    case platform::host::RunResult::Outcome::NotStarted:
        std::fprintf(stderr, "cv-shell: the program could not start (DOS error %d)\n",
                     static_cast<int>(result.error));
        return 1;
    case platform::host::RunResult::Outcome::Fault:
        std::fprintf(stderr, "cv-shell: %s\n", result.fault.c_str());
        return 1;
    }
    return 1;
}
