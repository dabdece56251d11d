#pragma once
// The console: functions 01h-0Ch, the CON device, line editing, input from a redirected
// handle 0, and Ctrl-C and Ctrl-Break.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/devices.h"
#include "platform/dos/file_table.h"
#include "platform/dos/part.h"

namespace platform::dos {

class ProcessControl;

class Console : public DosPart {
  public:
    Console(Machine& machine, FileTable& files, ProcessControl& processes);

    // Output: host standard output until changed. The sink must outlive its use.
    void setOutput(ConsoleOutput* output);
    ConsoleOutput& output() { return *output_; }
    // The CON device, which reads and writes through this console.
    std::unique_ptr<CharacterDevice> newDevice();

    // Functions 01h-0Ch.
    void function(Registers& r);
    // INT 1Bh: Ctrl-Break was pressed; DOS acts on it at its next chance.
    void breakRequested() { breakPending_ = true; }
    // Acts on a Ctrl-Break that came in meanwhile.
    void checkBreak(Registers& r);
    // Output to the console device: acts on a Ctrl-C typed meanwhile that waits to be read, as
    // DOS's console does unless it is in raw mode. Other keys stay for the program.
    void checkCtrlC(Registers& r);

  private:
    class Device;

    std::uint16_t waitForKey(Registers& r);
    std::uint8_t readCharacter(Registers& r, bool honourBreak);
    void echo(std::string_view text);
    void write(std::span<const std::uint8_t> bytes);
    void readLine(Registers& r, FarPtr buffer);
    // A line typed at the keyboard; F1 copies a character of `recall`, the line before, and F3
    // the rest of it.
    std::string readKeyboardLine(Registers& r, std::size_t max, std::string_view recall = {});
    // The open file behind handle 0 when it is not the console: the input functions read it
    // instead of the keyboard.
    FileTable::OpenFile* redirectedInput();
    // The next byte of redirected input; nothing at its end.
    std::optional<std::uint8_t> readInputByte(FileTable::OpenFile& input);
    // A line of redirected input, up to a CR (and the LF after it), an LF or the end; what does
    // not fit in `max` is passed over.
    std::string readInputLine(FileTable::OpenFile& input, std::size_t max);
    void breakPressed(Registers& r);

    FileTable& files_;
    ProcessControl& processes_;
    HostConsoleOutput hostOutput_;
    ConsoleOutput* output_ = &hostOutput_;
    std::vector<std::uint8_t> line_; // cooked input not yet read through a handle
    std::optional<std::uint8_t> pendingScanCode_;
    bool breakPending_ = false; // Ctrl-Break was pressed (INT 1Bh) and not yet acted on
};

} // namespace platform::dos
