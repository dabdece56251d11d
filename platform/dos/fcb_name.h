#pragma once
// Function 29h: a file name at DS:SI parsed into the drive, name and extension fields of the
// FCB at ES:DI, with the options in AL; SI is left after the name and AL tells what was found.

#include <functional>

#include "platform/machine/machine.h"

namespace platform::dos {

void parseFileName(Memory& memory, Registers& r, const std::function<bool(char)>& driveExists);

} // namespace platform::dos
