#pragma once
// The serial and parallel ports: the chips at their I/O addresses, as programs and the BIOS
// program them.
//
// A serial port is an 8250-family UART (no FIFO) with nothing attached to its line unless the
// host says otherwise: registers at base + 0 to 7 (receive and transmit buffer or divisor latch,
// interrupt enable, interrupt identification, line control, modem control, line status, modem
// status, scratch). Its interrupt reaches the interrupt controller (IRQ 4 for the ports at 3F8h
// and 3E8h, IRQ 3 for 2F8h and 2E8h) only while OUT2 in the modem control register is set, as on
// a PC. A byte written is sent at once; in loopback mode it comes back as received.
//
// A parallel port has a data, a status and a control register at base + 0 to 2; a printer that
// is always ready is attached, and every byte strobed to it goes to the port's output.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine/machine.h"

namespace platform::drivers {

class SerialPort {
  public:
    static constexpr std::array<std::uint16_t, 4> kBases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

    SerialPort(Machine& machine, std::uint16_t base, int irq);
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    std::uint16_t base() const { return base_; }

    // --- Host side ---
    // Bytes the program sent on the line.
    const std::vector<std::uint8_t>& sent() const { return sent_; }
    // A byte arriving on the line.
    void receive(std::uint8_t byte);
    // Whatever is attached raises or drops its modem status lines (bits 4-7 of the register:
    // CTS, DSR, RI, DCD).
    void setModemLines(std::uint8_t lines);

  private:
    std::uint8_t read(std::uint16_t port);
    void write(std::uint16_t port, std::uint8_t value);
    std::uint8_t modemStatus() const;
    std::uint8_t identification() const;
    void update();
    bool divisorLatch() const { return (lineControl_ & 0x80) != 0; }
    bool loopback() const { return (modemControl_ & 0x10) != 0; }

    Machine& machine_;
    std::uint16_t base_;
    int irq_;
    std::uint16_t divisor_ = 12; // 9600 baud
    std::uint8_t received_ = 0;
    std::uint8_t interruptEnable_ = 0;
    std::uint8_t lineControl_ = 0x03;
    std::uint8_t modemControl_ = 0;
    std::uint8_t lineStatus_ = 0x60; // transmitter empty
    std::uint8_t lines_ = 0;         // modem status lines from outside
    std::uint8_t deltas_ = 0;        // modem status bits 0-3
    std::uint8_t scratch_ = 0;
    bool transmitterEmptyPending_ = false;
    bool raised_ = false;
    std::vector<std::uint8_t> sent_;
};

class ParallelPort {
  public:
    static constexpr std::array<std::uint16_t, 3> kBases = {0x378, 0x278, 0x3BC};

    ParallelPort(Machine& machine, std::uint16_t base);
    ParallelPort(const ParallelPort&) = delete;
    ParallelPort& operator=(const ParallelPort&) = delete;

    std::uint16_t base() const { return base_; }
    // Where the printed bytes go; without one they are dropped.
    void setOutput(std::function<void(std::uint8_t)> output) { output_ = std::move(output); }

  private:
    std::uint16_t base_;
    std::uint8_t data_ = 0;
    std::uint8_t control_ = 0x0C;
    std::function<void(std::uint8_t)> output_;
};

} // namespace platform::drivers
