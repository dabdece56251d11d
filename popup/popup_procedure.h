#pragma once
// The pop-up procedure: what runs when the hot key has been accepted. It refuses with a beep
// where it cannot run, saves the screen, the cursor and the mouse driver's state, runs
// CMDLINE.BAT (or an interactive command processor) through SwapAndRun, and restores it all.

#include "popup/kernel/client.h"

namespace popup {

inline constexpr const char* kLaunchBatch = "CMDLINE.BAT";
inline constexpr const char* kLaunchCommand = "CMDLINE";
inline constexpr const char* kShellSwapFile = "!HOPOUT3.SWP";
inline constexpr const char* kReturnHint = "Type EXIT to return to application";

// The native routine (far, no arguments; DS = the program's data segment, on its own stack).
void PopupProcedure(Machine& machine, Registers& r);

} // namespace popup
