#pragma once
// Expanded memory (INT 67h) and extended memory (the far entry of the XMS driver): the few
// operations the resident swap and the exec-with-swap use. None of them writes a message or
// stops the program; each reports failure through its result and the caller falls back.

#include <cstdint>

#include "popup/kernel/client.h"

namespace popup {

inline constexpr std::uint16_t kEmsPageBytes = 16384;
inline constexpr std::uint16_t kNoEmsHandle = 0xFFFF;

// --- Expanded memory ---

// True when an expanded memory manager is installed: INT 67h leads somewhere other than
// nowhere or a bare IRET, and "EMMXXXX0" opens as a local character device that is ready.
// `scratch` is 16 bytes of the caller's memory for the device name; `dosVersion` is major * 256
// + minor.
bool ExpandedMemoryPresent(const Client& dos, FarPtr scratch, std::uint16_t dosVersion);
std::uint16_t EmsFrameSegment(const Client& dos);                  // 0 when the call fails
std::uint16_t EmsUnallocatedPages(const Client& dos);              // FFFFh when the call fails
std::uint16_t EmsAllocate(const Client& dos, std::uint16_t pages); // kNoEmsHandle on failure
void EmsRelease(const Client& dos, std::uint16_t handle);
// What the swap routines issue themselves. Each is true when AH came back 0.
bool EmsMapPage(const Client& dos, std::uint16_t handle, std::uint16_t logicalPage);
bool EmsSavePageMap(const Client& dos, std::uint16_t handle);
void EmsRestorePageMap(const Client& dos, std::uint16_t handle);

// --- Extended memory ---

// The driver's far entry (INT 2Fh 4300h and 4310h), or nil without a driver or before DOS 3.
FarPtr XmsLocateDriver(const Client& dos, std::uint8_t dosMajor);
// Each returns 0 on success, else the driver's error code (BL).
std::uint8_t XmsFreeSpace(const Client& dos, FarPtr entry, std::uint16_t& totalKb,
                          std::uint16_t& largestKb);
std::uint8_t XmsAllocate(const Client& dos, FarPtr entry, std::uint16_t kb, std::uint16_t& handle);
std::uint8_t XmsRelease(const Client& dos, FarPtr entry, std::uint16_t handle);
// Function 0Bh with the move record at `record`; true on success.
bool XmsMove(const Client& dos, FarPtr entry, FarPtr record);
// Fills a move record: handle 0 means conventional memory, the offset then a real-mode address.
void SetXmsMove(Memory& memory, FarPtr record, std::uint32_t length, std::uint16_t sourceHandle,
                std::uint32_t sourceOffset, std::uint16_t destinationHandle,
                std::uint32_t destinationOffset);
// A real-mode address as the move record's offset of handle 0: offset low, segment high.
constexpr std::uint32_t XmsAddress(FarPtr p) {
    return p.dword();
}

} // namespace popup
