#pragma once
// The bits of the IOCTL device information word (function 44h, AL = 0) that the command
// processor looks at.

#include <cstdint>

#include "platform/dos_interface/attributes.h"

namespace platform::command::device_bits {

using dos::device_info::kConsoleInput;
using dos::device_info::kConsoleOutput;
using dos::device_info::kDevice;

constexpr std::uint16_t kConsoleIn = kDevice | kConsoleInput;
constexpr std::uint16_t kConsoleOut = kDevice | kConsoleOutput;

// The handle leads to the console, for reading or for writing: both bits of `which` are set.
constexpr bool leadsTo(std::uint16_t information, std::uint16_t which) {
    return (information & which) == which;
}

} // namespace platform::command::device_bits
