/*
 * Manages one program's tie to its resident kernel, keeping state in the program's data segment
 * and in KernelData. InitialiseManager chains the exit procedure, records two kernel entry
 * addresses and hooks vectors through numbered slots that keep each previous handler. Pop-ups are
 * registered on hot-key scan codes, and resident copies are found through an INT 16h query and
 * chained through the Previous and Next links of their records. Release undoes the hooks, unlinks
 * the record and asks the kernel to unload, but only after CanRelease finds every hook in place.
 * GoResident sets up the swap and then far-calls StayResidentKernelOnly.
 */
#include "popup/manager.h"

#include "platform/bios/data_area.h"
#include "platform/dos_interface/layout.h"
#include "popup/kernel/swap_setup.h"
#include "popup/runtime.h"

namespace popup {

namespace {

namespace kernel_data = kernel::kernel_data;
namespace resident_record = kernel::resident_record;
namespace slot = kernel::slot;
namespace swap_flag = kernel::swap_flag;
using kernel::SlotView;

// Highest scan code a hot key may use; HotKeyPopup and HotKeyShift are indexed by scan code.
constexpr int kMaxHotKeyScan = 88;
// The second hook table is installed only when the high byte of the stored DOS version is at least
// this.
constexpr std::uint16_t kDos10 = 10;

FarPtr interApplicationArea(Memory& memory) {
    return platform::bios::BiosData(memory).at(platform::bios::bda::interApplication[0]);
}

View record(const Manager& m, FarPtr at) {
    return View(m.dos.memory(), at);
}

View ownRecord(Manager& m) {
    return record(m, m.kernel.residentRecord());
}

// The lowest free pop-up number (1 to 8) gets the procedure; 0 when none is free.
int registerProcedure(Manager& m, FarPtr procedure, FarPtr stack) {
    View& d = m.kernel.data();
    for (std::uint16_t i = 0; i < kernel::kPopups; ++i) {
        if (d.get(kernel_data::PopupProc[i]).isNull()) {
            d.set(kernel_data::PopupProc[i], procedure);
            d.set(kernel_data::PopupStack[i], stack);
            d.set(kernel_data::PopupPending[i], 0);
            // Pop-up numbers are one-based, and a slot is free while its procedure is nil: with
            // slots 1 and 2 taken, index 2 is used and 3 is returned.
            return i + 1;
        }
    }
    return 0;
}

// One hook: the vector, the one-based slot that keeps its previous handler, and the kernel handler
// index to install.
struct Hook {
    std::uint8_t vector;
    int slot;
    int handler;
};

// Each vector has a fixed slot number, with 4, 6 and 8 left to the second table, so removal and
// patching find each hook by its slot.
constexpr Hook kAlwaysHooked[] = {
    {0x05, 1, kernel::handler::kInt05},  {0x08, 2, kernel::handler::kInt08},
    {0x09, 3, kernel::handler::kInt09},  {0x13, 5, kernel::handler::kInt13},
    {0x16, 7, kernel::handler::kInt16},  {0x25, 9, kernel::handler::kInt25},
    {0x26, 10, kernel::handler::kInt26}, {0x28, 11, kernel::handler::kInt28},
};
constexpr Hook kHookedFromDos10[] = {
    {0x10, 4, kernel::handler::kInt10},
    {0x14, 6, kernel::handler::kInt14},
    {0x17, 8, kernel::handler::kInt17},
};

// The compatibility patch for a timer handler marked "SKBI" that would keep a pop-up from
// starting: its conditional jump after the stack test becomes unconditional.
void patchTimerHandler(Manager& m) {
    Memory& memory = m.dos.memory();
    const FarPtr entry = m.dos.vector(0x08);
    const auto byteAt = [&](int delta) {
        return memory.read8(
            FarPtr{entry.segment, static_cast<std::uint16_t>(entry.offset + delta)});
    };
    // Only a handler with the four marker bytes just before its entry is touched, and not when the
    // byte before the marker is 0xCB.
    if (byteAt(-4) != 0x53 || byteAt(-3) != 0x4B || byteAt(-2) != 0x42 || byteAt(-1) != 0x49 ||
        byteAt(-5) == 0xCB) {
        return;
    }
    // The pending flag is set before the scan and cleared only when a jump is patched. While it
    // stays set, GoResident refuses.
    m.data.setFlag(program_data::vectorPatchPending, true);
    // Scans the first 101 bytes for the four-byte stack test. The byte after it becomes 0xEB when
    // it is 0x74 or already 0xEB, and the scan goes on past each match.
    for (int position = 0; position < 101; ++position) {
        if (byteAt(position) == 0x8C && byteAt(position + 1) == 0xCB &&
            byteAt(position + 2) == 0x3B && byteAt(position + 3) == 0xC3) {
            position += 4;
            const std::uint8_t jump = byteAt(position);
            if (jump == 0x74 || jump == 0xEB) {
                memory.write8(
                    FarPtr{entry.segment, static_cast<std::uint16_t>(entry.offset + position)},
                    0xEB);
                m.data.setFlag(program_data::vectorPatchPending, false);
            }
        }
    }
}

void installHooks(Manager& m) {
    if (m.data.flag(program_data::hooksInstalled)) {
        return;
    }
    // Vector 08h is read before it is hooked, so the patch examines the previous handler, not the
    // kernel's.
    patchTimerHandler(m);
    bool ok = true;
    for (const Hook& h : kAlwaysHooked) {
        // The && stops installing at the first failure; the vectors already hooked stay hooked
        // when the program halts.
        ok = ok && InstallVector(m, h.vector, h.slot, m.kernel.handler(h.handler));
    }
    if ((m.kernel.data().get(kernel_data::dosVersion) >> 8) >= kDos10) {
        for (const Hook& h : kHookedFromDos10) {
            ok = ok && InstallVector(m, h.vector, h.slot, m.kernel.handler(h.handler));
        }
    }
    if (!ok) {
        WriteLine(m.dos, m.data, "Unable to install TSR manager");
        Halt(m.dos, m.data, 1);
    }
    m.kernel.setSwapFlag(swap_flag::kQuietSerialPorts, true);
    m.data.setFlag(program_data::hooksInstalled, true);
}

bool insidePopup(const Manager& m) {
    return (m.kernel.busyFlags() & kernel::busy::kPopUp) != 0;
}

} // namespace

Manager ManagerOf(Machine& machine, const Registers& context, std::uint16_t dataSegment) {
    View data = ProgramData(machine.memory(), dataSegment);
    // The kernel segment comes from the KernelData pointer stored in the program's data.
    return Manager{Client(machine, context), data,
                   kernel::Kernel(machine, data.get(program_data::KernelDataPointer).segment),
                   Segments::fromData(dataSegment)};
}

void InitialiseManager(Manager& m) {
    // The previous exit procedure is kept in managerPreviousExit, and ManagerExitProcedure puts it
    // back first.
    ChainExitProcedure(m.data, m.segments.routine(image::kManagerExitProcedure),
                       program_data::managerPreviousExit);
    const FarPtr entry = m.data.get(program_data::KernelEntryPointer);
    // Both entry addresses are looked up once and stored for later far calls; GoResident uses the
    // stay-resident one.
    m.data.set(program_data::stayResidentAddress,
               kernel::CallKernelEntry(m.dos, entry, kernel::EntryNumber::StayResidentKernelOnly));
    m.data.set(program_data::initialSwapOutAddress,
               kernel::CallKernelEntry(m.dos, entry, kernel::EntryNumber::InitialSwapOut));
    m.data.setFlag(program_data::managerActive, true);
    installHooks(m);
}

// Slots run from 1 to slot::kCount, and an occupied slot is refused. The previous vector is saved
// before the new handler is set, so RemoveVector can restore it.
bool InstallVector(Manager& m, std::uint8_t vector, int n, FarPtr handler) {
    if (n < 1 || n > slot::kCount) {
        return false;
    }
    View s = SlotView(m.dos.memory(), m.kernel.segment(), n);
    if (s.flag(slot::installed)) {
        return false;
    }
    s.set(slot::vector, vector);
    s.set(slot::previous, m.dos.vector(vector));
    m.dos.setVector(vector, handler);
    s.set(slot::handler, handler);
    s.setFlag(slot::installed, true);
    return true;
}

void RemoveVector(Manager& m, int n) {
    if (n < 1 || n > slot::kCount) {
        return;
    }
    View s = SlotView(m.dos.memory(), m.kernel.segment(), n);
    if (!s.flag(slot::installed)) {
        return;
    }
    // Puts the saved handler back without checking who holds the vector now; CanRelease is where
    // that is checked.
    m.dos.setVector(s.get(slot::vector), s.get(slot::previous));
    s.setFlag(slot::installed, false);
    s.set(slot::previous, FarPtr{});
}

void RemoveHooks(Manager& m) {
    for (int n = slot::kCount; n >= 1; --n) {
        RemoveVector(m, n);
    }
}

// With the swap active, the kernel's SavedVectorTable copy, four bytes per vector, is patched
// instead of the live table: vector 16h is written at its offset + 0x58.
void PatchSavedVectors(Manager& m) {
    for (int n = slot::kCount; n >= 1; --n) {
        const View s = SlotView(m.dos.memory(), m.kernel.segment(), n);
        if (s.flag(slot::installed)) {
            m.dos.memory().writeFar(
                m.kernel.at(static_cast<std::uint16_t>(kernel_data::SavedVectorTable.offset +
                                                       4 * s.get(slot::vector))),
                s.get(slot::previous));
        }
    }
}

bool RegisterPopup(Manager& m, std::uint16_t hotKey, FarPtr procedure, FarPtr stack) {
    View& d = m.kernel.data();
    // The low byte of hotKey is the scan code and the high byte the shift state, so 0x0819 gives
    // scan 0x19 and shift 0x08. A scan of 0, above 88 or already taken is refused, as is a full
    // procedure table, and nothing changes then.
    const auto scan = static_cast<std::uint8_t>(hotKey & 0xFF);
    if (scan == 0 || scan > kMaxHotKeyScan || d.get(kernel_data::HotKeyPopup[scan]) != 0) {
        return false;
    }
    const int n = registerProcedure(m, procedure, stack);
    if (n == 0) {
        return false;
    }
    d.set(kernel_data::HotKeyPopup[scan], static_cast<std::uint8_t>(n));
    d.set(kernel_data::HotKeyShift[scan], static_cast<std::uint8_t>(hotKey >> 8));
    return true;
}

void EnablePopups(Manager& m) {
    View& d = m.kernel.data();
    d.set(kernel_data::PopupsReady, 1);
    // The current INT 3Fh vector is captured the first time only.
    if (d.get(kernel_data::programInt3F).isNull()) {
        d.set(kernel_data::programInt3F, m.dos.vector(0x3F));
    }
}

void DisablePopups(Manager& m) {
    m.kernel.data().set(kernel_data::PopupsReady, 0);
}

void SetSingleSwapFile(Manager& m, bool on) {
    m.kernel.setSwapFlag(swap_flag::kSingleFile, on);
}

void SetSwapMessage(Manager& m, bool on) {
    m.kernel.data().set(kernel_data::SwapMessagesOn, on ? 1 : 0);
}

void SetSwapMessageRow(Manager& m, std::uint8_t n) {
    // Rows are given from 1 and stored from 0: row 25 becomes 24, and 0 wraps to 255.
    m.kernel.data().set(kernel_data::SwapMessageRow, static_cast<std::uint8_t>(n - 1));
}

void SetSwapFilesHidden(Manager& m, bool hidden) {
    m.kernel.data().set(kernel_data::SwapFileAttr, hidden ? kernel::kHiddenSwapFileAttr : 0);
}

std::uint8_t DosBusy(Manager& m) {
    // Reads the byte at the InDOS pointer kept in KernelData.
    return m.dos.memory().read8(m.kernel.data().get(kernel_data::inDosPointer));
}

bool OverCommandProcessor(Manager& m) {
    return m.kernel.swapFlag(swap_flag::kOverCommandProcessor);
}

std::uint16_t MinParagraphs(Manager& m) {
    // Counts from the PSP through the heap pointer's segment: PSP 0x1000 and a heap at 0x1800 give
    // 0x801.
    return static_cast<std::uint16_t>(m.data.get(program_data::HeapPtr).segment - m.segments.psp +
                                      1);
}

std::uint16_t MaxParagraphs(Manager& m) {
    return static_cast<std::uint16_t>(
        platform::dos::Psp(m.dos.memory(), m.segments.psp).topOfMemory() - m.segments.psp);
}

// Clears the inter-application dword, then asks INT 16h with AX 0xF0F0 and ES:DI nil. An answer of
// 0x0F0F with ES:DI set gives the record directly. With ES:DI still nil, a second call with 0xE0E0
// answered by 0x1F1F means the pointer was left in the area. The dword is put back in every case.
FarPtr FindNewestResident(Manager& m) {
    Memory& memory = m.dos.memory();
    const FarPtr area = interApplicationArea(memory);
    const std::uint32_t kept = memory.read32(area);
    memory.write32(area, 0);
    FarPtr found;
    Registers r = m.dos.base();
    r.ax = 0xF0F0;
    r.es = 0;
    r.di = 0;
    r = m.dos.interrupt(0x16, r);
    if (r.ax == 0x0F0F) {
        if (!r.esdi().isNull()) {
            found = r.esdi();
        } else if (m.dos.interrupt(0x16, 0xE0E0).ax == 0x1F1F) {
            found = memory.readFar(area);
        }
    }
    memory.write32(area, kept);
    return found;
}

FarPtr FindResident(Manager& m, std::string_view name) {
    // Each copy is visited once, however the links are tangled.
    FarPtr at = FindNewestResident(m);
    for (int visited = 0; !at.isNull() && visited < 256; ++visited) {
        const View r = record(m, at);
        // Names are compared as counted strings. A miss along the whole chain, or after 256
        // records, gives nil.
        if (readCounted(m.dos.memory(), r.get(resident_record::Name)) == name) {
            return at;
        }
        at = r.get(resident_record::Previous);
    }
    return {};
}

bool IsResident(Manager& m, std::string_view name) {
    return !FindResident(m, name).isNull();
}

void LinkResident(Manager& m, std::string_view name, FarPtr unloadProcedure, FarPtr stack) {
    View own = ownRecord(m);
    View& d = m.kernel.data();
    // On the first call this record is added after the newest copy, whose Next is pointed at it;
    // later calls only redo the unload entry.
    if (!m.data.flag(program_data::linked)) {
        const FarPtr newest = FindNewestResident(m);
        if (!newest.isNull()) {
            record(m, newest).set(resident_record::Next, own.base());
        }
        own.set(resident_record::Previous, newest);
        // The name is cut to nameStorage's length minus one, so a 16-byte storage would keep 15
        // characters.
        own.setCounted(resident_record::nameStorage,
                       name.substr(0, resident_record::nameStorage.length - 1u));
        own.set(resident_record::Name, own.at(resident_record::nameStorage));
        own.set(resident_record::Next, FarPtr{});
        own.set(resident_record::Format, resident_record::kFormat);
        own.set(resident_record::Kernel, m.kernel.at(0));
        d.set(kernel_data::residentRecordPublished, 1);
        m.data.setFlag(program_data::linked, true);
    }
    // UnloadEntry is cleared first and set only when a pop-up number is free; it then points at
    // the kernel's pop-up-now handler, with the number in PopupNowNumber.
    own.set(resident_record::UnloadEntry, FarPtr{});
    if (!unloadProcedure.isNull()) {
        if (const int n = registerProcedure(m, unloadProcedure, stack); n != 0) {
            own.set(resident_record::UnloadEntry, m.kernel.handler(kernel::handler::kPopUpNow));
            d.set(kernel_data::PopupNowNumber, static_cast<std::uint8_t>(n));
        }
    }
}

void UnlinkResident(Manager& m) {
    if (!m.data.flag(program_data::linked)) {
        return;
    }
    // The neighbours are joined around this record, and its own links are left as they are.
    const View own = ownRecord(m);
    const FarPtr previous = own.get(resident_record::Previous);
    const FarPtr next = own.get(resident_record::Next);
    if (!previous.isNull()) {
        record(m, previous).set(resident_record::Next, next);
    }
    if (!next.isNull()) {
        record(m, next).set(resident_record::Previous, previous);
    }
    m.data.setFlag(program_data::linked, false);
}

// Only a copy that went resident can be released. Each installed hook except vector 05h must still
// point at the kernel's handler, read from the saved table while the swap is active and from the
// live table otherwise.
bool CanRelease(Manager& m) {
    if (!m.data.flag(program_data::wentResident)) {
        return false;
    }
    const bool swapped = m.kernel.data().get(kernel_data::SwapActive) != 0;
    for (int n = slot::kCount; n >= 1; --n) {
        const View s = SlotView(m.dos.memory(), m.kernel.segment(), n);
        if (!s.flag(slot::installed)) {
            continue;
        }
        const std::uint8_t vector = s.get(slot::vector);
        const FarPtr current = swapped
                                   ? m.dos.memory().readFar(m.kernel.at(static_cast<std::uint16_t>(
                                         kernel_data::SavedVectorTable.offset + 4 * vector)))
                                   : m.dos.vector(vector);
        if (vector != 0x05 && current != s.get(slot::handler)) {
            return false;
        }
    }
    return true;
}

bool Release(Manager& m) {
    if (!CanRelease(m)) {
        return false;
    }
    // Pop-ups go off first. The hooks are undone in the saved table while swapped and in the live
    // table otherwise, before the record is unlinked and the unload is requested.
    DisablePopups(m);
    m.data.setFlag(program_data::managerActive, false);
    if (m.kernel.data().get(kernel_data::SwapActive) != 0) {
        PatchSavedVectors(m);
    } else {
        RemoveHooks(m);
    }
    UnlinkResident(m);
    m.kernel.data().set(kernel_data::UnloadRequested, 1);
    for (std::uint16_t handle = 0; handle < 20; ++handle) {
        m.dos.close(handle);
    }
    return true;
}

kernel::SwapSetUp ResidentSwapSetUp(Manager& m) {
    return {
        m.dos,
        m.kernel,
        m.data.get(program_data::KernelEntryPointer),
        {m.data.flag(program_data::ResidentEmsAllowed),
         m.data.flag(program_data::ResidentXmsAllowed),
         m.data.flag(program_data::ResidentPreferEms)},
        m.data.get(program_data::XmsDriverEntry),
        m.data.at(program_data::scratch),
    };
}

// Saves the heap end and PopupsReady and keeps pop-ups off during the set-up; refuse puts both
// back and clears wentResident. PSP 0x1000 with 0x900 paragraphs sets the heap end, and the end of
// the swap region, at 0x1900:0000.
void GoResident(Manager& m, std::uint16_t paragraphs, std::uint8_t exitCode,
                std::string_view swapFile1, std::string_view swapFile2) {
    View& d = m.kernel.data();
    m.data.set(program_data::savedHeapEnd, m.data.get(program_data::HeapEnd));
    m.data.set(program_data::savedPopupsReady, d.get(kernel_data::PopupsReady));
    d.set(kernel_data::PopupsReady, 0);
    const auto refuse = [&] {
        m.data.set(program_data::HeapEnd, m.data.get(program_data::savedHeapEnd));
        d.set(kernel_data::PopupsReady, m.data.get(program_data::savedPopupsReady));
        m.data.setFlag(program_data::wentResident, false);
    };
    // A pending timer patch, or a size outside MinParagraphs to MaxParagraphs, refuses before
    // anything but the saved values has changed.
    if (m.data.flag(program_data::vectorPatchPending) || paragraphs < MinParagraphs(m) ||
        paragraphs > MaxParagraphs(m)) {
        refuse();
        return;
    }
    d.set(kernel_data::TsrBlockParagraphs, paragraphs);
    const FarPtr end{static_cast<std::uint16_t>(m.segments.psp + paragraphs), 0};
    m.data.set(program_data::HeapEnd, end);
    m.data.setFlag(program_data::wentResident, true);
    // The runtime's vectors are restored before the set-up, whose swap-out copies the vector table
    // into the kernel.
    RestoreRuntimeVectors(m.dos, m.data);
    m.data.setFlag(program_data::swapModeChosen, true);
    kernel::SwapSetUp setUp = ResidentSwapSetUp(m);
    switch (kernel::SetUpResidentSwap(setUp, end, swapFile1, swapFile2)) {
    case kernel::SetUpResult::Refused:
        refuse();
        return;
    case kernel::SetUpResult::SwapOutFailed:
        WriteLine(m.dos, m.data, "Error attempting to swap memory - program aborting");
        Halt(m.dos, m.data, 1);
    case kernel::SetUpResult::Ready:
        break;
    }
    d.set(kernel_data::PopupsReady, m.data.get(program_data::savedPopupsReady));
    Registers r = m.dos.base();
    // The exit code is the word StayResidentKernelOnly reads above the far return address this
    // call pushes.
    m.dos.machine().push16(r, exitCode);
    m.dos.callFar(m.data.get(program_data::stayResidentAddress), r);
    m.dos.machine().fault("hopout: DOS did not keep the program resident");
}

void ManagerExitProcedure(Machine& machine, Registers& r) {
    // The code segment minus image::kCode gives the program's segment layout, and from it the data
    // segment.
    const Segments segments{static_cast<std::uint16_t>(r.cs - image::kCode)};
    Manager m = ManagerOf(machine, r, segments.data());
    // The previous exit procedure is put back first, so the exit chain goes on whatever happens
    // below.
    m.data.set(program_data::ExitProc, m.data.get(program_data::managerPreviousExit));
    if (!m.data.flag(program_data::managerActive)) {
        return;
    }
    UnlinkResident(m);
    DisablePopups(m);
    if (m.data.flag(program_data::wentResident) && insidePopup(m)) {
        // The program cannot end under DOS from inside a pop-up: nothing started it there.
        // The pop-up ends instead; the copy is released at its end, or, where that is not
        // possible, stays with its pop-ups off and its hot key free.
        if (!Release(m)) {
            View& d = m.kernel.data();
            // When the copy cannot be released, every hot key is cleared so none of its pop-ups
            // starts again.
            for (std::uint16_t scan = 0; scan < kernel::kHotKeyScanCodes; ++scan) {
                d.set(kernel_data::HotKeyPopup[scan], 0);
            }
        }
        throw kernel::PopUpResume{};
    }
    // The hooks stay only when a resident swap was chosen and is active; otherwise they are
    // removed.
    if (!m.data.flag(program_data::swapModeChosen) ||
        m.kernel.data().get(kernel_data::SwapActive) == 0) {
        RemoveHooks(m);
    }
}

void UnloadProcedure(Machine& machine, Registers& r) {
    Manager m = ManagerOf(machine, r, r.ds);
    // Runs as the unload pop-up with DS set to the program's data segment, and the outcome of
    // Release goes into this copy's UnloadResult flag.
    ownRecord(m).setFlag(resident_record::UnloadResult, Release(m));
}

} // namespace popup
