#pragma once
// A booted PC in the real terminal: the terminal front end bound to the PC's screen, keyboard,
// mouse and speaker, installed as the machine's idle handler for the session's lifetime.
//
//     auto pc = platform::boot();
//     platform::host::TerminalSession session(*pc);
//     dos.setConsoleOutput(&session.consoleOutput());
//     ... run the program ...
//     // the session's end gives the terminal back
//
// A machine fault should be reported after the session has ended, so that the message lands
// on the ordinary screen:
//
//     try { TerminalSession session(*pc); run(); } catch (const MachineFault& f) { print(f); }

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dos/devices.h"
#include "platform/dos/programs.h"
#include "platform/drivers/pc_hardware.h"
#include "platform/host/terminal.h"
#include "platform/host/terminal_host.h"

namespace platform::host {

class TerminalSession {
  public:
    // The terminal on these descriptors (normally standard input and output).
    explicit TerminalSession(PcHardware& pc, int in = 0, int out = 1);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    Terminal& terminal() { return terminal_; }
    TerminalHost& host() { return *host_; }
    // Where DOS puts console output: the terminal as text until a program takes over the
    // screen, the simulated screen from then on. What a full-screen program writes there after
    // the last key it was given (its last words: "Error initializing menu: 8") is written to
    // the terminal again when the session gives the terminal back, so it is not lost with the
    // full screen.
    dos::ConsoleOutput& consoleOutput() { return console_; }
    // Runs a host program (the battle program) with the terminal handed over to it; DOS takes
    // it as its runner of host programs:
    //     dos.setHostProgramRunner([&](const auto& p) { return session.runHostProgram(p); });
    int runHostProgram(const dos::HostProgram& program);

  private:
    class Devices;
    class Console final : public dos::ConsoleOutput {
      public:
        Console(TerminalHost& host, std::vector<std::uint8_t>& lastWords)
            : host_(host), lastWords_(lastWords) {}
        void write(Machine& machine, std::span<const std::uint8_t> bytes) override;

      private:
        TerminalHost& host_;
        std::vector<std::uint8_t>& lastWords_;
        dos::LineEndConverter lineEnds_;
        dos::ScreenConsoleOutput screen_;
    };

    PcHardware& pc_;
    // Console output written full-screen since the last key the program was given.
    std::vector<std::uint8_t> lastWords_;
    Terminal terminal_;
    std::unique_ptr<Devices> devices_;
    std::shared_ptr<TerminalHost> host_;
    Console console_;
    IdleHandler* previousHandler_;
};

} // namespace platform::host
