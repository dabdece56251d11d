#pragma once
// The host program runner the machine's assembly gives DOS: EXEC of an executable host file
// runs it here as a child process.

#include <functional>

#include <sys/types.h>

#include "platform/dos/programs.h"

namespace platform::host {

// Runs a host program as a child process with the host's environment, the standard streams the
// program gives and, for the rest, the host's own, waits for it and returns its exit code (255
// when it could not run or did not exit). A terminal front end wraps it to hand the terminal
// over and take it back.
int runHostProgram(const dos::HostProgram& program);
// The same, telling `groupRunning` the process group the program runs in (a group of its own,
// which has the terminal's foreground when the program reads the terminal), and 0 when it has
// ended.
int runHostProgramInGroup(const dos::HostProgram& program,
                          const std::function<void(pid_t)>& groupRunning);

} // namespace platform::host
