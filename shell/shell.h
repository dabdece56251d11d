#pragma once
// cv-shell: start-up, the main loop around the menu, the dispatch of menu commands, the menu
// items enabled and disabled as the state changes, and the end of the run.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_client/client.h"
#include "platform/dos_interface/program.h"
#include "platform/machine/machine.h"
#include "platform/toolkit/toolkit.h"
#include "shell/operations.h"
#include "shell/state.h"

namespace shell {

struct Shell {
    platform::Machine& machine;
    platform::toolkit::Toolkit& toolkit;
    platform::dos_client::Client dos; // names and lines through a buffer in the program's data
    Operations operations;
    ShellState state;
};

// The program as DOS runs it, under kProgramName: its entry sets up the runtime (heap and
// toolkit) in the memory DOS gave it and runs the shell with `operations`.
inline constexpr const char* kProgramName = "CV-SHELL.EXE";
platform::dos::Program CvShellProgram(Operations operations = DefaultOperations());

// Start-up with the command-line arguments, the main loop and the end. Returns the exit code
// (fatal errors end the program through DOS instead).
int RunShell(Shell& shell, std::span<const std::string> arguments);

// True when the video BIOS answers the EGA information call (INT 10h, AH = 12h, BL = 10h) with
// BL <= 3 and BH <= 1.
bool HasEgaOrBetter(platform::Machine& machine);

int CreateHelpLine(Shell& shell);
// A fatal error: the message and the status in decimal as one line on standard output, then
// the end of the program with `exitCode`.
[[noreturn]] void StopWithMessage(Shell& shell, std::string_view message, int status,
                                  std::uint8_t exitCode);
// Disables the file commands. The robot options go back to their defaults, values and check
// marks; the check marks of the battle options show the values in force.
void ResetFileCommands(Shell& shell);
void EnableFileCommands(Shell& shell);
// Carries out the action of the menu item `id` once it has been chosen.
void Dispatch(Shell& shell, std::int32_t id);

} // namespace shell
