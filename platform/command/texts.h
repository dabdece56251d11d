#pragma once
// What the command processor shows of the system: the prompt, the date, the time, the version
// and the current directory, each as DOS reports it.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/command/dos_calls.h"

namespace platform::command {

// The prompt that PROMPT's `format` describes ($P$G and the other $ codes).
std::string promptText(DosCalls& dos, std::string_view format);
// "C:\SUB" for drive `drive` (0 = current, 1 = A:).
std::string currentDirectoryText(DosCalls& dos, std::uint8_t drive = 0);
// "Mon 12-31-1990"
std::string dateText(DosCalls& dos);
// "13:05:09.44" with hundredths, else "1:05:09.44p".
std::string timeText(DosCalls& dos, bool hundredths);
// "DOS Version 5.00"
std::string versionText(DosCalls& dos);

} // namespace platform::command
