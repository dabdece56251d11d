/*
 * Checks the keyboard path end to end: scan-code bytes queued on the keyboard go through the INT
 * 09h handler, which keeps the shift and lock flags in the BIOS data area and stores key codes in
 * the buffer that INT 16h reads. deliver() drains the queued bytes as interrupts, and readKeys()
 * empties the buffer through INT 16h. Resident handlers chained on INT 09h and the INT 15h
 * intercept see the same bytes and may keep them. Further tests cover how INT 16h waits through
 * the idle handler, the full buffer, Ctrl+Break, Ctrl+Alt+Del and the helpers that turn key names
 * and characters into presses.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bios/data_area.h"
#include "tests/bios/bios_test_support.h"

namespace platform::bios {
namespace {

using platform::testing::call;
using platform::testing::programRegisters;
using platform::testing::ScriptedIdle;
using Bytes = std::vector<std::uint8_t>;

// Passes everything the keyboard has queued to the CPU.
void deliver(PcHardware& pc) {
    // The program register set has interrupts enabled, which drain needs to deliver anything; it
    // returns false when they are disabled.
    Registers r = programRegisters();
    ASSERT_TRUE(pc.keyboard().drain(r));
}

// Every key code INT 16h reports, read with 01h/00h (or 11h/10h), until it reports none.
std::vector<std::uint16_t> readKeys(PcHardware& pc, bool enhanced) {
    // Peeks with 01h/11h, which set ZF when the buffer is empty, before each take, so the loop
    // never calls 00h/10h on an empty buffer. That call would wait, and without an idle handler it
    // faults.
    const std::uint16_t peek = enhanced ? 0x1100 : 0x0100;
    const std::uint16_t take = enhanced ? 0x1000 : 0x0000;
    std::vector<std::uint16_t> keys;
    for (;;) {
        const Registers p = call(pc.machine(), 0x16, peek);
        if (p.zero()) {
            return keys;
        }
        const Registers t = call(pc.machine(), 0x16, take);
        EXPECT_EQ(t.ax, p.ax) << "01h/11h show the key that 00h/10h then take";
        keys.push_back(t.ax);
    }
}

// Reads one byte field of the BIOS data area, such as the shift flags at 0040:0017.
std::uint8_t field(PcHardware& pc, Field<std::uint8_t> f) {
    return BiosDataReader(pc.machine().memory()).get(f);
}

// The raw bytes include prefixes (E0h, E1h) and break codes. An empty standard list means the 00h
// functions drop that key entirely, and grey keys differ by their low byte: 4800h for 00h and
// 48E0h for 10h.
TEST(KeyboardPath, ScanCodesBecomeKeyCodes) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::uint16_t> standard; // what 00h reports
        std::vector<std::uint16_t> enhanced; // what 10h reports
    };
    // Alt+keypad builds a decimal code that is typed when Alt is released. 2, 3, 3 gives 233 =
    // E9h, so 00E9h. The keypad make codes 50h, 4Ch, 48h give 2, 5, 8 = 258, which wraps to 2. A
    // total of 0 types nothing.
    const Case cases[] = {
        {"letter", {0x1E, 0x9E}, {0x1E61}, {0x1E61}},
        {"left shift letter", {0x2A, 0x1E, 0x9E, 0xAA}, {0x1E41}, {0x1E41}},
        {"right shift letter", {0x36, 0x1E, 0x9E, 0xB6}, {0x1E41}, {0x1E41}},
        {"caps lock letter", {0x3A, 0xBA, 0x1E, 0x9E}, {0x1E41}, {0x1E41}},
        {"caps lock shifted letter", {0x3A, 0xBA, 0x2A, 0x1E}, {0x1E61}, {0x1E61}},
        {"caps lock leaves digits", {0x3A, 0xBA, 0x02}, {0x0231}, {0x0231}},
        {"shifted digit", {0x2A, 0x03, 0x83, 0xAA}, {0x0340}, {0x0340}},
        {"ctrl letter", {0x1D, 0x1E, 0x9E, 0x9D}, {0x1E01}, {0x1E01}},
        {"right ctrl letter", {0xE0, 0x1D, 0x1E, 0xE0, 0x9D}, {0x1E01}, {0x1E01}},
        {"alt letter", {0x38, 0x1E, 0x9E, 0xB8}, {0x1E00}, {0x1E00}},
        {"enter", {0x1C, 0x9C}, {0x1C0D}, {0x1C0D}},
        {"ctrl enter", {0x1D, 0x1C}, {0x1C0A}, {0x1C0A}},
        {"shift tab", {0x2A, 0x0F}, {0x0F00}, {0x0F00}},
        {"F1", {0x3B, 0xBB}, {0x3B00}, {0x3B00}},
        {"F10", {0x44, 0xC4}, {0x4400}, {0x4400}},
        {"shift F10", {0x2A, 0x44}, {0x5D00}, {0x5D00}},
        {"ctrl F10", {0x1D, 0x44}, {0x6700}, {0x6700}},
        {"alt F10", {0x38, 0x44, 0xC4, 0xB8}, {0x7100}, {0x7100}},
        {"F11 only for the enhanced functions", {0x57, 0xD7}, {}, {0x8500}},
        {"alt F12", {0x38, 0x58}, {}, {0x8C00}},
        {"grey up", {0xE0, 0x48, 0xE0, 0xC8}, {0x4800}, {0x48E0}},
        {"grey delete", {0xE0, 0x53}, {0x5300}, {0x53E0}},
        {"ctrl grey up only for the enhanced functions", {0x1D, 0xE0, 0x48}, {}, {0x8DE0}},
        {"alt grey left", {0x38, 0xE0, 0x4B}, {}, {0x9B00}},
        {"ctrl grey page up", {0x1D, 0xE0, 0x49}, {0x8400}, {0x84E0}},
        {"keypad up without num lock", {0x48, 0xC8}, {0x4800}, {0x4800}},
        {"keypad up with num lock", {0x45, 0xC5, 0x48, 0xC8}, {0x4838}, {0x4838}},
        {"keypad up with num lock and shift", {0x45, 0xC5, 0x2A, 0x48}, {0x4800}, {0x4800}},
        {"grey up ignores num lock", {0x45, 0xC5, 0xE0, 0x48}, {0x4800}, {0x48E0}},
        {"keypad enter", {0xE0, 0x1C, 0xE0, 0x9C}, {0x1C0D}, {0xE00D}},
        {"keypad slash", {0xE0, 0x35}, {0x352F}, {0xE02F}},
        {"keypad 5 without num lock", {0x4C}, {}, {0x4C00}},
        {"alt escape", {0x38, 0x01, 0x81, 0xB8}, {}, {0x0100}},
        {"alt backspace", {0x38, 0x0E}, {}, {0x0E00}},
        {"ctrl 2 is NUL", {0x1D, 0x03}, {0x0300}, {0x0300}},
        {"ctrl 1 types nothing", {0x1D, 0x02}, {}, {}},
        {"alt keypad 2 3 3", {0x38, 0x50, 0xD0, 0x51, 0xD1, 0x51, 0xD1, 0xB8}, {0x00E9}, {0x00E9}},
        {"alt keypad wraps at 256", {0x38, 0x50, 0x4C, 0x48, 0xB8}, {0x0002}, {0x0002}},
        {"alt keypad 0 types nothing", {0x38, 0x52, 0xB8}, {}, {}},
        {"break codes alone type nothing", {0x9E, 0xAA, 0xB8}, {}, {}},
        {"keyboard's own shifts around grey keys",
         {0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA},
         {0x4800},
         {0x48E0}},
        {"pause is ignored", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E}, {0x1E61}, {0x1E61}},
        {"two keys in order", {0x1E, 0x9E, 0x30, 0xB0}, {0x1E61, 0x3062}, {0x1E61, 0x3062}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two fresh machines per case, one for each read path, because readKeys empties the buffer
        // it reads.
        for (const bool enhanced : {false, true}) {
            PcHardware pc;
            pc.keyboard().send(c.bytes);
            deliver(pc);
            EXPECT_EQ(readKeys(pc, enhanced), enhanced ? c.enhanced : c.standard)
                << (enhanced ? "enhanced" : "standard");
        }
    }
}

TEST(KeyboardPath, ShiftAndLockFlags) {
    struct Case {
        const char* name;
        Bytes bytes;
        // Bit 0 is right shift, 1 left shift, 2 Ctrl, 3 Alt, 4 Scroll, 5 Num, 6 Caps and 7 Insert
        // toggled, as the cases below show.
        std::uint8_t flags;  // 0040:0017
        // The keys held down now: left Ctrl 01h, left Alt 02h, and the lock and Insert keys in the
        // same bit as their toggle.
        std::uint8_t flags2; // 0040:0018
        // Right Ctrl 04h, right Alt 08h, and 02h while an E0h prefix waits for its key.
        std::uint8_t flags3; // 0040:0096 without the enhanced-keyboard bit
    };
    // A held lock key repeats its make code without toggling again: three 3Ah bytes leave Caps
    // toggled on once (40h) and still down in 0040:0018.
    const Case cases[] = {
        {"left shift down", {0x2A}, 0x02, 0x00, 0x00},
        {"right shift down", {0x36}, 0x01, 0x00, 0x00},
        {"both shifts, then right up", {0x2A, 0x36, 0xB6}, 0x02, 0x00, 0x00},
        {"left ctrl down", {0x1D}, 0x04, 0x01, 0x00},
        {"right ctrl down", {0xE0, 0x1D}, 0x04, 0x00, 0x04},
        {"both ctrls, left up", {0x1D, 0xE0, 0x1D, 0x9D}, 0x04, 0x00, 0x04},
        {"both ctrls, both up", {0x1D, 0xE0, 0x1D, 0x9D, 0xE0, 0x9D}, 0x00, 0x00, 0x00},
        {"left alt down", {0x38}, 0x08, 0x02, 0x00},
        {"right alt down", {0xE0, 0x38}, 0x08, 0x00, 0x08},
        {"alt up", {0x38, 0xB8}, 0x00, 0x00, 0x00},
        {"caps lock pressed", {0x3A, 0xBA}, 0x40, 0x00, 0x00},
        {"caps lock held", {0x3A, 0x3A, 0x3A}, 0x40, 0x40, 0x00},
        {"caps lock twice", {0x3A, 0xBA, 0x3A, 0xBA}, 0x00, 0x00, 0x00},
        {"num lock pressed", {0x45, 0xC5}, 0x20, 0x00, 0x00},
        {"scroll lock held", {0x46}, 0x10, 0x10, 0x00},
        {"insert", {0xE0, 0x52, 0xE0, 0xD2}, 0x80, 0x00, 0x00},
        {"insert held", {0xE0, 0x52, 0xE0, 0x52}, 0x80, 0x80, 0x00},
        {"keypad 0 with num lock is a digit", {0x45, 0xC5, 0x52, 0xD2}, 0x20, 0x00, 0x00},
        {"E0 prefix waits for its key", {0xE0}, 0x00, 0x00, 0x02},
        {"keyboard's own shift is no shift", {0xE0, 0x2A}, 0x00, 0x00, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PcHardware pc;
        pc.keyboard().send(c.bytes);
        deliver(pc);
        EXPECT_EQ(field(pc, bda::shiftFlags), c.flags);
        EXPECT_EQ(field(pc, bda::shiftFlags2), c.flags2);
        // The enhanced-keyboard bit is masked off because it depends only on the configuration,
        // not on the bytes sent.
        EXPECT_EQ(field(pc, bda::keyboardFlags3) & ~kbd3::kEnhanced, c.flags3);
        const Registers f = call(pc.machine(), 0x16, 0x0200);
        EXPECT_EQ(f.al(), c.flags) << "INT 16h 02h";
    }
}

// 1200h returns 0040:0017 in AL and a held-key summary in AH: 04h for right Ctrl from 0040:0096,
// and 02h for left Alt and 40h for Caps Lock from 0040:0018.
TEST(KeyboardPath, ExtendedShiftStatusReportsWhichKeysAreDown) {
    PcHardware pc;
    pc.keyboard().send(Bytes{0xE0, 0x1D, 0x38, 0x3A}); // right Ctrl, left Alt, Caps Lock held
    deliver(pc);
    const Registers r = call(pc.machine(), 0x16, 0x1200);
    EXPECT_EQ(r.al(), 0x0C | 0x40);
    EXPECT_EQ(r.ah(), 0x04 | 0x02 | 0x40); // right Ctrl, left Alt, Caps Lock key
}

// Without the enhanced keyboard, press(F11) fails and the cursor key is the keypad one with no E0h
// prefix, so 10h reports 4800h. With it, F11 gives 8500h and grey up gives 48E0h.
TEST(KeyboardPath, EnhancedKeyboardBit) {
    for (const bool enhanced : {false, true}) {
        MachineConfig config;
        config.enhancedKeyboard = enhanced;
        PcHardware pc(config);
        EXPECT_EQ((field(pc, bda::keyboardFlags3) & kbd3::kEnhanced) != 0, enhanced);
        EXPECT_EQ(pc.keyboard().press(Key::F11), enhanced) << "F11 exists only on 101 keys";
        ASSERT_TRUE(pc.keyboard().press(Key::Up));
        deliver(pc);
        const std::vector<std::uint16_t> expected = enhanced
                                                        ? std::vector<std::uint16_t>{0x8500, 0x48E0}
                                                        : std::vector<std::uint16_t>{0x4800};
        EXPECT_EQ(readKeys(pc, true), expected)
            << "the cursor keys are grey keys only on an enhanced keyboard";
    }
}

// A resident program's keyboard handler: it looks at port 60h and at the shift flags, then
// passes the key on to the handler it replaced, or keeps it.
struct HookedKeyboard {
    // The byte read from port 60h and the shift flags' low nibble (shifts, Ctrl, Alt) as they
    // stood before the BIOS handler saw that byte.
    struct Seen {
        std::uint8_t scanCode;
        std::uint8_t shift;
        friend bool operator==(Seen, Seen) = default;
    };
    std::vector<Seen> seen;
    // The INT 09h vector in place before the hook, called for every byte the hook does not keep.
    FarPtr previous;

    // The routine captures this, so the object must stay where it is while the machine can still
    // raise INT 09h. For a kept byte it does the work the BIOS would: it pulses bit 7 of port 61h
    // and sends end of interrupt to port 20h. Without that end of interrupt, no further byte
    // arrives, as NextByteOnlyAfterEndOfInterrupt shows.
    HookedKeyboard(Machine& m, std::uint8_t swallowScan, std::uint8_t swallowShift) {
        previous = m.vector(0x09);
        m.setVector(0x09, m.addRomRoutine(
                              "hook",
                              [this, swallowScan, swallowShift](Machine& mm, Registers& r) {
                                  const std::uint8_t shift =
                                      BiosDataReader(mm.memory()).get(bda::shiftFlags) & 0x0F;
                                  const std::uint8_t code = mm.ports().in8(0x60);
                                  seen.push_back({code, shift});
                                  if (code == swallowScan && shift == swallowShift) {
                                      const std::uint8_t b = mm.ports().in8(0x61);
                                      mm.ports().out8(0x61, b | 0x80);
                                      mm.ports().out8(0x61, b);
                                      mm.ports().out8(0x20, 0x20);
                                      return;
                                  }
                                  mm.callInterruptHandler(previous, r);
                              },
                              Return::Iret));
    }
};

TEST(KeyboardPath, AltF10AsAResidentHandlerSeesIt) {
    PcHardware pc;
    // The recorded shift is masked to 0Fh, so FFh never matches and every byte goes on to the
    // BIOS.
    HookedKeyboard hook(pc.machine(), 0xFF, 0xFF); // keeps nothing
    pc.keyboard().press({scan::kF10, false, modifier::kAlt});
    deliver(pc);
    // The Alt make code is seen with shift 00h, because the hook reads the flags before chaining.
    // The Alt break B8h still shows 08h for the same reason.
    const std::vector<HookedKeyboard::Seen> expected{
        {0x38, 0x00}, {0x44, 0x08}, {0xC4, 0x08}, {0xB8, 0x08}};
    EXPECT_EQ(hook.seen, expected);
    EXPECT_EQ(readKeys(pc, true), std::vector<std::uint16_t>{0x7100})
        << "the chained BIOS handler read the same bytes from port 60h";
    EXPECT_EQ(field(pc, bda::shiftFlags), 0x00);
}

TEST(KeyboardPath, AResidentHandlerSwallowsItsHotKey) {
    PcHardware pc;
    // Only the F10 make code with exactly Alt down is kept. Its break code C4h differs and passes,
    // and so does the Shift+Alt press, whose nibble is 0Ah.
    HookedKeyboard hook(pc.machine(), scan::kF10, modifier::kAlt);
    pc.keyboard().press({scan::kF10, false, modifier::kAlt});
    pc.keyboard().press({scan::kF10, false, modifier::kAlt | modifier::kShift});
    pc.keyboard().type("x");
    deliver(pc);
    EXPECT_EQ(readKeys(pc, true), (std::vector<std::uint16_t>{0x7100, 0x2D78}))
        << "Alt+F10 is kept; Alt+Shift+F10 is not the hot key and reaches the BIOS as Alt+F10";
    EXPECT_EQ(field(pc, bda::shiftFlags), 0x00) << "the releases still reached the BIOS";
}

// A handler that never sends end of interrupt. A second service pass delivers nothing, and the
// next byte comes only after the test writes 20h to port 20h itself.
TEST(KeyboardPath, NextByteOnlyAfterEndOfInterrupt) {
    PcHardware pc;
    std::vector<std::uint8_t> seen;
    pc.machine().setVector(
        0x09, pc.machine().addRomRoutine(
                  "no end of interrupt",
                  [&seen](Machine& m, Registers&) { seen.push_back(m.ports().in8(0x60)); },
                  Return::Iret));
    pc.keyboard().send(Bytes{0x1E, 0x9E});
    Registers r = programRegisters();
    pc.machine().serviceInterrupts(r);
    pc.machine().serviceInterrupts(r);
    EXPECT_EQ(seen, Bytes{0x1E});
    EXPECT_EQ(pc.machine().ports().in8(0x60), 0x1E) << "the byte stays in the data port";
    pc.machine().ports().out8(0x20, 0x20);
    pc.machine().serviceInterrupts(r);
    EXPECT_EQ(seen, (Bytes{0x1E, 0x9E}));
}

// With interrupts disabled, drain delivers nothing and the byte stays pending. INT 16h then lets
// it in, so one key is read.
TEST(KeyboardPath, NoBytesWhileInterruptsAreDisabled) {
    PcHardware pc;
    pc.keyboard().type("a");
    Registers r = programRegisters();
    r.setInterruptsEnabled(false);
    EXPECT_FALSE(pc.keyboard().drain(r));
    EXPECT_TRUE(readKeys(pc, false).size() == 1) << "INT 16h lets the keyboard through again";
}

// type() picks key presses for each character: '!' is Shift+1 (0221h), 01h is Ctrl+A, 7Fh is
// Ctrl+Backspace (0E7Fh), and NUL is Ctrl+2. Under Caps Lock it still yields the requested case.
// Characters with no key come through Alt and the keypad.
TEST(KeyboardPath, TypingCharacters) {
    struct Case {
        const char* name;
        std::string text;
        bool capsLock;
        std::vector<std::uint16_t> keys;
    };
    const Case cases[] = {
        {"plain and shifted", "Hi!\r", false, {0x2348, 0x1769, 0x0221, 0x1C0D}},
        {"control characters",
         "\x01\x1B\x08\t\x7F",
         false,
         {0x1E01, 0x011B, 0x0E08, 0x0F09, 0x0E7F}},
        {"caps lock does not change the text", "aB", true, {0x1E61, 0x3042}},
        {"code page 437 by Alt and keypad", "\xE9\x82", false, {0x00E9, 0x0082}},
        {"NUL", std::string(1, '\0'), false, {0x0300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PcHardware pc;
        if (c.capsLock) {
            pc.keyboard().send(Bytes{0x3A, 0xBA});
            deliver(pc);
        }
        pc.keyboard().type(c.text);
        deliver(pc);
        EXPECT_EQ(readKeys(pc, false), c.keys);
    }
}

// Of 17 typed keys the buffer keeps the first 15, 'a' to 'o'. 'p' and 'q' are lost, and emptying
// the buffer clears the full state.
TEST(KeyboardPath, FullBufferLosesKeys) {
    PcHardware pc;
    pc.keyboard().type("abcdefghijklmnopq"); // 17 keys; the buffer holds 15
    deliver(pc);
    EXPECT_TRUE(pc.bios().keyboardServices().bufferFull());
    EXPECT_EQ(pc.bios().keyboardServices().bufferedKeys(), 15u);
    const auto keys = readKeys(pc, false);
    EXPECT_FALSE(pc.bios().keyboardServices().bufferFull());
    ASSERT_EQ(keys.size(), 15u);
    EXPECT_EQ(keys.front(), 0x1E61);
    EXPECT_EQ(keys.back(), 0x186F); // 'o'
}

// Ctrl plus the E0h-prefixed 46h make and break is Ctrl+Break. INT 1Bh runs once, bit 7 of the
// break flag is set, and the buffer holds only a single 0000h in place of the typed "ab".
TEST(KeyboardPath, ControlBreak) {
    PcHardware pc;
    int breaks = 0;
    pc.machine().setVector(
        0x1B, pc.machine().addRomRoutine(
                  "break", [&breaks](Machine&, Registers&) { ++breaks; }, Return::Iret));
    pc.keyboard().type("ab");
    pc.keyboard().send(Bytes{0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D});
    deliver(pc);
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(field(pc, bda::breakFlag) & 0x80, 0x80);
    EXPECT_EQ(readKeys(pc, false), std::vector<std::uint16_t>{0x0000}) << "typed keys are dropped";
}

// Ctrl+Alt+Delete calls the reset callback once and stores 1234h in the reset flag word of the
// data area.
TEST(KeyboardPath, CtrlAltDelAsksForAReset) {
    PcHardware pc;
    int resets = 0;
    pc.bios().keyboardServices().onReset([&resets] { ++resets; });
    pc.keyboard().press({scan::kDelete, true, modifier::kCtrl | modifier::kAlt});
    deliver(pc);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(BiosDataReader(pc.machine().memory()).get(bda::resetFlag), 0x1234);
}

// The INT 15h 4Fh intercept gets each scan byte in AL, and returning with carry clear drops it.
// Only 1Eh, the 'a' make code, is dropped. Its break 9Eh passes but types nothing, so only 'b'
// (3062h) is stored.
TEST(KeyboardPath, KeyboardInterceptCanDropAKey) {
    PcHardware pc;
    Machine& m = pc.machine();
    const FarPtr previous = m.vector(0x15);
    m.setVector(0x15, m.addRomRoutine("intercept", [previous](Machine& mm, Registers& r) {
        if (r.ah() == 0x4F && r.al() == 0x1E) {
            r.setCarry(false); // swallow 'a'
            return;
        }
        mm.callInterruptHandler(previous, r);
    }));
    pc.keyboard().type("ab");
    deliver(pc);
    EXPECT_EQ(readKeys(pc, false), std::vector<std::uint16_t>{0x3062});
}

// 00h with an empty buffer waits through the idle handler with interrupts enabled, even though the
// caller had them disabled, so the 'z' typed during the wait is delivered and returned. The
// caller's flag is restored afterwards.
TEST(KeyboardServices, WaitingForAKeyIdlesWithInterruptsEnabled) {
    PcHardware pc;
    ScriptedIdle idle;
    idle.step = [&pc](Machine&, Registers&, const Wait&) { pc.keyboard().type("z"); };
    pc.machine().setIdleHandler(&idle);
    Registers r = programRegisters();
    r.setInterruptsEnabled(false);
    r = call(pc.machine(), 0x16, 0x0000, r);
    EXPECT_EQ(r.ax, 0x2C7A);
    ASSERT_EQ(idle.waits.size(), 1u);
    EXPECT_EQ(idle.waits[0].kind, Wait::Kind::Input);
    EXPECT_TRUE(idle.interruptsEnabled[0]);
    EXPECT_FALSE(r.interruptsEnabled()) << "the caller's interrupt flag comes back";
}

// A poll that finds nothing still counts as one input wait, giving the idle handler a turn. A key
// arriving during that wait is reported by the same call and left in the buffer.
TEST(KeyboardServices, PollingWithoutAKeyIsWaiting) {
    PcHardware pc;
    ScriptedIdle idle;
    pc.machine().setIdleHandler(&idle);
    Registers r = call(pc.machine(), 0x16, 0x1100);
    EXPECT_TRUE(r.zero());
    EXPECT_EQ(idle.waits.size(), 1u);

    idle.step = [&pc](Machine&, Registers&, const Wait&) { pc.keyboard().press(Key::Escape); };
    r = call(pc.machine(), 0x16, 0x0100);
    EXPECT_FALSE(r.zero()) << "a key that came while the poll waited is reported";
    EXPECT_EQ(r.ax, 0x011B);
    r = call(pc.machine(), 0x16, 0x0100);
    EXPECT_FALSE(r.zero()) << "and stays in the buffer";
}

// With no idle handler, keys already queued are delivered. A 00h call that finds none throws
// MachineFault instead of blocking.
TEST(KeyboardServices, KeysTypedBeforeAWaitNeedNoIdleHandler) {
    PcHardware pc;
    pc.keyboard().press(Key::F1);
    EXPECT_EQ(call(pc.machine(), 0x16, 0x0000).ax, 0x3B00);
    EXPECT_THROW(call(pc.machine(), 0x16, 0x0000), MachineFault)
        << "waiting for a key nothing can type is a fault";
}

// 05h puts the code in CX into the buffer as if typed, and AL = 0 reports that it was stored.
TEST(KeyboardServices, StoreKeyCode) {
    PcHardware pc;
    EXPECT_EQ(call(pc.machine(), 0x16, 0x0500,
                   [] {
                       Registers r = programRegisters();
                       r.cx = 0x3B00;
                       return r;
                   }())
                  .al(),
              0);
    EXPECT_EQ(readKeys(pc, false), std::vector<std::uint16_t>{0x3B00});
}

// The third argument false asks for the non-enhanced keyboard: Home then has no E0h flag, and F12
// does not exist. keyPressFor uses the main keys, so '*' is Shift+8 rather than the keypad key;
// E9h has no key of its own.
TEST(KeyNames, NamedKeysAndCharacters) {
    EXPECT_EQ(keyPress(Key::F10, modifier::kAlt), (KeyPress{0x44, false, modifier::kAlt}));
    EXPECT_EQ(keyPress(Key::Home), (KeyPress{0x47, true, 0}));
    EXPECT_EQ(keyPress(Key::Home, 0, false), (KeyPress{0x47, false, 0}));
    EXPECT_EQ(keyPress(Key::F12, 0, false), std::nullopt);
    EXPECT_EQ(keyPressFor('A'), (KeyPress{0x1E, false, modifier::kShift}));
    EXPECT_EQ(keyPressFor('\b'), (KeyPress{0x0E, false, 0})) << "Backspace, not Ctrl+H";
    EXPECT_EQ(keyPressFor('*'), (KeyPress{0x09, false, modifier::kShift})) << "not the keypad";
    EXPECT_EQ(keyPressFor(0xE9), std::nullopt);
}

} // namespace
} // namespace platform::bios
