/*
 * Installs the INT 14h handler, which finds the chosen port's 8250-style UART base in the BIOS
 * data area and drives its registers directly: data or divisor low at the base, interrupt enable
 * or divisor high at +1, line control +3, modem control +4, line status +5, modem status +6. No
 * function waits; each answers at once from the registers.
 */
#include "platform/bios/serial_services.h"

#include "platform/bios/data_area.h"

namespace platform::bios {

namespace {

constexpr std::uint8_t kTimedOut = 0x80;
// Line status: transmitter holding register empty; data ready.
constexpr std::uint8_t kTransmitterEmpty = 0x20;
constexpr std::uint8_t kDataReady = 0x01;
// Modem status: CTS and DSR.
constexpr std::uint8_t kClearToSend = 0x10;
constexpr std::uint8_t kDataSetReady = 0x20;
// The divisors of the eight rates of function 00h: 110 to 9600 baud.
constexpr std::uint16_t kDivisors[] = {1047, 768, 384, 192, 96, 48, 24, 12};

void serialServices(Machine& machine, Registers& r) {
    const std::uint16_t base = r.dx < 4
                                   ? BiosDataReader(machine.memory())
                                         .get(bda::serialBase[static_cast<std::uint16_t>(r.dx)])
                                   : 0;
    if (base == 0) {
        r.setAh(kTimedOut);
        return;
    }
    PortBus& ports = machine.ports();
    auto status = [&] {
        r.setAh(ports.in8(static_cast<std::uint16_t>(base + 5)));
        r.setAl(ports.in8(static_cast<std::uint16_t>(base + 6)));
    };
    switch (r.ah()) {
    case 0x00: {
        // AL bits 7-5 index the rate table and bits 4-0 go to line control unchanged; e.g. AL =
        // E3h picks divisor 12 (9600 baud) and line control 03h (8 data bits, 1 stop bit, no
        // parity).
        const std::uint16_t divisor = kDivisors[r.al() >> 5];
        // Bit 7 of line control opens the divisor latch, so the next two writes land in the
        // divisor rather than in the data and interrupt enable registers.
        ports.out8(static_cast<std::uint16_t>(base + 3), 0x80);
        ports.out8(base, static_cast<std::uint8_t>(divisor & 0xFF));
        ports.out8(static_cast<std::uint16_t>(base + 1), static_cast<std::uint8_t>(divisor >> 8));
        // Writing the line settings with bit 7 clear closes the latch again, and the write after
        // it disables the UART's interrupts.
        ports.out8(static_cast<std::uint16_t>(base + 3), static_cast<std::uint8_t>(r.al() & 0x1F));
        ports.out8(static_cast<std::uint16_t>(base + 1), 0x00);
        status();
        break;
    }
    case 0x01: {
        // DTR and RTS up; the other side must answer with DSR and CTS.
        ports.out8(static_cast<std::uint16_t>(base + 4), 0x03);
        const std::uint8_t modem = ports.in8(static_cast<std::uint16_t>(base + 6));
        const std::uint8_t line = ports.in8(static_cast<std::uint16_t>(base + 5));
        // DSR and CTS must both be up and the holding register empty; otherwise AL is not sent and
        // AH is the line status with time-out set.
        if ((modem & (kClearToSend | kDataSetReady)) != (kClearToSend | kDataSetReady) ||
            (line & kTransmitterEmpty) == 0) {
            r.setAh(static_cast<std::uint8_t>(line | kTimedOut));
            break;
        }
        ports.out8(base, r.al());
        r.setAh(ports.in8(static_cast<std::uint16_t>(base + 5)));
        break;
    }
    case 0x02: {
        // Receiving raises DTR only; RTS stays low.
        ports.out8(static_cast<std::uint16_t>(base + 4), 0x01);
        const std::uint8_t modem = ports.in8(static_cast<std::uint16_t>(base + 6));
        const std::uint8_t line = ports.in8(static_cast<std::uint16_t>(base + 5));
        if ((modem & kDataSetReady) == 0 || (line & kDataReady) == 0) {
            r.setAh(static_cast<std::uint8_t>(line | kTimedOut));
            break;
        }
        r.setAl(ports.in8(base));
        // Only the error bits 1-4 of the line status stay in AH, so a clean read returns AH = 0.
        r.setAh(static_cast<std::uint8_t>(line & 0x1E));
        break;
    }
    case 0x03:
        status();
        break;
    default:
        break;
    }
}

} // namespace

void installSerialServices(Machine& machine) {
    machine.setVector(
        0x14, machine.addRomRoutine("BIOS serial services",
                                    [](Machine& m, Registers& r) { serialServices(m, r); }));
}

} // namespace platform::bios
