#pragma once
// The command processor, COMMAND.COM: a registered program that DOS runs like any other.
//
//     COMMAND.COM [/P] [/E:bytes] [/C command]
//
// With /C it runs the command (and the batch file it may start) and ends; otherwise it reads
// commands at its prompt ($P$G unless PROMPT says otherwise) until EXIT. /P makes it the
// permanent shell: it runs \AUTOEXEC.BAT first, and EXIT does not end it. /E sets the size of
// its environment (160 to 32768 bytes, 256 by default).
//
// Internal commands: BREAK, CALL, CD/CHDIR, CLS, COPY, DATE, DEL/ERASE, DIR, ECHO, EXIT, FOR,
// GOTO, IF, MD/MKDIR, PATH, PAUSE, PROMPT, RD/RMDIR, REM, REN/RENAME, SET, SHIFT, TIME, TYPE,
// VER, VOL, and a drive letter with a colon. Anything else is a program, looked for in the
// current directory and then along PATH, as NAME.COM, NAME.EXE, NAME.BAT and, last, an
// executable host file NAME (the battle program). Input and output can be redirected (<, >,
// >>) and commands joined by pipes (|).
//
// Batch files run line by line, reopened at each line as DOS does: %0-%9 and %NAME%, @, ECHO
// ON/OFF, labels and GOTO, IF [NOT] EXIST / ERRORLEVEL / ==, SHIFT, CALL and nesting. Ctrl-C or
// Ctrl-Break at the prompt gives a new prompt; in a batch file it asks "Terminate batch job
// (Y/N)?". The command processor answers critical errors with "Abort, Retry, Fail?".

#include <string_view>

#include "platform/dos_interface/program.h"

namespace platform::command {

inline constexpr std::string_view kProgramName = "COMMAND.COM";

// The program, for DOS's registry.
dos::Program commandProcessor();

// The entry: runs the command processor in the process DOS made for it; returns its exit code.
int runCommandProcessor(dos::Process& process);

} // namespace platform::command
