#include "platform/bios/disk_services.h"

#include "platform/bios/data_area.h"

namespace platform::bios {

namespace {

constexpr std::uint8_t kFirstFixedDisk = 0x80;

void diskServices(Machine& machine, Registers& r) {
    BiosData bda(machine.memory());
    const bool fixed = r.dl() >= kFirstFixedDisk;
    const auto statusField = fixed ? bda::diskStatus : bda::disketteStatus;
    auto finish = [&](std::uint8_t status) {
        bda.set(statusField, status);
        r.setAh(status);
        r.setCarry(status != disk_status::kOk);
    };
    switch (r.ah()) {
    case 0x00: // reset: the controller answers even with no drive on it
        finish(disk_status::kOk);
        break;
    case 0x01: {
        const std::uint8_t last = bda.get(statusField);
        r.setAh(last);
        r.setCarry(last != disk_status::kOk);
        break;
    }
    case 0x08: // drive parameters: there are no drives of either kind
        r.setDl(fixed ? bda.get(bda::fixedDisks) : 0);
        finish(disk_status::kBadCommand);
        break;
    case 0x15: // drive type: none
        r.setAh(0x00);
        r.setCarry(false);
        break;
    case 0x16: // change line: a diskette drive that is not there has no medium
        finish(fixed ? disk_status::kBadCommand : disk_status::kNotReady);
        break;
    default: // reads, writes, verifies, formats, seeks: no drive answers
        r.setAl(0);
        finish(fixed ? disk_status::kBadCommand : disk_status::kNotReady);
        break;
    }
}

} // namespace

void installDiskServices(Machine& machine) {
    BiosData(machine.memory()).set(bda::fixedDisks, 0);
    machine.setVector(0x13,
                      machine.addRomRoutine("BIOS disk services",
                                            [](Machine& m, Registers& r) { diskServices(m, r); }));
}

} // namespace platform::bios
