#pragma once
// INT 17h, the printer services, for the parallel ports the POST found (their bases in the BIOS
// data area at 0040:0008). They program the ports through their I/O registers, as a BIOS does.
//
// DX = printer 0-2. 00h prints AL, 01h initialises the printer, 02h returns its status. The
// status in AH: bit 7 not busy, 6 acknowledge, 5 out of paper, 4 selected, 3 I/O error, 0
// time-out. A printer port that is not there answers with the time-out bit alone.

#include "platform/machine/machine.h"

namespace platform::bios {

void installPrinterServices(Machine& machine);

} // namespace platform::bios
