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

struct Placed {
    std::uint16_t offset;
    const char* name;
    NativeRoutine routine;
    Return how;
    std::uint16_t popBytes;
};

NativeRoutine passThrough(int index) {
    return [index](Machine& m, Registers& r) { PassThrough(m, r, index); };
}

void writeDefaults(View& d) {
    d.set(kd::kernelStackTop, kd::kernelStackTop.offset);
    d.set(kd::criticalErrorFlagTrusted, 1);
    d.set(kd::dos3, 1);
    d.set(kd::SwapMessagesOn, 1);
    d.set(kd::SwapMessageAttr, 0x70);
    d.set(kd::SwapMessageRow, 24);
    d.set(kd::SwapFileAttr, 6);
    d.set(kd::RequestTimeout, 36);
    d.setAsciiz(kd::swappingInMessage, kSwappingIn);
    d.setAsciiz(kd::swappingOutMessage, kSwappingOut);
    d.setAsciiz(kd::fatalMessage, kFatalSwapMessage);
    constexpr std::uint16_t kHandlers[] = {
        ks::kInt05, ks::kInt08, ks::kInt09, ks::kInt13, ks::kInt16,    ks::kInt25,   ks::kInt26,
        ks::kInt28, ks::kInt10, ks::kInt14, ks::kInt17, ks::kBareIret, ks::kPopUpNow};
    for (std::uint16_t i = 0; i < 13; ++i) {
        d.set(kd::handlerTable[i], kHandlers[i]);
    }
}

} // namespace

void InstallKernel(const Client& dos, std::uint16_t psp, std::uint16_t kernelSegment,
                   std::uint16_t dataSegment, KernelPointers pointers) {
    Machine& m = dos.machine();
    Memory& memory = m.memory();
    const platform::Linear start = FarPtr{kernelSegment, 0}.linear();
    memory.fill(start, ks::kSegmentParagraphs * 16u, kCodeFiller);
    memory.fill(start, kd::kSize, 0);
    memory.fill(FarPtr{kernelSegment, ks::interruptedStack.offset}.linear(), 0x100, 0);
    memory.fill(FarPtr{kernelSegment, ks::exchangeBuffer.offset}.linear(),
                ks::exchangeBuffer.length + 16u, 0);
    View d(memory, FarPtr{kernelSegment, 0});
    writeDefaults(d);
    d.set(kd::programDataSegment, dataSegment);

    const Placed routines[] = {
        {ks::kInt05, "INT 05h", passThrough(handler::kInt05), Return::Iret, 0},
        {ks::kInt08, "INT 08h", TimerHandler, Return::Iret, 0},
        {ks::kInt09, "INT 09h", KeyboardHandler, Return::Iret, 0},
        {ks::kInt13, "INT 13h", passThrough(handler::kInt13), Return::Iret, 0},
        {ks::kInt16, "INT 16h", KeyboardServicesHandler, Return::IretResultFlags, 0},
        {ks::kInt25, "INT 25h", passThrough(handler::kInt25), Return::Iret, 0},
        {ks::kInt26, "INT 26h", passThrough(handler::kInt26), Return::Iret, 0},
        {ks::kInt28, "INT 28h", DosIdleHandler, Return::Iret, 0},
        {ks::kInt10, "INT 10h", passThrough(handler::kInt10), Return::Iret, 0},
        {ks::kInt14, "INT 14h", passThrough(handler::kInt14), Return::Iret, 0},
        {ks::kInt17, "INT 17h", passThrough(handler::kInt17), Return::Iret, 0},
        {ks::kPopUpNow, "PopUpNow", PopUpNow, Return::Far, 0},
        {ks::kKernelInit, "KernelInit", KernelInit, Return::Far, 0},
        {ks::kKernelEntry, "KernelEntry", KernelEntry, Return::Far, 2},
        {ks::kStayResidentKernelOnly, "StayResidentKernelOnly", StayResidentKernelOnly, Return::Far,
         2},
        {ks::kInitialSwapOut, "InitialSwapOut", InitialSwapOut, Return::Far, 0},
        {ks::kInt21Filter, "INT 21h filter", Int21Filter, Return::Iret, 0},
        {ks::kCriticalErrorHandler, "critical-error handler", CriticalErrorHandler, Return::Iret,
         0},
        {ks::kSingleFileExchange, "single-file exchange", SingleFileExchange, Return::Far, 0},
        {ks::kSingleBlockXmsExchange, "single-block XMS exchange", SingleBlockXmsExchange,
         Return::Far, 0},
    };
    for (const Placed& p : routines) {
        const auto id = m.addRoutine(std::string("hopout kernel: ") + p.name, p.routine, p.how,
                                     p.popBytes, psp);
        m.placeStub(FarPtr{kernelSegment, p.offset}, id);
    }
    memory.write8(FarPtr{kernelSegment, ks::kBareIret}, kIret);
    memory.write8(FarPtr{kernelSegment, ks::kBell}, 0x07);

    memory.writeFar(pointers.kernelData, FarPtr{kernelSegment, 0});
    memory.writeFar(pointers.kernelEntry, FarPtr{kernelSegment, ks::kKernelEntry});
    dos.callFar(FarPtr{kernelSegment, ks::kKernelInit}, dos.base());
}

FarPtr CallKernelEntry(const Client& dos, FarPtr kernelEntry, EntryNumber n) {
    Registers r = dos.base();
    dos.machine().push16(r, static_cast<std::uint16_t>(n));
    r = dos.callFar(kernelEntry, r);
    return {r.dx, r.ax};
}

} // namespace popup::kernel
