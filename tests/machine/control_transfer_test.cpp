/*
 * Exercises how the emulated machine hands control to handlers and far procedures and gets it
 * back. A handler is a host routine registered with addRoutine or addRomRoutine and reached
 * through stub bytes in emulated memory. interrupt pushes a frame, checks what the vector points
 * at, runs the routine and returns as its Return kind says. It throws MachineFault on bytes that
 * are not a live stub and on a stack left unbalanced. Hardware requests pass through the interrupt
 * controller and are taken only at safe points while IF is set. Each test starts from
 * programRegisters and compares the final SS:SP and CS:IP with a fresh copy of it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine/machine.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// A program context with its own stack, as a program's entry would have.
Registers programRegisters() {
    // SS:SP 2000:1000 and CS:IP 1000:0100 are the values each test expects back after a return,
    // and the IP and CS that the inspecting handler reads off its frame.
    Registers r;
    r.ss = 0x2000;
    r.sp = 0x1000;
    r.cs = 0x1000;
    r.ip = 0x0100;
    return r;
}

TEST(ControlTransfer, VectorTargets) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes; // what the vector points at
        bool faults;
    };
    // A lone IRET (CFh) returns at once. The other four cases, including stub-shaped bytes that
    // fail their checks, must throw instead of running.
    const Case cases[] = {
        {"bare IRET returns", {0xCF}, false},
        {"null bytes fault", {0x00, 0x00, 0x00, 0x00}, true},
        {"ordinary code faults", {0x55, 0x8B, 0xEC, 0x50}, true},
        {"stub with bad check byte faults", {0x0F, 0x0B, 0x00, 0x00, 0x00}, true},
        {"stub of an unknown routine faults", {0x0F, 0x0B, 0x34, 0x12, 0x34 ^ 0x12 ^ 0xA5}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh machine, so bytes written by one case cannot satisfy another.
        Machine m;
        const FarPtr at{0x3000, 0x0010};
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            m.memory().write8(at + static_cast<std::uint16_t>(i), c.bytes[i]);
        }
        m.setVector(0x60, at);
        Registers r = programRegisters();
        if (c.faults) {
            EXPECT_THROW(m.interrupt(0x60, r), MachineFault);
        } else {
            m.interrupt(0x60, r);
            // The IRET must pop exactly the frame that interrupt pushed, so the stack and
            // instruction pointers end where the program had them.
            EXPECT_EQ(r.sssp(), programRegisters().sssp());
            EXPECT_EQ(r.csip(), programRegisters().csip());
        }
    }
}

TEST(ControlTransfer, FaultNamesTheAddress) {
    Machine m;
    // Nothing is written at 4000:0020, so the vector points at empty memory and the fault text
    // must quote that segment:offset.
    m.setVector(0x61, FarPtr{0x4000, 0x0020});
    Registers r = programRegisters();
    try {
        m.interrupt(0x61, r);
        FAIL() << "no fault";
    } catch (const MachineFault& f) {
        EXPECT_NE(std::string(f.what()).find("4000:0020"), std::string::npos) << f.what();
    }
}

TEST(ControlTransfer, ServiceResultFlagsReachTheCallerButItsOtherFlagsStay) {
    Machine m;
    // addRomRoutine returns the far address of the routine's stub, so the result can go straight
    // into the vector.
    m.setVector(0x62, m.addRomRoutine("service", [](Machine&, Registers& r) {
        r.ax = 0x1234;
        r.setCarry(true);
        // Carry is a result flag and reaches the caller. The direction flag does not, because when
        // no Return kind is given the caller's other flags come back.
        r.setFlag(flag::kDirection, true); // not a result flag: the caller's comes back
    }));
    Registers r = programRegisters();
    r.setCarry(false);
    m.interrupt(0x62, r);
    EXPECT_EQ(r.ax, 0x1234);
    EXPECT_TRUE(r.carry());
    EXPECT_FALSE(r.flagSet(flag::kDirection));
    EXPECT_TRUE(r.interruptsEnabled()) << "IRET restores the caller's IF";
}

TEST(ControlTransfer, HandlerRunsWithInterruptsOffAndSeesItsFrame) {
    Machine m;
    std::uint16_t seenFlags = 0, stackedIp = 0, stackedCs = 0;
    m.setVector(0x63, m.addRomRoutine(
                          "inspect",
                          [&](Machine& mm, Registers& r) {
                              seenFlags = r.flags;
                              // On entry SS:SP points at the pushed frame, with IP at offset 0 and
                              // CS at offset 2.
                              stackedIp = mm.memory().read16(r.sssp());
                              stackedCs = mm.memory().read16(r.sssp() + 2);
                          },
                          Return::Iret));
    Registers r = programRegisters();
    m.interrupt(0x63, r);
    EXPECT_FALSE(seenFlags & flag::kInterrupt);
    EXPECT_EQ(stackedIp, 0x0100);
    EXPECT_EQ(stackedCs, 0x1000);
}

TEST(ControlTransfer, ChainedHandlerReachesThePreviousOne) {
    Machine m;
    std::vector<std::string> calls;
    m.setVector(0x64, m.addRomRoutine("old", [&](Machine&, Registers& r) {
        calls.push_back("old");
        r.bx = 0xB0B0;
    }));
    // The old vector is read before it is replaced, and the hook captures it by value, so the hook
    // can still reach the old handler after the vector changes.
    const FarPtr previous = m.vector(0x64);
    m.setVector(0x64, m.addRomRoutine(
                          "hook",
                          [&, previous](Machine& mm, Registers& r) {
                              calls.push_back("hook");
                              // callInterruptHandler runs the old handler as a nested call that
                              // returns here, so the hook continues afterwards. IretResultFlags
                              // then carries the old handler's result flags to the caller.
                              mm.callInterruptHandler(previous, r);
                              calls.push_back("hook after");
                          },
                          Return::IretResultFlags));
    Registers r = programRegisters();
    m.interrupt(0x64, r);
    EXPECT_EQ(calls, (std::vector<std::string>{"hook", "old", "hook after"}));
    EXPECT_EQ(r.bx, 0xB0B0);
}

TEST(ControlTransfer, JumpToThePreviousHandlerLetsItEndTheFrame) {
    Machine m;
    m.setVector(0x65, m.addRomRoutine("old", [](Machine&, Registers& r) { r.cx = 7; }));
    const FarPtr previous = m.vector(0x65);
    m.setVector(0x65, m.addRomRoutine("hook", [previous](Machine& mm, Registers& r) {
        // jumpFar hands the current frame to the old handler instead of pushing a new one. The old
        // handler's return therefore ends the original interrupt, and the hook must not return a
        // second time.
        mm.jumpFar(previous, r);
    }));
    Registers r = programRegisters();
    m.interrupt(0x65, r); // a double return would unbalance the stack and fault
    EXPECT_EQ(r.cx, 7);
    EXPECT_EQ(r.sssp(), programRegisters().sssp());
}

TEST(ControlTransfer, FarCallWithCalleeRemovingArguments) {
    Machine m;
    // romStub gives a callable address for a routine added with addRoutine. Return::Far with 2
    // makes the return also remove 2 bytes of arguments, as a callee that pops its own arguments
    // does.
    const FarPtr proc = m.romStub(m.addRoutine(
        "pascal proc", [](Machine& mm, Registers& r) { r.ax = mm.memory().read16(r.sssp() + 4); },
        Return::Far, 2));
    Registers r = programRegisters();
    m.push16(r, 0x4242);
    m.callFar(proc, r);
    EXPECT_EQ(r.ax, 0x4242);
    // The argument word pushed by push16 is gone as well, so SP is back where the program started.
    EXPECT_EQ(r.sssp(), programRegisters().sssp());
}

TEST(ControlTransfer, UnbalancedStackFaults) {
    Machine m;
    m.setVector(0x66, m.addRomRoutine("leaky", [](Machine& mm, Registers& r) {
        mm.push16(r, 0); // leaves a word on the stack: IRET pops the wrong frame
    }));
    Registers r = programRegisters();
    EXPECT_THROW(m.interrupt(0x66, r), MachineFault);
}

TEST(ControlTransfer, ReleasedOrOverwrittenRoutinesFault) {
    Machine m;
    const RoutineId id = m.addRoutine(
        "resident", [](Machine&, Registers&) {}, Return::Iret, 0, 0x5000);
    const FarPtr at{0x5000, 0x0100};
    // placeStub writes the routine's stub bytes at a chosen address in ordinary memory, rather
    // than where addRomRoutine would put them.
    m.placeStub(at, id);
    m.setVector(0x67, at);
    Registers r = programRegisters();
    m.interrupt(0x67, r);
    m.releaseRoutinesOwnedBy(0x5000);
    // The stub bytes are still in place, but they name a released routine, so the same vector now
    // faults.
    EXPECT_THROW(m.interrupt(0x67, r), MachineFault);

    const RoutineId other = m.addRoutine("swapped", [](Machine&, Registers&) {});
    m.placeStub(at, other);
    r = programRegisters();
    m.interrupt(0x67, r);
    // Overwriting the kStubSize stub bytes makes the vector fault, even though the routine is
    // still registered.
    m.memory().fill(at.linear(), Machine::kStubSize, 0x90); // swapped out: other bytes there now
    EXPECT_THROW(m.interrupt(0x67, r), MachineFault);
}

TEST(ControlTransfer, HardwareInterruptsWaitForIfAndASafePoint) {
    Machine m;
    int ticks = 0;
    m.setVector(0x08, m.addRomRoutine(
                          "timer",
                          [&](Machine& mm, Registers&) {
                              ++ticks;
                              // Writing 20h to port 20h is the end of interrupt. Without it IRQ 0
                              // stays in service and no further tick arrives, as
                              // TimerWithoutEndOfInterruptBlocksLaterTicks shows.
                              mm.ports().out8(0x20, 0x20);
                          },
                          Return::Iret));
    m.setVector(0x70, m.addRomRoutine("service", [](Machine&, Registers&) {}));
    Registers r = programRegisters();
    r.setInterruptsEnabled(false);
    // With IF clear, a whole second of timer requests collapses into the one latched request.
    m.advanceTime(1s, r);
    EXPECT_EQ(ticks, 0) << "IF clear: the request is latched, later ones are lost";
    r.setInterruptsEnabled(true);
    m.interrupt(0x70, r); // a service call is a safe point
    EXPECT_EQ(ticks, 1);
    m.advanceTime(1s, r);
    // The next second adds 18 ticks to the one already delivered: 1 + 18 = 19. All of them are
    // taken inside advanceTime, and the stack ends balanced.
    EXPECT_EQ(ticks, 19);
    EXPECT_EQ(r.sssp(), programRegisters().sssp());
}

TEST(ControlTransfer, DevicesRaiseTheirInterruptsAtSafePoints) {
    Machine m;
    int queued = 2, delivered = 0;
    // The callback runs at every safe point. It raises IRQ 1 only when the previous request is
    // neither pending nor in service, so at most one keyboard interrupt is outstanding at a time.
    m.onSafePoint([&](Machine& mm) {
        if (queued > 0 && !mm.pic().inService(1) && !mm.pic().pending(1)) {
            --queued;
            mm.pic().raise(1);
        }
    });
    m.setVector(0x09, m.addRomRoutine(
                          "keyboard",
                          [&](Machine& mm, Registers&) {
                              ++delivered;
                              mm.ports().out8(0x20, 0x20);
                          },
                          Return::Iret));
    Registers r = programRegisters();
    // serviceInterrupts is itself a safe point. The callback raises IRQ 1 and the handler runs in
    // the same call.
    m.serviceInterrupts(r);
    EXPECT_EQ(delivered, 1) << "one byte per safe point, after the previous end of interrupt";
    m.serviceInterrupts(r);
    // queued started at 2, so this third safe point finds nothing left to raise and the count
    // stops at 2.
    m.serviceInterrupts(r);
    EXPECT_EQ(delivered, 2);
}

TEST(ControlTransfer, TimerWithoutEndOfInterruptBlocksLaterTicks) {
    Machine m;
    int ticks = 0;
    m.setVector(0x08, m.addRomRoutine(
                          "forgetful timer", [&](Machine&, Registers&) { ++ticks; }, Return::Iret));
    Registers r = programRegisters();
    m.advanceTime(1s, r);
    EXPECT_EQ(ticks, 1);
}

TEST(ControlTransfer, WaitingForInputWithNothingToGiveItFaults) {
    Machine m;
    // The timer vector points at a bare IRET so that time can pass without a real handler.
    m.setVector(0x08, Machine::kBareIret);
    Registers r = programRegisters();
    // Nothing can ever supply input, so this wait could never end and faults instead. A time wait
    // advances the clock by exactly its length.
    EXPECT_THROW(m.idle(r, Wait{Wait::Kind::Input, {}}), MachineFault);
    const auto before = m.clock().now();
    m.idle(r, Wait{Wait::Kind::Time, 100ms});
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(m.clock().now() - before),
              100ms);
}

TEST(ControlTransfer, RegistersOfTheInnermostContext) {
    Machine m;
    Registers program = programRegisters();
    program.ds = 0x1234;
    // Context makes these registers the machine's current ones while it lives, and registers()
    // returns those of the innermost context.
    Machine::Context running(m, program);
    EXPECT_EQ(m.registers().ds, 0x1234);
    Registers seen;
    m.setVector(0x68,
                m.addRomRoutine("nested", [&](Machine& mm, Registers&) { seen = mm.registers(); }));
    // The interrupt starts from the running context's registers, so the nested routine also sees
    // DS 1234h through mm.registers().
    Registers call = m.registers();
    m.interrupt(0x68, call);
    EXPECT_EQ(seen.ds, 0x1234);
    // The interrupt frame (IP, CS and flags) is three words, which puts SP 6 bytes below the
    // program's.
    EXPECT_EQ(seen.sp, programRegisters().sp - 6) << "the routine sees its frame on the stack";
}

} // namespace
} // namespace platform
