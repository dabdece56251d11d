#pragma once
// A program of the tool set in the real terminal: the computer's standard output goes to the
// terminal as text until the program takes over the screen, and onto the simulated screen after
// that; a host program that EXEC starts gets the terminal while it runs; the terminal is given
// back however the run ends.
//
//     int main(int argc, char** argv) {
//         platform::host::DosComputer computer;
//         computer.programs().add(shell::kProgramName, shell::CvShellProgram());
//         return platform::host::runInTerminal(computer, shell::kProgramName,
//                                              {argv + 1, argv + argc});
//     }

#include <string>
#include <string_view>
#include <vector>

#include "platform/host/runner.h"

namespace platform::host {

// The exit code of a run that a machine fault ended, or that DOS could not start.
constexpr int kMachineFaultExitCode = 255;

// Runs the program in the terminal on standard input and output and returns its exit code. A
// machine fault, or a program DOS cannot start, is reported on standard error after the
// terminal is given back.
int runInTerminal(DosComputer& computer, std::string_view program,
                  const std::vector<std::string>& arguments);

} // namespace platform::host
