#pragma once
// The demo robots and the tournament slots.

namespace shell {

struct Shell;

// Looks for the demo robots in the current directory and composes DemoCommand from the first
// three found; DemoAvailable when there are three.
void DetectDemoRobots(Shell& shell);
// Lets the player choose the robot for slot `n` (1 to 4) with the file dialog; the slot is
// "NONE" when the dialog is cancelled.
void SelectTournamentRobot(Shell& shell, int n);

} // namespace shell
