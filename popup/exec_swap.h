#pragma once
// Running the command processor with the program's upper part swapped out: SwapAndRun keeps
// the part above ShellSwapRegionStart in storage of its own (expanded memory, extended memory
// or the file "!HOPOUT3.SWP"), shrinks the program's block to the small core below that address,
// runs the command processor named by COMSPEC, and puts everything back.

#include <cstdint>
#include <string_view>

#include "popup/image.h"
#include "popup/kernel/client.h"

namespace popup {

// The results of SwapAndRun besides 0 and DOS's EXEC error codes.
inline constexpr std::int16_t kNoShellSwapStorage = -5;
inline constexpr std::int16_t kShellSwapFailed = 1;

// Drive classes of ClassifyDrive. Classes 0 to 4 are the floppy disk drives.
inline constexpr int kFloppy360K = 0;
inline constexpr int kFloppy720K = 1;
inline constexpr int kFloppy1200K = 2;
inline constexpr int kFloppy1440K = 3;
inline constexpr int kOtherFloppy = 4;
inline constexpr int kEarlyFormatDrive = 5; // media FCh and above with another FAT size
inline constexpr int kFixedDisk = 6;
inline constexpr int kSingleFatDrive = 7; // one FAT, as a RAM disk has
inline constexpr int kAnotherDrive = 8;
inline constexpr int kOtherDrive = 9;
inline constexpr int kNetworkDrive = 11;
inline constexpr int kCdRomDrive = 12;
inline constexpr int kUnknownDrive = 10;

// The state's start (reservation cleared) and the exit hook that frees a reservation left when
// the program ends.
void StartExecSwap(View& data, Segments segments);

bool ReserveShellSwap(const Client& dos, View& data, FarPtr heapTop, std::string_view swapFileName);
void FreeShellSwap(const Client& dos, View& data);
bool CreateShellSwapFile(const Client& dos, View& data, std::uint16_t& handle);
int ClassifyDrive(const Client& dos, char letter, char& real);
bool IsFloppyDrive(const Client& dos, char letter);

// Native routines: SwapAndRun (far; Command, UseShell, Notify and SwapFileName on the stack,
// removed by the callee; the result in AX), RunSwappedCore (far; ProgramPath and CommandTail
// on the stack), and the exit hook.
void SwapAndRun(Machine& machine, Registers& r);
void RunSwappedCore(Machine& machine, Registers& r);
void ExecSwapExitHook(Machine& machine, Registers& r);

inline constexpr std::uint16_t kSwapAndRunArgumentBytes = 14;
inline constexpr std::uint16_t kRunSwappedCoreArgumentBytes = 8;

} // namespace popup
