#include "popup/manager.h"

#include "platform/bios/data_area.h"
#include "platform/dos/layout.h"
#include "popup/kernel/swap_setup.h"
#include "popup/runtime.h"

namespace popup {

namespace {

namespace kd = kernel::kd;
namespace rr = kernel::rr;
namespace slot = kernel::slot;
namespace swap_flag = kernel::swap_flag;
using kernel::SlotView;

constexpr int kMaxHotKeyScan = 88;
constexpr std::uint16_t kDos10 = 10;

FarPtr interApplicationArea() {
    return platform::bios::bda::interApplication[0].address();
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
        if (d.get(kd::PopupProc[i]).isNull()) {
            d.set(kd::PopupProc[i], procedure);
            d.set(kd::PopupStack[i], stack);
            d.set(kd::PopupPending[i], 0);
            return i + 1;
        }
    }
    return 0;
}

struct Hook {
    std::uint8_t vector;
    int slot;
    int handler;
};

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
    if (byteAt(-4) != 0x53 || byteAt(-3) != 0x4B || byteAt(-2) != 0x42 || byteAt(-1) != 0x49 ||
        byteAt(-5) == 0xCB) {
        return;
    }
    m.data.setFlag(pd::vectorPatchPending, true);
    for (int position = 0; position < 101; ++position) {
        if (byteAt(position) == 0x8C && byteAt(position + 1) == 0xCB &&
            byteAt(position + 2) == 0x3B && byteAt(position + 3) == 0xC3) {
            position += 4;
            const std::uint8_t jump = byteAt(position);
            if (jump == 0x74 || jump == 0xEB) {
                memory.write8(
                    FarPtr{entry.segment, static_cast<std::uint16_t>(entry.offset + position)},
                    0xEB);
                m.data.setFlag(pd::vectorPatchPending, false);
            }
        }
    }
}

void installHooks(Manager& m) {
    if (m.data.flag(pd::hooksInstalled)) {
        return;
    }
    patchTimerHandler(m);
    bool ok = true;
    for (const Hook& h : kAlwaysHooked) {
        ok = ok && InstallVector(m, h.vector, h.slot, m.kernel.handler(h.handler));
    }
    if ((m.kernel.data().get(kd::dosVersion) >> 8) >= kDos10) {
        for (const Hook& h : kHookedFromDos10) {
            ok = ok && InstallVector(m, h.vector, h.slot, m.kernel.handler(h.handler));
        }
    }
    if (!ok) {
        WriteLine(m.dos, m.data, "Unable to install TSR manager");
        Halt(m.dos, m.data, 1);
    }
    m.kernel.setSwapFlag(swap_flag::kQuietSerialPorts, true);
    m.data.setFlag(pd::hooksInstalled, true);
}

bool insidePopup(const Manager& m) {
    return (m.kernel.busyFlags() & kernel::busy::kPopUp) != 0;
}

} // namespace

Manager ManagerOf(Machine& machine, const Registers& context, std::uint16_t dataSegment) {
    View data = ProgramData(machine.memory(), dataSegment);
    return Manager{Client(machine, context), data,
                   kernel::Kernel(machine, data.get(pd::KernelDataPointer).segment),
                   Segments::fromData(dataSegment)};
}

void InitialiseManager(Manager& m) {
    ChainExitProcedure(m.data, m.segments.routine(image::kManagerExitProcedure),
                       pd::managerPreviousExit);
    const FarPtr entry = m.data.get(pd::KernelEntryPointer);
    m.data.set(pd::stayResidentAddress,
               kernel::CallKernelEntry(m.dos, entry, kernel::EntryNumber::StayResidentKernelOnly));
    m.data.set(pd::initialSwapOutAddress,
               kernel::CallKernelEntry(m.dos, entry, kernel::EntryNumber::InitialSwapOut));
    m.data.setFlag(pd::managerActive, true);
    installHooks(m);
}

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
    m.dos.setVector(s.get(slot::vector), s.get(slot::previous));
    s.setFlag(slot::installed, false);
    s.set(slot::previous, FarPtr{});
}

void RemoveHooks(Manager& m) {
    for (int n = slot::kCount; n >= 1; --n) {
        RemoveVector(m, n);
    }
}

void PatchSavedVectors(Manager& m) {
    for (int n = slot::kCount; n >= 1; --n) {
        const View s = SlotView(m.dos.memory(), m.kernel.segment(), n);
        if (s.flag(slot::installed)) {
            m.dos.memory().writeFar(m.kernel.at(static_cast<std::uint16_t>(
                                        kd::SavedVectorTable.offset + 4 * s.get(slot::vector))),
                                    s.get(slot::previous));
        }
    }
}

bool RegisterPopup(Manager& m, std::uint16_t hotKey, FarPtr procedure, FarPtr stack) {
    View& d = m.kernel.data();
    const auto scan = static_cast<std::uint8_t>(hotKey & 0xFF);
    if (scan == 0 || scan > kMaxHotKeyScan || d.get(kd::HotKeyPopup[scan]) != 0) {
        return false;
    }
    const int n = registerProcedure(m, procedure, stack);
    if (n == 0) {
        return false;
    }
    d.set(kd::HotKeyPopup[scan], static_cast<std::uint8_t>(n));
    d.set(kd::HotKeyShift[scan], static_cast<std::uint8_t>(hotKey >> 8));
    return true;
}

void EnablePopups(Manager& m) {
    View& d = m.kernel.data();
    d.set(kd::PopupsReady, 1);
    if (d.get(kd::programInt3F).isNull()) {
        d.set(kd::programInt3F, m.dos.vector(0x3F));
    }
}

void DisablePopups(Manager& m) {
    m.kernel.data().set(kd::PopupsReady, 0);
}

void SetSingleSwapFile(Manager& m, bool on) {
    m.kernel.setSwapFlag(swap_flag::kSingleFile, on);
}

void SetSwapMessage(Manager& m, bool on) {
    m.kernel.data().set(kd::SwapMessagesOn, on ? 1 : 0);
}

void SetSwapMessageRow(Manager& m, std::uint8_t n) {
    m.kernel.data().set(kd::SwapMessageRow, static_cast<std::uint8_t>(n - 1));
}

void SetSwapFilesHidden(Manager& m, bool hidden) {
    m.kernel.data().set(kd::SwapFileAttr, hidden ? 6 : 0);
}

std::uint8_t DosBusy(Manager& m) {
    return m.dos.memory().read8(m.kernel.data().get(kd::inDosPointer));
}

bool OverCommandProcessor(Manager& m) {
    return m.kernel.swapFlag(swap_flag::kOverCommandProcessor);
}

std::uint16_t MinParagraphs(Manager& m) {
    return static_cast<std::uint16_t>(m.data.get(pd::HeapPtr).segment - m.segments.psp + 1);
}

std::uint16_t MaxParagraphs(Manager& m) {
    return static_cast<std::uint16_t>(
        platform::dos::Psp(m.dos.memory(), m.segments.psp).topOfMemory() - m.segments.psp);
}

FarPtr FindNewestResident(Manager& m) {
    Memory& memory = m.dos.memory();
    const FarPtr area = interApplicationArea();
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
        if (readCounted(m.dos.memory(), r.get(rr::Name)) == name) {
            return at;
        }
        at = r.get(rr::Previous);
    }
    return {};
}

bool IsResident(Manager& m, std::string_view name) {
    return !FindResident(m, name).isNull();
}

void LinkResident(Manager& m, std::string_view name, FarPtr unloadProcedure, FarPtr stack) {
    View own = ownRecord(m);
    View& d = m.kernel.data();
    if (!m.data.flag(pd::linked)) {
        const FarPtr newest = FindNewestResident(m);
        if (!newest.isNull()) {
            record(m, newest).set(rr::Next, own.base());
        }
        own.set(rr::Previous, newest);
        own.setCounted(rr::nameStorage, name.substr(0, rr::nameStorage.length - 1u));
        own.set(rr::Name, own.at(rr::nameStorage));
        own.set(rr::Next, FarPtr{});
        own.set(rr::Format, rr::kFormat);
        own.set(rr::Kernel, m.kernel.at(0));
        d.set(kd::residentRecordPublished, 1);
        m.data.setFlag(pd::linked, true);
    }
    own.set(rr::UnloadEntry, FarPtr{});
    if (!unloadProcedure.isNull()) {
        if (const int n = registerProcedure(m, unloadProcedure, stack); n != 0) {
            own.set(rr::UnloadEntry, m.kernel.handler(kernel::handler::kPopUpNow));
            d.set(kd::PopupNowNumber, static_cast<std::uint8_t>(n));
        }
    }
}

void UnlinkResident(Manager& m) {
    if (!m.data.flag(pd::linked)) {
        return;
    }
    const View own = ownRecord(m);
    const FarPtr previous = own.get(rr::Previous);
    const FarPtr next = own.get(rr::Next);
    if (!previous.isNull()) {
        record(m, previous).set(rr::Next, next);
    }
    if (!next.isNull()) {
        record(m, next).set(rr::Previous, previous);
    }
    m.data.setFlag(pd::linked, false);
}

bool CanRelease(Manager& m) {
    if (!m.data.flag(pd::wentResident)) {
        return false;
    }
    const bool swapped = m.kernel.data().get(kd::SwapActive) != 0;
    for (int n = slot::kCount; n >= 1; --n) {
        const View s = SlotView(m.dos.memory(), m.kernel.segment(), n);
        if (!s.flag(slot::installed)) {
            continue;
        }
        const std::uint8_t vector = s.get(slot::vector);
        const FarPtr current =
            swapped ? m.dos.memory().readFar(m.kernel.at(
                          static_cast<std::uint16_t>(kd::SavedVectorTable.offset + 4 * vector)))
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
    DisablePopups(m);
    m.data.setFlag(pd::managerActive, false);
    if (m.kernel.data().get(kd::SwapActive) != 0) {
        PatchSavedVectors(m);
    } else {
        RemoveHooks(m);
    }
    UnlinkResident(m);
    m.kernel.data().set(kd::UnloadRequested, 1);
    for (std::uint16_t handle = 0; handle < 20; ++handle) {
        m.dos.close(handle);
    }
    return true;
}

kernel::SwapSetUp ResidentSwapSetUp(Manager& m) {
    return {
        m.dos,
        m.kernel,
        m.data.get(pd::KernelEntryPointer),
        {m.data.flag(pd::ResidentEmsAllowed), m.data.flag(pd::ResidentXmsAllowed),
         m.data.flag(pd::ResidentPreferEms)},
        m.data.get(pd::XmsDriverEntry),
        m.data.at(pd::scratch),
    };
}

void GoResident(Manager& m, std::uint16_t paragraphs, std::uint8_t exitCode,
                std::string_view swapFile1, std::string_view swapFile2) {
    View& d = m.kernel.data();
    m.data.set(pd::savedHeapEnd, m.data.get(pd::HeapEnd));
    m.data.set(pd::savedPopupsReady, d.get(kd::PopupsReady));
    d.set(kd::PopupsReady, 0);
    const auto refuse = [&] {
        m.data.set(pd::HeapEnd, m.data.get(pd::savedHeapEnd));
        d.set(kd::PopupsReady, m.data.get(pd::savedPopupsReady));
        m.data.setFlag(pd::wentResident, false);
    };
    if (m.data.flag(pd::vectorPatchPending) || paragraphs < MinParagraphs(m) ||
        paragraphs > MaxParagraphs(m)) {
        refuse();
        return;
    }
    d.set(kd::TsrBlockParagraphs, paragraphs);
    const FarPtr end{static_cast<std::uint16_t>(m.segments.psp + paragraphs), 0};
    m.data.set(pd::HeapEnd, end);
    m.data.setFlag(pd::wentResident, true);
    RestoreRuntimeVectors(m.dos, m.data);
    m.data.setFlag(pd::swapModeChosen, true);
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
    d.set(kd::PopupsReady, m.data.get(pd::savedPopupsReady));
    Registers r = m.dos.base();
    m.dos.machine().push16(r, exitCode);
    m.dos.callFar(m.data.get(pd::stayResidentAddress), r);
    m.dos.machine().fault("hopout: DOS did not keep the program resident");
}

void ManagerExitProcedure(Machine& machine, Registers& r) {
    const Segments segments{static_cast<std::uint16_t>(r.cs - image::kCode)};
    Manager m = ManagerOf(machine, r, segments.data());
    m.data.set(pd::ExitProc, m.data.get(pd::managerPreviousExit));
    if (!m.data.flag(pd::managerActive)) {
        return;
    }
    UnlinkResident(m);
    DisablePopups(m);
    if (m.data.flag(pd::wentResident) && insidePopup(m)) {
        // The program cannot end under DOS from inside a pop-up: nothing started it there.
        // The pop-up ends instead; the copy is released at its end, or, where that is not
        // possible, stays with its pop-ups off and its hot key free.
        if (!Release(m)) {
            View& d = m.kernel.data();
            for (std::uint16_t scan = 0; scan < kernel::kHotKeyScanCodes; ++scan) {
                d.set(kd::HotKeyPopup[scan], 0);
            }
        }
        throw kernel::PopUpResume{};
    }
    if (!m.data.flag(pd::swapModeChosen) || m.kernel.data().get(kd::SwapActive) == 0) {
        RemoveHooks(m);
    }
}

void UnloadProcedure(Machine& machine, Registers& r) {
    Manager m = ManagerOf(machine, r, r.ds);
    ownRecord(m).setFlag(rr::UnloadResult, Release(m));
}

} // namespace popup
