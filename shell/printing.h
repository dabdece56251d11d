#pragma once
// The printer choice and the printing of text files to the printer devices.

#include <string_view>

namespace shell {

struct Shell;

// The printer dialog: the radio buttons set PrinterIndex as they move. A dialog that cannot be
// created ends the program (exit code 1).
void ChoosePrinter(Shell& shell);

// Copies a text file line by line to the chosen printer (asking for the printer on the first
// print of the run). Lines are cut to 255 characters and each ends with CR LF; a Ctrl-Z ends
// the file. Nothing is reported: a missing file, or a file or printer that fails, prints
// nothing more.
void PrintTextFile(Shell& shell, std::string_view name);

} // namespace shell
