#pragma once
// The robot compiler's files and screen in the shell: the robot file is read and "LISTING.TXT"
// written through DOS, on the machine's drives, and the screen output goes where the shell
// says (the compile window).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "compiler/compile_io.h"
#include "platform/machine/machine.h"
#include "platform/toolkit/dos_file.h"
#include "platform/toolkit/heap.h"

namespace shell {

class DosCompileIo : public compiler::CompileIo {
  public:
    using ScreenOutput = std::function<void(std::string_view)>;

    DosCompileIo(platform::Machine& machine, platform::toolkit::Heap& heap, ScreenOutput screen)
        : machine_(machine), heap_(heap), screen_(std::move(screen)) {}

    bool openRobot(std::string_view name) override;
    std::ptrdiff_t readRobot(std::span<char> buffer) override;
    void closeRobot() override;
    bool createListing(std::string_view name) override;
    void writeListing(std::string_view text) override;
    void closeListing() override;
    void writeScreen(std::string_view text) override { screen_(text); }

    // Whether the last compile's listing was created and written to its end.
    bool listingIntact() const { return listingIntact_; }

  private:
    platform::Machine& machine_;
    platform::toolkit::Heap& heap_;
    ScreenOutput screen_;
    std::optional<platform::toolkit::DosFile> robot_;
    std::string unread_; // read from the robot file, not yet handed to the compiler
    std::optional<platform::toolkit::DosFile> listing_;
    bool listingIntact_ = false;
};

} // namespace shell
