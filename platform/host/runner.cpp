/*
 * Builds a DOS computer from a configuration and runs programs on it. withDriveC fixes up the
 * configuration before the constructor uses it. The constructor then connects DOS to host
 * programs, the command processor, the printer ports and, when present, expanded memory. run lends
 * the machine an idle handler for one program and turns DOS's outcome, or a machine fault, into a
 * RunResult. commandTail joins arguments into the tail that run takes.
 */
#include "platform/host/runner.h"

#include "platform/command/command.h"
#include "platform/dos_interface/names.h"
#include "platform/host/host_process.h"

namespace platform::host {

DosComputerConfig DosComputer::withDriveC(DosComputerConfig config) {
    if (config.dos.drives.empty()) {
        // Adding a default entry here means the first drive, which becomes C:, always exists.
        config.dos.drives.emplace_back();
    }
    auto& c = config.dos.drives.front();
    c.letter = 'C';
    if (c.root.empty()) {
        // An empty root becomes the host process's current directory.
        c.root = std::filesystem::current_path();
    }
    // CD-ROM and network drives are redirected drives to DOS.
    std::string redirected = dos::upperCase(config.machine.cdromDrives);
    if (config.dos.netWare) {
        redirected += dos::upperCase(config.dos.netWare->networkDrives);
    }
    for (auto& d : config.dos.drives) {
        const char letter = dos::upperCase(d.letter);
        // Letters are compared in upper case. For example, CD-ROM drives "d" make a drive
        // configured as 'd' remote.
        if (redirected.find(letter) != std::string::npos) {
            d.remote = true;
        }
    }
    return config;
}

DosComputer::DosComputer(DosComputerConfig config)
    : config_(withDriveC(std::move(config))), hardware_(config_.machine),
      driveC_(config_.dos.drives.front().root), dos_(hardware_.machine(), config_.dos) {
    dos_.setHostProgramRunner(runHostProgram);
    // The command processor that COMSPEC names in the root environment (DosConfig).
    dos_.programs().add(command::kProgramName, command::commandProcessor());
    // The printer ports print where DOS's LPT1-LPT3 write.
    int printer = 1;
    // Printer numbers count only the ports that exist. If port 0 is missing and port 1 exists,
    // port 1 prints to destination 1.
    for (int i = 0; i < 3; ++i) {
        if (drivers::ParallelPort* port = hardware_.parallelPort(i)) {
            // Each port's callback owns its own PrinterFile and appends one byte per call.
            port->setOutput([file = dos::PrinterFile(dos_.printerDestination(printer++))](
                                std::uint8_t b) { file.append(std::span(&b, 1)); });
        }
    }
    if (hardware_.expandedMemory() != nullptr) {
        dos_.addDevice(std::make_unique<dos::DriverDevice>("EMMXXXX0"),
                       drivers::ExpandedMemory::deviceHeader());
    }
}

RunResult DosComputer::run(std::string_view program, std::string_view tail, IdleHandler& idle) {
    Machine& m = hardware_.machine();
    IdleHandler* previous = m.idleHandler();
    m.setIdleHandler(&idle);
    // The destructor puts the earlier idle handler back however the run ends, including on
    // exceptions this function does not catch.
    struct Restore {
        Machine& machine;
        IdleHandler* handler;
        ~Restore() { machine.setIdleHandler(handler); }
    } restore{m, previous};
    RunResult result;
    try {
        const auto outcome = dos_.run(program, tail);
        if (const auto* error = std::get_if<dos::DosError>(&outcome)) {
            result.outcome = RunResult::Outcome::NotStarted;
            result.error = *error;
        } else {
            // Otherwise the outcome holds the program's exit byte.
            result.exitCode = std::get<std::uint8_t>(outcome);
        }
    } catch (const MachineFault& fault) {
        result.outcome = RunResult::Outcome::Fault;
        result.fault = fault.what();
    }
    return result;
}

std::string commandTail(const std::vector<std::string>& arguments) {
    std::string tail;
    for (const auto& a : arguments) {
        // Each argument is preceded by one space. For example, {"a", "b"} gives " a b", and no
        // arguments give an empty tail.
        tail += ' ';
        tail += a;
    }
    return tail;
}

} // namespace platform::host
