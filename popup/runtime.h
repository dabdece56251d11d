#pragma once
// The program's runtime, as its language's runtime library provides it: text on standard
// output, the heap in the program's memory, the chain of exit procedures and the end of the
// program (Halt), and the interrupt vectors the runtime takes over at start and gives back at
// the end. All its state is in the program's data segment.

#include <cstdint>
#include <optional>
#include <string_view>

#include "popup/image.h"
#include "popup/kernel/client.h"

namespace popup {

// Writes the text to standard output (DOS handle 1), through the data segment's scratch area.
void Write(const Client& dos, View& data, std::string_view text);
// The text and CR LF.
void WriteLine(const Client& dos, View& data, std::string_view text);

// --- Heap: whole paragraphs from HeapPtr up to HeapEnd ---
std::optional<FarPtr> GetMem(View& data, std::uint32_t bytes);
// Gives a block back; the topmost block lowers the heap top again.
void FreeMem(View& data, FarPtr block, std::uint32_t bytes);
// Bytes in the largest block GetMem could give.
std::uint32_t MaxAvail(const View& data);

// --- Program start and end ---

// The runtime's start: the heap over the memory DOS gave the program, the vectors it finds
// (program_data::SaveInt), and its Ctrl-C handler, which ends the program through Halt.
void StartRuntime(const Client& dos, View& data, Segments segments);
// Puts `procedure` at the head of the exit procedures; the procedure's first act is to put
// the value kept in `previous` back into ExitProc.
void ChainExitProcedure(View& data, FarPtr procedure, Field<FarPtr> previous);
// Ends the program: the exit procedures run (last chained first), the vectors taken over at
// start go back, and DOS ends the program (function 4Ch) with `code`.
[[noreturn]] void Halt(const Client& dos, View& data, std::uint8_t code);
// Sets back the vectors the runtime took over, except INT 21h: 00h, 02h, 1Bh, 23h, 24h, 34h to
// 3Fh, 75h, in that order.
void RestoreRuntimeVectors(const Client& dos, const View& data);

// The native routine of the Ctrl-C handler (INT 23h) the runtime installs.
void BreakHandler(Machine& machine, Registers& r);

} // namespace popup
