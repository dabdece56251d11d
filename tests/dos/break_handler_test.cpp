// What a program's own Ctrl-C handler (INT 23h) decides: go on, or end the program.

#include "tests/dos/dos_fixture.h"

namespace platform::dos {
namespace {

// Installs a Ctrl-C handler that counts its calls and answers with the carry flag.
void installBreakHandler(Process& p, bool endProgram, int& calls) {
    Machine& m = p.machine();
    const FarPtr at{p.imageSegment(), 0x0F00};
    m.placeStub(at, m.addRoutine(
                        "test Ctrl-C",
                        [endProgram, &calls](Machine&, Registers& r) {
                            ++calls;
                            r.setCarry(endProgram);
                        },
                        Return::IretResultFlags, 0, p.psp()));
    Caller(p).call(0x2523, [&](Registers& r) {
        r.ds = at.segment;
        r.dx = at.offset;
    });
}

TEST_F(DosTest, AHandlerThatClearsCarryLetsTheProgramGoOn) {
    typeKey(0x03, 0x2E);
    typeKey('x');
    int calls = 0;
    std::uint8_t read = 0;
    run([&](Process& p) {
        installBreakHandler(p, false, calls);
        // The caller's carry flag, set by an earlier failure, must not end the program.
        read = Caller(p).call(0x0800, [](Registers& r) { r.setCarry(true); }).al();
        return 0;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(read, 'x') << "the input goes on after the Ctrl-C";
    EXPECT_EQ(dos().dataArea().returnCode(), 0x0000);
}

TEST_F(DosTest, AHandlerThatSetsCarryEndsTheProgram) {
    typeKey(0x03, 0x2E);
    int calls = 0;
    bool after = false;
    run([&](Process& p) {
        installBreakHandler(p, true, calls);
        Caller(p).call(0x0800);
        after = true;
        return 0;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(after);
    EXPECT_EQ(dos().dataArea().returnCode(), 0x0100) << "ended by Ctrl-C";
}

TEST_F(DosTest, CheckingForInputActsOnAWaitingCtrlC) {
    typeKey(0x03, 0x2E);
    typeKey('y');
    int calls = 0;
    std::uint8_t status = 0;
    run([&](Process& p) {
        installBreakHandler(p, false, calls);
        status = Caller(p).call(0x0B00).al();
        EXPECT_EQ(Caller(p).call(0x0700).al(), 'y') << "the Ctrl-C was taken out of the buffer";
        return 0;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(status, 0xFF) << "the key after it is still waiting";
    EXPECT_EQ(output.text, "^C\r\n");
}

// A Ctrl-Break (INT 1Bh) waits until DOS acts on it: at the console functions that check for
// it, and at any other function while checking is on (function 33h); never at direct console
// output or raw input, nor at the functions that set the checking or the current PSP.
TEST_F(DosTest, APendingCtrlBreakIsActedOnByTheFunctionsThatCheckForIt) {
    struct Case {
        std::uint16_t ax;
        bool checking;
        bool acted;
    };
    const Case cases[] = {
        {0x0200, false, true},  // character output
        {0x0300, false, true},  // serial input, which this DOS has not
        {0x0600, false, false}, // direct console output
        {0x0600, true, false},  //
        {0x0B00, false, true},  // input status
        {0x1900, false, false}, // current drive
        {0x1900, true, true},   //
        {0x3000, true, true},   // version
        {0x3300, true, false},  // the checking itself
        {0x5100, true, false},  // current PSP
        {0x6200, true, false},  //
        {0x6B00, false, false}, // a function DOS has not
        {0x6B00, true, true},   //
        {0x7000, true, true},   // beyond the last function
    };
    typeKey('k'); // 0Bh sees it waiting; nothing reads it
    int calls = 0;
    run([&](Process& p) {
        installBreakHandler(p, false, calls);
        Caller dos(p);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << std::hex << c.ax << (c.checking ? " on" : " off"));
            dos.call(0x3301, [&](Registers& r) { r.setDl(c.checking ? 1 : 0); });
            Registers ctrlBreak = p.registers();
            p.machine().interrupt(0x1B, ctrlBreak);
            calls = 0;
            dos.call(c.ax, [](Registers& r) { r.setDl('.'); });
            EXPECT_EQ(calls, c.acted ? 1 : 0);
            // Input status always checks: no Ctrl-Break is left waiting for the next case.
            dos.call(0x0B00);
        }
        return 0;
    });
}

// InDOS tells a resident program that DOS is busy; the calls it makes then (the current PSP)
// must not raise it.
TEST(DosServices, OnlyTheCurrentPspFunctionsLeaveInDosAlone) {
    for (int function = 0; function <= 0xFF; ++function) {
        const bool currentPsp = function == 0x50 || function == 0x51 || function == 0x62;
        EXPECT_EQ(Dos::policy(static_cast<std::uint8_t>(function)).raisesInDos, !currentPsp)
            << std::hex << function;
    }
}

} // namespace
} // namespace platform::dos
