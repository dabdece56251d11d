/*
 * Lets the program run the command processor while most of its own memory is swapped out to EMS,
 * XMS or a disk file. StartExecSwap clears the reservation flags and chains an exit hook.
 * SwapAndRun reserves storage through ReserveShellSwap, builds the COMSPEC path and a "/C command"
 * tail below the caller's stack, exchanges the runtime's vectors, and far-calls RunSwappedCore.
 * RunSwappedCore copies everything it needs into the core's own variables, swaps the region out,
 * shrinks the memory block, runs DOS exec, grows the block back and swaps the region in.
 * SwapAndRun then restores its state and frees the storage; the exit hook frees any reservation
 * still held when the program ends.
 */
#include "popup/exec_swap.h"

#include <algorithm>

#include "platform/dos_interface/layout.h"
#include "platform/dos_interface/names.h"
#include "popup/kernel/memory_access.h"
#include "popup/kernel/swap_exchange.h"
#include "popup/runtime.h"

namespace popup {

namespace {

// Disk transfers are split into 32 KB pieces because the DOS read and write counts are 16-bit;
// regionChunk starts each piece at offset 0 of its own segment.
constexpr std::uint16_t kDiskChunk = 32768;
constexpr std::uint8_t kOpenPrivate = 0x92; // read/write, deny all, not inherited
constexpr std::size_t kMaxSwapFileName = 79;
constexpr std::size_t kMaxProgramPath = 63;
constexpr std::size_t kMaxCommandTail = 126;
constexpr std::size_t kMaxEnvironmentValue = 127;

// Stored in the core so swapOut knows where to send the region without reading the program's data.
enum Medium : std::uint8_t { kNone = 0, kEms = 1, kXms = 2, kDisk = 3 };

// Signed, so it is negative when a lies below b; ReserveShellSwap treats any result of 0 or less
// as nothing to swap.
std::int32_t linearDifference(FarPtr a, FarPtr b) {
    return static_cast<std::int32_t>(a.linear()) - static_cast<std::int32_t>(b.linear());
}

std::uint16_t kilobytes(std::uint32_t bytes) {
    // Rounds up, so 1 byte needs 1 KB and 1025 bytes need 2 KB.
    return static_cast<std::uint16_t>((bytes + 1023) / 1024);
}

bool isCdRom(const Client& dos, std::uint8_t driveIndex) {
    Registers r = dos.base();
    r.ax = 0x1500;
    r.bx = 0;
    // The first query reports a count in BX; a count of 0 means no drive can be a CD-ROM.
    if (dos.interrupt(0x2F, r).bx == 0) {
        return false;
    }
    r = dos.base();
    r.ax = 0x150B;
    r.cx = driveIndex;
    r.bx = 0;
    r = dos.interrupt(0x2F, r);
    // For the second query the drive index counts from 0 for A; both a nonzero AX and that BX
    // value are required.
    return r.ax != 0 && r.bx == 0xADAD;
}

// Each swap routine runs through the core's memory and variables only.
struct Core {
    Machine& machine;
    View v;
    std::uint16_t segment() const { return v.base().segment; }
    FarPtr at(std::uint16_t offset) const { return {segment(), offset}; }
    FarPtr regionStart() const {
        // The region starts a fixed number of paragraphs (image::kShellSwapRegion) above the PSP
        // segment saved in the core.
        return {static_cast<std::uint16_t>(v.get(core::psp) + image::kShellSwapRegion), 0};
    }
    FarPtr regionChunk(std::uint32_t bytes) const {
        // Each 16 bytes is one paragraph: an offset of 32768 bytes moves the segment up 0x800 and
        // leaves the offset at 0, so a 32 KB transfer never crosses the end of a segment.
        return {static_cast<std::uint16_t>(regionStart().segment + bytes / 16), 0};
    }
    [[noreturn]] void fatal(const Client& dos) const {
        // The kernel is rebuilt from the segment saved in the core, because the program's data may
        // be swapped out when this runs.
        kernel::Kernel k(machine, v.get(core::kernelSegment));
        kernel::FatalSwapStop(k, dos);
    }
};

// Sends the region to the swap storage; false when nothing reached it.
bool swapOut(Core& c, const Client& dos) {
    View& v = c.v;
    const std::uint32_t total = v.get(core::swapSize);
    // bytesLeft starts at the full size and falls after each piece is copied.
    v.set(core::bytesLeft, total);
    switch (v.get(core::medium)) {
    case kEms: {
        const std::uint16_t handle = v.get(core::handle);
        const platform::Linear frame = FarPtr{v.get(core::emsFrame), 0}.linear();
        // The page map saved here is put back on a failed mapping, or by swapIn once the region
        // has been read back.
        EmsSavePageMap(dos, handle);
        std::uint32_t left = total;
        // Each page is mapped into the frame and the next slice of the region copied through it;
        // the last slice may be shorter than kEmsPageBytes.
        for (std::uint16_t page = 0; left > 0; ++page) {
            if (!EmsMapPage(dos, handle, page)) {
                EmsRestorePageMap(dos, handle);
                return false;
            }
            const std::uint32_t n = std::min<std::uint32_t>(kEmsPageBytes, left);
            c.machine.memory().copy(c.regionStart().linear() + std::uint32_t{page} * kEmsPageBytes,
                                    frame, n);
            left -= n;
            v.set(core::bytesLeft, left);
        }
        // emsWritten tells swapIn to read the region back from EMS.
        v.setFlag(core::emsWritten, true);
        return true;
    }
    case kXms:
        // The XMS move length must be even, so an odd size is rounded up: 4097 becomes 4098. The
        // source is handle 0 with the real-mode address of the region, and the destination is the
        // reserved handle at offset 0.
        SetXmsMove(c.machine.memory(), c.at(core::moveRecord.offset), (total + 1) & ~1u, 0,
                   XmsAddress(c.regionStart()), v.get(core::handle), 0);
        // A move the driver refused stored nothing: nothing may run over the image then.
        if (!XmsMove(dos, v.get(core::xmsEntry), c.at(core::moveRecord.offset))) {
            return false;
        }
        v.setFlag(core::xmsWritten, true);
        return true;
    case kDisk: {
        const std::uint16_t handle = v.get(core::fileHandle);
        // The file is rewound so it always holds the region from its first byte, where swapIn
        // reads it back.
        if (!dos.seek(handle, Origin::Start, 0)) {
            return false;
        }
        for (std::uint32_t done = 0; done < total;) {
            const auto n =
                static_cast<std::uint16_t>(std::min<std::uint32_t>(kDiskChunk, total - done));
            const Result<> written = dos.write(handle, c.regionChunk(done), n);
            // A short write, such as on a full disk, counts as failure just as an error does.
            if (!written || written.value != n) {
                return false;
            }
            done += n;
            v.set(core::bytesLeft, total - done);
        }
        // A closed duplicate brings the directory entry up to date; the file stays open.
        if (const Result<> copy = dos.duplicate(handle); copy) {
            dos.close(copy.value);
        }
        return true;
    }
    default:
        return false;
    }
}

// Brings the region back from the swap storage; failing here leaves no program to return to.
void swapIn(Core& c, const Client& dos) {
    View& v = c.v;
    const std::uint32_t total = v.get(core::swapSize);
    v.set(core::bytesLeft, total);
    // swapOut sets at most one of the two flags; when neither is set, the region is read back from
    // the file.
    if (v.flag(core::emsWritten)) {
        const std::uint16_t handle = v.get(core::handle);
        const platform::Linear frame = FarPtr{v.get(core::emsFrame), 0}.linear();
        std::uint32_t left = total;
        for (std::uint16_t page = 0; left > 0; ++page) {
            if (!EmsMapPage(dos, handle, page)) {
                c.fatal(dos);
            }
            const std::uint32_t n = std::min<std::uint32_t>(kEmsPageBytes, left);
            c.machine.memory().copy(
                frame, c.regionStart().linear() + std::uint32_t{page} * kEmsPageBytes, n);
            left -= n;
            v.set(core::bytesLeft, left);
        }
        // Puts back the page map swapOut saved before its first mapping.
        EmsRestorePageMap(dos, handle);
        return;
    }
    if (v.flag(core::xmsWritten)) {
        SetXmsMove(c.machine.memory(), c.at(core::moveRecord.offset), (total + 1) & ~1u,
                   v.get(core::handle), 0, 0, XmsAddress(c.regionStart()));
        if (!XmsMove(dos, v.get(core::xmsEntry), c.at(core::moveRecord.offset))) {
            c.fatal(dos);
        }
        return;
    }
    const std::uint16_t handle = v.get(core::fileHandle);
    // Every disk failure here, seeking included, stops the program through fatal.
    if (!dos.seek(handle, Origin::Start, 0)) {
        c.fatal(dos);
    }
    for (std::uint32_t done = 0; done < total;) {
        const auto n =
            static_cast<std::uint16_t>(std::min<std::uint32_t>(kDiskChunk, total - done));
        const Result<> got = dos.read(handle, c.regionChunk(done), n);
        if (!got || got.value != n) {
            c.fatal(dos);
        }
        done += n;
        v.set(core::bytesLeft, total - done);
    }
}

// The runtime's saved vectors and the live ones change places.
void exchangeRuntimeVectors(const Client& dos, View& data) {
    // For each slot, the live vector is read, the saved one installed, and the live one stored in
    // the slot. A second call therefore restores the first state, which SwapAndRun relies on
    // around the core call.
    for (std::uint16_t i = 0; i < program_data::SaveInt.size(); ++i) {
        const FarPtr live = dos.vector(kRuntimeVectors[i]);
        dos.setVector(kRuntimeVectors[i], data.get(program_data::SaveInt[i]));
        data.set(program_data::SaveInt[i], live);
    }
}

} // namespace

// With every reservation flag clear, ReserveShellSwap can reserve storage. The previous exit
// procedure is kept in execSwapPreviousExit, which the hook puts back.
void StartExecSwap(View& data, Segments segments) {
    data.setFlag(program_data::emsReserved, false);
    data.setFlag(program_data::xmsReserved, false);
    data.setFlag(program_data::diskReserved, false);
    ChainExitProcedure(data, segments.routine(image::kExecSwapExitHook),
                       program_data::execSwapPreviousExit);
}

// The letter is upper-cased, and real starts as that letter. Function 32h returns the drive's
// parameter block in DS:BX, or AL 0xFF when the drive has none.
int ClassifyDrive(const Client& dos, char letter, char& real) {
    letter = platform::dos::upperCase(letter);
    real = letter;
    if (letter < 'A' || letter > 'Z') {
        return kUnknownDrive;
    }
    const auto index = static_cast<std::uint8_t>(letter - 'A');
    Memory& m = dos.memory();
    Registers r = dos.base();
    r.ax = 0x3200;
    r.setDl(static_cast<std::uint8_t>(index + 1));
    r = dos.interrupt(0x21, r);
    if (r.al() == 0xFF) {
        Registers n = dos.base();
        n.ax = 0xEF01;
        n.es = 0;
        n.si = 0;
        n = dos.interrupt(0x21, n);
        // A null table pointer means the drive cannot be classified.
        if (n.es == 0 && n.si == 0) {
            return kUnknownDrive;
        }
        // The table has one byte per drive, indexed from A as 0; either of the low two bits set
        // marks a network drive.
        if ((m.read8(FarPtr{n.es, static_cast<std::uint16_t>(n.si + index)}) & 0x03) != 0) {
            return kNetworkDrive;
        }
        return isCdRom(dos, index) ? kCdRomDrive : kUnknownDrive;
    }
    namespace field = platform::dos::dpb_field;
    const platform::dos::DriveParameterBlock dpb(m, FarPtr{r.ds, r.bx});
    // The parameter block's layout changed with DOS 4, so the version chooses which fields to
    // read.
    const bool dos4 = dos.version().major >= 4;
    const std::uint8_t media = dpb.get(dos4 ? field::media : field::mediaBeforeDos4);
    const std::uint16_t sectorsPerFat =
        dos4 ? dpb.get(field::sectorsPerFat) : dpb.get(field::sectorsPerFatBeforeDos4);
    const std::uint16_t highestCluster = dpb.get(field::highestCluster);
    const std::uint8_t drive = dpb.get(field::drive);
    // The block describes a different drive than the one asked for. real is set to that drive's
    // letter, which IsFloppyDrive then follows.
    if (drive != index) {
        real = static_cast<char>('A' + drive);
        return kAnotherDrive;
    }
    if (dpb.get(field::fatCount) == 1) {
        return kSingleFatDrive;
    }
    if (media == 0xF8) {
        return kFixedDisk;
    }
    // This test comes before the floppy sizes, so a media byte of 0xFC or above with a FAT size
    // other than 2 never reaches the switch below.
    if (media >= 0xFC && sectorsPerFat != 2) {
        return kEarlyFormatDrive;
    }
    if (media >= 0xF9) {
        switch (highestCluster) {
        case 0x0163:
            return kFloppy360K;
        case 0x02CA:
        case 0x058F:
            return kFloppy720K;
        case 0x0944:
            return kFloppy1200K;
        default:
            return kOtherFloppy;
        }
    }
    if (media == 0xF0 && highestCluster == 0x0B20) {
        return kFloppy1440K;
    }
    return isCdRom(dos, index) ? kCdRomDrive : kOtherDrive;
}

bool IsFloppyDrive(const Client& dos, char letter) {
    char real = letter;
    int cls = ClassifyDrive(dos, letter, real);
    // A drive that stands for another is followed, each letter once.
    for (int hops = 0; cls == kAnotherDrive && hops < 26; ++hops) {
        letter = real;
        cls = ClassifyDrive(dos, letter, real);
    }
    // This range test needs the floppy classes to lie between kFloppy360K and kOtherFloppy in the
    // enumeration.
    return cls >= kFloppy360K && cls <= kOtherFloppy;
}

bool CreateShellSwapFile(const Client& dos, View& data, std::uint16_t& handle) {
    const FarPtr name = data.at(program_data::swapFileName);
    // Clears the attributes of any leftover file of that name so that they do not make create
    // fail.
    dos.setAttributes(name, 0);
    const Result<> created = dos.create(
        name, data.flag(program_data::ShellSwapHidden) ? kernel::kHiddenSwapFileAttr : 0);
    if (!created) {
        return false;
    }
    // The file is closed and reopened with kOpenPrivate so that it is held deny-all and is not
    // inherited by the program exec runs.
    if (!dos.close(created.value)) {
        return false;
    }
    const Result<> opened = dos.open(name, kOpenPrivate);
    if (!opened) {
        return false;
    }
    handle = opened.value;
    return true;
}

bool ReserveShellSwap(const Client& dos, View& data, FarPtr heapTop,
                      std::string_view swapFileName) {
    // Only one reservation is held at a time; a second call while one is held fails.
    if (data.flag(program_data::emsReserved) || data.flag(program_data::xmsReserved) ||
        data.flag(program_data::diskReserved)) {
        return false;
    }
    const Segments segments = Segments::fromData(data.base().segment);
    // The size runs from the start of the swap region up to heapTop; a heapTop at or below the
    // region leaves nothing to swap.
    const std::int32_t size = linearDifference(heapTop, segments.shellSwapRegionStart());
    if (size <= 0) {
        return false;
    }
    data.set(program_data::swapSize, static_cast<std::uint32_t>(size));
    const FarPtr xms = data.get(program_data::XmsDriverEntry);
    std::uint16_t total = 0;
    std::uint16_t largest = 0;
    // XMS wins over EMS unless ShellSwapPreferEms is set, when a driver exists, the query succeeds
    // and the largest free block holds the size in kilobytes.
    const bool xmsPreferred = !data.flag(program_data::ShellSwapPreferEms) && !xms.isNull() &&
                              XmsFreeSpace(dos, xms, total, largest) == 0 &&
                              largest >= kilobytes(static_cast<std::uint32_t>(size));
    if (data.flag(program_data::ShellSwapEmsAllowed) &&
        ExpandedMemoryPresent(dos, data.at(program_data::scratch), dos.version().word()) &&
        !xmsPreferred) {
        if (const std::uint16_t frame = EmsFrameSegment(dos); frame != 0) {
            // The size is rounded up to 16384-byte pages: 40000 bytes need 3 pages.
            const auto pages = static_cast<std::uint16_t>((size + 16383) / 16384);
            const std::uint16_t handle = EmsAllocate(dos, pages);
            if (handle != kNoEmsHandle) {
                data.set(program_data::emsFrame, frame);
                data.set(program_data::storageHandle, handle);
                data.setFlag(program_data::emsReserved, true);
                return true;
            }
        }
    }
    // XMS is tried when EMS was not chosen or could not be had; the allocation itself reports
    // whether the size fits.
    if (data.flag(program_data::ShellSwapXmsAllowed) && !xms.isNull()) {
        std::uint16_t handle = 0;
        if (XmsAllocate(dos, xms, kilobytes(static_cast<std::uint32_t>(size)), handle) == 0) {
            data.set(program_data::storageHandle, handle);
            data.setFlag(program_data::xmsReserved, true);
            return true;
        }
    }
    // The disk comes last, and an empty file name rules it out.
    if (swapFileName.empty()) {
        return false;
    }
    data.setAsciiz(program_data::swapFileName, swapFileName);
    const char drive = DriveOf(dos, swapFileName);
    if (IsFloppyDrive(dos, drive)) {
        return false;
    }
    const std::int32_t free = FreeSpaceOn(dos, drive);
    std::uint16_t handle = 0;
    // Free space must exceed the size; an invalid drive reports -1 and fails this test.
    if (free > size && CreateShellSwapFile(dos, data, handle)) {
        data.set(program_data::fileHandle, handle);
        data.setFlag(program_data::diskReserved, true);
        return true;
    }
    return false;
}

// When the XMS release fails, its flag stays set, so a later call tries again. A swap file is
// closed, stripped of its attributes and deleted.
void FreeShellSwap(const Client& dos, View& data) {
    if (data.flag(program_data::emsReserved)) {
        EmsRelease(dos, data.get(program_data::storageHandle));
        data.setFlag(program_data::emsReserved, false);
    } else if (data.flag(program_data::xmsReserved)) {
        if (XmsRelease(dos, data.get(program_data::XmsDriverEntry),
                       data.get(program_data::storageHandle)) == 0) {
            data.setFlag(program_data::xmsReserved, false);
        }
    } else if (data.flag(program_data::diskReserved)) {
        dos.close(data.get(program_data::fileHandle));
        dos.setAttributes(data.at(program_data::swapFileName), 0);
        dos.remove(data.at(program_data::swapFileName));
        data.setFlag(program_data::diskReserved, false);
    }
}

void SwapAndRun(Machine& machine, Registers& r) {
    View data = ProgramData(machine.memory(), r.ds);
    Memory& m = machine.memory();
    const auto argument = [&](std::uint16_t offset) {
        // Reads a far pointer from the caller's stack: the command is at SP+14 and the swap file
        // name at SP+4.
        return m.readFar(FarPtr{r.ss, static_cast<std::uint16_t>(r.sp + offset)});
    };
    const std::string command = readCounted(m, argument(14));
    std::string swapFileName = readCounted(m, argument(4));
    swapFileName.resize(std::min(swapFileName.size(), kMaxSwapFileName));

    // The routine's own frame below its return address: the two strings for the core.
    Registers frame = r;
    // The path string is written at the new SP and the tail at SP+0x80, so each has 128 bytes: a
    // count byte plus at most 127 characters.
    frame.sp = static_cast<std::uint16_t>(frame.sp - 0x100);
    const Client dos(machine, frame);
    // The result stays kNoShellSwapStorage when nothing could be reserved.
    std::int16_t result = kNoShellSwapStorage;
    if (ReserveShellSwap(dos, data, data.get(program_data::HeapPtr), swapFileName)) {
        const Segments segments = Segments::fromData(r.ds);
        const std::string comspec = platform::dos::environmentVariable(
            m, platform::dos::Psp(m, segments.psp).environment(), "COMSPEC");
        const std::string path = comspec.substr(0, kMaxEnvironmentValue);
        // The tail is "/C " followed by the command, cut to 127 characters; an empty command
        // leaves the tail empty.
        const std::string tail = command.empty() ? std::string() : ("/C " + command).substr(0, 127);
        const FarPtr pathString{frame.ss, frame.sp};
        const FarPtr tailString{frame.ss, static_cast<std::uint16_t>(frame.sp + 0x80)};
        writeCounted(m, pathString, path);
        writeCounted(m, tailString, tail);

        const FarPtr heapEnd = data.get(program_data::HeapEnd);
        // HeapEnd is lowered to HeapPtr for the duration of the call and restored from heapEnd
        // afterwards.
        data.set(program_data::HeapEnd, data.get(program_data::HeapPtr));
        exchangeRuntimeVectors(dos, data);
        Registers call = frame;
        // With the far return address pushed on top, the core finds the tail pointer at SP+4 and
        // the path pointer at SP+8.
        machine.push16(call, pathString.segment);
        machine.push16(call, pathString.offset);
        machine.push16(call, tailString.segment);
        machine.push16(call, tailString.offset);
        call = dos.callFar(FarPtr{segments.core(), core::kRunSwappedCore}, call);
        // The AX the core leaves is taken as a signed 16-bit result.
        result = static_cast<std::int16_t>(call.ax);
        exchangeRuntimeVectors(dos, data);
        data.set(program_data::HeapEnd, heapEnd);
        FreeShellSwap(dos, data);
    }
    // The result is kept in DosError as well as returned in AX.
    data.set(program_data::DosError, static_cast<std::uint16_t>(result));
    r.ax = static_cast<std::uint16_t>(result);
}

void RunSwappedCore(Machine& machine, Registers& r) {
    Memory& m = machine.memory();
    // The core's variables live at offset 0 of the core routine's own code segment, outside the
    // region that is swapped out.
    Core c{machine, View(m, FarPtr{r.cs, 0})};
    View& v = c.v;
    View data = ProgramData(m, r.ds);
    // What the swap needs, copied below the region before any of it leaves.
    v.set(core::programPathArgument, m.readFar(FarPtr{r.ss, static_cast<std::uint16_t>(r.sp + 8)}));
    v.set(core::commandTailArgument, m.readFar(FarPtr{r.ss, static_cast<std::uint16_t>(r.sp + 4)}));
    v.set(core::callerStack, r.sssp());
    v.set(core::callerDs, r.ds);
    // Every value is copied while the program's data is still in memory; from swapOut on, the core
    // reads only these copies.
    v.set(core::swapSize, data.get(program_data::swapSize));
    v.set(core::handle, data.get(program_data::storageHandle));
    v.set(core::emsFrame, data.get(program_data::emsFrame));
    v.set(core::fileHandle, data.get(program_data::fileHandle));
    v.set(core::psp, Segments::fromData(r.ds).psp);
    v.set(core::xmsEntry, data.get(program_data::XmsDriverEntry));
    v.set(core::kernelSegment, data.get(program_data::KernelDataPointer).segment);
    v.set(core::medium, data.flag(program_data::emsReserved)    ? kEms
                        : data.flag(program_data::xmsReserved)  ? kXms
                        : data.flag(program_data::diskReserved) ? kDisk
                                                                : kNone);
    // kShellSwapFailed stays the result unless exec is reached.
    v.set(core::result, kShellSwapFailed);
    v.setFlag(core::emsWritten, false);
    v.setFlag(core::xmsWritten, false);
    const Client dos(machine, r);
    // Ctrl-Break and Ctrl-C do nothing meanwhile.
    const FarPtr iret = c.at(core::kIret);
    // This byte makes kIret a handler that returns at once, and both break vectors point at it
    // until the caller's code is back.
    m.write8(iret, 0xCF);
    v.set(core::savedInt1B, dos.vector(0x1B));
    v.set(core::savedInt23, dos.vector(0x23));
    dos.setVector(0x1B, iret);
    dos.setVector(0x23, iret);
    // The arguments go into the core's parameter area: their own place is about to be swapped out.
    v.setAsciiz(core::programPath,
                readCounted(m, v.get(core::programPathArgument)).substr(0, kMaxProgramPath));
    const std::string tail =
        readCounted(m, v.get(core::commandTailArgument)).substr(0, kMaxCommandTail);
    v.setCounted(core::commandTail, tail);
    // A carriage return follows the counted tail: for "/C dir" the count byte is 6, the characters
    // take bytes 1 to 6, and 0x0D is at byte 7.
    m.write8(v.at(core::commandTail) + static_cast<std::uint16_t>(1 + tail.size()), 0x0D);

    // If swapOut fails, the steps below are skipped and only the break vectors are put back,
    // leaving the failure result.
    if (swapOut(c, dos)) {
        // With the block shrunk to the core, on the core's own stack.
        const std::uint16_t psp = v.get(core::psp);
        v.set(core::savedDta, dos.dta());
        // The block's size is read from the memory control block one paragraph below the PSP so it
        // can be grown back after exec.
        v.set(core::blockSize, platform::dos::Mcb(m, static_cast<std::uint16_t>(psp - 1)).size());
        Registers own = r;
        own.ss = c.segment();
        own.sp = core::kStackTop;
        // SS:SP and DS are moved onto the core's segment, which stays in memory when the block is
        // shrunk.
        own.ds = c.segment();
        {
            Machine::Context context(machine, own);
            const Client core(machine, own);
            // The new size in paragraphs runs from the PSP up to the start of the region, freeing
            // the region for the program exec runs.
            const auto shrunk = static_cast<std::uint16_t>(c.regionStart().segment - psp);
            if (core.resizeBlock(psp, shrunk)) {
                View block(m, v.at(core::parameterBlock));
                // The exec parameter block holds the environment segment at offset 0, the tail
                // pointer at 2, and the two FCB pointers at 6 and 10.
                block.set(Field<std::uint16_t>{0}, platform::dos::Psp(m, psp).environment());
                block.set(Field<FarPtr>{2}, v.at(core::commandTail));
                block.set(Field<FarPtr>{6}, v.at(core::fcb1));
                block.set(Field<FarPtr>{10}, v.at(core::fcb2));
                Registers parse = core.base();
                // Function 2901h parses a file name from DS:SI into the FCB at ES:DI. The second
                // parse reuses the returned registers, so SI continues where the first parse
                // stopped.
                parse.ax = 0x2901;
                parse.si = static_cast<std::uint16_t>(core::commandTail.offset + 1);
                parse.es = c.segment();
                parse.di = core::fcb1.offset;
                parse = core.interrupt(0x21, parse);
                parse.ax = 0x2901;
                parse.es = c.segment();
                parse.di = core::fcb2.offset;
                core.interrupt(0x21, parse);
                Registers exec = core.base();
                exec.ax = 0x4B00;
                exec.dx = core::programPath.offset;
                exec.es = c.segment();
                exec.bx = core::parameterBlock.offset;
                exec = core.interrupt(0x21, exec);
                // With carry set, AX holds the exec error code; otherwise the result is 0.
                v.set(core::result, exec.carry() ? exec.ax : 0);
                // The block must be back to its old size before swapIn writes the region into it.
                if (!core.resizeBlock(psp, v.get(core::blockSize))) {
                    // Something stayed in the memory the program needs back.
                    c.fatal(core);
                }
            }
            // The command processor may have left its own DTA and break handlers behind.
            core.setDta(v.get(core::savedDta));
            // The break vectors are pointed at the core's handler again because the caller's own
            // handlers are still swapped out.
            core.setVector(0x1B, iret);
            core.setVector(0x23, iret);
            swapIn(c, core);
        }
    }
    // The caller's break handlers come back only now that its code is in memory again.
    dos.setVector(0x1B, v.get(core::savedInt1B));
    dos.setVector(0x23, v.get(core::savedInt23));
    data.set(program_data::DosError, v.get(core::result));
    r.ax = v.get(core::result);
}

void ExecSwapExitHook(Machine& machine, Registers& r) {
    // The program's segments are derived from CS minus image::kCode.
    const Segments segments{static_cast<std::uint16_t>(r.cs - image::kCode)};
    View data = ProgramData(machine.memory(), segments.data());
    // The previous exit procedure is reinstalled so the exit chain continues, and then any
    // reservation is freed.
    data.set(program_data::ExitProc, data.get(program_data::execSwapPreviousExit));
    FreeShellSwap(Client(machine, r), data);
}

} // namespace popup
