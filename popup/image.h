#pragma once
// The program image of HOPOUT.EXE in memory, from low to high addresses, and the byte layout of
// its data segment and of the exec core's segment.
//
//     PSP | main code | kernel segment | exec core | code | data | stack | heap
//
// The kernel segment lies right after the tiny main code, so that only the PSP, the main code
// and the kernel up to its region start stay resident. The exec core lies right above the
// kernel: while the command processor runs, the program's block is shrunk to end with it
// (ShellSwapRegionStart), and everything above it (the code of the entry, the pop-up and the
// manager, the data, the stack and the heap) is kept in the shell swap storage.

#include <cstdint>

#include "platform/machine/view.h"
#include "popup/kernel/kernel_data.h"

namespace popup {

using kernel::u16;
using kernel::u32;
using kernel::u8;

namespace image {
// Paragraphs from the PSP.
inline constexpr u16 kMainCode = 0x010;
inline constexpr u16 kKernel = 0x018;
inline constexpr u16 kCore = kKernel + kernel::kernel_segment::kSegmentParagraphs;
inline constexpr u16 kCoreParagraphs = 0x030;
// ShellSwapRegionStart: the entry's code, which lies just above what stays in memory while the
// DOS shell runs.
inline constexpr u16 kShellSwapRegion = kCore + kCoreParagraphs;
inline constexpr u16 kCode = kShellSwapRegion;
inline constexpr u16 kCodeParagraphs = 0x100;
inline constexpr u16 kData = kCode + kCodeParagraphs;
inline constexpr u16 kDataParagraphs = 0x100;
inline constexpr u16 kStack = kData + kDataParagraphs;
inline constexpr u16 kStackBytes = 0x4000;
inline constexpr u16 kHeap = kStack + kStackBytes / 16;
// What EXEC loads after the PSP: code, data and stack.
inline constexpr u16 kImageParagraphs = kHeap - 0x10;

// Far routines of the program's code segment.
inline constexpr u16 kPopupProcedure = 0x0000;
inline constexpr u16 kUnloadProcedure = 0x0008;
inline constexpr u16 kSwapAndRun = 0x0010;
inline constexpr u16 kExecSwapExitHook = 0x0018;
inline constexpr u16 kManagerExitProcedure = 0x0020;
inline constexpr u16 kBreakHandler = 0x0028;
} // namespace image

// The segments of one instance, from its PSP.
struct Segments {
    u16 psp;
    u16 kernel() const { return static_cast<u16>(psp + image::kKernel); }
    u16 core() const { return static_cast<u16>(psp + image::kCore); }
    u16 code() const { return static_cast<u16>(psp + image::kCode); }
    u16 data() const { return static_cast<u16>(psp + image::kData); }
    u16 stack() const { return static_cast<u16>(psp + image::kStack); }
    u16 heap() const { return static_cast<u16>(psp + image::kHeap); }
    FarPtr shellSwapRegionStart() const {
        return {static_cast<u16>(psp + image::kShellSwapRegion), 0};
    }
    FarPtr routine(u16 offset) const { return {code(), offset}; }
    static Segments fromData(u16 dataSegment) {
        return {static_cast<u16>(dataSegment - image::kData)};
    }
};

// --- The data segment ---
namespace program_data {
// The settings, with their defaults written at program start.
inline constexpr Bytes ProgramName{0x000, 7};
inline constexpr Bytes VersionText{0x008, 5};
inline constexpr Field<u16> HotKey{0x00E};
inline constexpr Bytes HotKeyName{0x010, 11};
inline constexpr Bytes SwapDirectory{0x01C, 68};
inline constexpr Field<u8> ShowSwapMessage{0x060};
inline constexpr Field<u8> MouseManagementOn{0x061};
inline constexpr Field<u16> ShellFreeParagraphs{0x062};
inline constexpr Field<u8> ResidentEmsAllowed{0x064};
inline constexpr Field<u8> ResidentXmsAllowed{0x065};
inline constexpr Field<u8> ResidentPreferEms{0x066};
inline constexpr Field<u8> ShellSwapEmsAllowed{0x067};
inline constexpr Field<u8> ShellSwapXmsAllowed{0x068};
inline constexpr Field<u8> ShellSwapPreferEms{0x069};
inline constexpr Field<u8> ShellSwapHidden{0x06A};
// Computed in the run.
inline constexpr Field<u8> SingleSwapFile{0x06B};
inline constexpr Field<u16> SwapParagraphs{0x06C};
inline constexpr Field<u8> StartupTextAttr{0x06E};
inline constexpr Field<u16> MouseStateSize{0x070};
inline constexpr Field<FarPtr> MouseStateBuffer{0x072};
inline constexpr Field<FarPtr> SwapAndRunAddress{0x076};
inline constexpr Field<FarPtr> KernelDataPointer{0x07A};
inline constexpr Field<FarPtr> KernelEntryPointer{0x07E};
inline constexpr Field<FarPtr> XmsDriverEntry{0x082};
// The resident manager.
inline constexpr Field<u8> managerActive{0x086};
inline constexpr Field<u8> hooksInstalled{0x087};
inline constexpr Field<u8> wentResident{0x088};
inline constexpr Field<u8> swapModeChosen{0x089};
inline constexpr Field<u8> vectorPatchPending{0x08A};
inline constexpr Field<u8> linked{0x08B};
inline constexpr Field<FarPtr> stayResidentAddress{0x08C};
inline constexpr Field<FarPtr> initialSwapOutAddress{0x090};
// The runtime: heap and program end.
inline constexpr Field<FarPtr> HeapOrg{0x094};
inline constexpr Field<FarPtr> HeapPtr{0x098};
inline constexpr Field<FarPtr> HeapEnd{0x09C};
inline constexpr Field<FarPtr> ExitProc{0x0A0};
inline constexpr Field<u16> ExitCode{0x0A4};
// The exec-with-swap's reservation.
inline constexpr Field<u8> emsReserved{0x0A6};
inline constexpr Field<u8> xmsReserved{0x0A7};
inline constexpr Field<u8> diskReserved{0x0A8};
inline constexpr Field<u32> swapSize{0x0AA};
inline constexpr Field<u16> storageHandle{0x0AE};
inline constexpr Field<u16> emsFrame{0x0B0};
inline constexpr Field<u16> fileHandle{0x0B2};
inline constexpr Bytes swapFileName{0x0B4, 81};
inline constexpr Field<u16> DosError{0x106};
inline constexpr Field<FarPtr> execSwapPreviousExit{0x108};
inline constexpr Field<FarPtr> managerPreviousExit{0x10C};
// The screen library's and mouse library's state.
inline constexpr Field<u8> mouseFound{0x110};
inline constexpr Field<u8> mouseUnitOn{0x111};
inline constexpr Field<u16> DelayCalibration{0x112};
inline constexpr Field<u8> egaOrBetter{0x114};
inline constexpr Field<u8> execSwapMessage{0x115};
// GoResident keeps these while it tries.
inline constexpr Field<FarPtr> savedHeapEnd{0x116};
inline constexpr Field<u8> savedPopupsReady{0x11A};
// The vectors the runtime found at program start: 00h, 02h, 1Bh, 21h, 23h, 24h, 34h to 3Fh, 75h.
inline constexpr FieldArray<FarPtr, 19> SaveInt{0x120};
// Room for names and texts handed to DOS.
inline constexpr Bytes scratch{0x170, 0x90};
} // namespace program_data

// The vectors of program_data::SaveInt, in its order.
inline constexpr u8 kRuntimeVectors[19] = {0x00, 0x02, 0x1B, 0x21, 0x23, 0x24, 0x34,
                                           0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B,
                                           0x3C, 0x3D, 0x3E, 0x3F, 0x75};

// --- The exec core's segment (below ShellSwapRegionStart) ---
namespace core {
inline constexpr u16 kRunSwappedCore = 0x000;
inline constexpr u16 kIret = 0x008;
inline constexpr Field<u32> swapSize{0x010};
inline constexpr Field<u16> handle{0x014};
inline constexpr Field<u16> emsFrame{0x016};
inline constexpr Field<u16> fileHandle{0x018};
inline constexpr Field<u16> psp{0x01A};
inline constexpr Field<u32> bytesLeft{0x01C};
inline constexpr Field<u16> result{0x020};
inline constexpr Field<u16> blockSize{0x022};
inline constexpr Field<u8> emsWritten{0x024};
inline constexpr Field<u8> xmsWritten{0x025};
inline constexpr Field<u8> medium{0x026}; // 1 EMS, 2 XMS, 3 disk, 0 nothing reserved
inline constexpr Field<FarPtr> xmsEntry{0x028};
inline constexpr Field<FarPtr> callerStack{0x02C};
inline constexpr Field<u16> callerDs{0x030};
inline constexpr Field<FarPtr> programPathArgument{0x032};
inline constexpr Field<FarPtr> commandTailArgument{0x036};
inline constexpr Field<FarPtr> savedInt1B{0x03A};
inline constexpr Field<FarPtr> savedInt23{0x03E};
inline constexpr Field<FarPtr> savedDta{0x042};
inline constexpr Field<u16> kernelSegment{0x046};
inline constexpr Bytes parameterBlock{0x050, 14};
inline constexpr Bytes fcb1{0x060, 0x25};
inline constexpr Bytes fcb2{0x088, 0x25};
inline constexpr Bytes programPath{0x0B0, 64};
inline constexpr Bytes commandTail{0x0F0, 128};
inline constexpr u16 kStackTop = 0x2F0;
inline constexpr Bytes moveRecord{0x2F0, 16};
} // namespace core

inline View ProgramData(Memory& memory, u16 dataSegment) {
    return View(memory, FarPtr{dataSegment, 0});
}

} // namespace popup
