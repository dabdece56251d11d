/*
 * Runs a program on the DOS computer inside a terminal session and turns the run's outcome into a
 * process exit code, reporting a start failure or machine fault on standard error.
 */
#include "platform/host/terminal_run.h"

#include <cstdio>

#include "platform/host/host_process.h"
#include "platform/host/terminal_session.h"

namespace platform::host {

int runInTerminal(DosComputer& computer, std::string_view program,
                  const std::vector<std::string>& arguments) {
    // Declared outside the block so the result outlives the session, whose destruction gives the
    // terminal back before any message reaches standard error.
    RunResult result;
    {
        TerminalSession session(computer.hardware());
        computer.dos().setConsoleOutput(&session.consoleOutput());
        // A host program (the battle program) gets the terminal while it runs.
        computer.dos().setHostProgramRunner(
            [&session](const dos::HostProgram& p) { return session.runHostProgram(p); });
        result = computer.run(program, commandTail(arguments), session.host());
        // Both hooks point into the session, so they are cleared or reset before it is destroyed
        // at the block's end.
        computer.dos().setConsoleOutput(nullptr);
        computer.dos().setHostProgramRunner(runHostProgram);
    }
    switch (result.outcome) {
    case RunResult::Outcome::Exited:
        return result.exitCode;
    case RunResult::Outcome::NotStarted:
        std::fprintf(stderr, "%.*s: cannot start (DOS error %u)\n",
                     static_cast<int>(program.size()), program.data(), dos::code(result.error));
        break;
    case RunResult::Outcome::Fault:
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
                     result.fault.c_str());
        break;
    }
    return kMachineFaultExitCode;
}

} // namespace platform::host
