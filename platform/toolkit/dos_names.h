#pragma once
// Names of files and directories through DOS, as a program's runtime library reaches them:
// attributes, removing and renaming, the full name, the current directory and directory
// searches. Names and answers pass through a transfer buffer on the toolkit's heap. Calls that
// can fail report DOS's error code, 0 for success. Reading and writing files is DosFile's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_client/client.h"
#include "platform/machine/machine.h"
#include "platform/toolkit/heap.h"

namespace platform::toolkit {

class DosNames {
  public:
    static constexpr std::uint16_t kTransferBytes = 512;
    using Entry = dos_client::DirectoryEntry;

    // Takes its transfer buffer from `heap`; without room every call fails with error 8.
    DosNames(Machine& machine, Heap& heap);

    std::optional<std::uint16_t> attributes(std::string_view name);
    // A file: the name is there and is neither a directory nor a volume label.
    bool fileExists(std::string_view name) { return dos().fileExists(name); }
    bool directoryExists(std::string_view name) { return dos().directoryExists(name); }
    std::uint16_t remove(std::string_view name) { return dos().remove(name).code(); }
    std::uint16_t rename(std::string_view from, std::string_view to) {
        return dos().rename(from, to).code();
    }

    // The full name DOS makes of `name` (function 60h): drive, directories, the name, upper
    // case.
    std::optional<std::string> fullName(std::string_view name);
    // "C:\" or "C:\ROBOTS": the current directory of the current drive.
    std::string currentDirectory();

    // The entries that match `pattern` (functions 4Eh and 4Fh), in the order DOS gives them.
    // `attributes` as for function 4Eh: 0 finds plain files, dos::attribute::kDirectory adds
    // directories.
    std::vector<Entry> find(std::string_view pattern, std::uint8_t attributes) {
        return dos().find(pattern, attributes).value;
    }

  private:
    dos_client::Client dos() const;

    Machine& machine_;
    HeapBlock transfer_;
};

} // namespace platform::toolkit
