#pragma once
// The machine runner: a whole PC with DOS from one configuration, and the run of one program
// on it from start to end.
//
//     platform::host::DosComputer computer({});         // drive C: is the current directory
//     computer.programs().add(shell::kProgramName, shell::CvShellProgram());
//     const auto result = computer.run("CV-SHELL.EXE", "HUNTER.CV", terminalHost);
//
// The computer has the command processor, COMMAND.COM, registered; the root environment names it
// (COMSPEC) and gives PATH (see DosConfig).
//
// Programs run one after another on the same computer: a program that stays resident (function
// 31h) is still there, with its hooks, when the next one starts.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/drivers/pc_hardware.h"
#include "platform/machine/machine.h"

namespace platform::host {

struct DosComputerConfig {
    MachineConfig machine;
    // Drive C: is `dos.drives[0]`; an empty root there is the directory the user started in.
    dos::DosConfig dos;
};

struct RunResult {
    enum class Outcome {
        Exited,     // the program ended; `exitCode` is its code
        NotStarted, // DOS could not start it; `error` says why
        Fault,      // a machine fault ended it; `fault` is the message
    };
    Outcome outcome = Outcome::Exited;
    int exitCode = 0;
    dos::DosError error = dos::DosError::None;
    std::string fault;

    bool exited() const { return outcome == Outcome::Exited; }
};

class DosComputer {
  public:
    explicit DosComputer(DosComputerConfig config = {});
    DosComputer(const DosComputer&) = delete;
    DosComputer& operator=(const DosComputer&) = delete;

    Machine& machine() { return hardware_.machine(); }
    PcHardware& hardware() { return hardware_; }
    bios::Bios& bios() { return hardware_.bios(); }
    bios::Keyboard& keyboard() { return hardware_.keyboard(); }
    bios::TextScreen screen() const { return hardware_.screen(); }
    drivers::MouseDriver* mouse() { return hardware_.mouse(); }
    dos::Dos& dos() { return dos_; }
    dos::ProgramRegistry& programs() { return dos_.programs(); }
    // The host directory of drive C:.
    const std::filesystem::path& driveC() const { return driveC_; }

    // Runs a program (a DOS name, such as "HOPOUT.EXE") with a command tail (such as "/U"),
    // with `idle` acting whenever it waits. A machine fault ends the run and is reported in
    // the result; so is a program DOS cannot start.
    RunResult run(std::string_view program, std::string_view tail, IdleHandler& idle);

  private:
    static DosComputerConfig withDriveC(DosComputerConfig config);

    DosComputerConfig config_;
    PcHardware hardware_;
    std::filesystem::path driveC_;
    dos::Dos dos_;
};

// The command tail DOS hands a program for these arguments: each one after a blank.
std::string commandTail(const std::vector<std::string>& arguments);

} // namespace platform::host
