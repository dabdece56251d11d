#pragma once
// The BIOS keyboard handler (INT 09h) and keyboard services (INT 16h).
//
// INT 09h reads the scan code from port 60h, offers it to INT 15h function 4Fh, keeps the shift
// and lock flags in 0040:0017, 0040:0018 and 0040:0096, translates make codes into key codes
// (US layout) and puts them in the buffer at 0040:001E, and signals end of interrupt.
//
// INT 16h: 00h/10h wait for a key and take it, 01h/11h look at the next key (zero flag set when
// there is none), 02h/12h shift flags, 05h put a key code into the buffer. The enhanced
// functions (10h-12h) report the grey keys with E0h and the keys only a 101-key keyboard has;
// the others leave those out. Waiting, and polling without a key, is waiting for input: the
// machine is idle meanwhile.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/bios/keyboard.h"
#include "platform/machine/machine.h"

namespace platform::bios {

class KeyboardServices {
  public:
    KeyboardServices(Machine& machine, Keyboard& keyboard);
    KeyboardServices(const KeyboardServices&) = delete;
    KeyboardServices& operator=(const KeyboardServices&) = delete;

    // Key codes waiting in the buffer, and whether it can take another.
    std::size_t bufferedKeys() const;
    bool bufferFull() const;

    // Ctrl+Alt+Del: the BIOS sets the warm-boot flag (0040:0072 = 1234h) and calls this.
    void onReset(std::function<void()> handler) { resetHandler_ = std::move(handler); }

  private:
    void hardwareInterrupt(Registers& r);
    void scanCode(Registers& r, std::uint8_t code);
    void keyDown(Registers& r, std::uint8_t key, bool extended);
    void shiftKey(std::uint8_t key, bool extended, bool isBreak);
    void lockKey(std::uint8_t key, bool isBreak);
    void insertKey(bool extended, bool isBreak);
    void controlBreak(Registers& r);
    bool store(std::uint16_t code);

    void service(Registers& r);
    // The next key the function would report, removing the ones it does not see.
    std::optional<std::uint16_t> peek(bool enhanced);
    void take();
    // One step of waiting: lets queued scan codes through, or idles when there are none.
    void waitForInput(Registers& r, bool polling);

    Machine& machine_;
    Keyboard& keyboard_;
    std::function<void()> resetHandler_;
};

} // namespace platform::bios
