/*
 * Exchanges a resident program's image with whatever occupies its memory region when a popup is
 * entered and left, using EMS, XMS or disk files. SwapIn disables the mouse handler and serial
 * interrupts, shows a status row, marks the program's MCB as last, swaps the interrupt vector
 * table with a saved copy and then exchanges the image. SwapOut undoes the same steps in reverse
 * order. SwapActive and ImageInMemory in kernel data decide whether either does anything; without
 * swapping, only four vectors are saved and put back. A failed transfer ends in FatalSwapStop,
 * which never returns.
 */
#include "popup/kernel/swap_exchange.h"

#include <algorithm>

#include "platform/bios/data_area.h"
#include "platform/dos_interface/layout.h"
#include "popup/kernel/memory_access.h"

namespace popup::kernel {

namespace {

using platform::Linear;
namespace bda = platform::bios::bda;

// A multiple of 16, so each disk chunk starts on a paragraph boundary; 70000 bytes go as 32768,
// 32768 and 4464.
constexpr std::uint16_t kDiskChunk = 32768;
// The in-place exchanges step through a 2048-byte buffer, 128 paragraphs at a time.
constexpr std::uint16_t kBufferChunk = 2048;
constexpr std::uint8_t kLastBlock = 0x5A;
constexpr std::uint8_t kMiddleBlock = 0x4D;

// The region's chunk `paragraphs` paragraphs in: the segment advances, the offset stays.
FarPtr regionChunk(const Kernel& k, std::uint32_t paragraphs) {
    // The segment sum is truncated to 16 bits; 2048 paragraphs advances the address by 32 KB.
    return {static_cast<std::uint16_t>(k.segment() + paragraphs), k.regionStart()};
}

bool textMode(std::uint8_t mode) {
    return mode <= 3 || mode == 7;
}

void setCursor(const Client& dos, std::uint8_t page, std::uint16_t position) {
    Registers r = dos.base();
    r.ax = 0x0200;
    r.setBh(page);
    r.dx = position;
    dos.interrupt(0x10, r);
}

void writeCell(const Client& dos, std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
               std::uint16_t count) {
    Registers r = dos.base();
    // Function 09h writes the cell `count` times without moving the cursor, so callers set the
    // cursor before each cell.
    r.ax = static_cast<std::uint16_t>(0x0900 | character);
    r.setBh(page);
    r.setBl(attribute);
    r.cx = count;
    dos.interrupt(0x10, r);
}

// --- The exchange of each medium ---

void emsExchange(Kernel& k, const Client& dos) {
    View& d = k.data();
    const std::uint16_t handle = d.get(kernel_data::SwapHandle);
    const Linear frame = FarPtr{d.get(kernel_data::EmsFrame), 0}.linear();
    // The caller's EMS mapping is saved under the swap handle and restored on every path out.
    if (!EmsSavePageMap(dos, handle)) {
        FatalSwapStop(k, dos);
    }
    std::uint32_t left = d.get(kernel_data::SwapBytes);
    // Logical page N pairs with the region's Nth 16 KB; 40000 bytes take pages 0, 1 and 2 with
    // 16384, 16384 and 7232 bytes.
    for (std::uint16_t page = 0; left > 0; ++page) {
        if (!EmsMapPage(dos, handle, page)) {
            // Part of the region holds one image and part the other: neither program can run.
            d.set(kernel_data::SwapErrorCode, 4);
            EmsRestorePageMap(dos, handle);
            // FatalSwapStop never returns, so the loop never goes on with an unmapped page.
            FatalSwapStop(k, dos);
        }
        const std::uint32_t n = std::min<std::uint32_t>(kEmsPageBytes, left);
        // The exchange swaps both ways in one pass, so the same code serves swapping in and out.
        k.memory().exchange(k.regionLinear() + Linear{page} * kEmsPageBytes, frame, n);
        left -= n;
        d.set(kernel_data::bytesLeft, left);
    }
    EmsRestorePageMap(dos, handle);
}

bool xmsMove(Kernel& k, const Client& dos, std::uint32_t length, std::uint16_t fromHandle,
             std::uint32_t from, std::uint16_t toHandle, std::uint32_t to) {
    const FarPtr record = k.at(kernel_data::XmsMoveRecord.offset);
    SetXmsMove(k.memory(), record, length, fromHandle, from, toHandle, to);
    Registers r = dos.base();
    r.ds = k.segment();
    // The driver is reached through a Client whose base registers carry DS equal to the kernel
    // segment.
    return XmsMove(Client(dos.machine(), r), k.data().get(kernel_data::xmsEntry), record);
}

void xmsTwoImageExchange(Kernel& k, const Client& dos) {
    View& d = k.data();
    // XMS moves need an even length, so 40001 becomes 40002; the block holds one image at offset 0
    // and one at `length`.
    const std::uint32_t length = (d.get(kernel_data::SwapBytes) + 1) & ~1u;
    const std::uint16_t handle = d.get(kernel_data::SwapHandle);
    const std::uint32_t region = XmsAddress(k.at(k.regionStart()));
    const bool upperOut = k.swapFlag(swap_flag::kUpperXmsImage);
    // The foreground goes to the free half; the image comes in from the other.
    const std::uint32_t out = upperOut ? 0 : length;
    const std::uint32_t in = upperOut ? length : 0;
    // The region is written out before the other image is read over it; in the other order its
    // contents would be lost.
    if (!xmsMove(k, dos, length, 0, region, handle, out) ||
        !xmsMove(k, dos, length, handle, in, 0, region)) {
        FatalSwapStop(k, dos);
    }
    // A set flag means the waiting image is in the upper half; it now lies in the half just
    // written, so the flag flips.
    k.setSwapFlag(swap_flag::kUpperXmsImage, !upperOut);
}

void diskTwoFileExchange(Kernel& k, const Client& dos) {
    View& d = k.data();
    const FarPtr name1 = k.at(kernel_data::SwapFileName1.offset);
    const FarPtr name2 = k.at(kernel_data::SwapFileName2.offset);
    const std::uint32_t total = d.get(kernel_data::SwapBytes);
    // Error code 5 is recorded first; FatalSwapStop does not return, so nothing after a fail()
    // call runs.
    const auto fail = [&] {
        d.set(kernel_data::SwapErrorCode, 5);
        FatalSwapStop(k, dos);
    };
    // Each chunk of the region through DOS, until `transfer` is short or fails.
    const auto chunks = [&](std::uint16_t handle, bool writing) {
        std::uint32_t done = 0;
        while (done < total) {
            const auto n =
                static_cast<std::uint16_t>(std::min<std::uint32_t>(kDiskChunk, total - done));
            // Every chunk but the last is 32768 bytes, so done / 16 is exact: the second chunk
            // starts 2048 paragraphs in.
            const FarPtr at = regionChunk(k, done / 16);
            const Result<> result = writing ? dos.write(handle, at, n) : dos.read(handle, at, n);
            // A short count is handled like a DOS error.
            if (!result || result.value != n) {
                fail();
            }
            done += n;
            d.set(kernel_data::bytesLeft, total - done);
        }
    };
    // The region goes into a new file under the second name before the first file is read over it.
    const Result<> created = dos.create(name2, d.get(kernel_data::SwapFileAttr));
    if (!created) {
        fail();
    }
    d.set(kernel_data::fileHandle, created.value);
    chunks(created.value, true);
    dos.close(created.value);
    const Result<> opened = dos.open(name1, 0x00);
    if (!opened) {
        fail();
    }
    d.set(kernel_data::fileHandle, opened.value);
    chunks(opened.value, false);
    dos.close(opened.value);
    // Attributes are cleared so a read-only file cannot block the delete or rename; afterwards the
    // first name holds the image just written.
    dos.setAttributes(name1, 0);
    dos.remove(name1);
    dos.setAttributes(name2, 0);
    dos.rename(name2, name1);
    dos.setAttributes(name1, d.get(kernel_data::SwapFileAttr));
}

void exchangeImage(Kernel& k, Registers& kernelStack) {
    // DS is the kernel segment while the medium's code runs and the program's data segment
    // afterwards; the caller sees both changes through kernelStack.
    kernelStack.ds = k.segment();
    const Client dos(k.machine(), kernelStack);
    // EMS takes precedence over XMS, and XMS over disk; kSingleFile selects the in-place routines,
    // far-called so that they run with CS in the kernel segment.
    if (k.swapFlag(swap_flag::kEms)) {
        emsExchange(k, dos);
    } else if (k.swapFlag(swap_flag::kXms)) {
        if (k.swapFlag(swap_flag::kSingleFile)) {
            dos.callFar(k.at(kernel_segment::kSingleBlockXmsExchange), dos.base());
        } else {
            xmsTwoImageExchange(k, dos);
        }
    } else if (k.swapFlag(swap_flag::kSingleFile)) {
        dos.callFar(k.at(kernel_segment::kSingleFileExchange), dos.base());
    } else {
        diskTwoFileExchange(k, dos);
    }
    kernelStack.ds = k.data().get(kernel_data::programDataSegment);
}

// --- Serial ports ---

std::uint16_t serialBase(const Kernel& k, int port) {
    return platform::bios::BiosDataReader(k.memory())
        .get(bda::serialBase[static_cast<std::uint16_t>(port)]);
}

FarPtr serialState(const Kernel& k, int port) {
    // Two bytes per port: the saved enable register, then a byte whose value FFh excludes the
    // port.
    return k.at(static_cast<std::uint16_t>(kernel_data::SerialPortState.offset + 2 * port));
}

void quietSerialPorts(Kernel& k) {
    auto& ports = k.machine().ports();
    for (int port = 0; port < 4; ++port) {
        const std::uint16_t base = serialBase(k, port);
        const FarPtr state = serialState(k, port);
        if (base == 0 || k.memory().read8(state + 1) == 0xFF) {
            continue;
        }
        // base + 1 is the UART's interrupt enable register; a saved 0 makes restore leave the port
        // alone.
        const std::uint8_t enable = ports.in8(static_cast<std::uint16_t>(base + 1));
        k.memory().write8(state, enable);
        if (enable != 0) {
            ports.out8(static_cast<std::uint16_t>(base + 1), 0);
            // Reading data, interrupt identification, line status and modem status clears causes
            // already pending.
            for (const std::uint16_t reg : {0, 2, 5, 6}) {
                ports.in8(static_cast<std::uint16_t>(base + reg));
            }
        }
    }
}

void restoreSerialPorts(Kernel& k) {
    for (int port = 0; port < 4; ++port) {
        const std::uint8_t saved = k.memory().read8(serialState(k, port));
        if (saved != 0) {
            k.machine().ports().out8(static_cast<std::uint16_t>(serialBase(k, port) + 1), saved);
        }
    }
}

// The vector table and SavedVectorTable change places, with interrupts disabled throughout.
void exchangeVectorTables(Kernel& k) {
    // Linear 0 is the vector table; one exchange both saves the live table and installs the stored
    // one.
    k.memory().exchange(0, k.at(kernel_data::SavedVectorTable.offset).linear(),
                        kernel_data::SavedVectorTable.length);
}

// Ctrl-Break and Ctrl-C do nothing and a critical error fails the DOS call.
void guardVectors(Kernel& k, const Client& dos) {
    dos.setVector(0x1B, k.at(kernel_segment::kBareIret));
    dos.setVector(0x23, k.at(kernel_segment::kBareIret));
    dos.setVector(0x24, k.at(kernel_segment::kCriticalErrorHandler));
}

constexpr std::uint8_t kPreResidentVectors[] = {0x1B, 0x23, 0x24, 0x3F};

Registers popupRegisters(Kernel& k, const Registers& kernelStack) {
    View& d = k.data();
    // RequestedPopup counts from 1: value 1 selects PopupStack[0].
    const int index = d.get(kernel_data::RequestedPopup) - 1;
    Registers r = kernelStack;
    const FarPtr stack = d.get(kernel_data::PopupStack[static_cast<std::uint16_t>(index)]);
    r.ss = stack.segment;
    r.sp = stack.offset;
    r.ds = d.get(kernel_data::programDataSegment);
    return r;
}

} // namespace

void TestCommandInterpreter(Kernel& k, std::uint16_t interruptedPsp) {
    Memory& m = k.memory();
    std::uint16_t segment = k.data().get(kernel_data::firstMcb);
    std::uint16_t innermost = 0;
    // A chain longer than memory has blocks is broken; stop rather than walk in circles.
    for (int blocks = 0; blocks < 0xA000; ++blocks) {
        const platform::dos::Mcb mcb(m, segment);
        // The walk stops at the last block, which is not examined, or at any block that is not a
        // middle block.
        if (mcb.type() != kMiddleBlock) {
            break;
        }
        const std::uint16_t owner = mcb.owner();
        // A block that owns itself and whose PSP names itself as parent is taken as a command
        // interpreter; the last one found is kept.
        if (owner == mcb.block() && platform::dos::Psp(m, owner).parent() == owner) {
            innermost = owner;
        }
        segment = mcb.next();
    }
    k.setSwapFlag(swap_flag::kOverCommandProcessor, innermost != 0 && innermost == interruptedPsp);
}

std::optional<Registers> SwapIn(Kernel& k, Registers& kernelStack) {
    View& d = k.data();
    const Client dos(k.machine(), kernelStack);
    TestCommandInterpreter(k, k.work().get(kernel_segment::interruptedPsp));
    if (d.get(kernel_data::SwapActive) == 0) {
        // Not resident yet: the whole program is in memory.
        View saved(k.memory(), k.at(0));
        for (std::uint16_t i = 0; i < 4; ++i) {
            saved.set(kernel_segment::preResidentVectors[i], dos.vector(kPreResidentVectors[i]));
        }
        guardVectors(k, dos);
        d.set(kernel_data::kernelStackTop, kernelStack.sp);
        return popupRegisters(k, kernelStack);
    }
    // The swap goes ahead only when it is ready and the image is out of memory; otherwise no popup
    // registers are returned.
    if (d.get(kernel_data::SwapReady) != 1 || d.get(kernel_data::ImageInMemory) != 0x00) {
        return std::nullopt;
    }
    if (k.swapFlag(swap_flag::kMouseDriver)) {
        // Function 14h with mask 0 and a null handler disables the user handler and returns the
        // old mask in CX and address in ES:DX, which SwapOut reinstalls.
        Registers r = dos.base();
        r.ax = 0x0014;
        r.cx = 0;
        r.es = 0;
        r.dx = 0;
        r = dos.interrupt(0x33, r);
        d.set(kernel_data::savedMouseHandler[0], r.dx);
        d.set(kernel_data::savedMouseHandler[1], r.es);
        d.set(kernel_data::savedMouseHandler[2], r.cx);
    }
    const bool messages = d.get(kernel_data::SwapMessagesOn) != 0;
    if (messages) {
        ShowMessageRow(k, dos, kernel_data::swappingInMessage);
    }
    if (k.swapFlag(swap_flag::kQuietSerialPorts)) {
        quietSerialPorts(k);
    }
    d.set(kernel_data::ImageInMemory, 0xFF);
    platform::dos::Mcb mcb(k.memory(), d.get(kernel_data::programMcb));
    View work = k.work();
    // The MCB's type and size are kept in the work area for SwapOut to put back.
    work.set(kernel_segment::savedMcbType, mcb.type());
    work.set(kernel_segment::savedMcbSize, mcb.size());
    mcb.setType(kLastBlock);
    mcb.setSize(d.get(kernel_data::TsrBlockParagraphs));
    // The tables change before guardVectors, so the guard handlers go into the live table, not the
    // saved copy.
    exchangeVectorTables(k);
    guardVectors(k, dos);
    d.set(kernel_data::kernelStackTop, kernelStack.sp);
    exchangeImage(k, kernelStack);
    if (messages) {
        RestoreMessageRow(k, dos);
    }
    return popupRegisters(k, kernelStack);
}

void SwapOut(Kernel& k, const Registers& kernelStack) {
    View& d = k.data();
    Registers r = kernelStack;
    const Client dos(k.machine(), r);
    if (d.get(kernel_data::SwapActive) == 0) {
        const View saved(k.memory(), k.at(0));
        for (std::uint16_t i = 0; i < 4; ++i) {
            dos.setVector(kPreResidentVectors[i], saved.get(kernel_segment::preResidentVectors[i]));
        }
        return;
    }
    if (d.get(kernel_data::ImageInMemory) != 0xFF) {
        return;
    }
    const bool messages = d.get(kernel_data::SwapMessagesOn) != 0;
    if (messages) {
        ShowMessageRow(k, dos, kernel_data::swappingOutMessage);
    }
    // The reverse of SwapIn: the image goes first, then the vector tables, which brings back the
    // foreground's vectors.
    guardVectors(k, dos);
    exchangeImage(k, r);
    exchangeVectorTables(k);
    platform::dos::Mcb mcb(k.memory(), d.get(kernel_data::programMcb));
    const View work = k.work();
    mcb.setType(work.get(kernel_segment::savedMcbType));
    mcb.setSize(work.get(kernel_segment::savedMcbSize));
    if (k.swapFlag(swap_flag::kQuietSerialPorts)) {
        restoreSerialPorts(k);
    }
    if (messages) {
        RestoreMessageRow(k, dos);
    }
    d.set(kernel_data::ImageInMemory, 0x00);
    if (k.swapFlag(swap_flag::kMouseDriver)) {
        Registers m = dos.base();
        m.ax = 0x0014;
        m.cx = d.get(kernel_data::savedMouseHandler[2]);
        m.es = d.get(kernel_data::savedMouseHandler[1]);
        m.dx = d.get(kernel_data::savedMouseHandler[0]);
        dos.interrupt(0x33, m);
    }
}

void ReleaseResident(Kernel& k, const Client& dos) {
    View& d = k.data();
    const std::uint16_t psp = d.get(kernel_data::programPsp);
    // The environment is freed while the PSP that records its segment is still allocated.
    dos.freeBlock(platform::dos::Psp(k.memory(), psp).environment());
    if (d.get(kernel_data::SwapActive) != 0) {
        if (k.swapFlag(swap_flag::kEms)) {
            EmsRelease(dos, d.get(kernel_data::SwapHandle));
        } else if (k.swapFlag(swap_flag::kXms)) {
            XmsRelease(dos, d.get(kernel_data::xmsEntry), d.get(kernel_data::SwapHandle));
        } else {
            for (const Bytes name : {kernel_data::SwapFileName1, kernel_data::SwapFileName2}) {
                dos.setAttributes(k.at(name.offset), 0);
                dos.remove(k.at(name.offset));
            }
        }
    }
    dos.freeBlock(psp);
}

void FatalSwapStop(Kernel& k, const Client& dos) {
    ShowMessageRow(k, dos, kernel_data::fatalMessage);
    Registers r = dos.base();
    // Interrupts stay enabled while the machine idles for input forever; callers rely on this
    // never returning.
    r.setInterruptsEnabled(true);
    for (;;) {
        k.machine().idle(r, platform::Wait{platform::Wait::Kind::Input});
    }
}

void ShowMessageRow(Kernel& k, const Client& dos, Bytes message) {
    View work = k.work();
    const Registers state = dos.interrupt(0x10, 0x0F00);
    // Function 0Fh returns columns in AH, mode in AL and page in BH; the width is capped at 80.
    const std::uint8_t columns = std::min<std::uint8_t>(state.ah(), 80);
    const std::uint8_t page = state.bh();
    work.set(kernel_segment::messageColumns, columns);
    work.set(kernel_segment::messageMode, state.al());
    work.set(kernel_segment::messagePage, page);
    // In graphics modes nothing is drawn and the saved flag is cleared, so RestoreMessageRow does
    // nothing.
    if (!textMode(state.al())) {
        work.set(kernel_segment::messageRowSaved, 0);
        return;
    }
    std::uint8_t row = k.data().get(kernel_data::SwapMessageRow);
    // FEh means the bottom line: the BIOS rows-minus-one, at least 24; a BIOS 0 gives row 24, a
    // 50-line screen row 49.
    if (row == 0xFE) {
        row = std::max<std::uint8_t>(
            platform::bios::BiosDataReader(k.memory()).get(bda::rowsMinusOne), 24);
    }
    work.set(kernel_segment::messageRowNumber, row);
    Registers cursor = dos.base();
    cursor.ax = 0x0300;
    cursor.setBh(page);
    work.set(kernel_segment::messageCursor, dos.interrupt(0x10, cursor).dx);
    for (std::uint8_t column = 0; column < columns; ++column) {
        setCursor(dos, page, static_cast<std::uint16_t>(row << 8 | column));
        Registers read = dos.base();
        read.ax = 0x0800;
        read.setBh(page);
        // Function 08h returns the character in AL and its attribute in AH, stored as one word per
        // column.
        work.set(kernel_segment::messageRow[column], dos.interrupt(0x10, read).ax);
    }
    work.set(kernel_segment::messageRowSaved, 1);
    const std::uint8_t attribute = k.data().get(kernel_data::SwapMessageAttr);
    setCursor(dos, page, static_cast<std::uint16_t>(row << 8));
    writeCell(dos, page, ' ', attribute, columns);
    const std::string text = k.data().asciiz(message);
    // Text starts at column 2 and is cut at the row's end; 80 columns take at most 78 characters.
    for (std::size_t i = 0; i < text.size() && 2 + i < columns; ++i) {
        setCursor(dos, page, static_cast<std::uint16_t>(row << 8 | (2 + i)));
        writeCell(dos, page, static_cast<std::uint8_t>(text[i]), attribute, 1);
    }
    setCursor(dos, page, work.get(kernel_segment::messageCursor));
}

void RestoreMessageRow(Kernel& k, const Client& dos) {
    View work = k.work();
    if (work.get(kernel_segment::messageRowSaved) == 0) {
        return;
    }
    const std::uint8_t page = work.get(kernel_segment::messagePage);
    const std::uint8_t row = work.get(kernel_segment::messageRowNumber);
    for (std::uint8_t column = 0; column < work.get(kernel_segment::messageColumns); ++column) {
        const std::uint16_t cell = work.get(kernel_segment::messageRow[column]);
        setCursor(dos, page, static_cast<std::uint16_t>(row << 8 | column));
        writeCell(dos, page, static_cast<std::uint8_t>(cell & 0xFF),
                  static_cast<std::uint8_t>(cell >> 8), 1);
    }
    // Clearing the flag makes a second call do nothing.
    work.set(kernel_segment::messageRowSaved, 0);
    setCursor(dos, page, work.get(kernel_segment::messageCursor));
}

void SingleFileExchange(Machine& machine, Registers& r) {
    // Far-called from exchangeImage, so CS is the kernel segment.
    Kernel k(machine, r.cs);
    const Client dos(machine, r);
    View work = k.work();
    const FarPtr buffer = k.at(kernel_segment::exchangeBuffer.offset);
    const Result<> opened = dos.open(k.at(kernel_data::SwapFileName1.offset), 0x02);
    if (!opened) {
        FatalSwapStop(k, dos);
    }
    const std::uint16_t handle = opened.value;
    k.data().set(kernel_data::fileHandle, handle);
    work.set(kernel_segment::singleFilePosition, 0);
    for (;;) {
        // Each chunk is swapped in place: the file's chunk goes into the buffer, the region's
        // chunk is written over it, and the buffer is copied into the region.
        const Result<> got = dos.read(handle, buffer, kBufferChunk);
        if (!got) {
            FatalSwapStop(k, dos);
        }
        const std::uint16_t n = got.value;
        work.set(kernel_segment::singleFileCount, n);
        // The file's length decides how far this runs: 5000 bytes gives 2048, 2048 and 904, and
        // the short read ends the loop.
        if (n == 0) {
            break;
        }
        const std::uint16_t position = work.get(kernel_segment::singleFilePosition);
        const FarPtr chunk = regionChunk(k, position);
        work.set(kernel_segment::singleFileSegment, chunk.segment);
        // The read moved the file position by n, so it is set back first; position 256 seeks to
        // byte 4096.
        if (!dos.seek(handle, Origin::Start,
                      static_cast<std::int32_t>(std::uint32_t{position} * 16)) ||
            !dos.write(handle, chunk, n)) {
            FatalSwapStop(k, dos);
        }
        k.memory().copy(buffer.linear(), chunk.linear(), n);
        work.set(kernel_segment::singleFilePosition,
                 static_cast<std::uint16_t>(position + kBufferChunk / 16));
        if (n < kBufferChunk) {
            break;
        }
    }
    if (!dos.close(handle)) {
        FatalSwapStop(k, dos);
    }
}

void SingleBlockXmsExchange(Machine& machine, Registers& r) {
    Kernel k(machine, r.cs);
    const Client dos(machine, r);
    View& d = k.data();
    const FarPtr buffer = k.at(kernel_segment::exchangeBuffer.offset);
    const std::uint16_t handle = d.get(kernel_data::SwapHandle);
    std::uint32_t left = d.get(kernel_data::SwapBytes);
    // Each step saves the region's chunk in the buffer, moves the XMS chunk into the region, then
    // moves the buffer into XMS at the same offset.
    for (std::uint32_t offset = 0; left > 0; offset += kBufferChunk) {
        const std::uint32_t n = std::min<std::uint32_t>(kBufferChunk, left);
        // Move lengths are rounded up to even: a last piece of 905 bytes moves as 906.
        const std::uint32_t even = (n + 1) & ~1u;
        const FarPtr chunk = regionChunk(k, offset / 16);
        k.memory().copy(chunk.linear(), buffer.linear(), even);
        if (!xmsMove(k, dos, even, handle, offset, 0, XmsAddress(chunk)) ||
            !xmsMove(k, dos, even, 0, XmsAddress(buffer), handle, offset)) {
            FatalSwapStop(k, dos);
        }
        left -= n;
        d.set(kernel_data::bytesLeft, left);
    }
}

} // namespace popup::kernel
