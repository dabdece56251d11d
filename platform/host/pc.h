#pragma once
// A program of the tool set in the real terminal: the computer's standard output goes to the
// terminal as text until the program takes over the screen, and onto the simulated screen after
// that; the terminal is given back however the run ends.
//
//     int main(int argc, char** argv) {
//         platform::host::Computer computer;
//         computer.programs().add("CV-SHELL.EXE", {shell::main});
//         return platform::host::runInTerminal(computer, "CV-SHELL.EXE", {argv + 1, argv + argc});
//     }

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/devices.h"
#include "platform/host/runner.h"
#include "platform/host/terminal_host.h"

namespace platform::host {

// Console output for a terminal front end: host text (CR LF as a host line end) while the front
// end is an ordinary command-line program, the simulated screen (through INT 29h) once it is
// full-screen.
class TerminalConsole final : public dos::ConsoleOutput {
  public:
    explicit TerminalConsole(TerminalHost& host) : host_(host) {}
    void write(Machine& machine, std::span<const std::uint8_t> bytes) override;

  private:
    TerminalHost& host_;
    dos::LineEndConverter lineEnds_;
    dos::ScreenConsoleOutput screen_;
};

// The exit code of a run that a machine fault ended, or that DOS could not start.
constexpr int kMachineFaultExitCode = 255;

// Runs the program in the terminal on standard input and output and returns its exit code. A
// machine fault, or a program DOS cannot start, is reported on standard error after the
// terminal is given back.
int runInTerminal(Computer& computer, std::string_view program,
                  const std::vector<std::string>& arguments);

} // namespace platform::host
