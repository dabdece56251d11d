/*
 * Exercises the emulated PC timer and a few BIOS services on a PcHardware instance. Tests advance
 * machine time so channel 0 ticks fire, call INT 1Ah, 15h, 11h and 12h, and write the timer and
 * speaker ports directly. The ticks helper reads the tick count straight from the BIOS data area,
 * so each check sees what a program would see there. Speaker tests register an onSpeakerChange
 * callback and count how often the speaker state flipped.
 */
#include <gtest/gtest.h>

#include "platform/bios/data_area.h"
#include "tests/bios/bios_test_support.h"

namespace platform::bios {
namespace {

using namespace std::chrono_literals;
using platform::testing::call;
using platform::testing::programRegisters;

// Reads the 32-bit tick count that the timer handler keeps in the BIOS data area.
std::uint32_t ticks(PcHardware& pc) {
    return BiosDataReader(pc.machine().memory()).get(bda::tickCount);
}

TEST(Timer, TicksCountAndCallTheUserTick) {
    PcHardware pc;
    int userTicks = 0;
    pc.machine().setVector(
        0x1C, pc.machine().addRomRoutine(
                  "user tick", [&userTicks](Machine&, Registers&) { ++userTicks; }, Return::Iret));
    Registers r = programRegisters();
    // At the default divisor of 65536, 1193182 / 65536 ≈ 18.2 ticks a second, so ten seconds give
    // 182 ticks, and each tick chains to the user vector 1Ch once.
    pc.machine().advanceTime(10s, r);
    EXPECT_EQ(ticks(pc), 182u);
    EXPECT_EQ(userTicks, 182);
    EXPECT_FALSE(pc.machine().pic().inService(0)) << "the tick handler ended its interrupt";
}

TEST(Timer, MidnightRollsTheCountOver) {
    PcHardware pc;
    Registers set = programRegisters();
    // The day's last tick count is split across CX (high word) and DX (low word) for INT 1Ah
    // AH=01h, which sets the count.
    set.cx = static_cast<std::uint16_t>((Timer::kTicksPerDay - 1) >> 16);
    set.dx = static_cast<std::uint16_t>((Timer::kTicksPerDay - 1) & 0xFFFF);
    call(pc.machine(), 0x1A, 0x0100, set);
    Registers r = programRegisters();
    // One more tick reaches kTicksPerDay, which must wrap the count to zero and set the midnight
    // flag.
    pc.machine().advanceTime(pc.machine().clock().untilNextTick(), r);
    EXPECT_EQ(ticks(pc), 0u);
    // AH=00h returns the midnight flag in AL and the count in CX:DX; reading clears the flag,
    // which the second call checks.
    const Registers first = call(pc.machine(), 0x1A, 0x0000);
    EXPECT_EQ(first.al(), 1) << "the first reader learns that midnight passed";
    EXPECT_EQ(first.cx, 0);
    EXPECT_EQ(first.dx, 0);
    EXPECT_EQ(call(pc.machine(), 0x1A, 0x0000).al(), 0) << "and only the first";
}

TEST(Timer, ChannelZeroDivisorSetsTheTickRate) {
    PcHardware pc;
    PortBus& ports = pc.machine().ports();
    // Control word 36h selects channel 0, low byte then high byte, mode 3; the two writes to port
    // 40h then load the divisor low byte first.
    ports.out8(0x43, 0x36);
    ports.out8(0x40, 0x00);
    ports.out8(0x40, 0x10); // 1000h: 16 times the normal rate
    EXPECT_EQ(pc.machine().clock().divisor(), 0x1000u);
    Registers r = programRegisters();
    // 1193182 / 4096 ≈ 291.3 ticks in one second, hence 291.
    pc.machine().advanceTime(1s, r);
    EXPECT_EQ(ticks(pc), 291u);
}

TEST(Timer, SpeakerFollowsChannelTwoAndPort61) {
    PcHardware pc;
    std::vector<SpeakerState> changes;
    pc.timer().onSpeakerChange([&changes](const SpeakerState& s) { changes.push_back(s); });
    PortBus& ports = pc.machine().ports();
    // Control word B6h does the same for channel 2, the speaker channel; the divisor 06A9h is
    // 1705.
    ports.out8(0x43, 0xB6);
    ports.out8(0x42, 0xA9); // 1193182 / 1705 = 700 Hz
    ports.out8(0x42, 0x06);
    EXPECT_FALSE(pc.timer().speaker().on);
    // Bits 0 and 1 of port 61h gate channel 2 and connect it to the speaker; both must be set for
    // it to sound, and reading the port first keeps its other bits.
    ports.out8(0x61, ports.in8(0x61) | 0x03);
    ASSERT_TRUE(pc.timer().speaker().on);
    EXPECT_NEAR(pc.timer().speaker().frequencyHz, 700.0, 0.5);
    ports.out8(0x61, ports.in8(0x61) & ~0x03);
    EXPECT_FALSE(pc.timer().speaker().on);
    // Only the two port 61h writes changed the state; loading the divisor while the speaker was
    // off reported nothing.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].on);
    EXPECT_FALSE(changes[1].on);
}

// The bell sounds for a quarter of a second of machine time, but the program that rang it goes
// on at once: keys typed meanwhile are read as ever.
TEST(Timer, BellBeepsThroughTheSpeakerWithoutHoldingUpTheProgram) {
    PcHardware pc;
    std::vector<SpeakerState> changes;
    pc.timer().onSpeakerChange([&changes](const SpeakerState& s) { changes.push_back(s); });
    const auto before = pc.machine().clock().now();
    // INT 10h AH=0Eh with AL=07h is the teletype bell; the clock must not move during the call.
    call(pc.machine(), 0x10, 0x0E07);
    EXPECT_EQ(pc.machine().clock().now(), before);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].on);
    Registers r = programRegisters();
    pc.machine().advanceTime(200ms, r);
    EXPECT_TRUE(pc.timer().speaker().on);
    // A second bell 200 ms in restarts the tone, which shows as an off then an on change, for
    // three changes in all.
    call(pc.machine(), 0x10, 0x0E07);
    ASSERT_EQ(changes.size(), 3u) << "a second bell starts anew";
    EXPECT_TRUE(changes[2].on);
    pc.machine().advanceTime(200ms, r);
    EXPECT_TRUE(pc.timer().speaker().on) << "the second bell has its whole length";
    // 300 ms after the second bell the speaker is off, so a bell lasts more than 200 ms and no
    // more than 300 ms of machine time.
    pc.machine().advanceTime(100ms, r);
    EXPECT_FALSE(pc.timer().speaker().on);
    ASSERT_EQ(changes.size(), 4u);
}

TEST(Timer, WaitServiceIdlesForTheTime) {
    PcHardware pc;
    Registers r = programRegisters();
    // INT 15h AH=86h takes the wait in microseconds in CX:DX; 000F4240h is 1,000,000.
    r.cx = 0x000F;
    r.dx = 0x4240; // 1,000,000 microseconds
    const auto before = pc.machine().clock().now();
    r = call(pc.machine(), 0x15, 0x8600, r);
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(pc.machine().clock().now() - before, 1s);
    // One second of waiting covers about 18.2 ticks, so 18 whole ticks.
    EXPECT_EQ(ticks(pc), 18u) << "the timer ran while the program waited";
}

TEST(Timer, CounterReadsCountDownToTheNextTick) {
    PcHardware pc;
    PortBus& ports = pc.machine().ports();
    Registers r = programRegisters();
    // Half a tick in, the channel 0 count has run down from 65536 to about 32768, which is 8000h.
    pc.machine().advanceTime(pc.machine().clock().untilNextTick() / 2, r);
    ports.out8(0x43, 0x00); // latch channel 0
    // The latched count comes out low byte first, so the two reads must stay in this order.
    const int low = ports.in8(0x40);
    const int count = low | (ports.in8(0x40) << 8);
    EXPECT_NEAR(count, 0x8000, 2);
}

TEST(BiosServices, EquipmentAndMemorySize) {
    struct Case {
        VideoAdapter adapter;
        std::uint16_t videoBits;
    };
    // Bits 4 and 5 of the INT 11h equipment word give the initial video mode: 30h for the
    // monochrome adapter, 20h for the colour ones tested here.
    for (const auto& c : {Case{VideoAdapter::Mda, 0x30}, Case{VideoAdapter::Cga, 0x20},
                          Case{VideoAdapter::Vga, 0x20}}) {
        MachineConfig config;
        config.adapter = c.adapter;
        config.conventionalKb = 512;
        PcHardware pc(config);
        EXPECT_EQ(call(pc.machine(), 0x11, 0).ax & 0x30, c.videoBits);
        // INT 12h returns the configured conventional memory size in KB in AX.
        EXPECT_EQ(call(pc.machine(), 0x12, 0).ax, 512);
    }
}

TEST(BiosServices, UnusedVectorsAndInterrupts) {
    PcHardware pc;
    Machine& m = pc.machine();
    // These vectors have no handler of their own and all point at the machine's bare IRET.
    for (std::uint8_t v : {0x05, 0x18, 0x1B, 0x1C}) {
        EXPECT_EQ(m.vector(v), Machine::kBareIret) << int(v);
    }
    // An interrupt nothing handles ends itself, so lower ones still get through.
    m.pic().raise(5);
    Registers r = programRegisters();
    // With only a bare IRET behind IRQ 5, the machine itself must end the interrupt for the
    // in-service bit to clear.
    m.serviceInterrupts(r);
    EXPECT_FALSE(m.pic().inService(5));
    // INT 15h AH=C0h is answered as unsupported: AH=86h with carry set.
    EXPECT_EQ(call(m, 0x15, 0xC000).ah(), 0x86) << "unsupported system service";
    EXPECT_TRUE(call(m, 0x15, 0xC000).carry());
}

} // namespace
} // namespace platform::bios
