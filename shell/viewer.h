#pragma once
// The read-only viewer of the help and credits files.

#include <string_view>

namespace shell {

struct Shell;

// Shows a text file in a scrolling viewer `rows` high and `width` wide (at most the screen),
// centred across the screen and ending one row above its last row, until Escape. A viewer that
// cannot be created, or a file that cannot be loaded into it, ends the program (exit code 0)
// with a line that gives the toolkit's status; while the editor runs, the same line is shown
// in a message box instead and editing goes on, so that the text being edited is not lost.
void ViewTextFile(Shell& shell, std::string_view name, int rows, int width);

} // namespace shell
