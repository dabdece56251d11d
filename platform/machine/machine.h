#pragma once
// The simulated PC: memory, ports, the interrupt controller and the clock, and the way control
// moves between code. No instruction is ever decoded: every routine that can be reached through
// a far pointer is a native routine whose callback stub (a few marker bytes and its number) sits
// in memory at that address. Reaching a stub runs the routine, reaching an IRET byte returns at
// once, reaching anything else is a machine fault. Stack frames are real bytes at SS:SP.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/address.h"
#include "platform/machine/clock.h"
#include "platform/machine/config.h"
#include "platform/machine/fault.h"
#include "platform/machine/interrupt_controller.h"
#include "platform/machine/memory.h"
#include "platform/machine/ports.h"
#include "platform/machine/registers.h"

namespace platform {

class Machine;

using RoutineId = std::uint16_t;
using NativeRoutine = std::function<void(Machine&, Registers&)>;

// How a native routine returns to its caller when it ends normally.
enum class Return {
    Iret,            // pop IP, CS and FLAGS: the caller's flags come back unchanged
    IretResultFlags, // as Iret, but the result flags (CF, ZF, ...) are the routine's: BIOS and DOS
                     // services
    Far,             // pop IP and CS (and `popBytes` more bytes of arguments)
};

// What a program waits for when it has nothing to do but wait.
struct Wait {
    enum class Kind { Input, Time };
    Kind kind = Kind::Input;
    std::chrono::nanoseconds duration{0}; // for Kind::Time
};

// The world outside the machine: a terminal, or a test. It is asked to act whenever a program
// waits; it may feed input in, move time on, and show the screen.
class IdleHandler {
  public:
    virtual ~IdleHandler() = default;
    virtual void idle(Machine& machine, Registers& context, const Wait& wait) = 0;
};

// Work a program would lose if the process ended now, such as an editor's unsaved text. When
// the process is ended from outside (a signal), the host asks every keeper, at a safe point
// where the program waits, to put its work somewhere safe first.
class WorkKeeper {
  public:
    virtual ~WorkKeeper() = default;
    virtual void preserve(Machine& machine) = 0;
};

class Machine {
  public:
    static constexpr std::size_t kStubSize = 5;
    static constexpr FarPtr kBareIret{0xF000, 0xFF53};

    explicit Machine(MachineConfig config = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return config_; }
    Memory& memory() { return memory_; }
    const Memory& memory() const { return memory_; }
    PortBus& ports() { return ports_; }
    InterruptController& pic() { return pic_; }
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }

    // --- Native routines and their stubs ---

    // `owner` is the memory owner (PSP segment) the routine belongs to; 0 for the BIOS and DOS.
    RoutineId addRoutine(std::string name, NativeRoutine routine,
                         Return how = Return::IretResultFlags, std::uint16_t popBytes = 0,
                         std::uint16_t owner = 0);
    // Writes the routine's stub at `at` (kStubSize bytes).
    void placeStub(FarPtr at, RoutineId id);
    // Places the routine's stub in the ROM area and returns its address.
    FarPtr romStub(RoutineId id);
    FarPtr addRomRoutine(std::string name, NativeRoutine routine,
                         Return how = Return::IretResultFlags) {
        return romStub(addRoutine(std::move(name), std::move(routine), how));
    }
    // The routine no longer exists; its stubs fault from now on.
    void releaseRoutine(RoutineId id);
    void releaseRoutinesOwnedBy(std::uint16_t owner);
    // The routine whose stub is at `at`, if the bytes there are a stub of a live routine.
    std::optional<RoutineId> routineAt(FarPtr at) const;
    const std::string& routineName(RoutineId id) const;

    // --- Interrupt vector table ---

    FarPtr vector(std::uint8_t n) const;
    void setVector(std::uint8_t n, FarPtr handler);

    // --- Transfers of control ---

    // INT n: a safe point for hardware interrupts, then FLAGS, CS, IP are pushed, IF and TF are
    // cleared and the handler in the vector table runs.
    void interrupt(std::uint8_t n, Registers& r);
    // PUSHF; CALL FAR handler: how a hook calls the handler it chained to.
    void callInterruptHandler(FarPtr handler, Registers& r);
    // CALL FAR target.
    void callFar(FarPtr target, Registers& r);
    // JMP FAR target from inside a native routine: the target ends the routine's frame for it,
    // and the routine must return without doing anything more.
    void jumpFar(FarPtr target, Registers& r);

    void push16(Registers& r, std::uint16_t v);
    std::uint16_t pop16(Registers& r);

    // The registers of the innermost running routine or program: the base for its next call.
    Registers registers() const;

    // Makes `r` the innermost register context while the guard lives (a program's entry).
    class Context {
      public:
        Context(Machine& m, Registers& r);
        ~Context();
        Context(const Context&) = delete;
        Context& operator=(const Context&) = delete;

      private:
        Machine& machine_;
    };

    // --- Hardware interrupts and time ---

    // A safe point: devices raise what is due (see onSafePoint), then the hardware interrupts
    // are delivered, if `context` has IF set.
    void serviceInterrupts(Registers& context);
    // A device that raises its interrupt when it is ready (the keyboard controller passing on
    // its next byte) is asked at every safe point.
    void onSafePoint(std::function<void(Machine&)> poll) {
        safePointPolls_.push_back(std::move(poll));
    }
    // Moves virtual time forward tick by tick, delivering each timer interrupt at once.
    void advanceTime(std::chrono::nanoseconds step, Registers& context);
    // The running program waits. The idle handler decides what happens meanwhile; without one,
    // a wait for time moves the clock and a wait for input is a fault (it would never end).
    void idle(Registers& context, const Wait& wait);
    void setIdleHandler(IdleHandler* handler) { idleHandler_ = handler; }
    IdleHandler* idleHandler() const { return idleHandler_; }

    // Keepers of unsaved work (see WorkKeeper); a keeper removes itself before it goes.
    void addWorkKeeper(WorkKeeper& keeper) { workKeepers_.push_back(&keeper); }
    void removeWorkKeeper(WorkKeeper& keeper) { std::erase(workKeepers_, &keeper); }
    void preserveWork();

    [[noreturn]] void fault(const std::string& what) const;

  private:
    struct Routine {
        std::string name;
        NativeRoutine fn;
        Return how = Return::IretResultFlags;
        std::uint16_t popBytes = 0;
        std::uint16_t owner = 0;
        bool live = false;
    };
    struct Activation {
        Registers* regs = nullptr;
        bool transferred = false; // the routine jumped on; its frame is already gone
    };

    // Runs whatever is at `target` with the frame the caller pushed.
    void execute(FarPtr target, Registers& r);
    void returnFrom(const Routine& routine, Registers& r);
    void iret(Registers& r, std::uint16_t keepFromRoutine);
    void checkReturned(const char* how, FarPtr target, Registers& r, FarPtr returnTo,
                       FarPtr stackBefore) const;

    MachineConfig config_;
    Memory memory_;
    PortBus ports_;
    InterruptController pic_;
    Clock clock_;
    std::deque<Routine> routines_; // stable: a routine may add others while it runs
    std::vector<Activation> activations_;
    std::uint16_t nextRomStub_ = 0x1000;
    IdleHandler* idleHandler_ = nullptr;
    std::vector<std::function<void(Machine&)>> safePointPolls_;
    std::vector<WorkKeeper*> workKeepers_;
};

} // namespace platform
