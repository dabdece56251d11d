#include "platform/command/dos_calls.h"

namespace platform::command {

namespace {

constexpr std::uint8_t kLineBytes = 128;

} // namespace

DosCalls::DosCalls(dos::Process& process)
    : Client(process.machine(),
             dos_client::Transfer{{process.imageSegment(), kTransfer}, kTransferBytes}),
      psp_(process.psp()), imageSegment_(process.imageSegment()) {
    memory().write8(at(kLine) + 1, 0); // no line to recall yet
}

std::string DosCalls::readLine() const {
    // The line before stays in the buffer: the editing keys recall it.
    return Client::readLine(at(kLine), kLineBytes);
}

} // namespace platform::command
