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

} // namespace
} // namespace platform::dos
