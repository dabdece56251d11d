#pragma once
// Unloading hopout from outside the machine, as the programs that assemble one do before it ends.

#include "platform/dos/dos.h"

namespace popup {

// Unloads a resident copy, as "HOPOUT /U" would, with its messages discarded: a machine that is
// about to end takes its swap files with it. True when the program ran and ended with exit code
// 0; it does so whether or not a copy was resident (the messages tell those apart).
bool UnloadQuietly(platform::dos::Dos& dos);

} // namespace popup
