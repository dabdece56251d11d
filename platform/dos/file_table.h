#pragma once
// The system file table: the files and devices open in DOS, and the handles of programs that
// lead to them (their PSP's handle table), with the handle functions (3Ch-3Fh, 40h, 42h, 44h-46h,
// 57h, 5Bh), inheritance by child programs and the closing of what a program leaves open.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/devices.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/part.h"
#include "platform/dos/path.h"

namespace platform::dos {

class Console;
class FileSystem;

class FileTable : public DosPart {
  public:
    // Bits 0-2 of an open mode: the access.
    static constexpr std::uint8_t kAccessRead = 0;
    static constexpr std::uint8_t kAccessWrite = 1;
    static constexpr std::uint8_t kAccessReadWrite = 2;
    static constexpr bool canRead(std::uint8_t mode) { return (mode & 0x07) != kAccessWrite; }
    static constexpr bool canWrite(std::uint8_t mode) { return (mode & 0x07) != kAccessRead; }

    // An open file or device; handles of programs refer to it by its number.
    struct OpenFile {
        CharacterDevice* device = nullptr;
        int fd = -1;
        HostDrive* drive = nullptr;
        std::filesystem::path host;
        DosPath path;
        std::uint32_t position = 0;
        std::uint8_t mode = 0; // the open mode: access, sharing, not inherited (bit 7)
        int references = 1;
        bool written = false;
        std::uint16_t deviceInfo = 0;
    };

    // `size`: files open at once, for all programs together.
    FileTable(Machine& machine, std::size_t size, FileSystem& fileSystem, Console& console,
              const DosClock& clock);
    ~FileTable();

    // Opens a device for reading and writing, for `references` handles; its number.
    std::uint8_t openDevice(CharacterDevice& device, int references);
    // The open file behind a handle of the current program; null when the handle is not open.
    OpenFile* fileOf(std::uint16_t handle);
    // The child gets the parent's handles, except to files opened as private.
    void inherit(std::uint16_t parentPsp, std::uint16_t childPsp);
    // Closes every handle the program has open.
    void closeAll(std::uint16_t psp);

    void create(Registers& r, bool mustBeNew);
    void open(Registers& r);
    void close(Registers& r);
    void read(Registers& r);
    void write(Registers& r);
    void seek(Registers& r);
    void ioctl(Registers& r);
    void duplicate(Registers& r);
    void forceDuplicate(Registers& r);
    void fileTime(Registers& r);

  private:
    // Bit 7 of an open mode: the file is not inherited by child programs.
    static constexpr std::uint8_t kNotInherited = 0x80;

    // Gives the current program a handle on the open file, or fails the call.
    void handOut(Registers& r, std::uint8_t number, OpenFile file);
    // The open file behind the handle in BX, or null after failing the call.
    OpenFile* handleFile(Registers& r);
    std::optional<std::uint8_t> newFileNumber();
    std::variant<std::uint16_t, DosError> newHandle(std::uint8_t file);
    void releaseFile(std::uint8_t file);
    void closeHandle(std::uint16_t psp, std::uint16_t handle);
    // Whether a handle operation may go on: its drive is ready, or became ready.
    bool driveReady(Registers& r, const OpenFile& file, bool writing);

    FileSystem& fileSystem_;
    Console& console_;
    const DosClock& clock_;
    std::vector<std::optional<OpenFile>> files_;
};

} // namespace platform::dos
