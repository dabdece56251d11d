/*
 * Installs the INT 17h handler, which finds the chosen printer's port base in the BIOS data area
 * and works that port directly: data at the base, status at base+1 and control at base+2. Each
 * answer in AH is the status register as recast by `status`, with time-out set when the port is
 * missing or busy.
 */
#include "platform/bios/printer_services.h"

#include "platform/bios/data_area.h"

namespace platform::bios {

namespace {

constexpr std::uint8_t kTimedOut = 0x01;
constexpr std::uint8_t kNotBusy = 0x80;
// Control register: strobe, not initialise, select.
constexpr std::uint8_t kStrobe = 0x01;
constexpr std::uint8_t kNotInitialise = 0x04;
constexpr std::uint8_t kSelect = 0x08;

void printerServices(Machine& machine, Registers& r) {
    // A DX of 3 or more reads no table entry and is treated like a port whose base is zero.
    const std::uint16_t base = r.dx < 3
                                   ? BiosDataReader(machine.memory())
                                         .get(bda::printerBase[static_cast<std::uint16_t>(r.dx)])
                                   : 0;
    if (base == 0) {
        r.setAh(kTimedOut);
        return;
    }
    PortBus& ports = machine.ports();
    const auto statusPort = static_cast<std::uint16_t>(base + 1);
    const auto controlPort = static_cast<std::uint16_t>(base + 2);
    // The port's status lines, the way the services report them: acknowledge and error are
    // active low on the wire.
    auto status = [&] { return static_cast<std::uint8_t>((ports.in8(statusPort) & 0xF8) ^ 0x48); };
    switch (r.ah()) {
    case 0x00:
        // A busy printer is not waited for: the byte in AL is dropped and AH gets the status plus
        // time-out.
        if ((status() & kNotBusy) == 0) {
            r.setAh(static_cast<std::uint8_t>(status() | kTimedOut));
            break;
        }
        ports.out8(base, r.al());
        // Strobe goes high and then low while select and not-initialise stay set, so the byte is
        // latched without resetting the printer.
        ports.out8(controlPort, kSelect | kNotInitialise | kStrobe);
        ports.out8(controlPort, kSelect | kNotInitialise);
        r.setAh(status());
        break;
    case 0x01:
        // Clearing not-initialise with select held puts the printer into reset; the next write
        // ends the pulse.
        ports.out8(controlPort, kSelect);
        ports.out8(controlPort, kSelect | kNotInitialise);
        r.setAh(status());
        break;
    case 0x02:
        r.setAh(status());
        break;
    default:
        break;
    }
}

} // namespace

void installPrinterServices(Machine& machine) {
    machine.setVector(
        0x17, machine.addRomRoutine("BIOS printer services",
                                    [](Machine& m, Registers& r) { printerServices(m, r); }));
}

} // namespace platform::bios
