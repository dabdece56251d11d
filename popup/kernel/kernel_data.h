#pragma once
// The resident kernel's segment, byte by byte: `KernelData` at its start, the kernel's routines
// and their working variables after it, the exchange routines of single-file mode with their
// buffer, and the region start from which the program image is swapped. Everything here stays
// in conventional memory while the program is resident (up to the region start), so the handlers
// reach it through their own code segment whatever the interrupted program's registers are.
//
// Also the resident record by which copies of the program find each other, the vector slots of
// the resident manager, and the XMS move record: layouts that other programs read.

#include <cstdint>

#include "platform/dos_interface/attributes.h"
#include "platform/machine/view.h"

namespace popup {
using platform::Bytes;
using platform::FarPtr;
using platform::Field;
using platform::FieldArray;
using platform::Memory;
using platform::readCounted;
using platform::View;
using platform::writeCounted;
} // namespace popup

namespace popup::kernel {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

// --- KernelData, at offset 0 of the kernel segment ---
namespace kernel_data {
inline constexpr Field<u16> SwapErrorCode{0};
inline constexpr Field<u32> bytesLeft{2};
inline constexpr Field<FarPtr> returnAddress{6};
inline constexpr Bytes kernelStack{10, 256};
inline constexpr Field<u16> kernelStackTop{266};
inline constexpr Field<u8> ImageInMemory{268};
inline constexpr Field<u8> SwapReady{269};
inline constexpr Field<u8> netWareLoginAtLoad{270};
inline constexpr Field<u8> criticalErrorFlagTrusted{271};
// Previous handlers of INT 05h, 08h, 09h, 10h, 13h, 14h, 16h, 17h, 25h, 26h, 28h.
inline constexpr FieldArray<FarPtr, 11> chainedVectors{272};
// INT 34h to 3Eh, INT 02h, INT 75h as the program's run-time library set them at load.
inline constexpr FieldArray<FarPtr, 13> runTimeVectors{316};
inline constexpr Field<FarPtr> interruptedInt21{368};
inline constexpr Field<u8> criticalErrorCode{372};
inline constexpr Field<u16> programDataSegment{373};
inline constexpr Field<FarPtr> programDta{375};
inline constexpr Field<u16> programPsp{379};
inline constexpr Field<u16> programMcb{381};
inline constexpr Field<u8> enhancedKeyboard{383};
inline constexpr Field<u8> dos3{384};
inline constexpr Field<u16> BusyFlags{385};
// Pop-ups are numbered 1 to 8; entry n - 1 belongs to pop-up n.
inline constexpr FieldArray<FarPtr, 8> PopupProc{387};
inline constexpr FieldArray<FarPtr, 8> PopupStack{419};
inline constexpr FieldArray<u8, 8> PopupPending{451};
// Indexed by scan code 0 to 88.
inline constexpr FieldArray<u8, 89> HotKeyPopup{459};
inline constexpr FieldArray<u8, 89> HotKeyShift{548};
inline constexpr Bytes vectorSlots{637, 150};
inline constexpr Field<u16> RequestTicks{787};
inline constexpr Field<u8> RequestedPopup{789};
inline constexpr Field<u8> PopupsReady{790};
inline constexpr Field<u16> dosVersion{791};
inline constexpr Field<u16> EmsPagesNeeded{793};
inline constexpr Field<u32> SwapBytes{795};
inline constexpr Field<u16> SwapHandle{799};
inline constexpr Field<u16> EmsFrame{801};
inline constexpr Field<u16> fileHandle{803};
inline constexpr Field<u8> emsChosen{805};
inline constexpr Field<u8> diskSpaceSufficient{806};
inline constexpr Field<u8> SwapMessagesOn{807};
inline constexpr Field<u8> SwapMessageAttr{808};
inline constexpr Field<u8> SwapMessageRow{809};
inline constexpr Bytes residentRecord{810, 47};
inline constexpr Field<u8> residentRecordPublished{857};
inline constexpr Field<u8> UnloadRequested{858};
inline constexpr Field<u8> SwapActive{859};
inline constexpr Bytes SwapFileName1{860, 68};
inline constexpr Bytes SwapFileName2{928, 68};
// Offsets in the kernel segment of: INT 05h, 08h, 09h, 13h, 16h, 25h, 26h, 28h, 10h, 14h, 17h
// handlers, the bare IRET routine and PopUpNow.
inline constexpr FieldArray<u16, 13> handlerTable{996};
inline constexpr Bytes SavedVectorTable{1022, 1024};
// For COM1 to COM4: the saved interrupt enable register, then a skip byte (FFh: leave alone).
inline constexpr Bytes SerialPortState{2046, 8};
inline constexpr Field<u8> PopupNowNumber{2054};
inline constexpr Field<FarPtr> reservedPointer{2055};
inline constexpr Field<FarPtr> popupStackPointer{2059};
inline constexpr Field<FarPtr> popupResumeAddress{2063};
inline constexpr Field<FarPtr> programInt3F{2067};
inline constexpr Field<u16> SwapFlags{2071};
// Offset, segment and event mask of the foreground's mouse event handler while popped up.
inline constexpr FieldArray<u16, 3> savedMouseHandler{2073};
inline constexpr Field<u16> SwapFileAttr{2079};
inline constexpr Field<FarPtr> inDosPointer{2081};
inline constexpr Field<u16> TsrBlockParagraphs{2085};
inline constexpr Field<u16> firstMcb{2087};
inline constexpr Field<FarPtr> xmsEntry{2089};
inline constexpr Field<FarPtr> criticalErrorFlagPointer{2093};
inline constexpr Field<u16> selectedPopupOffset{2097};
inline constexpr Field<u16> RequestTimeout{2099};
inline constexpr Bytes XmsMoveRecord{2101, 16};
inline constexpr Bytes swappingInMessage{2117, 15};
inline constexpr Bytes swappingOutMessage{2132, 16};
inline constexpr Bytes fatalMessage{2148, 78};
inline constexpr Field<FarPtr> selectedPopupProcedure{2226};
inline constexpr Field<u16> selectedPopupIndex{2230};
inline constexpr u16 kSize = 2232;
} // namespace kernel_data

// The attributes of swap files that are to stay out of directory listings.
inline constexpr u16 kHiddenSwapFileAttr =
    platform::dos::attribute::kHidden | platform::dos::attribute::kSystem;

inline constexpr const char* kSwappingIn = "Swapping in...";
inline constexpr const char* kSwappingOut = "Swapping out...";
inline constexpr const char* kFatalSwapMessage =
    "Fatal error swapping between file and memory. Restart with <Ctrl>,<Alt><Del>.";

// --- SwapFlags ---
namespace swap_flag {
inline constexpr u16 kMouseDriver = 0x0001;
inline constexpr u16 kSingleFile = 0x0004;
inline constexpr u16 kEms = 0x0008;
inline constexpr u16 kXms = 0x0010;
inline constexpr u16 kQuietSerialPorts = 0x0020;
inline constexpr u16 kUpperXmsImage = 0x4000;
inline constexpr u16 kOverCommandProcessor = 0x8000;
} // namespace swap_flag

// --- BusyFlags: one bit per hooked interrupt being served, and the pop-up in progress ---
namespace busy {
inline constexpr u16 kInt05 = 0x0001;
inline constexpr u16 kInt08 = 0x0002;
inline constexpr u16 kInt09 = 0x0004;
inline constexpr u16 kInt10 = 0x0008;
inline constexpr u16 kInt13 = 0x0010;
inline constexpr u16 kInt14 = 0x0020;
inline constexpr u16 kInt16 = 0x0040;
inline constexpr u16 kInt17 = 0x0080;
inline constexpr u16 kInt25 = 0x0100;
inline constexpr u16 kInt26 = 0x0200;
inline constexpr u16 kInt28 = 0x0400;
inline constexpr u16 kPopUp = 0x0800;
} // namespace busy

// --- The resident record (47 bytes, inside KernelData) ---
namespace resident_record {
inline constexpr Field<FarPtr> Name{0};
inline constexpr Field<u16> Format{4};
inline constexpr Field<FarPtr> UnloadEntry{6};
inline constexpr Field<FarPtr> Previous{10};
inline constexpr Field<FarPtr> Next{14};
inline constexpr Field<FarPtr> Kernel{18};
inline constexpr Field<u8> UnloadResult{22};
inline constexpr Field<u8> InShell{23};
// Two reserved bytes, then the name: a length byte and up to 20 characters.
inline constexpr Bytes nameStorage{26, 21};
inline constexpr u16 kFormat = 0x0400;
inline constexpr u16 kSize = 47;
} // namespace resident_record

// --- A vector slot of the resident manager (10 bytes; slots 1 to 15) ---
namespace slot {
inline constexpr Field<u8> vector{0};
inline constexpr Field<FarPtr> previous{1};
inline constexpr Field<FarPtr> handler{5};
inline constexpr Field<u8> installed{9};
inline constexpr u16 kSize = 10;
inline constexpr int kCount = 15;
} // namespace slot

// --- The record of XMS function 0Bh (16 bytes) ---
namespace xms_move {
inline constexpr Field<u32> length{0};
inline constexpr Field<u16> sourceHandle{4};
inline constexpr Field<u32> sourceOffset{6};
inline constexpr Field<u16> destinationHandle{10};
inline constexpr Field<u32> destinationOffset{12};
inline constexpr u16 kSize = 16;
} // namespace xms_move

// --- The kernel segment after KernelData ---
namespace kernel_segment {
// Where the kernel's routines sit (each a callback stub, the IRET a single byte).
inline constexpr u16 kInt05 = 0x0900;
inline constexpr u16 kInt08 = 0x0908;
inline constexpr u16 kInt09 = 0x0910;
inline constexpr u16 kInt13 = 0x0918;
inline constexpr u16 kInt16 = 0x0920;
inline constexpr u16 kInt25 = 0x0928;
inline constexpr u16 kInt26 = 0x0930;
inline constexpr u16 kInt28 = 0x0938;
inline constexpr u16 kInt10 = 0x0940;
inline constexpr u16 kInt14 = 0x0948;
inline constexpr u16 kInt17 = 0x0950;
inline constexpr u16 kBareIret = 0x0958;
inline constexpr u16 kPopUpNow = 0x0960;
inline constexpr u16 kKernelInit = 0x0968;
inline constexpr u16 kKernelEntry = 0x0970;
inline constexpr u16 kStayResidentKernelOnly = 0x0978;
inline constexpr u16 kInitialSwapOut = 0x0980;
inline constexpr u16 kInt21Filter = 0x0988;
inline constexpr u16 kCriticalErrorHandler = 0x0990;
// The point in RunPopUp right after the call of the pop-up procedure (recorded, never called).
inline constexpr u16 kPopUpResume = 0x0998;
// A BEL character, for the beep of a refused pop-up.
inline constexpr u16 kBell = 0x099F;

// Working variables beside the routines.
inline constexpr Field<FarPtr> interruptedStack{0x0A00};
inline constexpr Field<u16> interruptedPsp{0x0A04};
inline constexpr Field<FarPtr> interruptedDta{0x0A06};
inline constexpr Field<u8> interruptedBreakState{0x0A0A};
// Return addresses of the pass-through wrappers: INT 05h, 10h, 13h, 14h, 17h, 25h, 26h.
inline constexpr FieldArray<FarPtr, 7> passReturn{0x0A0C};
inline constexpr Bytes netWareRequest{0x0A28, 3};
inline constexpr Bytes netWareReply{0x0A2C, 7};
inline constexpr Field<u16> messageCursor{0x0A34};
inline constexpr Field<u8> messagePage{0x0A36};
inline constexpr Field<u8> messageMode{0x0A37};
inline constexpr Field<u8> messageColumns{0x0A38};
inline constexpr Field<u8> messageRowNumber{0x0A39};
inline constexpr Field<u8> messageRowSaved{0x0A3A}; // 1 while the row below holds a saved row
inline constexpr FieldArray<u16, 80> messageRow{0x0A40};
inline constexpr Field<u8> savedMcbType{0x0AE0};
inline constexpr Field<u16> savedMcbSize{0x0AE1};
inline constexpr Field<u16> singleFilePosition{0x0AE4}; // in paragraphs
inline constexpr Field<u16> singleFileCount{0x0AE6};
inline constexpr Field<u16> singleFileSegment{0x0AE8};
// 1 while the INT 16h handler polls the BIOS on behalf of a program waiting for a key.
inline constexpr Field<u8> waitPolling{0x0AEA};

// The two exchanges through a buffer, and the buffer: resident in single-file mode only.
inline constexpr u16 kSingleFileExchange = 0x1902;
inline constexpr u16 kSingleBlockXmsExchange = 0x1908;
inline constexpr Bytes exchangeBuffer{0x1A98, 2048};

inline constexpr u16 kRegionStart = 0x1902;           // 6402
inline constexpr u16 kSingleFileRegionStart = 0x2298; // 8856
// Before the program has gone resident, a pop-up keeps INT 1Bh, 23h, 24h and 3Fh here.
inline constexpr FieldArray<FarPtr, 4> preResidentVectors{kSingleFileRegionStart};

inline constexpr u16 kSegmentParagraphs = 0x22B;
} // namespace kernel_segment

// What fills code that is not a routine of its own (INT 3): reaching it is a machine fault.
inline constexpr u8 kCodeFiller = 0xCC;

// The pop-up numbers and their table entries.
inline constexpr int kPopups = 8;
inline constexpr int kHotKeyScanCodes = 89; // scan codes 0 to 88

// A view of the kernel's data through the kernel segment.
inline View KernelDataView(Memory& memory, std::uint16_t kernelSegment) {
    return View(memory, FarPtr{kernelSegment, 0});
}
inline View ResidentRecordView(Memory& memory, FarPtr record) {
    return View(memory, record);
}
inline View SlotView(Memory& memory, std::uint16_t kernelSegment, int n) {
    return View(memory,
                FarPtr{kernelSegment, static_cast<std::uint16_t>(kernel_data::vectorSlots.offset +
                                                                 (n - 1) * slot::kSize)});
}

} // namespace popup::kernel
