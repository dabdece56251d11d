#pragma once
// The exchange of the swap region with the swap storage at pop-up and pop-down, the swap
// messages on the message row, the quieting of the serial ports, the fatal stop and the release
// of a resident copy. They run on the kernel stack inside RunPopUp; `dos` is based on it.

#include <optional>

#include "popup/kernel/kernel.h"

namespace popup::kernel {

// At pop-up. Returns the registers to run the selected pop-up procedure with (its own stack, the
// program's data segment), or nothing when the image cannot come in (then nothing has changed).
std::optional<Registers> SwapIn(Kernel& k, Registers& kernelStack);
// At pop-down; `kernelStack` has the stack depth SwapIn recorded.
void SwapOut(Kernel& k, const Registers& kernelStack);
// The last step of an unload pop-up: frees the environment, the swap storage and the memory.
void ReleaseResident(Kernel& k, const Client& dos);
// Shows the fatal message on the message row and stops the machine until it is restarted.
[[noreturn]] void FatalSwapStop(Kernel& k, const Client& dos);

// The message row: shows `message` (a zero-terminated text in the kernel segment) there, and
// puts the row back as it was. Nothing happens outside the text modes.
void ShowMessageRow(Kernel& k, const Client& dos, Bytes message);
void RestoreMessageRow(Kernel& k, const Client& dos);

// The command-interpreter test: SwapFlags bit 15 is set exactly when the interrupted PSP is
// the innermost command interpreter of the memory control block chain.
void TestCommandInterpreter(Kernel& k, std::uint16_t interruptedPsp);

// The two exchanges through the 2048-byte buffer (single-file mode), as placed in the kernel.
void SingleFileExchange(Machine& machine, Registers& r);
void SingleBlockXmsExchange(Machine& machine, Registers& r);

} // namespace popup::kernel
