#pragma once
// The calculator of the menu bar.

namespace shell {

struct Shell;

// Shows the toolkit's calculator until it is closed; nothing of it is kept. A calculator that
// cannot be created is not shown, and the shell goes on.
void ShowCalculator(Shell& shell);

} // namespace shell
