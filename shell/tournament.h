#pragma once
// The demo robots, the tournament slots, the battle's command line and the launch batch file.

#include <string_view>

namespace shell {

struct Shell;

// Looks for the demo robots in the current directory and composes DemoCommand from the first
// three found; DemoAvailable when there are three.
void DetectDemoRobots(Shell& shell);
// Lets the player choose the robot for slot `n` (1 to 4) with the file dialog; the slot is
// "NONE" when the dialog is cancelled.
void SelectTournamentRobot(Shell& shell, int n);
// Composes TournamentCommand from the slots and the battle options: "CORVATEK ", each robot and
// a blank, then the switches /S, /M, /O (each with a blank after it) and /U. TournamentReady
// when at least one slot is filled.
void BuildTournamentCommand(Shell& shell);
// Writes the command line and "EXIT" into CMDLINE.BAT in the current directory, then asks for
// the pop-up shell's hot key in a message box. A file that cannot be written is not reported.
void WriteLaunchBatch(Shell& shell, std::string_view commandLine);

inline constexpr const char* kLaunchBatch = "CMDLINE.BAT";
inline constexpr const char* kLaunchPrompt =
    "Press <Alt><F10> to execute CORVATEK, or ESC to return to CV-SHELL";

} // namespace shell
