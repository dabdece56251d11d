#pragma once
// The programmable interval timer (ports 40h-43h), the system control port (61h) with the
// speaker, and the BIOS time services: INT 08h (the timer tick), INT 1Ah (tick count).
//
// Channel 0 drives IRQ 0: its divisor goes to the machine's clock. Channel 2 drives the speaker,
// which sounds while bits 0 (gate) and 1 (data) of port 61h are both set; the host listens with
// `onSpeakerChange` and makes the sound. Bit 7 of port 61h is the keyboard acknowledge that
// keyboard handlers toggle; it is kept and read back, nothing more.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/machine/machine.h"

namespace platform::bios {

struct SpeakerState {
    bool on = false;
    double frequencyHz = 0.0; // of channel 2
    friend bool operator==(const SpeakerState&, const SpeakerState&) = default;
};

class Timer {
  public:
    static constexpr std::uint16_t kChannel0Port = 0x40;
    static constexpr std::uint16_t kChannel2Port = 0x42;
    static constexpr std::uint16_t kControlPort = 0x43;
    static constexpr std::uint16_t kSystemControlPort = 0x61;
    // Ticks in a day: the tick count rolls over to 0 at this value.
    static constexpr std::uint32_t kTicksPerDay = 0x1800B0;

    explicit Timer(Machine& machine);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    SpeakerState speaker() const;
    // Called whenever the speaker starts, stops, or changes its tone while sounding.
    void onSpeakerChange(std::function<void(const SpeakerState&)> listener);

    // Sounds the speaker through the ports, as a program would, for `duration` of machine time,
    // and returns at once: the timer tick that finds the time up silences it. Nothing waits on
    // a beep, so keys typed meanwhile are read as ever. A beep while one sounds starts anew.
    void beep(double frequencyHz, std::chrono::nanoseconds duration);

  private:
    struct Channel {
        std::uint8_t access = 3;  // 1 low byte, 2 high byte, 3 low then high
        bool highNext = false;    // the next byte written or read is the high byte
        std::uint16_t reload = 0; // 0 counts as 65536
        std::uint16_t latched = 0;
        bool isLatched = false;
        bool readHighNext = false;
    };

    void writeControl(std::uint8_t value);
    void writeCounter(int channel, std::uint8_t value);
    std::uint8_t readCounter(int channel);
    std::uint16_t currentCount(int channel) const;
    void reloaded(int channel);
    void writeSystemControl(std::uint8_t value);
    void speakerMayHaveChanged();

    void timerTick(Registers& r);
    void timeOfDay(Registers& r);

    Machine& machine_;
    std::array<Channel, 3> channels_{};
    std::uint8_t systemControl_ = 0;
    bool refreshToggle_ = false;
    SpeakerState lastSpeaker_;
    std::optional<std::chrono::nanoseconds> beepEnds_; // machine time
    std::vector<std::function<void(const SpeakerState&)>> listeners_;
};

} // namespace platform::bios
