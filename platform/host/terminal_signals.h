#pragma once
// Signal handling for the terminal, the one place with process-wide state: a signal can arrive
// at any moment and its handler can reach nothing else. Everything here is async-signal-safe.
//
// While armed, a signal that ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
// SIGABRT, SIGBUS, SIGFPE, SIGILL) first gives the terminal back (writes the restoring bytes,
// puts back the saved modes) and then ends the process with that signal. SIGTSTP gives the
// terminal back and stops; SIGCONT and SIGWINCH are noted for the front end, which redraws.
// A host program that runs meanwhile in a process group of its own is ended first: the group
// gets the signal (SIGTERM for a crash of ours), and the program a moment to end.
//
// While endings are deferred, SIGINT, SIGTERM and SIGHUP only leave an event: the front end
// ends the process at its next safe point, after a save in progress has completed and unsaved
// work has been kept (`endBy`). A second one before then ends the process at once.

#include <string_view>

#include <sys/types.h>
#include <termios.h>

namespace platform::host::terminal_signals {

struct Events {
    bool resized = false;
    bool continued = false;
    int ending = 0; // the deferred signal that asks the process to end; it stays reported
};

// Installs the handlers (once per process). Returns a descriptor that becomes readable when a
// signal has left an event, so that a wait for input can wake up for it.
int install();
// From now on a signal restores the terminal on `fd`: `restore` is written to it and `modes`
// are put back. Returns false when the bytes do not fit the handlers' buffer.
bool arm(int fd, const termios& modes, std::string_view restore);
void disarm();
// The process group of the host program running now, which a signal that ends the process ends
// too; 0 when none runs.
void setHostProgramGroup(pid_t group);
// The events since the last call.
Events take();
// Defers SIGINT, SIGTERM and SIGHUP (see above), or no longer.
void deferEnding(bool on);
// Gives the terminal back and ends the process with `signal`, as if it had not been caught.
[[noreturn]] void endBy(int signal);

} // namespace platform::host::terminal_signals
