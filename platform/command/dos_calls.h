#pragma once
// The DOS services the command processor calls, through INT 21h as any program does. Names and
// data travel through buffers in the command processor's own image.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace platform::command {

// The outcome of a DOS call: a value, or the DOS error code.
struct Result {
    std::uint16_t value = 0;
    std::uint16_t error = 0;

    explicit operator bool() const { return error == 0; }
};

// A directory entry as find first and find next return it.
struct Found {
    std::string name;
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t size = 0;
};

namespace handle {
constexpr std::uint16_t kInput = 0;
constexpr std::uint16_t kOutput = 1;
constexpr std::uint16_t kError = 2;
} // namespace handle

class DosCalls {
  public:
    // Where the buffers are, as offsets in the image segment.
    static constexpr std::uint16_t kNameA = 0x0000;
    static constexpr std::uint16_t kNameB = 0x0080;
    static constexpr std::uint16_t kDta = 0x0100;
    static constexpr std::uint16_t kLine = 0x0180; // function 0Ah: size, length, 128 bytes
    static constexpr std::uint16_t kExecBlock = 0x0210;
    static constexpr std::uint16_t kTail = 0x0220;
    static constexpr std::uint16_t kFcb1 = 0x02A0;
    static constexpr std::uint16_t kFcb2 = 0x02D0;
    static constexpr std::uint16_t kStubs = 0x0300;
    static constexpr std::uint16_t kBuffer = 0x0400;
    static constexpr std::uint16_t kBufferSize = 0x1000;
    static constexpr std::uint16_t kImageParagraphs = 0x0200;
    static constexpr std::uint16_t kStackBytes = 0x0C00;

    explicit DosCalls(dos::Process& process);

    Machine& machine() { return process_.machine(); }
    Memory& memory() { return process_.machine().memory(); }
    std::uint16_t psp() const { return process_.psp(); }
    FarPtr at(std::uint16_t offset) const { return {process_.imageSegment(), offset}; }

    // INT 21h with AX and whatever `set` puts in the other registers.
    Registers call(std::uint16_t ax, const std::function<void(Registers&)>& set = {});

    // --- Console and handles ---
    void write(std::uint16_t h, std::string_view text);
    // Reads up to `count` bytes (at most the buffer's size); empty at the end.
    std::optional<std::string> read(std::uint16_t h, std::uint16_t count);
    // A line typed at the console (function 0Ah), without its CR. F1 and F3 recall the line
    // read before.
    std::string readLine();
    // A key through function 08h (Ctrl-C honoured); extended keys come as 0 and then the scan.
    std::uint8_t readKey();
    Result open(std::string_view name, std::uint8_t mode);
    Result create(std::string_view name, std::uint16_t attributes = 0);
    void close(std::uint16_t h);
    Result seek(std::uint16_t h, std::uint8_t origin, std::int32_t offset, std::uint32_t* position);
    Result duplicate(std::uint16_t h);
    Result forceDuplicate(std::uint16_t h, std::uint16_t onto);
    Result deviceInformation(std::uint16_t h);
    Result fileTime(std::uint16_t h, std::uint16_t* time, std::uint16_t* date);
    Result setFileTime(std::uint16_t h, std::uint16_t time, std::uint16_t date);

    // --- Names ---
    Result remove(std::string_view name);
    Result rename(std::string_view from, std::string_view to);
    Result attributes(std::string_view name);
    Result setAttributes(std::string_view name, std::uint16_t attributes);
    Result makeDirectory(std::string_view name);
    Result removeDirectory(std::string_view name);
    Result changeDirectory(std::string_view name);
    // "SUB\DIR" for drive `drive` (0 = current, 1 = A:), without drive and leading backslash.
    std::optional<std::string> currentDirectory(std::uint8_t drive);
    // The canonical name (function 60h), or nothing for a name DOS cannot make one of.
    std::optional<std::string> trueName(std::string_view name);
    // Every entry that matches, in the order DOS gives them.
    std::vector<Found> find(std::string_view pattern, std::uint8_t attributes, Result* outcome);

    // --- Drives ---
    std::uint8_t currentDrive(); // 0 = A:
    void selectDrive(std::uint8_t drive);
    // Free bytes of a drive (0 = current), or nothing for an invalid drive.
    std::optional<std::uint64_t> freeBytes(std::uint8_t drive);

    // --- Programs ---
    // EXEC with the command tail (without its length byte and CR); the DOS error, if any.
    Result exec(std::string_view program, std::string_view tail);
    std::uint16_t returnCode();

  private:
    FarPtr putName(std::uint16_t buffer, std::string_view name);
    // INT 21h with DS:DX at the name.
    Registers callWithName(std::uint16_t ax, std::string_view name,
                           const std::function<void(Registers&)>& set = {});

    dos::Process& process_;
};

} // namespace platform::command
