#pragma once
// The resident swap's set-up before going resident: which medium can hold the program image,
// the reservation of that storage, the initial copy of the image into it, and the end of the
// program with only the kernel left in memory.

#include <cstdint>
#include <string_view>

#include "popup/kernel/kernel.h"

namespace popup::kernel {

// What the transient program allows for the resident swap (options /D and /X).
struct ResidentSwapPolicy {
    bool emsAllowed = true;
    bool xmsAllowed = false;
    bool preferEms = true;
};

// What the set-up side needs of the transient program.
struct SwapSetUp {
    Client dos;         // on the program's stack
    Kernel kernel;      // through the KernelData pointer the kernel stored
    FarPtr kernelEntry; // KernelEntry
    ResidentSwapPolicy policy;
    FarPtr xmsDriver; // the program's XmsDriverEntry, nil without a driver
    FarPtr scratch;   // 16 bytes of the program's data for a device name
};

// The size of the swap region for `paragraphs` counted from the PSP, with the region start of
// the current mode.
std::int32_t SwapImageBytes(SwapSetUp& s, std::uint16_t paragraphs);
bool EmsCanHoldSwap(SwapSetUp& s, std::uint16_t paragraphs);
bool XmsCanHoldSwap(SwapSetUp& s, std::uint16_t paragraphs);

enum class SetUpResult {
    Refused,       // nothing could be reserved, or the names or the disk were no good
    Ready,         // the image is in its storage; StayResidentKernelOnly may follow
    SwapOutFailed, // the initial copy failed; the storage is released again
};

// Chooses and reserves the swap storage for the region up to `endAddress` (PSP + SwapParagraphs
// : 0000) and copies the image out. `name1` and `name2` are the swap files.
SetUpResult SetUpResidentSwap(SwapSetUp& s, FarPtr endAddress, std::string_view name1,
                              std::string_view name2);

// Kernel entries (far routines).
void InitialSwapOut(Machine& machine, Registers& r);         // result in AL
void StayResidentKernelOnly(Machine& machine, Registers& r); // one word argument; never returns

// The paragraphs the resident block keeps: up to the first paragraph boundary at or after the
// region start.
std::uint16_t ResidentParagraphs(const Kernel& k);

} // namespace popup::kernel
