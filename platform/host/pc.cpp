/*
 * Sends DOS console output to the real terminal and runs a program there. TerminalConsole::write
 * picks a route for each write, so output moves to the simulated screen as soon as the host turns
 * full-screen. runInTerminal installs the console only for the run, then turns the run's result
 * into an exit code.
 */
#include "platform/host/pc.h"

#include <cstdio>

#include "platform/host/terminal_session.h"

namespace platform::host {

void TerminalConsole::write(Machine& machine, std::span<const std::uint8_t> bytes) {
    if (host_.fullScreen()) {
        screen_.write(machine, bytes);
        return;
    }
    // Host text has host line ends, whether it goes to the terminal or into a pipe.
    const std::string text = lineEnds_.convert(bytes);
    // When host standard output cannot take the text, the original unconverted bytes go to the
    // simulated screen instead.
    if (!host_.writeStandardOutput(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
        screen_.write(machine, bytes);
    }
}

int runInTerminal(Computer& computer, std::string_view program,
                  const std::vector<std::string>& arguments) {
    RunResult result;
    {
        // The block ends the session before anything is printed to standard error, so the reports
        // below appear on a terminal already given back.
        TerminalSession session(computer.pc());
        TerminalConsole console(session.host());
        computer.dos().setConsoleOutput(&console);
        result = computer.run(program, commandTail(arguments), session.host());
        // Cleared before the block destroys `console`, so DOS is not left holding it.
        computer.dos().setConsoleOutput(nullptr);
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
    // Both the NotStarted and Fault cases fall through to here.
    return kMachineFaultExitCode;
}

} // namespace platform::host
