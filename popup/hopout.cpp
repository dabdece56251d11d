/*
 * Runs the program as DOS starts it. loadImage fills the image's areas and places a stub for each
 * native routine. run then writes the default settings and starts, in this order, the screen and
 * mouse libraries, the runtime, the kernel, the manager and the exec-swap state, and signs on. The
 * parsed options choose help, unload, an error message or going resident. Going resident stores
 * the parsed settings again, sizes the swap and checks that EMS, XMS or the swap directory can
 * hold it. It then refuses a second copy, registers the hot key pop-up and the resident record,
 * and calls GoResident.
 */
#include "popup/hopout.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/dos_interface/layout.h"
#include "popup/exec_swap.h"
#include "popup/kernel/kernel.h"
#include "popup/kernel/memory_access.h"
#include "popup/options.h"
#include "popup/popup_procedure.h"
#include "popup/runtime.h"

namespace popup {

namespace {

namespace kernel_data = kernel::kernel_data;
namespace resident_record = kernel::resident_record;
using platform::NativeRoutine;
using platform::Return;

// Paragraphs added on top of ShellFreeParagraphs and the shell swap region when swapParagraphs
// works out the target swap size.
constexpr std::uint32_t kShellFreeMargin = 300;
// Largest mouse state buffer, in bytes including the 2 added to the driver's size, that
// allocateMouseState accepts.
constexpr std::uint16_t kMaxMouseState = 1000;
constexpr std::uint16_t kDirectory = 0x10;
// When a memory swap's paragraphs divided by DelayCalibration fall below this, run turns the swap
// message off.
constexpr std::uint16_t kQuietSwapParagraphsPerCalibration = 100;

// The program's routines and where their stubs sit.
struct Placed {
    FarPtr at;
    const char* name;
    NativeRoutine routine;
    Return how;
    // Argument bytes the stub removes on its far return; nonzero only for SwapAndRun and
    // RunSwappedCore.
    std::uint16_t popBytes;
};

// The loaded image: code areas hold machine code (filler that faults when jumped to), the data
// segment its initialised data, and the routines their stubs.
void loadImage(Machine& machine, Segments s) {
    Memory& m = machine.memory();
    const auto fill = [&](std::uint16_t from, std::uint16_t paragraphs, std::uint8_t value) {
        // Each area starts `from` paragraphs above the PSP and covers paragraphs * 16 bytes; the
        // kernel segment between kKernel and kCore is not touched here.
        m.fill(FarPtr{static_cast<std::uint16_t>(s.psp + from), 0}.linear(), paragraphs * 16u,
               value);
    };
    fill(image::kMainCode, image::kKernel - image::kMainCode, kernel::kCodeFiller);
    fill(image::kCore, image::kCoreParagraphs, 0);
    fill(image::kCode, image::kCodeParagraphs, kernel::kCodeFiller);
    fill(image::kData, image::kDataParagraphs, 0);
    // Every stub but one sits at a fixed offset of the code segment. RunSwappedCore's sits in the
    // exec core below ShellSwapRegionStart, so it is still in memory while the upper part is
    // swapped out.
    const Placed routines[] = {
        {s.routine(image::kPopupProcedure), "pop-up procedure", PopupProcedure, Return::Far, 0},
        {s.routine(image::kUnloadProcedure), "unload procedure", UnloadProcedure, Return::Far, 0},
        {s.routine(image::kSwapAndRun), "SwapAndRun", SwapAndRun, Return::Far,
         kSwapAndRunArgumentBytes},
        {s.routine(image::kExecSwapExitHook), "exec swap exit hook", ExecSwapExitHook, Return::Far,
         0},
        {s.routine(image::kManagerExitProcedure), "manager exit procedure", ManagerExitProcedure,
         Return::Far, 0},
        {s.routine(image::kBreakHandler), "Ctrl-C handler", BreakHandler, Return::Iret, 0},
        {FarPtr{s.core(), core::kRunSwappedCore}, "RunSwappedCore", RunSwappedCore, Return::Far,
         kRunSwappedCoreArgumentBytes},
    };
    for (const Placed& p : routines) {
        // Each routine is registered with "hopout: " before its name, its return kind, its popped
        // bytes and this PSP, and the returned entry is placed as a stub at its address.
        machine.placeStub(p.at, machine.addRoutine(std::string("hopout: ") + p.name, p.routine,
                                                   p.how, p.popBytes, s.psp));
    }
}

// run calls this twice: once with the defaults before the libraries and the kernel start, and
// again after ParseOptions has changed the settings.
void storeSettings(View& data, const Settings& s) {
    data.setCounted(program_data::VersionText, kVersionText);
    data.set(program_data::HotKey, s.HotKey);
    data.setCounted(program_data::HotKeyName, kHotKeyName);
    data.setCounted(program_data::SwapDirectory, s.SwapDirectory);
    data.setFlag(program_data::ShowSwapMessage, s.ShowSwapMessage);
    data.setFlag(program_data::MouseManagementOn, s.MouseManagementOn);
    data.set(program_data::ShellFreeParagraphs, s.ShellFreeParagraphs);
    data.setFlag(program_data::ResidentEmsAllowed, s.ResidentEmsAllowed);
    data.setFlag(program_data::ResidentXmsAllowed, s.ResidentXmsAllowed);
    data.setFlag(program_data::ResidentPreferEms, s.ResidentPreferEms);
    data.setFlag(program_data::ShellSwapEmsAllowed, s.ShellSwapEmsAllowed);
    data.setFlag(program_data::ShellSwapXmsAllowed, s.ShellSwapXmsAllowed);
    data.setFlag(program_data::ShellSwapPreferEms, s.ShellSwapPreferEms);
    data.setFlag(program_data::ShellSwapHidden, s.ShellSwapHidden);
    data.setFlag(program_data::SingleSwapFile, s.SingleSwapFile);
}

// The screen library's start: the display and the text attribute at the cursor.
void startScreenLibrary(const Client& dos, View& data) {
    Registers at = dos.base();
    at.ax = 0x0800;
    at.bx = 0;
    // INT 10h AH=08h on page 0 returns the attribute at the cursor in AH; bit 7 is cleared before
    // it is kept.
    data.set(program_data::StartupTextAttr,
             static_cast<std::uint8_t>(dos.interrupt(0x10, at).ah() & 0x7F));
    bool egaOrBetter = false;
    // INT 10h AX=1A00h answers AL=1Ah when supported, with the active display code in BL; only the
    // codes listed here count as EGA or better.
    if (const Registers dcc = dos.interrupt(0x10, 0x1A00); dcc.al() == 0x1A) {
        const std::uint8_t active = dcc.bl();
        egaOrBetter = active == 0x04 || active == 0x05 || active == 0x07 || active == 0x08 ||
                      (active >= 0x0A && active <= 0x0C);
    } else {
        Registers ega = dos.base();
        ega.ax = 0x1200;
        ega.bx = 0x0010;
        ega = dos.interrupt(0x10, ega);
        // Without that service, AH=12h BL=10h leaves a value of 0 to 3 in BL when the EGA service
        // exists; an unchanged 10h fails the test.
        egaOrBetter = ega.bl() <= 3;
    }
    data.setFlag(program_data::egaOrBetter, egaOrBetter);
    data.set(program_data::DelayCalibration, kDelayCalibration);
}

void startMouseLibrary(const Client& dos, View& data) {
    // The vector is tested for null before INT 33h is called, and a reset returning AX=FFFFh means
    // a driver answered; the mouse unit starts on exactly when one is found.
    const bool found = !dos.vector(0x33).isNull() && dos.interrupt(0x33, 0x0000).ax == 0xFFFF;
    data.setFlag(program_data::mouseFound, found);
    data.setFlag(program_data::mouseUnitOn, found);
}

void showHelp(Manager& m) {
    WriteLine(m.dos, m.data, "");
    for (const char* line : OptionHelp()) {
        WriteLine(m.dos, m.data, line);
    }
}

// Asks the resident copy found by this program's name to unload itself. This instance's hooks are
// removed first, and the resident's swap messages are silenced for the attempt. The unload entry
// is not called while the copy is in its shell or has no entry, so UnloadResult stays false. On
// failure the messages go back to the current ShowSwapMessage.
void unload(Manager& m, const Settings& settings) {
    const std::string name = m.data.counted(program_data::ProgramName);
    const FarPtr found = FindResident(m, name);
    if (found.isNull()) {
        WriteLine(m.dos, m.data, name + " is not currently resident");
        return;
    }
    RemoveHooks(m);
    View record(m.dos.memory(), found);
    View resident(m.dos.memory(), record.get(resident_record::Kernel));
    resident.set(kernel_data::SwapMessagesOn, 0);
    record.setFlag(resident_record::UnloadResult, false);
    const FarPtr entry = record.get(resident_record::UnloadEntry);
    if (!record.flag(resident_record::InShell) && !entry.isNull()) {
        m.dos.callFar(entry, m.dos.base());
    }
    if (record.flag(resident_record::UnloadResult)) {
        WriteLine(m.dos, m.data, name + " unloaded");
        return;
    }
    resident.set(kernel_data::SwapMessagesOn, settings.ShowSwapMessage ? 1 : 0);
    WriteLine(m.dos, m.data, "Unable to unload " + name);
}

void allocateMouseState(Manager& m, const Settings& settings) {
    View& data = m.data;
    if (!settings.MouseManagementOn || !data.flag(program_data::mouseFound)) {
        data.setFlag(program_data::mouseUnitOn, false);
        return;
    }
    // INT 33h function 15h returns the save-state size in BX, and 2 is added to a nonzero size:
    // 998 becomes 1000 and is taken, while 999 becomes 1001 and is refused.
    std::uint16_t size = m.dos.interrupt(0x33, 0x0015).bx;
    if (size != 0) {
        size = static_cast<std::uint16_t>(size + 2);
    }
    const auto buffer = size == 0 || size > kMaxMouseState ? std::nullopt : GetMem(data, size);
    if (!buffer) {
        data.setFlag(program_data::mouseUnitOn, false);
        return;
    }
    // Size and buffer are stored only after the heap allocation succeeded; a zero, oversized or
    // unallocated buffer turns the mouse unit off.
    data.set(program_data::MouseStateSize, size);
    data.set(program_data::MouseStateBuffer, *buffer);
}

// Clamps the target into MinParagraphs..MaxParagraphs, testing the largest bound first. With a
// minimum of 800 and a maximum of 4000, a target of 5000 gives 4000 and a target of 600 gives 800.
std::uint16_t swapParagraphs(Manager& m, const Settings& settings) {
    // Summed in 32 bits, so a large ShellFreeParagraphs cannot wrap before the clamp.
    const std::uint32_t t =
        std::uint32_t{settings.ShellFreeParagraphs} + image::kShellSwapRegion + kShellFreeMargin;
    const std::uint32_t largest = MaxParagraphs(m);
    const std::uint32_t smallest = MinParagraphs(m);
    if (largest < t) {
        return static_cast<std::uint16_t>(largest);
    }
    if (smallest > t) {
        return static_cast<std::uint16_t>(smallest);
    }
    return static_cast<std::uint16_t>(t);
}

bool memoryCanHoldSwap(Manager& m, std::uint16_t paragraphs) {
    // True when expanded or extended memory, as ResidentSwapSetUp allows them, can hold a swap of
    // that size.
    kernel::SwapSetUp setUp = ResidentSwapSetUp(m);
    return kernel::EmsCanHoldSwap(setUp, paragraphs) || kernel::XmsCanHoldSwap(setUp, paragraphs);
}

int run(platform::dos::Process& process, const std::string& programName) {
    Machine& machine = process.machine();
    const Segments segments{process.psp()};
    loadImage(machine, segments);
    Registers context = process.registers();
    // Native calls made through this context run with the program's data segment in DS.
    context.ds = segments.data();
    const Client dos(machine, context);
    View data = ProgramData(machine.memory(), segments.data());
    Settings settings;
    data.setCounted(program_data::ProgramName, programName);
    storeSettings(data, settings);

    // The libraries, the kernel and the manager.
    startScreenLibrary(dos, data);
    startMouseLibrary(dos, data);
    StartRuntime(dos, data, segments);
    { data.set(program_data::XmsDriverEntry, XmsLocateDriver(dos, dos.version().major)); }
    // The kernel is handed the addresses of KernelDataPointer and KernelEntryPointer in the data
    // segment.
    kernel::InstallKernel(
        dos, segments.psp, segments.kernel(), segments.data(),
        {data.at(program_data::KernelDataPointer), data.at(program_data::KernelEntryPointer)});
    Manager m = ManagerOf(machine, context, segments.data());
    InitialiseManager(m);
    StartExecSwap(data, segments);
    // Sign on before anything can fail, so every message follows the program's name.
    data.set(program_data::SwapAndRunAddress, segments.routine(image::kSwapAndRun));
    data.setFlag(program_data::execSwapMessage, false);
    WriteLine(dos, data, programName + ", by Zentaro Software, Version " + kVersionText);
    // DOS 2 is refused after the sign-on, before any option is looked at.
    if (dos.version().major < 3) {
        WriteLine(dos, data, "Requires DOS version 3.00 or later");
        Halt(dos, data, 0);
    }
    const std::vector<std::string> parameters = process.arguments();
    // ParseOptions writes the options into settings and picks one action; every action but
    // GoResident calls Halt after its work.
    const ParsedOptions options = ParseOptions(parameters, settings);
    switch (options.action) {
    case ParsedOptions::Action::Help:
        showHelp(m);
        Halt(dos, data, 0);
    case ParsedOptions::Action::Unload:
        unload(m, settings);
        Halt(dos, data, 0);
    case ParsedOptions::Action::Error:
        WriteLine(dos, data, options.offending);
        Halt(dos, data, 0);
    case ParsedOptions::Action::GoResident:
        break;
    }
    storeSettings(data, settings);
    SetSingleSwapFile(m, settings.SingleSwapFile);
    SetSwapFilesHidden(m, settings.swapFilesHidden);
    // The swap must have somewhere to go before the program may stay.
    allocateMouseState(m, settings);
    const std::uint16_t paragraphs = swapParagraphs(m, settings);
    data.set(program_data::SwapParagraphs, paragraphs);
    // The swap directory is checked only when neither EMS nor XMS can hold the swap, and its
    // failure reaches Halt before anything is registered.
    if (!memoryCanHoldSwap(m, paragraphs) &&
        !CheckSwapPath(m, settings.SwapDirectory, paragraphs, settings.SingleSwapFile)) {
        WriteLine(dos, data, "Swap file path is invalid or drive has insufficient free space");
        Halt(dos, data, 0);
    }
    // The duplicate check comes after the swap check, so a bad swap path is reported even when a
    // copy is already resident.
    if (IsResident(m, programName)) {
        WriteLine(dos, data, programName + " already installed");
        Halt(dos, data, 0);
    }
    // Hot key, resident record and swap message are in place before the first pop-up can come.
    if (data.flag(program_data::egaOrBetter)) {
        SetSwapMessageRow(m, 0xFF);
    }
    // The stack the process started with is handed to both the pop-up and the unload procedure.
    const FarPtr stack = process.registers().sssp();
    if (!RegisterPopup(m, settings.HotKey, segments.routine(image::kPopupProcedure), stack)) {
        WriteLine(dos, data, "Error defining popup procedure");
        Halt(dos, data, 0);
    }
    LinkResident(m, programName, segments.routine(image::kUnloadProcedure), stack);
    bool showSwapMessage = settings.ShowSwapMessage;
    // With the 8000 that startScreenLibrary stores, paragraphs / DelayCalibration is at most 8
    // (65535 / 8000), so any swap that EMS or XMS can hold runs without a message.
    if (showSwapMessage && memoryCanHoldSwap(m, paragraphs) &&
        paragraphs / data.get(program_data::DelayCalibration) <
            kQuietSwapParagraphsPerCalibration) {
        showSwapMessage = false;
    }
    data.setFlag(program_data::ShowSwapMessage, showSwapMessage);
    SetSwapMessage(m, showSwapMessage);
    // The resident record starts with InShell cleared; unload tests this flag before calling the
    // unload entry.
    View(machine.memory(), m.kernel.residentRecord()).setFlag(resident_record::InShell, false);
    WriteLine(dos, data, std::string("Going resident, ") + kHotKeyName + " to pop to DOS...");
    EnablePopups(m);
    // Both swap files are named in the swap directory. Reaching the next line means GoResident
    // came back, and that is reported as an error.
    GoResident(m, paragraphs, 0, settings.SwapDirectory + "!HOPOUT1.SWP",
               settings.SwapDirectory + "!HOPOUT2.SWP");
    WriteLine(dos, data, "Error going resident");
    Halt(dos, data, 0);
}

} // namespace

bool CheckSwapPath(Manager& m, const std::string& directory, std::uint16_t paragraphs,
                   bool singleFile) {
    // The name is built as an ASCIIZ string in the data segment's scratch area, where the DOS
    // calls read it.
    const FarPtr name = m.data.at(program_data::scratch);
    platform::dos::writeAsciiz(m.dos.memory(), name, directory + "!HOPOUT1.SWP");
    // A swap file that is already there may hold a resident copy's image: it counts as a valid
    // path and is left as it is, never truncated by the test.
    const Result<> existing = m.dos.attributes(name);
    // A missing name, or one that is a directory, is created empty and closed, and the new file
    // stays on disk. AccessDenied from the create does not fail the check; any other error does.
    if (!existing || (existing.value & kDirectory) != 0) {
        if (const Result<> created = m.dos.create(name, 0)) {
            m.dos.close(created.value);
        } else if (created.error != DosError::AccessDenied) {
            return false;
        }
    }
    kernel::SwapSetUp setUp = ResidentSwapSetUp(m);
    // Bytes of one swap image; two swap files need twice that.
    std::int64_t needed = kernel::SwapImageBytes(setUp, paragraphs);
    if (!singleFile) {
        needed *= 2;
    }
    // FreeSpaceOn gives -1 for a drive outside A to Z or one DOS cannot report, which fails the
    // test.
    return FreeSpaceOn(m.dos, DriveOf(m.dos, directory)) >= needed;
}

platform::dos::Program HopoutProgram(std::string programName) {
    // The name is cut to one less than ProgramName's 7 bytes, at most 6 characters.
    programName.resize(
        std::min<std::size_t>(programName.size(), program_data::ProgramName.length - 1u));
    // run is the entry, with the image size in paragraphs and the stack size given to the process.
    return {[programName](platform::dos::Process& p) { return run(p, programName); },
            image::kImageParagraphs, image::kStackBytes};
}

} // namespace popup
