#pragma once
// The keyboard and its controller.
//
// The host (the terminal front end, or a test) presses keys; the keyboard queues the scan codes a
// real keyboard would send. The controller passes them on one byte at a time: it latches a byte
// in its data port (60h), raises IRQ 1, and latches the next one only after that interrupt has
// ended (end of interrupt at the interrupt controller). So every handler in the chain of INT 09h
// can read port 60h and sees the same byte, as a resident program that reads the port and then
// chains to the BIOS handler expects. Bytes move at the machine's safe points.
//
// Ports: 60h data (read: the latched byte), 64h status (bit 0: a byte is waiting that port 60h
// has not been read for). Commands written to 60h and 64h are ignored. Port 61h, whose bit 7 a
// handler toggles to acknowledge a byte, belongs to the system control port of the timer.
//
// Host use:
//     keyboard.press({scan::kF10, false, modifier::kAlt});  // Alt down, F10 down, F10 up, Alt up
//     keyboard.press(Key::Left, modifier::kCtrl);
//     keyboard.type("dir\r");                               // characters, US layout
// Key presses are complete (make and break); nothing stays held down afterwards.

#include <cstdint>
#include <deque>
#include <span>
#include <string_view>

#include "platform/bios/keys.h"
#include "platform/machine/machine.h"

namespace platform::bios {

class Keyboard {
  public:
    static constexpr std::uint16_t kDataPort = 0x60;
    static constexpr std::uint16_t kStatusPort = 0x64;
    static constexpr int kIrq = 1;

    // `enhanced`: a 101/102-key keyboard (grey cursor keys, F11 and F12, right Ctrl and Alt).
    Keyboard(Machine& machine, bool enhanced);
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool enhanced() const { return enhanced_; }

    // --- Host side ---

    // Modifier makes (Ctrl, Alt, Shift), the key's make, the key's break, the modifier breaks.
    void press(KeyPress key);
    // A named key; false when this keyboard has no such key (F11 and F12 on an older keyboard).
    bool press(Key key, std::uint8_t modifiers = 0);
    // Types a character (code page 437): its key on the US layout, with Shift or Ctrl as needed
    // and Shift swapped while Caps Lock is on; a character no key types is composed with Alt and
    // the keypad digits of its decimal code.
    void type(std::uint8_t character);
    void type(std::string_view text);
    // Raw scan code bytes, exactly as given (E0h and E1h prefixes included).
    void send(std::span<const std::uint8_t> bytes);

    // Bytes the keyboard has sent that the CPU has not been given yet.
    std::size_t pendingBytes() const { return queue_.size(); }
    // Lets the queued bytes through at safe points until none is left or the CPU stops taking
    // them (interrupts disabled or IRQ 1 masked). True when all have gone through.
    bool drain(Registers& context);

    // --- Controller side ---

    // The byte in the data port.
    std::uint8_t data() const { return data_; }

  private:
    void poll();
    void queueKey(std::uint8_t scanCode, bool extended, bool isBreak);

    Machine& machine_;
    bool enhanced_;
    std::deque<std::uint8_t> queue_;
    std::uint8_t data_ = 0;
    bool outputFull_ = false;
    bool awaitingEnd_ = false; // the latched byte's interrupt has not ended yet
};

} // namespace platform::bios
