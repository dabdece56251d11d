/*
 * Lays out the resident kernel's segment at program start and gives the program its way into it.
 * InstallKernel first overwrites the whole segment with the INT 3 filler, then zeroes KernelData
 * and the working areas and writes their defaults. It then registers each native routine with the
 * machine under the program's PSP and places a stub for it at its fixed offset. Finally it stores
 * the data and entry far pointers into the program's data and only then calls KernelInit.
 * CallKernelEntry is the far call through the stored entry pointer.
 */
#include "popup/kernel/kernel.h"

#include <functional>
#include <string>

#include "popup/kernel/dispatch.h"
#include "popup/kernel/swap_exchange.h"
#include "popup/kernel/swap_setup.h"

namespace popup::kernel {

namespace {

using platform::NativeRoutine;
using platform::Return;

constexpr std::uint8_t kIret = 0xCF;

// One routine's placement: its stub offset, the name it is registered under, its native code, how
// its stub returns, and how many argument bytes the callee removes.
struct Placed {
    std::uint16_t offset;
    const char* name;
    NativeRoutine routine;
    Return how;
    std::uint16_t popBytes;
};

// Binds the handler-table index, so the single PassThrough routine serves each wrapped interrupt
// and can tell them apart.
NativeRoutine passThrough(int index) {
    return [index](Machine& m, Registers& r) { PassThrough(m, r, index); };
}

// The stack top is the field's own offset (266), the end of the 256-byte kernelStack at offset 10,
// so the kernel stack grows down from there.
void writeDefaults(View& d) {
    d.set(kernel_data::kernelStackTop, kernel_data::kernelStackTop.offset);
    d.set(kernel_data::criticalErrorFlagTrusted, 1);
    d.set(kernel_data::dos3, 1);
    d.set(kernel_data::SwapMessagesOn, 1);
    d.set(kernel_data::SwapMessageAttr, 0x70);
    d.set(kernel_data::SwapMessageRow, 24);
    d.set(kernel_data::SwapFileAttr, kHiddenSwapFileAttr);
    d.set(kernel_data::RequestTimeout, 36);
    d.setAsciiz(kernel_data::swappingInMessage, kSwappingIn);
    d.setAsciiz(kernel_data::swappingOutMessage, kSwappingOut);
    d.setAsciiz(kernel_data::fatalMessage, kFatalSwapMessage);
    // Listed in the order of the handler:: indexes, so handlerTable[i] holds the stub offset for
    // index i.
    constexpr std::uint16_t kHandlers[] = {
        kernel_segment::kInt05,   kernel_segment::kInt08, kernel_segment::kInt09,
        kernel_segment::kInt13,   kernel_segment::kInt16, kernel_segment::kInt25,
        kernel_segment::kInt26,   kernel_segment::kInt28, kernel_segment::kInt10,
        kernel_segment::kInt14,   kernel_segment::kInt17, kernel_segment::kBareIret,
        kernel_segment::kPopUpNow};
    // 13 is the length of both kHandlers and handlerTable.
    for (std::uint16_t i = 0; i < 13; ++i) {
        d.set(kernel_data::handlerTable[i], kHandlers[i]);
    }
}

} // namespace

void InstallKernel(const Client& dos, std::uint16_t psp, std::uint16_t kernelSegment,
                   std::uint16_t dataSegment, KernelPointers pointers) {
    Machine& m = dos.machine();
    Memory& memory = m.memory();
    const platform::Linear start = FarPtr{kernelSegment, 0}.linear();
    // The fills run in this order so that the later zero fills replace the filler. The segment is
    // 0x22B paragraphs, which is 8880 bytes.
    memory.fill(start, kernel_segment::kSegmentParagraphs * 16u, kCodeFiller);
    memory.fill(start, kernel_data::kSize, 0);
    // Zeroes 0x100 bytes from 0x0A00, which covers the working variables from interruptedStack to
    // waitPolling.
    memory.fill(FarPtr{kernelSegment, kernel_segment::interruptedStack.offset}.linear(), 0x100, 0);
    memory.fill(FarPtr{kernelSegment, kernel_segment::exchangeBuffer.offset}.linear(),
                kernel_segment::exchangeBuffer.length + 16u, 0);
    View d(memory, FarPtr{kernelSegment, 0});
    writeDefaults(d);
    // Set after the defaults, from the caller's data segment.
    d.set(kernel_data::programDataSegment, dataSegment);

    const Placed routines[] = {
        {kernel_segment::kInt05, "INT 05h", passThrough(handler::kInt05), Return::Iret, 0},
        {kernel_segment::kInt08, "INT 08h", TimerHandler, Return::Iret, 0},
        {kernel_segment::kInt09, "INT 09h", KeyboardHandler, Return::Iret, 0},
        {kernel_segment::kInt13, "INT 13h", passThrough(handler::kInt13), Return::Iret, 0},
        {kernel_segment::kInt16, "INT 16h", KeyboardServicesHandler, Return::IretResultFlags, 0},
        {kernel_segment::kInt25, "INT 25h", passThrough(handler::kInt25), Return::Iret, 0},
        {kernel_segment::kInt26, "INT 26h", passThrough(handler::kInt26), Return::Iret, 0},
        {kernel_segment::kInt28, "INT 28h", DosIdleHandler, Return::Iret, 0},
        {kernel_segment::kInt10, "INT 10h", passThrough(handler::kInt10), Return::Iret, 0},
        {kernel_segment::kInt14, "INT 14h", passThrough(handler::kInt14), Return::Iret, 0},
        {kernel_segment::kInt17, "INT 17h", passThrough(handler::kInt17), Return::Iret, 0},
        {kernel_segment::kPopUpNow, "PopUpNow", PopUpNow, Return::Far, 0},
        {kernel_segment::kKernelInit, "KernelInit", KernelInit, Return::Far, 0},
        {kernel_segment::kKernelEntry, "KernelEntry", KernelEntry, Return::Far, 2},
        {kernel_segment::kStayResidentKernelOnly, "StayResidentKernelOnly", StayResidentKernelOnly,
         Return::Far, 2},
        {kernel_segment::kInitialSwapOut, "InitialSwapOut", InitialSwapOut, Return::Far, 0},
        {kernel_segment::kInt21Filter, "INT 21h filter", Int21Filter, Return::Iret, 0},
        {kernel_segment::kCriticalErrorHandler, "critical-error handler", CriticalErrorHandler,
         Return::Iret, 0},
        {kernel_segment::kSingleFileExchange, "single-file exchange", SingleFileExchange,
         Return::Far, 0},
        {kernel_segment::kSingleBlockXmsExchange, "single-block XMS exchange",
         SingleBlockXmsExchange, Return::Far, 0},
    };
    // Each routine's native code runs whenever its stub at p.offset is reached, and it finds
    // KernelData through that CS.
    for (const Placed& p : routines) {
        const auto id = m.addRoutine(std::string("hopout kernel: ") + p.name, p.routine, p.how,
                                     p.popBytes, psp);
        m.placeStub(FarPtr{kernelSegment, p.offset}, id);
    }
    // These two bytes are data, not routines, so they get no stub.
    memory.write8(FarPtr{kernelSegment, kernel_segment::kBareIret}, kIret);
    memory.write8(FarPtr{kernelSegment, kernel_segment::kBell}, 0x07);

    // Stored before KernelInit runs, so the program's far pointers are already valid during its
    // initialisation.
    memory.writeFar(pointers.kernelData, FarPtr{kernelSegment, 0});
    memory.writeFar(pointers.kernelEntry, FarPtr{kernelSegment, kernel_segment::kKernelEntry});
    dos.callFar(FarPtr{kernelSegment, kernel_segment::kKernelInit}, dos.base());
}

FarPtr CallKernelEntry(const Client& dos, FarPtr kernelEntry, EntryNumber n) {
    Registers r = dos.base();
    // The entry number goes on the stack as one word; KernelEntry was registered to remove those 2
    // bytes itself, so the stack is balanced on return.
    dos.machine().push16(r, static_cast<std::uint16_t>(n));
    r = dos.callFar(kernelEntry, r);
    // The result comes back in DX:AX as segment:offset.
    return {r.dx, r.ax};
}

} // namespace popup::kernel
