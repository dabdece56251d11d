/*
 * Holds the kernel's interrupt handlers and the pop-up run. A hot key seen by KeyboardHandler
 * opens a request (PopupPending, RequestedPopup, RequestTicks). The timer, keyboard-services and
 * DOS idle handlers then try to start it through TryPopUp once no hooked interrupt is busy and DOS
 * is free, and the timer counts it down while it waits. Busy bits mark each hooked interrupt in
 * service, so a re-entered handler only chains. RunPopUp swaps the program in, runs the pop-up,
 * swaps it out and releases the copy when an unload was asked for.
 */
#include "popup/kernel/dispatch.h"

#include "platform/bios/data_area.h"
#include "platform/dos_interface/layout.h"
#include "popup/kernel/swap_exchange.h"

namespace popup::kernel {

namespace {

using platform::flag::kInterrupt;
namespace bda = platform::bios::bda;
namespace kbd3 = platform::bios::kbd3;

// Highest scan code the hot key tables cover; larger codes, key releases among them, go on to the
// BIOS.
constexpr std::uint8_t kMaxHotKeyScan = 0x58;

// Chained vector indexes, in KernelData's order: 05h, 08h, 09h, 10h, 13h, 14h, 16h, 17h, 25h,
// 26h, 28h.
constexpr std::uint16_t kChained05 = 0, kChained08 = 1, kChained09 = 2, kChained10 = 3,
                        kChained13 = 4, kChained14 = 5, kChained16 = 6, kChained17 = 7,
                        kChained25 = 8, kChained26 = 9, kChained28 = 10;

// The vector's previous handler, stored by KernelInit in the kChained order.
FarPtr chained(const Kernel& k, std::uint16_t index) {
    return k.data().get(kernel_data::chainedVectors[index]);
}

// The InDOS byte, read through the pointer KernelInit stored.
std::uint8_t inDos(const Kernel& k) {
    return k.memory().read8(k.data().get(kernel_data::inDosPointer));
}

// Read through a pointer KernelInit derives from the InDOS address; criticalErrorFlagTrusted tells
// whether that derivation was made.
std::uint8_t criticalErrorFlag(const Kernel& k) {
    return k.memory().read8(k.data().get(kernel_data::criticalErrorFlagPointer));
}

// The word at SS:SP+offset; an offset of 4 skips a far return address.
std::uint16_t stackedWord(Machine& m, const Registers& r, std::uint16_t offset) {
    return m.memory().read16(FarPtr{r.ss, static_cast<std::uint16_t>(r.sp + offset)});
}

// The count-down of an open request while another hooked interrupt is in service.
void countDown(Kernel& k) {
    View& d = k.data();
    const std::uint16_t ticks = d.get(kernel_data::RequestTicks);
    if (ticks == 0) {
        return;
    }
    d.set(kernel_data::RequestTicks, static_cast<std::uint16_t>(ticks - 1));
    // The tick that takes the count from 1 to 0 closes the request and clears its pending flag, so
    // the hot key can open it again; with RequestTicks 3, the third counted tick does this.
    if (ticks == 1) {
        d.set(kernel_data::PopupPending[static_cast<std::uint16_t>(
                  d.get(kernel_data::RequestedPopup) - 1)],
              0);
    }
}

// Whether a timer tick finds another hooked interrupt in service. The machine's BIOS waits
// inside its keyboard status poll while no key is there, so a program waiting for a key spends
// its time inside INT 16h; ticks that find only such a poll in progress are the ticks a PC
// spends in the program's wait loop between two polls, and do not count.
bool otherInterruptInService(const Kernel& k) {
    const std::uint16_t busy = k.busyFlags();
    // Only INT 16h alone, while in a status poll, is ignored; any other busy bit, or INT 16h
    // serving a read, counts.
    return busy != 0 && !(busy == busy::kInt16 && k.work().get(kernel_segment::waitPolling) != 0);
}

void selectPopup(Kernel& k) {
    View& d = k.data();
    // RequestedPopup is 1-based: request 2 selects index 1, whose selectedPopupIndex is 4.
    const auto index = static_cast<std::uint16_t>(d.get(kernel_data::RequestedPopup) - 1);
    d.set(kernel_data::selectedPopupIndex, static_cast<std::uint16_t>(index * 4));
    d.set(kernel_data::selectedPopupOffset, kernel_data::PopupStack[index].offset);
    d.set(kernel_data::selectedPopupProcedure, d.get(kernel_data::PopupProc[index]));
}

// Starts the requested pop-up when everything is idle; `fromIdle` enters at the start itself
// (the DOS idle path has made its own tests). The caller's registers and flags come back as
// they were. True when the pop-up released the resident copy.
bool TryPopUp(Kernel& k, Registers& r, bool fromIdle) {
    View& d = k.data();
    // The interrupt paths need ready pop-ups, an open request and no hooked interrupt busy.
    // PopupsReady is cleared before DOS's flags are read, and set back when DOS is busy.
    if (!fromIdle) {
        if (d.get(kernel_data::PopupsReady) == 0 || d.get(kernel_data::RequestTicks) == 0 ||
            k.busyFlags() != 0) {
            return false;
        }
        d.set(kernel_data::PopupsReady, 0);
        // The critical error byte is tested here whether or not it is trusted.
        if ((inDos(k) | criticalErrorFlag(k)) != 0) {
            d.set(kernel_data::PopupsReady, 1); // the request stays open
            return false;
        }
    }
    // Clearing RequestTicks stops the timer's count and keeps the other paths from starting the
    // same request.
    d.set(kernel_data::RequestTicks, 0);
    const Registers saved = r;
    selectPopup(k);
    // The index is taken before the pop-up runs, for clearing its pending flag afterwards.
    const auto requested = static_cast<std::uint16_t>(d.get(kernel_data::RequestedPopup) - 1);
    const bool released = RunPopUp(k, r);
    r = saved;
    // After a release no kernel state is written.
    if (released) {
        return true;
    }
    d.set(kernel_data::PopupPending[requested], 0);
    d.set(kernel_data::PopupsReady, 1);
    return false;
}

void beep(Kernel& k, const Client& dos) {
    // BEL (07h) goes to handle 1, standard output, from a byte in the kernel segment.
    k.memory().write8(k.at(kernel_segment::kBell), 0x07);
    dos.write(1, k.at(kernel_segment::kBell), 1);
}

// The pop-up procedure runs on its own stack with the program's DOS
// context, then everything goes back and SwapOut runs on the kernel stack.
void runSelectedPopup(Kernel& k, Registers& kernelStack, Registers popupStack) {
    Machine& m = k.machine();
    View& d = k.data();
    View work = k.work();
    {
        Machine::Context context(m, popupStack);
        const Client dos(m, popupStack);
        // The interrupted INT 21h vector is kept and put back after the pop-up, before SwapOut.
        d.set(kernel_data::interruptedInt21, dos.vector(0x21));
        work.set(kernel_segment::interruptedBreakState, dos.breakChecking() ? 1 : 0);
        dos.setBreakChecking(false);
        // The runtime vectors saved at load go back: slots 0 to 10 to 34h..3Eh, slot 11 to 02h,
        // slot 12 to 75h, while 3Fh gets programInt3F instead.
        dos.setVector(0x02, d.get(kernel_data::runTimeVectors[11]));
        for (std::uint16_t i = 0; i < 11; ++i) {
            dos.setVector(static_cast<std::uint8_t>(0x34 + i),
                          d.get(kernel_data::runTimeVectors[i]));
        }
        dos.setVector(0x3F, d.get(kernel_data::programInt3F));
        dos.setVector(0x75, d.get(kernel_data::runTimeVectors[12]));
        // INT 21h goes through Int21Filter, which forwards each call to the interrupted vector
        // kept above.
        dos.setVector(0x21, k.at(kernel_segment::kInt21Filter));
        work.set(kernel_segment::interruptedDta, dos.dta());
        dos.setDta(d.get(kernel_data::programDta));
        popupStack.ds = d.get(kernel_data::programDataSegment);
        d.set(kernel_data::popupStackPointer, popupStack.sssp());
        d.set(kernel_data::popupResumeAddress, k.at(kernel_segment::kPopUpResume));
        // INT 33h function 2 hides the mouse cursor for the pop-up; function 1 shows it again
        // after SwapOut.
        if (k.swapFlag(swap_flag::kMouseDriver)) {
            dos.interrupt(0x33, 0x0002);
        }
        Registers call = popupStack;
        call.bp = 0;
        call.setInterruptsEnabled(true);
        try {
            m.callFar(d.get(kernel_data::selectedPopupProcedure), call);
        } catch (const PopUpResume&) {
            // The program ended inside the pop-up; the pop-up ends here as after a return.
        }
        dos.setVector(0x21, d.get(kernel_data::interruptedInt21));
    }
    // SwapOut runs on the kernel stack from its top, outside the pop-up's context; the DTA and
    // break state come back only after it.
    kernelStack.sp = d.get(kernel_data::kernelStackTop);
    SwapOut(k, kernelStack);
    const Client dos(m, kernelStack);
    if (k.swapFlag(swap_flag::kMouseDriver)) {
        dos.interrupt(0x33, 0x0001);
    }
    dos.setDta(work.get(kernel_segment::interruptedDta));
    dos.setBreakChecking(work.get(kernel_segment::interruptedBreakState) != 0);
}

} // namespace

// Sends a one-byte request and a five-byte reply buffer, both in the kernel segment, through INT
// 21h AH=E3h; logged in means AL=0 and a nonzero 32-bit value at reply+3.
bool NetWareLoggedIn(Kernel& k, const Client& dos) {
    Memory& m = k.memory();
    const FarPtr request = k.at(kernel_segment::netWareRequest.offset);
    const FarPtr reply = k.at(kernel_segment::netWareReply.offset);
    m.write16(request, 1);
    m.write8(request + 2, 0x46);
    m.write16(reply, 5);
    m.write8(reply + 2, 0);
    m.write32(reply + 3, 0);
    Registers r = dos.base();
    r.ax = 0xE300;
    r.ds = request.segment;
    r.si = request.offset;
    r.es = reply.segment;
    r.di = reply.offset;
    r = dos.interrupt(0x21, r);
    return r.al() == 0 && m.read32(reply + 3) != 0;
}

// Records at load what the handlers need later: login and mouse state, first MCB, the program's
// DTA, PSP and block size, the keyboard kind, chained and runtime vectors, the DOS version and the
// InDOS and critical error pointers.
void KernelInit(Machine& machine, Registers& r) {
    Kernel k(machine, r.cs);
    View& d = k.data();
    const Client dos(machine, r);
    // RunPopUp refuses to pop up when no login existed at load but one does now.
    d.set(kernel_data::netWareLoginAtLoad, NetWareLoggedIn(k, dos) ? 1 : 0);
    if (!dos.vector(0x33).isNull() && dos.interrupt(0x33, 0x0000).ax == 0xFFFF) {
        k.setSwapFlag(swap_flag::kMouseDriver, true);
    }
    d.set(kernel_data::firstMcb,
          platform::dos::ListOfLists(machine.memory(), dos.listOfLists()).firstMcb());
    d.set(kernel_data::reservedPointer, FarPtr{});
    d.set(kernel_data::programDta, dos.dta());
    const std::uint16_t psp = dos.currentPsp();
    d.set(kernel_data::programPsp, psp);
    // The program's MCB is the paragraph just below its PSP.
    d.set(kernel_data::programMcb, static_cast<std::uint16_t>(psp - 1));
    // Paragraphs from the PSP to the PSP's top of memory: with PSP 1000h and top 9FFFh, 8FFFh.
    d.set(
        kernel_data::TsrBlockParagraphs,
        static_cast<std::uint16_t>(platform::dos::Psp(machine.memory(), psp).topOfMemory() - psp));
    // With this flag set, KeyboardServicesHandler treats INT 16h function 10h as a wait.
    d.set(kernel_data::enhancedKeyboard,
          platform::bios::BiosData(machine.memory()).anySet(bda::keyboardFlags3, kbd3::kEnhanced)
              ? 1
              : 0);
    constexpr std::uint8_t kChainedNumbers[] = {0x05, 0x08, 0x09, 0x10, 0x13, 0x14,
                                                0x16, 0x17, 0x25, 0x26, 0x28};
    for (std::uint16_t i = 0; i < 11; ++i) {
        d.set(kernel_data::chainedVectors[i], dos.vector(kChainedNumbers[i]));
    }
    for (std::uint16_t i = 0; i < 11; ++i) {
        d.set(kernel_data::runTimeVectors[i], dos.vector(static_cast<std::uint8_t>(0x34 + i)));
    }
    d.set(kernel_data::runTimeVectors[11], dos.vector(0x02));
    d.set(kernel_data::runTimeVectors[12], dos.vector(0x75));
    const std::uint16_t versionWord = dos.version().word();
    d.set(kernel_data::dosVersion, versionWord);
    const FarPtr inDosAt = dos.inDosFlag();
    d.set(kernel_data::inDosPointer, inDosAt);
    FarPtr critical = inDosAt;
    // For 0300h the flag is one byte below InDOS when InDOS is at offset 019Ch, else 01AAh bytes
    // below; for 030Ah to 0563h it is one byte below. Other versions keep the InDOS address itself
    // and mark the flag untrusted.
    if (versionWord == 0x0300) {
        critical.offset = static_cast<std::uint16_t>(
            inDosAt.offset == 0x019C ? inDosAt.offset - 1 : inDosAt.offset - 0x01AA);
    } else if (versionWord >= 0x030A && versionWord <= 0x0563) {
        critical.offset = static_cast<std::uint16_t>(inDosAt.offset - 1);
    } else {
        d.set(kernel_data::criticalErrorFlagTrusted, 0);
    }
    d.set(kernel_data::criticalErrorFlagPointer, critical);
}

void KernelEntry(Machine& machine, Registers& r) {
    const Kernel k(machine, r.cs);
    // The entry number is the low byte of the first argument, above the far return address. The
    // answer comes back in DX:AX, and an unlisted number returns a default FarPtr.
    const auto n = static_cast<std::uint8_t>(stackedWord(machine, r, 4) & 0xFF);
    FarPtr result;
    switch (static_cast<EntryNumber>(n)) {
    case EntryNumber::StayResidentKernelOnly:
        result = k.at(kernel_segment::kStayResidentKernelOnly);
        break;
    case EntryNumber::InitialSwapOut:
        result = k.at(kernel_segment::kInitialSwapOut);
        break;
    case EntryNumber::RegionStart:
        result = k.at(k.regionStart());
        break;
    }
    r.dx = result.segment;
    r.ax = result.offset;
}

void PopUpNow(Machine& machine, Registers& r) {
    Kernel k(machine, r.cs);
    View& d = k.data();
    // Runs pop-up PopupNowNumber at once, with no readiness, busy or DOS test, and 0 means none;
    // the caller's registers come back unchanged.
    if (d.get(kernel_data::PopupNowNumber) == 0) {
        return;
    }
    const Registers saved = r;
    d.set(kernel_data::RequestedPopup, d.get(kernel_data::PopupNowNumber));
    selectPopup(k);
    RunPopUp(k, r);
    r = saved;
}

void TimerHandler(Machine& machine, Registers& r) {
    Kernel k(machine, r.cs);
    View& d = k.data();
    const FarPtr previous = chained(k, kChained08);
    // With no open request the tick goes straight to the previous handler.
    if (d.get(kernel_data::RequestTicks) == 0) {
        machine.jumpFar(previous, r);
        return;
    }
    // A re-entered tick counts the request down and chains without trying.
    if ((k.busyFlags() & busy::kInt08) != 0) {
        countDown(k);
        machine.jumpFar(previous, r);
        return;
    }
    k.setBusy(busy::kInt08, true);
    Registers timer = r;
    timer.setInterruptsEnabled(false);
    // The previous handler runs first with interrupts disabled, as a hardware interrupt would.
    machine.callInterruptHandler(previous, timer);
    if (d.get(kernel_data::RequestTicks) == 0) {
        k.setBusy(busy::kInt08, false);
        return;
    }
    k.setBusy(busy::kInt08, false);
    // A tick that finds another interrupt in service counts down. A tick that reaches TryPopUp
    // does not, even when DOS is busy there.
    if (otherInterruptInService(k)) {
        countDown(k);
        return;
    }
    r.setInterruptsEnabled(true);
    TryPopUp(k, r, false);
}

void KeyboardHandler(Machine& machine, Registers& r) {
    Kernel k(machine, r.cs);
    View& d = k.data();
    r.setInterruptsEnabled(true);
    auto& ports = machine.ports();
    // The shift state, masked to the modifier keys, must equal the hot key's exactly, so an extra
    // modifier held means no match.
    const std::uint8_t shift = platform::bios::BiosData(machine.memory()).get(bda::shiftFlags) &
                               platform::bios::shift::kModifierKeys;
    const std::uint8_t scan = ports.in8(0x60);
    if (scan <= kMaxHotKeyScan && d.get(kernel_data::HotKeyPopup[scan]) != 0 &&
        shift == d.get(kernel_data::HotKeyShift[scan])) {
        const std::uint8_t n = d.get(kernel_data::HotKeyPopup[scan]);
        const auto pending = kernel_data::PopupPending[static_cast<std::uint16_t>(n - 1)];
        // The request opens only when pop-ups are ready, this pop-up is not pending and no request
        // is open; the key is swallowed either way.
        if (d.get(kernel_data::PopupsReady) == 1 && d.get(pending) == 0 &&
            d.get(kernel_data::RequestTicks) == 0) {
            d.set(pending, 1);
            d.set(kernel_data::RequestedPopup, n);
            d.set(kernel_data::RequestTicks, d.get(kernel_data::RequestTimeout));
        }
        // The key is taken: acknowledged to the controller, never seen by the BIOS.
        const std::uint8_t control = ports.in8(0x61);
        // After the pulse on bit 7 of port 61h, 20h to port 20h ends the interrupt at the
        // interrupt controller.
        ports.out8(0x61, static_cast<std::uint8_t>(control | 0x80));
        ports.out8(0x61, control);
        ports.out8(0x20, 0x20);
        return;
    }
    const FarPtr previous = chained(k, kChained09);
    // Other keys go to the previous handler, and a re-entered one jumps there without the busy
    // bit.
    if ((k.busyFlags() & busy::kInt09) != 0) {
        machine.jumpFar(previous, r);
        return;
    }
    k.setBusy(busy::kInt09, true);
    machine.callInterruptHandler(previous, r);
    k.setBusy(busy::kInt09, false);
}

void KeyboardServicesHandler(Machine& machine, Registers& r) {
    Kernel k(machine, r.cs);
    View& d = k.data();
    // Once the record is published, AX F0F0h and E0E0h are answered here and Next is cleared.
    // F0F0h returns 0F0Fh with ES:DI at the record. E0E0h returns 1F1Fh and writes the record's
    // address into the BIOS inter-application area.
    if (d.get(kernel_data::residentRecordPublished) != 0 && (r.ax == 0xF0F0 || r.ax == 0xE0E0)) {
        const FarPtr record = k.residentRecord();
        View(machine.memory(), record).set(resident_record::Next, FarPtr{});
        if (r.ax == 0xF0F0) {
            r.ax = 0x0F0F;
            r.es = record.segment;
            r.di = record.offset;
        } else {
            r.ax = 0x1F1F;
            platform::bios::BiosData bios(machine.memory());
            machine.memory().writeFar(bios.at(bda::interApplication[0]), record);
        }
        return;
    }
    const FarPtr previous = chained(k, kChained16);
    if ((k.busyFlags() & busy::kInt16) != 0) {
        machine.jumpFar(previous, r);
        return;
    }
    // A status poll (01h, 11h) is where the machine's BIOS waits while no key is there.
    View work = k.work();
    const auto serve = [&](Registers& call) {
        // Both 01h and 11h match, as bit 4 is masked off.
        const bool poll = (call.ah() & 0xEF) == 0x01;
        k.setBusy(busy::kInt16, true);
        work.set(kernel_segment::waitPolling, poll ? 1 : 0);
        machine.callInterruptHandler(previous, call);
        work.set(kernel_segment::waitPolling, 0);
        k.setBusy(busy::kInt16, false);
    };
    // A pop-up that released the copy leaves nothing of the kernel: the BIOS finishes the call.
    const auto tryPopUp = [&]() {
        if (k.busyFlags() != 0) {
            return false;
        }
        Registers keep = r;
        return TryPopUp(k, keep, false);
    };
    const std::uint8_t function = r.ah();
    // Function 00h always waits; 10h waits only with the enhanced keyboard flag from KernelInit.
    const bool wait =
        function == 0x00 || (function == 0x10 && d.get(kernel_data::enhancedKeyboard) != 0);
    if (wait) {
        // The wait becomes a poll, so that a pop-up can start while the program waits. A poll
        // of the machine's BIOS waits while no key is there, where a PC's poll would come back
        // at once and let an open request start: that chance comes first here.
        if (tryPopUp()) {
            // After a release the original call goes to the previous handler with the caller's
            // registers.
            machine.jumpFar(previous, r);
            return;
        }
        for (;;) {
            Registers poll = r;
            // A wait for 00h polls as 01h, and 10h as 11h.
            poll.setAh(static_cast<std::uint8_t>(function | 0x01));
            serve(poll);
            if (tryPopUp()) {
                machine.jumpFar(previous, r);
                return;
            }
            // Zero set means no key yet, so the poll repeats; once a key is there, serve(r) below
            // reads it without waiting.
            if (!poll.zero()) {
                break;
            }
        }
    }
    serve(r);
    // After any other function, an open request may start on the way out.
    tryPopUp();
}

void DosIdleHandler(Machine& machine, Registers& r) {
    Kernel k(machine, r.cs);
    View& d = k.data();
    const FarPtr previous = chained(k, kChained28);
    // No open request, or INT 28h already in service, chains at once.
    if (d.get(kernel_data::RequestTicks) == 0 || (k.busyFlags() & busy::kInt28) != 0) {
        machine.jumpFar(previous, r);
        return;
    }
    r.setInterruptsEnabled(true);
    // InDOS of 0 or 1 is allowed here and only 2 or more blocks; the critical error byte counts
    // only when trusted.
    if (inDos(k) >= 2 ||
        (d.get(kernel_data::criticalErrorFlagTrusted) != 0 && criticalErrorFlag(k) != 0)) {
        machine.jumpFar(previous, r);
        return;
    }
    k.setBusy(busy::kInt28, true);
    machine.callInterruptHandler(previous, r);
    // A request still open after the previous handler, with no pop-up running, starts: PopupsReady
    // is cleared and the busy bit dropped first, then TryPopUp enters past its own tests.
    if (d.get(kernel_data::RequestTicks) != 0 && (k.busyFlags() & busy::kPopUp) == 0) {
        d.set(kernel_data::PopupsReady, 0);
        k.setBusy(busy::kInt28, false);
        TryPopUp(k, r, true);
        return;
    }
    k.setBusy(busy::kInt28, false);
}

void PassThrough(Machine& machine, Registers& r, int handlerIndex) {
    struct Wrapped {
        std::uint16_t busyBit;
        std::uint16_t chainedIndex;
        std::uint16_t returnIndex;
    };
    Wrapped w{};
    // The index picks the busy bit, the chained vector and the return-address slot; any index not
    // listed is taken as INT 26h.
    switch (handlerIndex) {
    case handler::kInt05:
        w = {busy::kInt05, kChained05, 0};
        break;
    case handler::kInt10:
        w = {busy::kInt10, kChained10, 1};
        break;
    case handler::kInt13:
        w = {busy::kInt13, kChained13, 2};
        break;
    case handler::kInt14:
        w = {busy::kInt14, kChained14, 3};
        break;
    case handler::kInt17:
        w = {busy::kInt17, kChained17, 4};
        break;
    case handler::kInt25:
        w = {busy::kInt25, kChained25, 5};
        break;
    default:
        w = {busy::kInt26, kChained26, 6};
        break;
    }
    Kernel k(machine, r.cs);
    const FarPtr previous = chained(k, w.chainedIndex);
    r.setInterruptsEnabled(false);
    if ((k.busyFlags() & w.busyBit) != 0) {
        machine.jumpFar(previous, r);
        return;
    }
    k.setBusy(w.busyBit, true);
    // The caller's flags stay on the stack and become the frame the previous handler returns
    // through; whatever it leaves there (INT 25h and 26h leave the flags) stays for the caller.
    const std::uint16_t ip = machine.pop16(r);
    const std::uint16_t cs = machine.pop16(r);
    View work = k.work();
    work.set(kernel_segment::passReturn[w.returnIndex], FarPtr{cs, ip});
    machine.callFar(previous, r);
    // A fresh IRET frame is built with the flags the previous handler returned, so its result
    // flags reach the caller.
    machine.push16(r, r.flags);
    r.setInterruptsEnabled(false);
    const FarPtr back = work.get(kernel_segment::passReturn[w.returnIndex]);
    machine.push16(r, back.segment);
    machine.push16(r, back.offset);
    k.setBusy(w.busyBit, false);
}

void Int21Filter(Machine& machine, Registers& r) {
    Kernel k(machine, r.cs);
    View& d = k.data();
    d.set(kernel_data::criticalErrorCode, 0);
    Registers call = r;
    // The call goes to the INT 21h vector kept when the pop-up started, with criticalErrorCode
    // cleared first.
    machine.callInterruptHandler(d.get(kernel_data::interruptedInt21), call);
    const std::uint16_t flags = r.flags;
    r = call;
    // All result registers pass back, but the flags are the ones this handler was entered with.
    r.flags = flags;
    // Only the carry flag of DOS's result reaches the caller, in the flags it pushed.
    bool carry = call.carry();
    if (const std::uint8_t code = d.get(kernel_data::criticalErrorCode); code != 0) {
        // A critical error during the call replaces AX with its code and forces carry.
        r.ax = code;
        d.set(kernel_data::criticalErrorCode, 0);
        carry = true;
    }
    // The caller's flags sit at SS:SP+4, above the pushed IP and CS; only their carry bit changes.
    const FarPtr stackedFlags{r.ss, static_cast<std::uint16_t>(r.sp + 4)};
    const std::uint16_t callerFlags = machine.memory().read16(stackedFlags);
    machine.memory().write16(
        stackedFlags, static_cast<std::uint16_t>(carry ? callerFlags | platform::flag::kCarry
                                                       : callerFlags & ~platform::flag::kCarry));
}

void CriticalErrorHandler(Machine& machine, Registers& r) {
    Kernel k(machine, r.cs);
    // The code is DI's low five bits plus 96h, kept for Int21Filter (DI 02h gives 98h); AL=3 asks
    // DOS to fail the call.
    k.data().set(kernel_data::criticalErrorCode, static_cast<std::uint8_t>((r.di & 0x1F) + 0x96));
    r.setAl(3);
}

bool RunPopUp(Kernel& k, Registers& interrupted) {
    Machine& m = k.machine();
    View& d = k.data();
    View work = k.work();
    // No pop-up when a login exists now that did not exist at load.
    if (d.get(kernel_data::netWareLoginAtLoad) == 0 && NetWareLoggedIn(k, Client(m, interrupted))) {
        return false;
    }
    k.setBusy(busy::kPopUp, true);
    work.set(kernel_segment::interruptedStack, interrupted.sssp());
    // The kernel stack copies the interrupted registers, with SS:SP at the kernel segment's stack
    // top and CS:IP at kPopUpResume.
    Registers kernelStack = interrupted;
    kernelStack.ss = k.segment();
    kernelStack.sp = d.get(kernel_data::kernelStackTop);
    kernelStack.cs = k.segment();
    kernelStack.ip = kernel_segment::kPopUpResume;
    kernelStack.setInterruptsEnabled(true);
    {
        Machine::Context context(m, kernelStack);
        const Client dos(m, kernelStack);
        work.set(kernel_segment::interruptedPsp, dos.currentPsp());
        // The program's PSP is current while it runs, and the interrupted PSP is restored
        // afterwards.
        dos.setCurrentPsp(d.get(kernel_data::programPsp));
        // For a disk swap, a missing first swap file sets SwapErrorCode; any nonzero
        // SwapErrorCode, new or left from before, beeps instead of swapping in.
        if (!k.swapFlag(swap_flag::kEms) && !k.swapFlag(swap_flag::kXms) &&
            d.get(kernel_data::SwapActive) != 0) {
            d.set(kernel_data::SwapErrorCode, 0);
            if (const Result<> a = dos.attributes(k.at(kernel_data::SwapFileName1.offset)); !a) {
                d.set(kernel_data::SwapErrorCode, a.code());
            }
        }
        if (d.get(kernel_data::SwapErrorCode) != 0) {
            beep(k, dos);
        } else if (const auto popupStack = SwapIn(k, kernelStack)) {
            runSelectedPopup(k, kernelStack, *popupStack);
        }
        dos.setCurrentPsp(work.get(kernel_segment::interruptedPsp));
    }
    k.setBusy(busy::kPopUp, false);
    // An unload asked for during the pop-up releases the copy with the interrupted registers, and
    // true tells the callers the kernel is gone.
    if (d.get(kernel_data::UnloadRequested) != 0) {
        ReleaseResident(k, Client(m, interrupted));
        return true;
    }
    return false;
}

} // namespace popup::kernel
