/*
 * Shows a PCX title picture. It reads the picture's rules from its file name and refuses with a
 * beep on a monochrome display, an unaccepted name or a missing heap block. Otherwise it clears
 * the text screen, opens the file through the DOS client and hands it to DisplayFile. A file that
 * does not open, or any outcome other than Shown, goes to fatal, which beeps, returns to text
 * mode, writes the message and exits. Once shown, the picture stays until the time runs out or a
 * key ends the wait, then text mode 3 returns.
 */
#include "picture/show_picture.h"

#include <chrono>
#include <string>

#include "picture/display.h"
#include "picture/dos_picture_file.h"
#include "platform/bios/data_area.h"
#include "platform/toolkit/heap.h"

namespace picture {

namespace {

using namespace std::chrono_literals;

constexpr int kBeepHertz = 440;
constexpr auto kBeepLength = 500ms;
constexpr std::uint16_t kTextMode = 0x03;
constexpr std::uint8_t kClearAttribute = 0x07;
constexpr std::uint16_t kTransferBytes = 4096;
// The BIOS tick count rolls over at midnight after this many ticks.
constexpr std::uint32_t kTicksPerDay = 0x1800B0;

std::uint32_t ticksNow(platform::Machine& machine) {
    return platform::bios::BiosDataReader(machine.memory()).get(platform::bios::bda::tickCount);
}

// Waits `seconds` on the BIOS tick count, or until a key comes (which it takes); 0 waits for
// a key. Polling the keyboard lets the machine idle, so the wait does not spin.
void waitForTimeOrKey(platform::toolkit::Toolkit& toolkit, std::uint16_t seconds) {
    if (seconds == 0) {
        toolkit.keyboard().read();
        return;
    }
    platform::Machine& machine = toolkit.machine();
    const auto length = std::chrono::milliseconds(seconds * 1000);
    // One BIOS tick lasts 65536 cycles of the PIT clock; it is kept in nanoseconds so that the
    // division below loses little.
    const auto perTick = std::chrono::nanoseconds(std::chrono::seconds(1)) * 65536 /
                         static_cast<std::int64_t>(platform::Clock::kPitHz);
    // Rounds up so the wait is never shorter than asked: a length of exactly k ticks gives k,
    // anything a little longer gives k+1.
    const auto ticks =
        static_cast<std::uint32_t>((std::chrono::nanoseconds(length) + perTick - 1ns) / perTick);
    const std::uint32_t start = ticksNow(machine);
    for (;;) {
        // Adding kTicksPerDay before the modulo keeps the difference right across midnight, when
        // the tick count restarts below start.
        const std::uint32_t elapsed = (ticksNow(machine) + kTicksPerDay - start) % kTicksPerDay;
        if (elapsed >= ticks) {
            return;
        }
        if (toolkit.keyboard().poll()) {
            return;
        }
        if (machine.idleHandler() == nullptr) {
            // Nothing outside the machine moves time while it polls: wait the rest at once.
            toolkit.delay(std::chrono::duration_cast<std::chrono::microseconds>(
                perTick * static_cast<std::int64_t>(ticks - elapsed)));
            return;
        }
    }
}

[[noreturn]] void fatal(platform::toolkit::Toolkit& toolkit,
                        const platform::dos_client::Client& dos, const std::string& message) {
    toolkit.beep(kBeepHertz, kBeepLength);
    toolkit.screen().setMode(kTextMode);
    dos.writeLine("ERROR");
    // The message is cut to 80 characters, one line of the 80-column text screen.
    dos.writeLine(message.substr(0, 80));
    dos.exit(0);
}

// Gives the text fatal shows for each failed outcome; Shown has no message and gives an empty
// string, since ShowPicture calls this only for other outcomes.
std::string messageFor(DisplayOutcome outcome, const std::string& name) {
    switch (outcome) {
    case DisplayOutcome::NotPcx:
        return "This is not a valid PCX image file.";
    case DisplayOutcome::WrongFormat:
        return "PCX file in wrong format - must be a CGA, EGA, VGA, or MCGA image";
    case DisplayOutcome::ModeNotSupported:
        return "Mode not supported";
    case DisplayOutcome::CloseFailed:
        return "Error closing file - " + name + " - disk may be full";
    case DisplayOutcome::Shown:
        break;
    }
    return {};
}

} // namespace

void ShowPicture(platform::toolkit::Toolkit& toolkit, std::string_view fileName,
                 std::uint16_t seconds) {
    // The name is cut once, before anything reads it, so the rules and the opened file use the
    // same name.
    const std::string name(fileName.substr(0, kNameLength));
    const PictureName rules = readPictureName(name);
    platform::Machine& machine = toolkit.machine();
    // The program's buffers: file transfers and the tables handed to the video BIOS.
    platform::toolkit::HeapBlock buffers(toolkit.heap(), kTransferBytes);
    // These refusals come before the screen is cleared, so they only beep and leave the text on
    // screen as it was.
    if (DisplayType(machine) == display::kMonochrome || !rules.accepted || !buffers.valid()) {
        toolkit.beep(kBeepHertz, kBeepLength);
        return;
    }
    const platform::FarPtr transfer = buffers.address();

    platform::toolkit::Screen& screen = toolkit.screen();
    screen.fill(screen.whole(), ' ', kClearAttribute);
    screen.moveCursor(1, 1);

    // The DOS client moves data through the heap block; buffers is declared first, so it outlives
    // both dos and file.
    const platform::dos_client::Client dos(machine, {transfer, kTransferBytes});
    DosPictureFile file(dos, name);
    if (!file.isOpen()) {
        fatal(toolkit, dos, "Can't open file - " + name);
    }
    const DisplayOutcome outcome =
        DisplayFile(machine, transfer, file, rules, DisplayType(machine));
    if (outcome != DisplayOutcome::Shown) {
        fatal(toolkit, dos, messageFor(outcome, name));
    }
    // The wait happens in the picture's graphics mode; text mode returns only after it.
    waitForTimeOrKey(toolkit, seconds);
    screen.setMode(kTextMode);
}

} // namespace picture
