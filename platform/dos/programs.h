#pragma once
// Programs: native entry points registered under DOS names. EXEC (function 4Bh) finds them by
// name in any existing directory, gives them a memory block with a PSP and an environment, and
// runs the entry on the host stack with the program's own registers as the machine's context.

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_interface/program.h"
#include "platform/machine/machine.h"

namespace platform::dos {

class ProgramRegistry {
  public:
    // `name` is a DOS file name such as "CV-SHELL.EXE".
    void add(std::string_view name, Program program);
    const Program* find(std::string_view name) const;

    // A host executable outside the drives, run by `name` alone ("CORVATEK"): EXEC runs it for
    // that name in any directory where no file of the name exists, and the command processor
    // finds it after the current directory and PATH.
    void addHost(std::string_view name, std::filesystem::path executable);
    const std::filesystem::path* findHost(std::string_view name) const;

  private:
    std::map<std::string, Program, std::less<>> programs_;
    std::map<std::string, std::filesystem::path, std::less<>> hostPrograms_;
};

// A program of the host that EXEC found on a drive: an executable host file that is not a
// registered program (the battle program, for one).
struct HostProgram {
    std::filesystem::path path;
    std::vector<std::string> arguments;     // the command tail split at blanks
    std::filesystem::path workingDirectory; // the host directory of the DOS current directory
    // Host descriptors for the child's standard input, output and error, where the parent's
    // handles 0, 1 and 2 lead to a host file (positioned where the child is to go on) or to
    // NUL; -1 where they are the console: the child has the host's own, the terminal.
    std::array<int, 3> standardStreams{-1, -1, -1};

    bool redirected() const {
        return std::any_of(standardStreams.begin(), standardStreams.end(),
                           [](int fd) { return fd >= 0; });
    }
};
// Runs a host program and returns its exit code. The machine's assembly gives DOS the runner
// (a child process of the host); a terminal front end wraps it to hand the terminal over and
// take it back.
using HostProgramRunner = std::function<int(const HostProgram&)>;

enum class TerminationType : std::uint8_t {
    Normal = 0,
    CtrlC = 1,
    CriticalError = 2,
    Resident = 3,
};

// Thrown by DOS when a program ends (functions 00h, 4Ch, 31h, INT 20h, a Ctrl-C or a critical
// error abort); caught by the EXEC that started it. It is not a std::exception so that no
// ordinary handler swallows it: native code must let it pass.
struct ProgramEnd {
    std::uint16_t psp = 0;
    std::uint8_t exitCode = 0;
    TerminationType type = TerminationType::Normal;
    std::uint16_t keepParagraphs = 0; // for Resident
};

} // namespace platform::dos
