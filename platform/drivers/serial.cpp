#include "platform/drivers/serial.h"

namespace platform::drivers {

namespace {

// Interrupt enable register bits.
constexpr std::uint8_t kReceivedDataInterrupt = 0x01;
constexpr std::uint8_t kTransmitterEmptyInterrupt = 0x02;
constexpr std::uint8_t kLineStatusInterrupt = 0x04;
constexpr std::uint8_t kModemStatusInterrupt = 0x08;
// Line status register bits.
constexpr std::uint8_t kDataReady = 0x01;
constexpr std::uint8_t kOverrun = 0x02;
constexpr std::uint8_t kErrors = 0x1E;
// Modem control register bits.
constexpr std::uint8_t kOut2 = 0x08;

} // namespace

SerialPort::SerialPort(Machine& machine, std::uint16_t base, int irq)
    : machine_(machine), base_(base), irq_(irq) {
    PortBus& ports = machine_.ports();
    for (std::uint16_t p = base_; p < base_ + 8; ++p) {
        ports.onRead(p, [this](std::uint16_t port) { return read(port); });
        ports.onWrite(p, [this](std::uint16_t port, std::uint8_t v) { write(port, v); });
    }
}

void SerialPort::receive(std::uint8_t byte) {
    if ((lineStatus_ & kDataReady) != 0) {
        lineStatus_ |= kOverrun;
    }
    received_ = byte;
    lineStatus_ |= kDataReady;
    update();
}

void SerialPort::setModemLines(std::uint8_t lines) {
    lines &= 0xF0;
    const std::uint8_t changed = static_cast<std::uint8_t>(lines ^ lines_);
    // Bits 0, 1 and 3 note a change of CTS, DSR and DCD; bit 2 the end of a ring.
    deltas_ |= static_cast<std::uint8_t>(((changed >> 4) & 0x0B) |
                                         ((lines_ & ~lines & 0x40) != 0 ? 0x04 : 0));
    lines_ = lines;
    update();
}

std::uint8_t SerialPort::modemStatus() const {
    if (!loopback()) {
        return static_cast<std::uint8_t>(lines_ | deltas_);
    }
    // Looped back: RTS drives CTS, DTR drives DSR, OUT1 drives RI and OUT2 drives DCD.
    const std::uint8_t m = modemControl_;
    return static_cast<std::uint8_t>(((m & 0x02) << 3) | ((m & 0x01) << 5) | ((m & 0x04) << 4) |
                                     ((m & 0x08) << 4) | deltas_);
}

std::uint8_t SerialPort::identification() const {
    if ((interruptEnable_ & kLineStatusInterrupt) != 0 && (lineStatus_ & kErrors) != 0) {
        return 0x06;
    }
    if ((interruptEnable_ & kReceivedDataInterrupt) != 0 && (lineStatus_ & kDataReady) != 0) {
        return 0x04;
    }
    if ((interruptEnable_ & kTransmitterEmptyInterrupt) != 0 && transmitterEmptyPending_) {
        return 0x02;
    }
    if ((interruptEnable_ & kModemStatusInterrupt) != 0 && deltas_ != 0) {
        return 0x00;
    }
    return 0x01; // nothing pending
}

void SerialPort::update() {
    // The interrupt line reaches the controller through OUT2; the controller takes its edge.
    const bool line = identification() != 0x01 && (modemControl_ & kOut2) != 0;
    if (line && !raised_) {
        machine_.pic().raise(irq_);
    }
    raised_ = line;
}

std::uint8_t SerialPort::read(std::uint16_t port) {
    std::uint8_t value = 0;
    switch (port - base_) {
    case 0:
        if (divisorLatch()) {
            value = static_cast<std::uint8_t>(divisor_ & 0xFF);
        } else {
            value = received_;
            lineStatus_ &= static_cast<std::uint8_t>(~kDataReady);
        }
        break;
    case 1:
        value = divisorLatch() ? static_cast<std::uint8_t>(divisor_ >> 8) : interruptEnable_;
        break;
    case 2:
        value = identification();
        if (value == 0x02) {
            transmitterEmptyPending_ = false; // reading it is the acknowledgement
        }
        break;
    case 3:
        value = lineControl_;
        break;
    case 4:
        value = modemControl_;
        break;
    case 5:
        value = lineStatus_;
        lineStatus_ &= static_cast<std::uint8_t>(~kErrors);
        break;
    case 6:
        value = modemStatus();
        deltas_ = 0;
        break;
    default:
        value = scratch_;
        break;
    }
    update();
    return value;
}

void SerialPort::write(std::uint16_t port, std::uint8_t value) {
    switch (port - base_) {
    case 0:
        if (divisorLatch()) {
            divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
        } else {
            // Sent at once: the transmitter is empty again straight away.
            if (loopback()) {
                receive(value);
            } else {
                sent_.push_back(value);
            }
            transmitterEmptyPending_ = true;
        }
        break;
    case 1:
        if (divisorLatch()) {
            divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8));
        } else {
            // Enabling the transmitter interrupt with the transmitter empty raises it.
            if ((value & ~interruptEnable_ & kTransmitterEmptyInterrupt) != 0) {
                transmitterEmptyPending_ = true;
            }
            interruptEnable_ = static_cast<std::uint8_t>(value & 0x0F);
        }
        break;
    case 2:
        break; // no FIFO to control
    case 3:
        lineControl_ = value;
        break;
    case 4:
        modemControl_ = static_cast<std::uint8_t>(value & 0x1F);
        break;
    case 7:
        scratch_ = value;
        break;
    default:
        break; // the status registers are read only
    }
    update();
}

ParallelPort::ParallelPort(Machine& machine, std::uint16_t base) : base_(base) {
    PortBus& ports = machine.ports();
    ports.onRead(base_, [this](std::uint16_t) { return data_; });
    ports.onWrite(base_, [this](std::uint16_t, std::uint8_t v) { data_ = v; });
    // A printer on line and ready: not busy, no acknowledge pending, paper, selected, no error.
    ports.onRead(static_cast<std::uint16_t>(base_ + 1), [](std::uint16_t) { return 0xDF; });
    ports.onRead(static_cast<std::uint16_t>(base_ + 2),
                 [this](std::uint16_t) { return static_cast<std::uint8_t>(control_ | 0xE0); });
    ports.onWrite(static_cast<std::uint16_t>(base_ + 2), [this](std::uint16_t, std::uint8_t v) {
        // The printer takes the byte when the strobe goes active.
        if ((v & 0x01) != 0 && (control_ & 0x01) == 0 && output_) {
            output_(data_);
        }
        control_ = static_cast<std::uint8_t>(v & 0x1F);
    });
}

} // namespace platform::drivers
