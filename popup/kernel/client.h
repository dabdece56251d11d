#pragma once
// How the program's native code calls DOS, the BIOS and the drivers: through the DOS client,
// with registers based on the context it runs in (its stack, its segments), as its machine code
// would. Names and buffers are far pointers into the machine's memory.

#include <cstdint>
#include <string_view>

#include "platform/dos_client/client.h"
#include "platform/machine/machine.h"

namespace popup {

using platform::FarPtr;
using platform::Machine;
using platform::Memory;
using platform::Registers;
using platform::dos_client::Client;
using platform::dos_client::DosError;
using platform::dos_client::Origin;
using platform::dos_client::Result;

// The drive a file name is on: its letter when it starts with one and a colon, else the
// current drive.
char DriveOf(const Client& dos, std::string_view name);
// Free bytes of the drive with that letter, or -1 when there is no such drive. A drive larger
// than 2 GB counts as having 2 GB free rather than wrapping round to a negative size.
std::int32_t FreeSpaceOn(const Client& dos, char drive);

} // namespace popup
