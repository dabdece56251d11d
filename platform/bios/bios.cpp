#include "platform/bios/bios.h"

#include <chrono>
#include <utility>

#include "platform/bios/data_area.h"
#include "platform/bios/disk_services.h"
#include "platform/bios/printer_services.h"
#include "platform/bios/serial_services.h"

namespace platform::bios {

namespace {

// The vectors a PC's BIOS points at its own code; those it has no service for get an IRET.
constexpr std::uint8_t kBareVectors[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                         0x07, 0x18, 0x19, 0x1B, 0x1C, 0x4A, 0x70,
                                         0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77};

constexpr std::uint16_t kSerialBases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::uint16_t kParallelBases[] = {0x378, 0x278, 0x3BC};
constexpr std::uint8_t kPrinterTimeout = 20;
constexpr std::uint8_t kSerialTimeout = 1;

// Bits 4-5: the initial video mode (80x25 colour or monochrome); bits 9-11 the serial ports,
// bits 14-15 the printers. No diskette drive: the drives are DOS's own.
std::uint16_t equipmentWord(const MachineConfig& config, unsigned serial, unsigned printers) {
    const std::uint16_t video = isMonochrome(config.adapter) ? 0x0030 : 0x0020;
    return static_cast<std::uint16_t>(video | (serial << 9) | (printers << 14));
}

// The POST's search for serial and parallel ports: a UART's interrupt identification register
// has its bits 3-7 clear; a printer port's data register keeps what is written to it. Those
// found are numbered in the order searched.
std::pair<unsigned, unsigned> findPorts(Machine& machine) {
    BiosData bda(machine.memory());
    PortBus& ports = machine.ports();
    std::uint16_t serial = 0;
    for (const std::uint16_t base : kSerialBases) {
        if ((ports.in8(static_cast<std::uint16_t>(base + 2)) & 0xF8) == 0) {
            bda.set(bda::serialBase[serial], base);
            bda.set(bda::serialTimeout[serial], kSerialTimeout);
            ++serial;
        }
    }
    std::uint16_t printers = 0;
    for (const std::uint16_t base : kParallelBases) {
        ports.out8(base, 0xAA);
        if (ports.in8(base) == 0xAA) {
            ports.out8(base, 0x00);
            bda.set(bda::printerBase[printers], base);
            bda.set(bda::printerTimeout[printers], kPrinterTimeout);
            ++printers;
        }
    }
    return {serial, printers};
}

} // namespace

Bios::Bios(Machine& machine)
    : machine_(machine), timer_(machine), keyboard_(machine, machine.config().enhancedKeyboard),
      keyboardServices_(machine, keyboard_), video_(machine, timer_) {
    BiosData bda(machine_.memory());
    const auto [serial, printers] = findPorts(machine_);
    bda.set(bda::equipment, equipmentWord(machine_.config(), serial, printers));
    bda.set(bda::memoryKb, machine_.config().conventionalKb);

    for (const std::uint8_t v : kBareVectors) {
        machine_.setVector(v, Machine::kBareIret);
    }
    // A hardware interrupt that nothing handles must still end, or it blocks the lower ones.
    const FarPtr unexpected = machine_.addRomRoutine(
        "BIOS unexpected interrupt",
        [](Machine& m, Registers&) { m.ports().out8(InterruptController::kCommandPort, 0x20); },
        Return::Iret);
    for (std::uint8_t v = 0x0A; v <= 0x0F; ++v) {
        machine_.setVector(v, unexpected);
    }
    machine_.setVector(0x11, machine_.addRomRoutine("BIOS equipment", [](Machine& m, Registers& r) {
        r.ax = BiosDataReader(m.memory()).get(bda::equipment);
    }));
    machine_.setVector(0x12,
                       machine_.addRomRoutine("BIOS memory size", [](Machine& m, Registers& r) {
                           r.ax = BiosDataReader(m.memory()).get(bda::memoryKb);
                       }));
    machine_.setVector(
        0x15, machine_.addRomRoutine("BIOS system services",
                                     [this](Machine&, Registers& r) { systemServices(r); }));
    installDiskServices(machine_);
    installSerialServices(machine_);
    installPrinterServices(machine_);

    video_.setMode(isMonochrome(machine_.config().adapter) ? 0x07 : 0x03);
}

void Bios::systemServices(Registers& r) {
    switch (r.ah()) {
    case 0x4F: // keyboard intercept: the scan code goes on as it is
        r.setCarry(true);
        break;
    case 0x86: {
        const std::uint32_t micros = (std::uint32_t{r.cx} << 16) | r.dx;
        r.setInterruptsEnabled(true);
        machine_.idle(r, Wait{Wait::Kind::Time, std::chrono::microseconds(micros)});
        r.setCarry(false);
        break;
    }
    case 0x88: // extended memory above 1 MiB, in KiB
        r.ax = 0;
        r.setCarry(false);
        break;
    default:
        r.setAh(0x86); // not supported
        r.setCarry(true);
        break;
    }
}

} // namespace platform::bios
