#pragma once
// The command processor's way to DOS: the one DOS client, its names and data passing through the
// transfer area of the command processor's image, and the other buffers that image holds.

#include <cstdint>
#include <string>

#include "platform/dos_client/client.h"
#include "platform/dos_interface/program.h"

namespace platform::command {

using dos_client::Client;
using dos_client::DirectoryEntry;
using dos_client::Origin;
using dos_client::Result;
namespace handle = dos_client::handle;

class DosCalls : public dos_client::Client {
  public:
    // Where things are, as offsets in the image segment.
    static constexpr std::uint16_t kLine = 0x0000;   // function 0Ah: size, length, 128 bytes
    static constexpr std::uint16_t kStubs = 0x0100;  // the handlers' callback stubs
    static constexpr std::uint16_t kStubSpacing = 8; // room for one, Machine::kStubSize bytes
    static constexpr std::uint16_t kTransfer = 0x0200;
    static constexpr std::uint16_t kTransferBytes = 0x1000;
    static constexpr std::uint16_t kImageParagraphs = 0x0200;
    static constexpr std::uint16_t kStackBytes = 0x0C00;

    explicit DosCalls(dos::Process& process);

    std::uint16_t psp() const { return psp_; }
    FarPtr at(std::uint16_t offset) const { return {imageSegment_, offset}; }

    // A line typed at the console, without its CR. F1 and F3 recall the line read before.
    std::string readLine() const;
    // INT 21h with AX and the base registers; the registers as DOS left them.
    Registers call(std::uint16_t ax) const { return interrupt(0x21, ax); }
    // INT 21h with `r`, which `request` started.
    Registers call(const Registers& r) const { return interrupt(0x21, r); }

  private:
    std::uint16_t psp_;
    std::uint16_t imageSegment_;
};

} // namespace platform::command
