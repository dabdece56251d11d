#pragma once
// A whole PC in one call: the machine with its BIOS and the drivers its configuration asks for
// (the mouse driver, expanded and extended memory, the CD-ROM extensions), and the serial and
// parallel ports its configuration has, which the BIOS finds. The host (terminal front
// end, test harness) drives it through the keyboard, reads it through the screen, and installs DOS
// and programs into `machine()`.
//
//     auto pc = platform::boot(config);
//     pc->keyboard().press(platform::bios::Key::Enter);
//     pc->screen().rowText(0);

#include <array>
#include <memory>

#include "platform/bios/bios.h"
#include "platform/drivers/ems.h"
#include "platform/drivers/mouse.h"
#include "platform/drivers/multiplex.h"
#include "platform/drivers/serial.h"
#include "platform/drivers/xms.h"
#include "platform/machine/machine.h"

namespace platform {

class PcHardware {
  public:
    explicit PcHardware(MachineConfig config = {});
    PcHardware(const PcHardware&) = delete;
    PcHardware& operator=(const PcHardware&) = delete;

    Machine& machine() { return machine_; }
    const Machine& machine() const { return machine_; }
    bios::Bios& bios() { return bios_; }
    bios::Keyboard& keyboard() { return bios_.keyboard(); }
    bios::TextScreen screen() const { return bios_.screen(); }
    bios::Timer& timer() { return bios_.timer(); }
    // The mouse driver; null when the machine has no mouse (INT 33h then points at 0000:0000).
    drivers::MouseDriver* mouse() { return mouse_.get(); }
    // The expanded memory manager; null without expanded memory (INT 67h is then 0000:0000).
    drivers::ExpandedMemory* expandedMemory() { return ems_.get(); }
    // The XMS driver; null without extended memory.
    drivers::ExtendedMemory* extendedMemory() { return xms_.get(); }
    // The CD-ROM extensions; null when the machine has no CD-ROM drive.
    drivers::CdRomExtensions* cdRom() { return cdRom_.get(); }
    // The UART at one of the four usual addresses (drivers::SerialPort::kBases), if the machine
    // has it; the BIOS calls the ones it finds COM1, COM2, ... in that order.
    drivers::SerialPort* serialPort(int index) { return serial_.at(index).get(); }
    // The printer port at one of the three usual addresses (drivers::ParallelPort::kBases).
    drivers::ParallelPort* parallelPort(int index) { return parallel_.at(index).get(); }

  private:
    Machine machine_; // first: the BIOS and the drivers are installed into it
    // Before the BIOS, whose POST looks for them.
    std::array<std::unique_ptr<drivers::SerialPort>, 4> serial_;
    std::array<std::unique_ptr<drivers::ParallelPort>, 3> parallel_;
    bios::Bios bios_;
    std::unique_ptr<drivers::MouseDriver> mouse_;
    std::unique_ptr<drivers::ExpandedMemory> ems_;
    std::unique_ptr<drivers::ExtendedMemory> xms_;
    std::unique_ptr<drivers::CdRomExtensions> cdRom_;
};

// Builds and boots a PC with the given hardware.
std::unique_ptr<PcHardware> boot(MachineConfig config = {});

} // namespace platform
