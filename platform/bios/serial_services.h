#pragma once
// INT 14h, the serial port services, for the ports the POST found (their bases in the BIOS data
// area at 0040:0000). They program the UARTs through their I/O ports, as a BIOS does.
//
// DX = port 0-3. 00h initialises (AL: baud rate, parity, stop bits, word length) and returns the
// status; 01h sends AL; 02h receives into AL; 03h returns the line status in AH and the modem
// status in AL. Sending waits for DSR and CTS, receiving for DSR and a byte: with nothing
// answering they time out at once, with bit 7 of AH set. A port that is not there answers with
// the time-out bit alone.

#include "platform/machine/machine.h"

namespace platform::bios {

void installSerialServices(Machine& machine);

} // namespace platform::bios
