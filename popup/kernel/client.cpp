/*
 * Finds the drive a name refers to and asks DOS for that drive's free bytes, with -1 for any drive
 * it cannot report.
 */
#include "popup/kernel/client.h"

#include <algorithm>

#include "platform/dos_interface/names.h"

namespace popup {

char DriveOf(const Client& dos, std::string_view name) {
    if (name.size() >= 2 && name[1] == ':') {
        return platform::dos::upperCase(name[0]);
    }
    return static_cast<char>('A' + dos.currentDrive());
}

std::int32_t FreeSpaceOn(const Client& dos, char drive) {
    if (drive < 'A' || drive > 'Z') {
        return -1;
    }
    const auto bytes = dos.freeBytes(static_cast<std::uint8_t>(drive - 'A' + 1));
    if (!bytes) {
        return -1;
    }
    // Drive number 1 is A; a count over INT32_MAX is capped there.
    return static_cast<std::int32_t>(std::min<std::uint64_t>(bytes.value, INT32_MAX));
}

} // namespace popup
