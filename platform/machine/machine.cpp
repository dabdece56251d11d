/*
 * Moves control between code without decoding instructions. execute looks at the bytes a far
 * pointer reaches: an IRET byte pops the frame, a checked stub of a live routine runs that
 * routine, and anything else faults. interrupt, callInterruptHandler and callFar push real frames
 * at SS:SP and call execute. They then check that CS:IP and the stack came back as a real return
 * leaves them. activations_ holds the register set of each running routine, for registers() and
 * jumpFar. Hardware interrupts run only at safe points, on a copy of the interrupted registers;
 * advanceTime and idle create such points as time moves.
 */
#include "platform/machine/machine.h"

#include <cstdio>
#include <utility>

namespace platform {

namespace {

// Stub bytes: 0F 0B (an undefined opcode, so real code never looks like one), the routine
// number, and a check byte.
constexpr std::uint8_t kStubOp0 = 0x0F;
constexpr std::uint8_t kStubOp1 = 0x0B;
constexpr std::uint8_t kStubCheck = 0xA5;
constexpr std::uint8_t kIret = 0xCF;

// Prints hex segment:offset such as F000:1000; the nine characters and terminator fit the buffer.
std::string address(FarPtr p) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", p.segment, p.offset);
    return text;
}

} // namespace

// Ports 20h and 21h go to the controller. The lone IRET byte at kBareIret makes any vector
// pointing there return at once through execute.
Machine::Machine(MachineConfig config) : config_(config) {
    pic_.attach(ports_);
    memory_.write8(kBareIret.linear(), kIret);
}

RoutineId Machine::addRoutine(std::string name, NativeRoutine routine, Return how,
                              std::uint16_t popBytes, std::uint16_t owner) {
    // The check comes before the push, so the highest id handed out is FFFFh, which still fits in
    // a stub's two id bytes.
    if (routines_.size() > 0xFFFF) {
        fault("too many native routines");
    }
    routines_.push_back({std::move(name), std::move(routine), how, popBytes, owner, true});
    return static_cast<RoutineId>(routines_.size() - 1);
}

void Machine::placeStub(FarPtr at, RoutineId id) {
    // Id 0102h becomes 0F 0B 02 01 A6, since 02 ^ 01 ^ A5 = A6; routineAt recomputes this check
    // byte.
    const auto lo = static_cast<std::uint8_t>(id & 0xFF);
    const auto hi = static_cast<std::uint8_t>(id >> 8);
    const std::array<std::uint8_t, kStubSize> bytes{
        kStubOp0, kStubOp1, lo, hi, static_cast<std::uint8_t>(lo ^ hi ^ kStubCheck)};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        memory_.write8(at + static_cast<std::uint16_t>(i), bytes[i]);
    }
}

FarPtr Machine::romStub(RoutineId id) {
    // The ROM's stub area ends well before the bare IRET and the reset vector.
    if (nextRomStub_ + kStubSize > 0xF000) {
        fault("ROM stub area full");
    }
    const FarPtr at{0xF000, nextRomStub_};
    nextRomStub_ = static_cast<std::uint16_t>(nextRomStub_ + kStubSize);
    placeStub(at, id);
    return at;
}

void Machine::releaseRoutine(RoutineId id) {
    // Ids out of range are ignored. A released entry stays in the deque, so later routines keep
    // their ids.
    if (id < routines_.size()) {
        routines_[id].live = false;
    }
}

void Machine::releaseRoutinesOwnedBy(std::uint16_t owner) {
    for (auto& r : routines_) {
        if (r.owner == owner) {
            r.live = false;
        }
    }
}

std::optional<RoutineId> Machine::routineAt(FarPtr at) const {
    std::array<std::uint8_t, kStubSize> b{};
    for (std::size_t i = 0; i < b.size(); ++i) {
        b[i] = memory_.read8(at + static_cast<std::uint16_t>(i));
    }
    // The marker, the check byte and a live routine must all hold. A released routine's stub bytes
    // stay in memory but no longer run.
    if (b[0] != kStubOp0 || b[1] != kStubOp1 || (b[2] ^ b[3] ^ kStubCheck) != b[4]) {
        return std::nullopt;
    }
    const auto id = static_cast<RoutineId>(b[2] | (b[3] << 8));
    if (id >= routines_.size() || !routines_[id].live) {
        return std::nullopt;
    }
    return id;
}

const std::string& Machine::routineName(RoutineId id) const {
    return routines_.at(id).name;
}

// Vector n is the dword at linear n*4; vector 21h is read from linear 84h.
FarPtr Machine::vector(std::uint8_t n) const {
    return FarPtr::fromDword(memory_.read32(Linear{n} * 4));
}

void Machine::setVector(std::uint8_t n, FarPtr handler) {
    memory_.write32(Linear{n} * 4, handler.dword());
}

void Machine::push16(Registers& r, std::uint16_t v) {
    // SP drops by 2 first, wrapping in 16 bits, then the word is stored at the new SS:SP, as PUSH
    // does.
    r.sp = static_cast<std::uint16_t>(r.sp - 2);
    memory_.write16(r.sssp(), v);
}

std::uint16_t Machine::pop16(Registers& r) {
    const std::uint16_t v = memory_.read16(r.sssp());
    r.sp = static_cast<std::uint16_t>(r.sp + 2);
    return v;
}

void Machine::interrupt(std::uint8_t n, Registers& r) {
    // Pending hardware interrupts are delivered before this INT's frame exists. Afterwards CS:IP
    // and SS:SP must be exactly as they were.
    serviceInterrupts(r);
    const FarPtr stackBefore = r.sssp();
    const FarPtr returnTo = r.csip();
    push16(r, r.flags);
    push16(r, r.cs);
    push16(r, r.ip);
    // IF and TF are cleared only after FLAGS is pushed, so the stacked copy keeps the caller's
    // flags for the IRET.
    r.flags &= static_cast<std::uint16_t>(~(flag::kInterrupt | flag::kTrap));
    const FarPtr target = vector(n);
    execute(target, r);
    char how[16];
    std::snprintf(how, sizeof how, "INT %02Xh", n);
    checkReturned(how, target, r, returnTo, stackBefore);
}

// Unlike interrupt, there is no safe point and IF and TF stay as the hook had them. The frame
// matches PUSHF; CALL FAR, so the handler's IRET unwinds it.
void Machine::callInterruptHandler(FarPtr handler, Registers& r) {
    const FarPtr stackBefore = r.sssp();
    const FarPtr returnTo = r.csip();
    push16(r, r.flags);
    push16(r, r.cs);
    push16(r, r.ip);
    execute(handler, r);
    checkReturned("chained handler", handler, r, returnTo, stackBefore);
}

void Machine::callFar(FarPtr target, Registers& r) {
    const FarPtr returnTo = r.csip();
    push16(r, r.cs);
    push16(r, r.ip);
    const FarPtr stackAfterPush = r.sssp();
    execute(target, r);
    // The callee may remove arguments the caller pushed before the call.
    if (r.csip() != returnTo || r.ss != stackAfterPush.segment ||
        static_cast<std::uint16_t>(r.sp - stackAfterPush.offset) < 4) {
        fault("far call to " + address(target) + " returned to " + address(r.csip()) +
              " with stack " + address(r.sssp()) + ", expected " + address(returnTo));
    }
}

void Machine::jumpFar(FarPtr target, Registers& r) {
    // The flag tells execute to skip the routine's own return. The target's return unwinds the
    // frame the routine was entered with.
    if (activations_.empty()) {
        fault("far jump to " + address(target) + " outside a native routine");
    }
    activations_.back().transferred = true;
    execute(target, r);
}

void Machine::execute(FarPtr target, Registers& r) {
    // The IRET byte is checked before stubs so kBareIret, or any handler that is just IRET, pops
    // the frame without a routine.
    if (memory_.read8(target) == kIret) {
        iret(r, 0);
        return;
    }
    const auto id = routineAt(target);
    if (!id) {
        // The first four bytes go into the fault message to show what was found instead of code.
        std::array<std::uint8_t, 4> b{};
        for (std::size_t i = 0; i < b.size(); ++i) {
            b[i] = memory_.read8(target + static_cast<std::uint16_t>(i));
        }
        char bytes[32];
        std::snprintf(bytes, sizeof bytes, "%02X %02X %02X %02X", b[0], b[1], b[2], b[3]);
        fault("no code at " + address(target) + " (bytes " + bytes + ")");
    }
    // The reference stays valid if the routine adds others, because push_back on a deque does not
    // move existing elements.
    const Routine& routine = routines_[*id];
    // CS:IP point at the stub while the routine runs. The activation makes r the base registers()
    // hands to routines it calls.
    r.cs = target.segment;
    r.ip = target.offset;
    activations_.push_back({&r, false});
    // The guard pops the activation even when the routine throws a MachineFault, so activations_
    // stays balanced.
    struct Pop {
        std::vector<Activation>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{activations_};
    routine.fn(*this, r);
    if (!activations_.back().transferred) {
        returnFrom(routine, r);
    }
}

void Machine::returnFrom(const Routine& routine, Registers& r) {
    switch (routine.how) {
    case Return::Iret:
        iret(r, 0);
        break;
    case Return::IretResultFlags:
        iret(r, flag::kResult);
        break;
    case Return::Far:
        r.ip = pop16(r);
        r.cs = pop16(r);
        // popBytes is added after the return address is popped, as RET n does.
        r.sp = static_cast<std::uint16_t>(r.sp + routine.popBytes);
        break;
    }
}

// Bits in keepFromRoutine come from the routine's current flags and the rest from the stacked
// word, with kAlwaysSet forced on. Return::Iret passes 0, so the caller's flags come back whole.
void Machine::iret(Registers& r, std::uint16_t keepFromRoutine) {
    r.ip = pop16(r);
    r.cs = pop16(r);
    const std::uint16_t stacked = pop16(r);
    r.flags = static_cast<std::uint16_t>((stacked & ~keepFromRoutine) |
                                         (r.flags & keepFromRoutine) | flag::kAlwaysSet);
}

void Machine::checkReturned(const char* how, FarPtr target, Registers& r, FarPtr returnTo,
                            FarPtr stackBefore) const {
    if (r.csip() != returnTo || r.sssp() != stackBefore) {
        fault(std::string(how) + " at " + address(target) + " returned to " + address(r.csip()) +
              " with stack " + address(r.sssp()) + ", expected " + address(returnTo) +
              " with stack " + address(stackBefore));
    }
}

Registers Machine::registers() const {
    // With nothing running, a fresh register set on this stack is the base for a call.
    if (activations_.empty()) {
        Registers r;
        r.ss = 0x0030; // the BIOS's own stack below the BIOS data area
        r.sp = 0x0100;
        return r;
    }
    return *activations_.back().regs;
}

// The destructor pops exactly the entry pushed here, so guards must end in reverse order of
// creation, as scopes do.
Machine::Context::Context(Machine& m, Registers& r) : machine_(m) {
    machine_.activations_.push_back({&r, false});
}

Machine::Context::~Context() {
    machine_.activations_.pop_back();
}

void Machine::serviceInterrupts(Registers& context) {
    // Polls run first so a device can raise its IRQ in time to be acknowledged in the loop below.
    for (auto& poll : safePointPolls_) {
        poll(*this);
    }
    while (context.interruptsEnabled()) {
        // IRQs are delivered one at a time until none is unmasked and ready, or one in service
        // blocks the rest.
        const auto irq = pic_.acknowledge();
        if (!irq) {
            return;
        }
        // The handler preserves the interrupted code's registers; only the stack is shared.
        Registers frame = context;
        const FarPtr stackBefore = frame.sssp();
        const FarPtr returnTo = frame.csip();
        push16(frame, frame.flags);
        push16(frame, frame.cs);
        push16(frame, frame.ip);
        frame.flags &= static_cast<std::uint16_t>(~(flag::kInterrupt | flag::kTrap));
        const auto vectorNumber =
            static_cast<std::uint8_t>(InterruptController::kVectorBase + *irq);
        const FarPtr target = vector(vectorNumber);
        execute(target, frame);
        checkReturned("hardware interrupt", target, frame, returnTo, stackBefore);
    }
}

void Machine::advanceTime(std::chrono::nanoseconds step, Registers& context) {
    while (step.count() > 0) {
        // Each pass stops exactly on a tick. With 60 ms left and 55 ms to the tick, it advances 55
        // ms, raises IRQ 0 and runs it, then advances the last 5 ms with no tick.
        const auto next = clock_.untilNextTick();
        if (next > step) {
            clock_.advance(step);
            return;
        }
        clock_.advance(next);
        step -= next;
        pic_.raise(0);
        serviceInterrupts(context);
    }
}

void Machine::idle(Registers& context, const Wait& wait) {
    if (idleHandler_ != nullptr) {
        idleHandler_->idle(*this, context, wait);
    } else if (wait.kind == Wait::Kind::Time) {
        advanceTime(wait.duration, context);
    } else {
        fault("the program waits for input, and nothing can give it any");
    }
    // A last safe point delivers whatever the wait produced, such as input the handler fed in.
    serviceInterrupts(context);
}

void Machine::preserveWork() {
    // A copy: a keeper may leave the list while it works.
    const std::vector<WorkKeeper*> keepers = workKeepers_;
    for (WorkKeeper* keeper : keepers) {
        keeper->preserve(*this);
    }
}

// Every fault is a thrown MachineFault, so it unwinds through execute's activation guards.
void Machine::fault(const std::string& what) const {
    throw MachineFault(what);
}

} // namespace platform
