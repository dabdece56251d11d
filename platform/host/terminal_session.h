#pragma once
// A booted PC in the real terminal: the terminal front end bound to the PC's screen, keyboard
// and speaker, installed as the machine's idle handler for the session's lifetime.
//
//     auto pc = platform::boot();
//     platform::host::TerminalSession session(*pc);
//     ... run the program ...
//     // the session's end gives the terminal back
//
// A machine fault should be reported after the session has ended, so that the message lands
// on the ordinary screen:
//
//     try { TerminalSession session(*pc); run(); } catch (const MachineFault& f) { print(f); }

#include <memory>

#include "platform/drivers/pc.h"
#include "platform/host/terminal.h"
#include "platform/host/terminal_host.h"

namespace platform::host {

class TerminalSession {
  public:
    // The terminal on these descriptors (normally standard input and output).
    explicit TerminalSession(Pc& pc, int in = 0, int out = 1);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    Terminal& terminal() { return terminal_; }
    // Standard output and the switch to full-screen go through the host.
    TerminalHost& host() { return *host_; }

  private:
    class Devices;

    Pc& pc_;
    Terminal terminal_;
    std::unique_ptr<Devices> devices_;
    std::unique_ptr<TerminalHost> host_;
    IdleHandler* previousHandler_;
};

} // namespace platform::host
