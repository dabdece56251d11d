/*
 * Chooses where the swap region of a program going resident is kept, reserves that storage and
 * copies the image out, before the program ends with only the kernel kept. SetUpResidentSwap tries
 * expanded memory, then extended memory, then the swap files on disk. Each reservation ends in
 * swapOutOrRelease, which far-calls the InitialSwapOut kernel entry and frees the storage again
 * when the copy fails. InitialSwapOut marks the swap active and ready on success, and
 * StayResidentKernelOnly is the final call.
 */
#include "popup/kernel/swap_setup.h"

#include <algorithm>
#include <vector>

#include "platform/bios/data_area.h"
#include "platform/dos_interface/layout.h"
#include "popup/kernel/memory_access.h"

namespace popup::kernel {

namespace {

constexpr std::uint16_t kDiskChunk = 32768;
constexpr std::size_t kMaxSwapFileName = 67;

// Reinterprets the unsigned difference, so an end below the region start reads as a negative size
// instead of a huge one.
std::int32_t signedBytes(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

// Looks at each of the four serial base addresses in the BIOS data area. A port's two-byte entry
// in SerialPortState gets 00 then FF only when its base is set and the port at base + 1 reads
// nonzero; every other entry keeps what it held.
void markSerialPorts(SwapSetUp& s) {
    Kernel& k = s.kernel;
    const platform::bios::BiosDataReader bda(k.memory());
    for (std::uint16_t port = 0; port < 4; ++port) {
        const std::uint16_t base = bda.get(platform::bios::bda::serialBase[port]);
        if (base != 0 && k.machine().ports().in8(static_cast<std::uint16_t>(base + 1)) != 0) {
            const FarPtr state =
                k.at(static_cast<std::uint16_t>(kernel_data::SerialPortState.offset + 2 * port));
            k.memory().write8(state, 0x00);
            k.memory().write8(state + 1, 0xFF);
        }
    }
}

// The kernel routine answers with AL = 1 on success.
bool initialSwapOut(SwapSetUp& s) {
    const FarPtr entry = CallKernelEntry(s.dos, s.kernelEntry, EntryNumber::InitialSwapOut);
    return s.dos.callFar(entry, s.dos.base()).al() == 1;
}

// The image goes to storage: every failure after the reservation gives it back.
SetUpResult swapOutOrRelease(SwapSetUp& s) {
    if (initialSwapOut(s)) {
        return SetUpResult::Ready;
    }
    Kernel& k = s.kernel;
    View& d = k.data();
    // The medium flags tell which kind of handle SwapHandle holds. A disk swap releases nothing
    // here, since InitialSwapOut has already removed any unfinished swap file.
    if (k.swapFlag(swap_flag::kEms)) {
        EmsRelease(s.dos, d.get(kernel_data::SwapHandle));
    } else if (k.swapFlag(swap_flag::kXms)) {
        XmsRelease(s.dos, s.xmsDriver, d.get(kernel_data::SwapHandle));
    }
    k.setSwapFlag(swap_flag::kEms, false);
    k.setSwapFlag(swap_flag::kXms, false);
    d.set(kernel_data::emsChosen, 0);
    return SetUpResult::SwapOutFailed;
}

} // namespace

// Counts from the PSP up to the kernel's region start rounded up to a paragraph: kernel segment
// 0x1200, region start 0x0105 and PSP 0x1000 give 0x1200 + 0x11 - 0x1000 = 0x211.
std::uint16_t ResidentParagraphs(const Kernel& k) {
    const std::uint16_t psp = k.data().get(kernel_data::programPsp);
    return static_cast<std::uint16_t>(k.segment() + (k.regionStart() + 15) / 16 - psp);
}

// The region start comes from the kernel entry and depends on the current mode. The PSP is widened
// to 32 bits first so the multiplication cannot wrap: PSP 0x1000, 0x800 paragraphs and a region
// start at linear 0x12110 give 0x18000 - 0x12110 = 0x5EF0 bytes.
std::int32_t SwapImageBytes(SwapSetUp& s, std::uint16_t paragraphs) {
    const FarPtr regionStart = CallKernelEntry(s.dos, s.kernelEntry, EntryNumber::RegionStart);
    const std::uint32_t psp = s.kernel.data().get(kernel_data::programPsp);
    return signedBytes(16 * (psp + paragraphs) - regionStart.linear());
}

// Needs the policy, an expanded memory driver and a page frame. With preferEms fixed, the two
// tests call each other at most once: this one asks XmsCanHoldSwap only when EMS is not preferred,
// and that one asks back only when it is.
bool EmsCanHoldSwap(SwapSetUp& s, std::uint16_t paragraphs) {
    if (!s.policy.emsAllowed ||
        !ExpandedMemoryPresent(s.dos, s.scratch, s.kernel.data().get(kernel_data::dosVersion)) ||
        EmsFrameSegment(s.dos) == 0) {
        return false;
    }
    if (!s.policy.preferEms && XmsCanHoldSwap(s, paragraphs)) {
        return false;
    }
    Kernel& k = s.kernel;
    // Expanded memory always swaps with the normal region start.
    const bool single = k.swapFlag(swap_flag::kSingleFile);
    k.setSwapFlag(swap_flag::kSingleFile, false);
    // Rounds up to 16 KB pages: 0x5EF0 (24304) bytes need 2 pages. A negative size is stored as 0.
    const std::int32_t pages = (SwapImageBytes(s, paragraphs) + 16383) / 16384;
    k.data().set(kernel_data::EmsPagesNeeded, static_cast<std::uint16_t>(std::max(pages, 0)));
    k.setSwapFlag(swap_flag::kSingleFile, single);
    return EmsUnallocatedPages(s.dos) >= k.data().get(kernel_data::EmsPagesNeeded);
}

// Compares the largest free extended block, in kilobytes, with the image, which is counted twice
// unless single-file mode is on. A nonzero status from the free-space query means no.
bool XmsCanHoldSwap(SwapSetUp& s, std::uint16_t paragraphs) {
    if (!s.policy.xmsAllowed || s.xmsDriver.isNull()) {
        return false;
    }
    if (s.policy.preferEms && EmsCanHoldSwap(s, paragraphs)) {
        return false;
    }
    std::uint16_t total = 0;
    std::uint16_t largest = 0;
    if (XmsFreeSpace(s.dos, s.xmsDriver, total, largest) != 0) {
        return false;
    }
    std::int64_t bytes = SwapImageBytes(s, paragraphs);
    if (!s.kernel.swapFlag(swap_flag::kSingleFile)) {
        bytes *= 2;
    }
    // For example, 24304 bytes doubled are 48608, which rounds up to 48 KB.
    return largest >= (bytes + 1023) / 1024;
}

// swapBytes runs from the kernel's region to endAddress and must be positive. A missing frame or a
// failed EMS allocation goes straight to the swap files, without trying XMS.
SetUpResult SetUpResidentSwap(SwapSetUp& s, FarPtr endAddress, std::string_view name1,
                              std::string_view name2) {
    Kernel& k = s.kernel;
    View& d = k.data();
    markSerialPorts(s);
    const auto paragraphs =
        static_cast<std::uint16_t>(endAddress.segment - d.get(kernel_data::programPsp));
    const bool emsOk = EmsCanHoldSwap(s, paragraphs);
    if (emsOk) {
        // Expanded memory uses the normal region start, so single-file mode is switched off, and
        // it stays off if the swap files are used after all.
        k.setSwapFlag(swap_flag::kSingleFile, false);
    }
    const bool xmsOk = !emsOk && XmsCanHoldSwap(s, paragraphs);
    const std::int32_t swapBytes = signedBytes(endAddress.linear() - k.regionLinear());
    if (swapBytes <= 0) {
        return SetUpResult::Refused;
    }
    d.set(kernel_data::SwapBytes, static_cast<std::uint32_t>(swapBytes));

    if (emsOk) {
        const std::uint16_t frame = EmsFrameSegment(s.dos);
        d.set(kernel_data::EmsFrame, frame);
        if (frame != 0) {
            d.set(kernel_data::EmsPagesNeeded,
                  static_cast<std::uint16_t>((swapBytes + 16383) / 16384));
            const std::uint16_t handle = EmsAllocate(s.dos, d.get(kernel_data::EmsPagesNeeded));
            d.set(kernel_data::SwapHandle, handle);
            if (handle != kNoEmsHandle) {
                d.set(kernel_data::emsChosen, 1);
                k.setSwapFlag(swap_flag::kEms, true);
                return swapOutOrRelease(s);
            }
        }
    } else if (xmsOk) {
        std::int64_t bytes = swapBytes;
        if (!k.swapFlag(swap_flag::kSingleFile)) {
            bytes *= 2;
        }
        // The extended block size in kilobytes is kept in the EmsPagesNeeded field as well.
        // XmsAllocate reports success with 0.
        d.set(kernel_data::EmsPagesNeeded, static_cast<std::uint16_t>((bytes + 1023) / 1024));
        std::uint16_t handle = 0;
        if (XmsAllocate(s.dos, s.xmsDriver, d.get(kernel_data::EmsPagesNeeded), handle) == 0) {
            d.set(kernel_data::SwapHandle, handle);
            k.setSwapFlag(swap_flag::kXms, true);
            d.set(kernel_data::xmsEntry, s.xmsDriver);
            return swapOutOrRelease(s);
        }
    }

    // Both names are required, even in single-file mode where only name1 is written.
    if (name1.empty() || name2.empty() || name1.size() > kMaxSwapFileName ||
        name2.size() > kMaxSwapFileName) {
        return SetUpResult::Refused;
    }
    d.setAsciiz(kernel_data::SwapFileName1, name1);
    d.setAsciiz(kernel_data::SwapFileName2, name2);
    // Free space on the drive of name1 must strictly exceed one image in single-file mode and two
    // otherwise: 24304 bytes need more than 48608 free without it.
    const std::int32_t free = FreeSpaceOn(s.dos, DriveOf(s.dos, name1));
    const std::int64_t needed =
        k.swapFlag(swap_flag::kSingleFile) ? swapBytes : std::int64_t{2} * swapBytes;
    const bool sufficient = free > needed;
    d.set(kernel_data::diskSpaceSufficient, sufficient ? 1 : 0);
    if (!sufficient) {
        return SetUpResult::Refused;
    }
    return swapOutOrRelease(s);
}

void InitialSwapOut(Machine& machine, Registers& r) {
    Kernel k(machine, r.cs);
    View& d = k.data();
    const Client dos(machine, r);
    const std::uint32_t total = d.get(kernel_data::SwapBytes);
    const std::uint16_t handle = d.get(kernel_data::SwapHandle);
    bool ok = true;
    if (d.get(kernel_data::emsChosen) == 1) {
        const platform::Linear frame = FarPtr{d.get(kernel_data::EmsFrame), 0}.linear();
        ok = EmsSavePageMap(dos, handle);
        std::uint32_t left = total;
        // The caller's page map is saved before this loop and put back after it, finished or not.
        // Each logical page is mapped into the frame in turn and filled with up to kEmsPageBytes;
        // the first mapping failure stops the loop, and bytesLeft then shows what was not copied.
        for (std::uint16_t page = 0; ok && left > 0; ++page) {
            if (!EmsMapPage(dos, handle, page)) {
                ok = false;
                break;
            }
            const std::uint32_t n = std::min<std::uint32_t>(kEmsPageBytes, left);
            std::vector<std::uint8_t> bytes(n);
            machine.memory().read(k.regionLinear() + std::uint32_t{page} * kEmsPageBytes, bytes);
            machine.memory().write(frame, bytes);
            left -= n;
            d.set(kernel_data::bytesLeft, left);
        }
        EmsRestorePageMap(dos, handle);
    } else if (k.swapFlag(swap_flag::kXms)) {
        const FarPtr record = k.at(kernel_data::XmsMoveRecord.offset);
        // The move length is rounded up to even, so 24305 becomes 24306. The move record lives in
        // the kernel segment, which is why DS is set to that segment for the call.
        SetXmsMove(machine.memory(), record, (total + 1) & ~1u, 0,
                   XmsAddress(k.at(k.regionStart())), handle, 0);
        Registers x = dos.base();
        x.ds = k.segment();
        ok = XmsMove(Client(machine, x), d.get(kernel_data::xmsEntry), record);
    } else {
        const FarPtr name1 = k.at(kernel_data::SwapFileName1.offset);
        // Attributes on both names are cleared first, so an older hidden or read-only file does
        // not block the create; only name1 is written here.
        dos.setAttributes(k.at(kernel_data::SwapFileName2.offset), 0);
        dos.setAttributes(name1, 0);
        const Result<> created = dos.create(name1, d.get(kernel_data::SwapFileAttr));
        ok = static_cast<bool>(created);
        if (ok) {
            d.set(kernel_data::fileHandle, created.value);
            std::uint32_t done = 0;
            while (ok && done < total) {
                const auto n =
                    static_cast<std::uint16_t>(std::min<std::uint32_t>(kDiskChunk, total - done));
                // Each chunk steps the segment by done / 16 and keeps the offset at the region
                // start, so the second chunk is at kernel segment + 0x800.
                const FarPtr chunk{static_cast<std::uint16_t>(k.segment() + done / 16),
                                   k.regionStart()};
                const Result<> written = dos.write(created.value, chunk, n);
                ok = written && written.value == n;
                done += n;
            }
            dos.close(created.value);
            if (!ok) {
                // A swap file that does not hold the whole image is of no use to anyone.
                dos.setAttributes(name1, 0);
                dos.remove(name1);
            }
        }
    }
    if (ok) {
        d.set(kernel_data::SwapActive, 1);
        d.set(kernel_data::SwapReady, 1);
    }
    // The interrupt vector table is copied into the kernel whatever the outcome of the copy.
    std::vector<std::uint8_t> table(kernel_data::SavedVectorTable.length);
    machine.memory().read(0, table);
    machine.memory().write(k.at(kernel_data::SavedVectorTable.offset).linear(), table);
    r.setAl(ok ? 1 : 0);
}

void StayResidentKernelOnly(Machine& machine, Registers& r) {
    const Kernel k(machine, r.cs);
    // The word argument lies above the 4-byte far return address, and only its low byte is used,
    // as the exit code.
    const std::uint16_t argument =
        machine.memory().read16(FarPtr{r.ss, static_cast<std::uint16_t>(r.sp + 4)});
    const std::uint16_t psp = k.data().get(kernel_data::programPsp);
    const std::uint16_t resident = ResidentParagraphs(k);
    // The memory above the resident block goes to the next program, whose code would cover
    // ours on a PC; here nothing would, so ours goes, and what is left of the program there
    // (in its swap storage now) can never be reached by mistake.
    const std::uint16_t end = platform::dos::Psp(machine.memory(), psp).topOfMemory();
    const std::uint32_t from = FarPtr{static_cast<std::uint16_t>(psp + resident), 0}.linear();
    machine.memory().fill(from, FarPtr{end, 0}.linear() - from, kCodeFiller);
    Registers keep = r;
    // DOS function 31h ends the program with AL as its exit code and keeps DX paragraphs from the
    // PSP.
    keep.ax = static_cast<std::uint16_t>(0x3100 | (argument & 0xFF));
    keep.dx = resident;
    machine.interrupt(0x21, keep);
}

} // namespace popup::kernel
