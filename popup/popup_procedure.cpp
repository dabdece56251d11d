#include "popup/popup_procedure.h"

#include <string>

#include "platform/dos_interface/attributes.h"
#include "platform/dos_interface/layout.h"
#include "platform/toolkit/keys.h"
#include "platform/toolkit/screen.h"
#include "popup/image.h"
#include "popup/manager.h"
#include "popup/runtime.h"

namespace popup {

namespace {

namespace resident_record = kernel::resident_record;

// The procedure's locals, in its stack frame: they are swapped out with the rest of the
// program's upper part while the command processor runs.
namespace local {
inline constexpr Field<std::uint16_t> modeWord{0x00};
inline constexpr Field<FarPtr> screenBuffer{0x02};
inline constexpr Field<std::uint32_t> screenBytes{0x06};
inline constexpr Field<std::uint16_t> cursorColumn{0x0A};
inline constexpr Field<std::uint16_t> cursorRow{0x0C};
inline constexpr Field<std::uint16_t> cursorShape{0x0E};
inline constexpr Field<std::uint16_t> execResult{0x10};
inline constexpr Bytes command{0x20, 256};
inline constexpr Bytes swapFileName{0x120, 81};
inline constexpr std::uint16_t kFrameBytes = 0x180;
} // namespace local

constexpr std::uint16_t kFontRows = 0x100;

void beep(const Client& dos, View& data) {
    Write(dos, data, "\x07");
}

bool launchBatchExists(const Client& dos, View& data) {
    const FarPtr name = data.at(program_data::scratch);
    platform::dos::writeAsciiz(dos.memory(), name, kLaunchBatch);
    return dos.fileExists(name);
}

std::uint16_t normalCursorShape(std::uint16_t modeWord) {
    if ((modeWord & kFontRows) != 0) {
        return 0x0507;
    }
    return (modeWord & 0xFF) == 7 ? 0x0B0C : 0x0607;
}

void mouseCall(const Client& dos, std::uint16_t function, FarPtr buffer) {
    Registers r = dos.base();
    r.ax = function;
    r.es = buffer.segment;
    r.dx = buffer.offset;
    dos.interrupt(0x33, r);
}

} // namespace

void PopupProcedure(Machine& machine, Registers& r) {
    View data = ProgramData(machine.memory(), r.ds);
    Manager manager = ManagerOf(machine, r, r.ds);
    Registers frameRegisters = r;
    frameRegisters.sp = static_cast<std::uint16_t>(r.sp - local::kFrameBytes);
    // The screen and keyboard routines call from the innermost context: below the frame.
    Machine::Context context(machine, frameRegisters);
    const Client dos(machine, frameRegisters);
    View frame(machine.memory(), frameRegisters.sssp());
    platform::toolkit::Screen screen(machine);

    // The pop-up needs a quiet DOS, a text mode and memory for a copy of the screen, and never
    // opens over the command processor; otherwise it only beeps.
    screen.refresh();
    const std::uint32_t screenBytes = static_cast<std::uint32_t>(screen.width()) *
                                      static_cast<std::uint32_t>(screen.height()) * 2;
    if (DosBusy(manager) != 0 || OverCommandProcessor(manager) || !screen.textMode() ||
        MaxAvail(data) < screenBytes) {
        beep(dos, data);
        return;
    }
    const FarPtr buffer = *GetMem(data, screenBytes);
    screen.save(screen.whole(), buffer);
    frame.set(local::screenBuffer, buffer);
    frame.set(local::screenBytes, screenBytes);
    frame.set(local::modeWord, screen.modeWord());
    const auto cursor = screen.cursor();
    frame.set(local::cursorColumn, static_cast<std::uint16_t>(cursor.col));
    frame.set(local::cursorRow, static_cast<std::uint16_t>(cursor.row));
    frame.set(local::cursorShape, cursor.shape);
    // The program's mouse state is kept, and the driver reset, so the command starts with a
    // plain mouse.
    if (data.flag(program_data::mouseUnitOn)) {
        mouseCall(dos, 0x0016, data.get(program_data::MouseStateBuffer));
        data.setFlag(program_data::mouseUnitOn, dos.interrupt(0x33, 0x0000).ax == 0xFFFF);
    }
    // The command starts on a cleared screen, under the line that says how to come back.
    screen.setCursorShape(normalCursorShape(screen.modeWord()));
    const std::uint8_t attribute = data.get(program_data::StartupTextAttr);
    screen.fill(screen.whole(), ' ', attribute);
    screen.write(1, 1, kReturnHint, attribute);
    screen.moveCursor(2, 1);
    const bool batch = launchBatchExists(dos, data);
    View record(machine.memory(), manager.kernel.residentRecord());
    record.setFlag(resident_record::InShell, true);
    frame.setCounted(local::command, batch ? kLaunchCommand : "");
    frame.setCounted(local::swapFileName,
                     data.counted(program_data::SwapDirectory) + kShellSwapFile);
    Registers call = dos.base();
    machine.push16(call, frame.at(local::command).segment);
    machine.push16(call, frame.at(local::command).offset);
    machine.push16(call, 1); // UseShell
    machine.push16(call, 0); // no Notify
    machine.push16(call, 0);
    machine.push16(call, frame.at(local::swapFileName).segment);
    machine.push16(call, frame.at(local::swapFileName).offset);
    call = dos.callFar(data.get(program_data::SwapAndRunAddress), call);
    frame.set(local::execResult, call.ax);
    record.setFlag(resident_record::InShell, false);
    if (const auto result = static_cast<std::int16_t>(frame.get(local::execResult)); result != 0) {
        beep(dos, data);
        Write(dos, data, "Exec error " + std::to_string(result));
        platform::toolkit::Keyboard(machine).read();
    }
    // The command may have changed the video mode; the saved screen needs the one it came from.
    screen.refresh();
    if (screen.modeWord() != frame.get(local::modeWord)) {
        screen.setMode(frame.get(local::modeWord));
    }
    screen.restore(screen.whole(), frame.get(local::screenBuffer));
    FreeMem(data, frame.get(local::screenBuffer), frame.get(local::screenBytes));
    screen.setCursorShape(frame.get(local::cursorShape));
    screen.moveCursor(frame.get(local::cursorRow), frame.get(local::cursorColumn));
    if (data.flag(program_data::mouseUnitOn)) {
        mouseCall(dos, 0x0017, data.get(program_data::MouseStateBuffer));
    }
}

} // namespace popup
