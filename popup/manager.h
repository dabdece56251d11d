#pragma once
// The resident manager: the kernel's interrupt hooks installed and removed through a table of
// vector slots, pop-up procedures registered on hot keys, resident copies found and linked
// through their resident records, the release of a resident copy, and the step to residency.
// Its state is in the program's data segment and in KernelData.

#include <cstdint>
#include <string_view>

#include "popup/image.h"
#include "popup/kernel/client.h"
#include "popup/kernel/kernel.h"
#include "popup/kernel/swap_setup.h"

namespace popup {

// The manager of one program instance: its data segment and its kernel.
struct Manager {
    Client dos;
    View data;
    kernel::Kernel kernel;
    Segments segments;
};

// The manager as the code running with `context` sees it; `dataSegment` is the program's.
Manager ManagerOf(Machine& machine, const Registers& context, std::uint16_t dataSegment);

// Initialisation, once the kernel is initialised: the exit procedure, the kernel's entries, and
// the hooks (InstallHooks). Ends the program with "Unable to install TSR manager" when a slot
// cannot be installed.
void InitialiseManager(Manager& m);

bool InstallVector(Manager& m, std::uint8_t vector, int slot, FarPtr handler);
void RemoveVector(Manager& m, int slot);
void RemoveHooks(Manager& m);
void PatchSavedVectors(Manager& m);

bool RegisterPopup(Manager& m, std::uint16_t hotKey, FarPtr procedure, FarPtr stack);
void EnablePopups(Manager& m);
void DisablePopups(Manager& m);
void SetSingleSwapFile(Manager& m, bool on);
void SetSwapMessage(Manager& m, bool on);
void SetSwapMessageRow(Manager& m, std::uint8_t n);
void SetSwapFilesHidden(Manager& m, bool hidden);
std::uint8_t DosBusy(Manager& m);
bool OverCommandProcessor(Manager& m);
std::uint16_t MinParagraphs(Manager& m);
std::uint16_t MaxParagraphs(Manager& m);

FarPtr FindNewestResident(Manager& m);
FarPtr FindResident(Manager& m, std::string_view name);
bool IsResident(Manager& m, std::string_view name);
// Links this instance's record under `name`; a non-nil `unloadProcedure` becomes a pop-up
// without hot key that other copies start through UnloadEntry.
void LinkResident(Manager& m, std::string_view name, FarPtr unloadProcedure, FarPtr stack);
void UnlinkResident(Manager& m);
bool CanRelease(Manager& m);
bool Release(Manager& m);

// The set-up side of the resident swap, with this program's settings (/D, /X).
kernel::SwapSetUp ResidentSwapSetUp(Manager& m);

// Goes resident with `paragraphs` claimed while popped up; returns only when it cannot.
void GoResident(Manager& m, std::uint16_t paragraphs, std::uint8_t exitCode,
                std::string_view swapFile1, std::string_view swapFile2);

// Native routines of the program's code segment.
void ManagerExitProcedure(Machine& machine, Registers& r);
void UnloadProcedure(Machine& machine, Registers& r);

} // namespace popup
