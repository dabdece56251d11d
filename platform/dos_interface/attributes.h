#pragma once
// The bits DOS reports about files and devices: file attributes (directory entries, functions
// 43h and 4Eh) and the device information of function 44h.

#include <cstdint>

namespace platform::dos {

namespace attribute {
constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kSystem = 0x04;
constexpr std::uint8_t kVolumeLabel = 0x08;
constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kArchive = 0x20;
// What function 43h may set.
constexpr std::uint8_t kChangeable = kReadOnly | kHidden | kSystem | kArchive;
} // namespace attribute

namespace device_info {
// The IOCTL device information word (function 44h, AL = 0).
constexpr std::uint16_t kConsoleInput = 0x0001;
constexpr std::uint16_t kConsoleOutput = 0x0002;
constexpr std::uint16_t kNul = 0x0004;
constexpr std::uint16_t kRaw = 0x0020;
constexpr std::uint16_t kNotEndOfFile = 0x0040;
constexpr std::uint16_t kDevice = 0x0080;
constexpr std::uint16_t kIoctl = 0x4000; // the driver takes IOCTL control strings
} // namespace device_info

// Whether a drive (function 44h, AL = 09h) or a handle (AL = 0Ah) is redirected to another
// machine: a network or CD-ROM drive.
namespace remote {
constexpr std::uint16_t kDrive = 0x1000;
constexpr std::uint16_t kHandle = 0x8000;
} // namespace remote

} // namespace platform::dos
