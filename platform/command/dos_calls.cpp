#include "platform/command/dos_calls.h"

namespace platform::command {

namespace {

constexpr std::uint8_t kLineBytes = 128;

static_assert(DosCalls::kLine + 2 + kLineBytes <= DosCalls::kStubs);
static_assert(DosCalls::kStubSpacing >= Machine::kStubSize);
static_assert(DosCalls::kStubs + 2 * DosCalls::kStubSpacing <= DosCalls::kTransfer);
static_assert(DosCalls::kTransfer + DosCalls::kTransferBytes <=
                  DosCalls::kImageParagraphs * 16 - DosCalls::kStackBytes,
              "the transfer area lies below the stack");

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
