#pragma once
// A file (or character device) opened through DOS, as a program's runtime library opens one: the
// name and the data travel through a transfer buffer on the program's heap. The handle is closed
// when the object goes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_client/file.h"
#include "platform/machine/machine.h"
#include "platform/toolkit/heap.h"

namespace platform::toolkit {

class DosFile {
  public:
    // A name can stand for a character device (CON, PRN, NUL...) in every directory. Read and
    // Create want a disk file and refuse a device (access denied), so that text meant for a file
    // never goes to the screen and a file is never read from the keyboard.
    enum class Access {
        Read,      // an existing file, for reading
        Create,    // a new file, or an existing one emptied, for writing
        CreateNew, // a new file for writing; an existing one is left alone (the open fails)
        Device,    // a device (or a file, created or emptied) for writing, as a printer is opened
    };
    static constexpr std::uint16_t kTransferBytes = 512;

    DosFile(Machine& machine, Heap& heap, std::string_view name, Access access);
    DosFile(DosFile&& other) noexcept = default;
    DosFile& operator=(DosFile&&) = delete;

    // 0 while the file is open and no call has failed; otherwise the first DOS error code, or
    // status::kNoMemory when the heap had no room for the transfer buffer.
    int status() const { return status_; }
    bool isOpen() const { return file_.isOpen(); }

    // Reads up to `count` bytes into memory at `to`; the bytes read (0 at the end), or nothing
    // when DOS fails.
    std::optional<std::uint16_t> read(FarPtr to, std::uint16_t count);
    // Reads up to kTransferBytes bytes; empty at the end of the file or on an error.
    std::string read();
    // Writes all of `bytes`; false when DOS fails or writes fewer (a full disk).
    bool write(std::string_view bytes);
    // The size in bytes (moves the file pointer to the end and back), or nothing on an error.
    std::optional<std::uint32_t> size();
    void close();

  private:
    // The value of a call that succeeded; a failure becomes the status, unless there is one.
    template <typename T>
    std::optional<T> checked(const dos_client::Result<T>& result) {
        if (!result) {
            if (status_ == 0) {
                status_ = result.code();
            }
            return std::nullopt;
        }
        return result.value;
    }

    HeapBlock transfer_;
    dos_client::File file_;
    int status_ = 0;
};

} // namespace platform::toolkit
