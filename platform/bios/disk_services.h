#pragma once
// INT 13h, the disk services. The machine's drives are host directories that DOS serves
// itself; none of them is a disk the BIOS can address by sector, so the BIOS reports no
// diskette drive and no fixed disk, and every transfer fails as it does for a drive that is
// not there. Resetting the controller works; the status of the last operation is kept in the
// BIOS data area (diskettes at 0040:0041, fixed disks at 0040:0074).

#include "platform/machine/machine.h"

namespace platform::bios {

namespace disk_status {
constexpr std::uint8_t kOk = 0x00;
constexpr std::uint8_t kBadCommand = 0x01;
constexpr std::uint8_t kNotReady = 0x80; // time-out: no drive answered
} // namespace disk_status

void installDiskServices(Machine& machine);

} // namespace platform::bios
