#pragma once
// DOS error codes, as INT 21h returns them in AX with the carry flag set and as function 59h
// reports them.

#include <cstdint>

namespace platform::dos {

enum class DosError : std::uint16_t {
    None = 0,
    InvalidFunction = 1,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    ArenaTrashed = 7,
    NotEnoughMemory = 8,
    InvalidBlock = 9,
    BadEnvironment = 10,
    BadFormat = 11,
    InvalidAccess = 12,
    InvalidData = 13,
    InvalidDrive = 15,
    CurrentDirectory = 16,
    NotSameDevice = 17,
    NoMoreFiles = 18,
    WriteProtected = 19,
    SeekError = 25,
    NotReady = 21,
    WriteFault = 29,
    ReadFault = 30,
    GeneralFailure = 31,
    FileExists = 80,
    FailOnCriticalError = 83,
};

constexpr std::uint16_t code(DosError e) {
    return static_cast<std::uint16_t>(e);
}

// The class, suggested action and locus that function 59h reports with an error.
struct ErrorDetails {
    std::uint8_t errorClass;
    std::uint8_t action;
    std::uint8_t locus;
};

constexpr ErrorDetails detailsOf(DosError e) {
    // Classes: 1 out of resource, 2 temporary, 3 authorization, 4 internal, 5 hardware,
    // 7 application, 8 not found, 9 bad format, 11 media, 12 already exists, 13 unknown.
    // Actions: 1 retry, 3 abort, 4 immediate abort, 5 ignore, 6 user intervention.
    // Locus: 1 unknown, 2 block device, 4 serial device, 5 memory.
    switch (e) {
    case DosError::None:
        return {0, 0, 0};
    case DosError::FileNotFound:
    case DosError::PathNotFound:
    case DosError::NoMoreFiles:
        return {8, 3, 2};
    case DosError::InvalidDrive:
        return {8, 3, 2};
    case DosError::TooManyOpenFiles:
        return {1, 4, 1};
    case DosError::AccessDenied:
        return {3, 3, 2};
    case DosError::ArenaTrashed:
        return {7, 4, 5};
    case DosError::NotEnoughMemory:
        return {1, 4, 5};
    case DosError::InvalidBlock:
        return {7, 4, 5};
    case DosError::BadEnvironment:
    case DosError::BadFormat:
        return {9, 3, 5};
    case DosError::NotReady:
        return {5, 6, 2};
    case DosError::WriteProtected:
        return {11, 6, 2};
    case DosError::FileExists:
        return {12, 3, 2};
    case DosError::FailOnCriticalError:
        return {13, 3, 1};
    default:
        return {7, 3, 1};
    }
}

} // namespace platform::dos
