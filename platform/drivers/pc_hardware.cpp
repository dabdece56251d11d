/*
 * Builds a machine with the serial and parallel ports its configuration's bit masks name, then the
 * BIOS, then the optional drivers.
 */
#include "platform/drivers/pc_hardware.h"

namespace platform {

namespace {

// Bit i of `present` selects base kBases[i]: a mask of 05h makes ports 0 and 2, both on IRQ 4.
std::array<std::unique_ptr<drivers::SerialPort>, 4> serialPorts(Machine& machine,
                                                                std::uint8_t present) {
    std::array<std::unique_ptr<drivers::SerialPort>, 4> ports;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if ((present & (1u << i)) != 0) {
            // COM1 and COM3 share IRQ 4, COM2 and COM4 IRQ 3.
            ports[i] = std::make_unique<drivers::SerialPort>(
                machine, drivers::SerialPort::kBases[i], i % 2 == 0 ? 4 : 3);
        }
    }
    return ports;
}

// Same bit scheme as the serial ports, without an IRQ.
std::array<std::unique_ptr<drivers::ParallelPort>, 3> parallelPorts(Machine& machine,
                                                                    std::uint8_t present) {
    std::array<std::unique_ptr<drivers::ParallelPort>, 3> ports;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if ((present & (1u << i)) != 0) {
            ports[i] =
                std::make_unique<drivers::ParallelPort>(machine, drivers::ParallelPort::kBases[i]);
        }
    }
    return ports;
}

} // namespace

// Members initialise in declaration order, so the ports already exist when the BIOS is built from
// machine_.
PcHardware::PcHardware(MachineConfig config)
    : machine_(config), serial_(serialPorts(machine_, config.serialPorts)),
      parallel_(parallelPorts(machine_, config.parallelPorts)), bios_(machine_) {
    if (config.mouse) {
        mouse_ = std::make_unique<drivers::MouseDriver>(machine_, bios_.video());
    }
    // Below 16 KB no manager is made, since a size is rounded down to whole pages and would give
    // none.
    if (config.expandedKb >= drivers::ExpandedMemory::kPageBytes / 1024) {
        ems_ = std::make_unique<drivers::ExpandedMemory>(machine_, config.expandedKb);
    }
    if (config.extendedKb > 0) {
        xms_ = std::make_unique<drivers::ExtendedMemory>(machine_, config.extendedKb);
    }
    if (!config.cdromDrives.empty()) {
        cdRom_ = std::make_unique<drivers::CdRomExtensions>(machine_, config.cdromDrives);
    }
}

std::unique_ptr<PcHardware> boot(MachineConfig config) {
    return std::make_unique<PcHardware>(config);
}

} // namespace platform
