/*
 * Models the interval timer and port 61h on the port bus and installs INT 08h and INT 1Ah. Counter
 * and control writes update per-channel access state; a complete reload goes to the machine clock
 * for channel 0 or to the speaker check for channel 2. Each change of port 61h or of channel 2
 * passes through speakerMayHaveChanged, which calls listeners only when what is heard changes.
 * beep works only through the ports, and the tick handler silences it once beepEnds_ has passed,
 * then counts the tick, calls INT 1Ch and acknowledges the interrupt controller.
 */
#include "platform/bios/timer.h"

#include "platform/bios/data_area.h"
#include "platform/machine/clock.h"

namespace platform::bios {

namespace {

constexpr std::uint8_t kSpeakerGate = 0x01;
constexpr std::uint8_t kSpeakerData = 0x02;
constexpr std::uint8_t kRefreshBit = 0x10;

// A reload of 0 is the longest period: 0 gives 65536, while 1234h gives 4660.
std::uint32_t divisorOf(std::uint16_t reload) {
    return reload == 0 ? 65536u : reload;
}

} // namespace

Timer::Timer(Machine& machine) : machine_(machine) {
    PortBus& ports = machine_.ports();
    // Channel 1 gets handlers too, but its reload goes nowhere and its count always reads 0.
    for (int ch : {0, 1, 2}) {
        const auto port = static_cast<std::uint16_t>(kChannel0Port + ch);
        ports.onWrite(port, [this, ch](std::uint16_t, std::uint8_t v) { writeCounter(ch, v); });
        ports.onRead(port, [this, ch](std::uint16_t) { return readCounter(ch); });
    }
    ports.onWrite(kControlPort, [this](std::uint16_t, std::uint8_t v) { writeControl(v); });
    ports.onWrite(kSystemControlPort,
                  [this](std::uint16_t, std::uint8_t v) { writeSystemControl(v); });
    ports.onRead(kSystemControlPort, [this](std::uint16_t) {
        // Bit 4 follows the memory refresh; programs that time themselves by it see it change.
        refreshToggle_ = !refreshToggle_;
        // The other bits read back as last written, the speaker bits included.
        return static_cast<std::uint8_t>((systemControl_ & ~kRefreshBit) |
                                         (refreshToggle_ ? kRefreshBit : 0));
    });

    machine_.setVector(0x08, machine_.addRomRoutine(
                                 "BIOS timer tick",
                                 [this](Machine&, Registers& r) { timerTick(r); }, Return::Iret));
    machine_.setVector(0x1A,
                       machine_.addRomRoutine("BIOS time of day",
                                              [this](Machine&, Registers& r) { timeOfDay(r); }));
}

void Timer::writeControl(std::uint8_t value) {
    // Bits 7-6 pick the channel and bits 5-4 the access; the counting mode and BCD bits are not
    // kept.
    const int ch = value >> 6;
    if (ch == 3) {
        return; // read-back command: not needed by anything here
    }
    Channel& c = channels_[static_cast<std::size_t>(ch)];
    const std::uint8_t access = (value >> 4) & 3;
    if (access == 0) {
        // Access 0 freezes the count; reading then starts at its low byte, and the frozen value is
        // returned until released in readCounter.
        c.latched = currentCount(ch);
        c.isLatched = true;
        c.readHighNext = false;
        return;
    }
    c.access = access;
    // Low-then-high access starts both writing and reading at the low byte.
    c.highNext = access == 2;
    c.readHighNext = access == 2;
    c.isLatched = false;
}

void Timer::writeCounter(int channel, std::uint8_t value) {
    Channel& c = channels_[static_cast<std::size_t>(channel)];
    switch (c.access) {
    case 1:
        c.reload = value;
        reloaded(channel);
        break;
    case 2:
        // High-byte-only writes clear the low byte: 12h gives a reload of 1200h.
        c.reload = static_cast<std::uint16_t>(value << 8);
        reloaded(channel);
        break;
    default:
        // The low byte waits for its high byte; only the second write calls reloaded, so the clock
        // never gets half a divisor.
        if (!c.highNext) {
            c.reload = static_cast<std::uint16_t>((c.reload & 0xFF00) | value);
            c.highNext = true;
        } else {
            c.reload = static_cast<std::uint16_t>((c.reload & 0x00FF) | (value << 8));
            c.highNext = false;
            reloaded(channel);
        }
        break;
    }
}

std::uint8_t Timer::readCounter(int channel) {
    Channel& c = channels_[static_cast<std::size_t>(channel)];
    const std::uint16_t count = c.isLatched ? c.latched : currentCount(channel);
    bool high = false;
    switch (c.access) {
    case 1:
        break;
    case 2:
        high = true;
        break;
    default:
        high = c.readHighNext;
        c.readHighNext = !c.readHighNext;
        break;
    }
    // In low-then-high access readHighNext has just flipped back to false after a high byte, so
    // the latch is released only once both bytes have been read.
    if (c.access != 3 || !c.readHighNext) {
        c.isLatched = false; // the latch holds until the whole count has been read
    }
    return static_cast<std::uint8_t>(high ? count >> 8 : count & 0xFF);
}

std::uint16_t Timer::currentCount(int channel) const {
    if (channel != 0) {
        return 0;
    }
    const Clock& clock = machine_.clock();
    // The time left until the next tick, converted to input-clock cycles, falls as the tick nears,
    // like the hardware's down-counter; a result at or above the divisor reads as 0.
    const auto nanos = static_cast<std::uint64_t>(clock.untilNextTick().count());
    const std::uint64_t cycles = nanos * Clock::kPitHz / 1'000'000'000u;
    return static_cast<std::uint16_t>(cycles >= clock.divisor() ? 0 : cycles);
}

void Timer::reloaded(int channel) {
    const std::uint32_t divisor = divisorOf(channels_[static_cast<std::size_t>(channel)].reload);
    if (channel == 0) {
        machine_.clock().setDivisor(divisor);
    } else if (channel == 2) {
        speakerMayHaveChanged();
    }
}

void Timer::writeSystemControl(std::uint8_t value) {
    // Whoever writes the port has the speaker now: a bell's end is no longer due.
    beepEnds_.reset();
    systemControl_ = value;
    speakerMayHaveChanged();
}

SpeakerState Timer::speaker() const {
    // Sound needs both gate and data; either alone is silent.
    const bool on =
        (systemControl_ & (kSpeakerGate | kSpeakerData)) == (kSpeakerGate | kSpeakerData);
    return {on, static_cast<double>(Clock::kPitHz) / divisorOf(channels_[2].reload)};
}

void Timer::onSpeakerChange(std::function<void(const SpeakerState&)> listener) {
    listeners_.push_back(std::move(listener));
}

void Timer::speakerMayHaveChanged() {
    const SpeakerState now = speaker();
    // A tone change while silent calls no listener, but lastSpeaker_ still takes it, so the next
    // switch-on reports the new frequency.
    const bool changed =
        now.on != lastSpeaker_.on || (now.on && now.frequencyHz != lastSpeaker_.frequencyHz);
    lastSpeaker_ = now;
    if (changed) {
        for (auto& l : listeners_) {
            l(now);
        }
    }
}

void Timer::beep(double frequencyHz, std::chrono::nanoseconds duration) {
    PortBus& ports = machine_.ports();
    // The divisor is the input clock over the frequency, truncated to a whole number.
    const auto divisor =
        static_cast<std::uint32_t>(static_cast<double>(Clock::kPitHz) / frequencyHz);
    const auto silent = static_cast<std::uint8_t>(systemControl_ & ~(kSpeakerGate | kSpeakerData));
    // A beep that sounds already stops first, so that the new one is heard as one.
    ports.out8(kSystemControlPort, silent);
    ports.out8(kControlPort, 0xB6); // channel 2, low then high byte, square wave
    ports.out8(kChannel2Port, static_cast<std::uint8_t>(divisor & 0xFF));
    ports.out8(kChannel2Port, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
    ports.out8(kSystemControlPort, static_cast<std::uint8_t>(silent | kSpeakerGate | kSpeakerData));
    // The end time is set only after the port writes, because every write to port 61h clears
    // beepEnds_.
    beepEnds_ = machine_.clock().now() + duration;
}

void Timer::timerTick(Registers& r) {
    BiosData bda(machine_.memory());
    std::uint32_t ticks = bda.get(bda::tickCount) + 1;
    // On reaching kTicksPerDay the count restarts at 0 and the midnight flag is set; INT 1Ah
    // function 00h reads the flag and clears it.
    if (ticks >= kTicksPerDay) {
        ticks = 0;
        bda.set(bda::midnight, 1);
    }
    bda.set(bda::tickCount, ticks);
    // The motor time-out counts down to 0 and stays there.
    if (const std::uint8_t motor = bda.get(bda::motorTimeout); motor != 0) {
        bda.set(bda::motorTimeout, static_cast<std::uint8_t>(motor - 1));
    }
    if (beepEnds_ && machine_.clock().now() >= *beepEnds_) {
        beepEnds_.reset();
        // This write also goes through writeSystemControl, which tells the listeners the speaker
        // is off.
        machine_.ports().out8(
            kSystemControlPort,
            static_cast<std::uint8_t>(systemControl_ & ~(kSpeakerGate | kSpeakerData)));
    }
    // INT 1Ch runs on a copy, so a hook's register changes never reach the interrupted code.
    Registers user = r;
    machine_.interrupt(0x1C, user);
    // The end-of-interrupt goes to the interrupt controller only after the hook has returned.
    machine_.ports().out8(InterruptController::kCommandPort, 0x20);
}

void Timer::timeOfDay(Registers& r) {
    BiosData bda(machine_.memory());
    switch (r.ah()) {
    case 0x00: {
        const std::uint32_t ticks = bda.get(bda::tickCount);
        // The 32-bit count splits into CX (high) and DX (low).
        r.cx = static_cast<std::uint16_t>(ticks >> 16);
        r.dx = static_cast<std::uint16_t>(ticks & 0xFFFF);
        r.setAl(bda.get(bda::midnight));
        bda.set(bda::midnight, 0);
        break;
    }
    case 0x01:
        // Setting the count also clears any pending midnight flag.
        bda.set(bda::tickCount, (std::uint32_t{r.cx} << 16) | r.dx);
        bda.set(bda::midnight, 0);
        break;
    default:
        r.setCarry(true); // no real-time clock
        break;
    }
}

} // namespace platform::bios
