#pragma once
// Names of files and directories through DOS (INT 21h), as a program's runtime library reaches
// them: attributes, removing and renaming, the full name, the current directory and directory
// searches. Names and answers pass through a transfer buffer on the toolkit's heap. Calls that
// can fail report DOS's error code, 0 for success. Reading and writing files is DosFile's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_interface/attributes.h"
#include "platform/dos_interface/errors.h"
#include "platform/machine/machine.h"
#include "platform/toolkit/heap.h"

namespace platform::toolkit {

class DosNames {
  public:
    static constexpr std::uint16_t kTransferBytes = 512;

    // Takes its transfer buffer from `heap`; without room every call fails with error 8.
    DosNames(Machine& machine, Heap& heap);

    std::optional<std::uint16_t> attributes(std::string_view name);
    // A file: the name is there and is neither a directory nor a volume label.
    bool fileExists(std::string_view name);
    bool directoryExists(std::string_view name);
    std::uint16_t remove(std::string_view name);
    std::uint16_t rename(std::string_view from, std::string_view to);

    // The full name DOS makes of `name` (function 60h): drive, directories, the name, upper
    // case.
    std::optional<std::string> fullName(std::string_view name);
    // "C:\" or "C:\ROBOTS": the current directory of the current drive.
    std::string currentDirectory();

    struct Entry {
        std::string name;
        std::uint8_t attributes = 0;
        std::uint32_t size = 0;
        bool directory() const { return (attributes & dos::attribute::kDirectory) != 0; }
    };
    // The entries that match `pattern` (functions 4Eh and 4Fh), in the order DOS gives them.
    // `attributes` as for function 4Eh: 0 finds plain files, dos::attribute::kDirectory adds
    // directories.
    std::vector<Entry> find(std::string_view pattern, std::uint8_t attributes);

  private:
    // Puts a name into the transfer buffer as ASCIIZ; null when it has no room.
    std::optional<FarPtr> putName(std::string_view name, std::uint16_t offset = 0);
    Registers call(Registers r);
    // A call with a name at DS:DX; nothing when the name does not fit.
    std::optional<Registers> callWithName(std::uint16_t ax, std::string_view name,
                                          std::uint16_t cx = 0);
    // Reads the zero-terminated text DOS left in the transfer buffer at `offset`.
    std::string answer(std::uint16_t offset) const;

    Machine& machine_;
    HeapBlock transfer_;
};

} // namespace platform::toolkit
