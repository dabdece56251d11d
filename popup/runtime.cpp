/*
 * Gives the program its runtime services, keeping all state in the data segment reached through a
 * View. Text goes to DOS through the scratch area. The heap is a bump pointer in whole paragraphs,
 * running from HeapPtr up to HeapEnd. StartRuntime must run first, because it sets the heap bounds
 * and saves the vectors that Halt and RestoreRuntimeVectors later put back.
 */
#include "popup/runtime.h"

#include <algorithm>

#include "platform/dos_interface/layout.h"

namespace popup {

namespace {

FarPtr paragraphPointer(std::uint32_t paragraph) {
    // Only the low 16 bits of the paragraph become the segment; the offset is 0.
    return {static_cast<std::uint16_t>(paragraph), 0};
}

// The client with the data segment's scratch area as its transfer area.
Client throughScratch(const Client& dos, View& data) {
    return dos.withTransfer({data.at(program_data::scratch), program_data::scratch.length});
}

} // namespace

void Write(const Client& dos, View& data, std::string_view text) {
    throughScratch(dos, data).write(platform::dos_client::handle::kOutput, text);
}

void WriteLine(const Client& dos, View& data, std::string_view text) {
    throughScratch(dos, data).writeLine(text);
}

std::optional<FarPtr> GetMem(View& data, std::uint32_t bytes) {
    // A request of zero bytes is counted as one byte. The test is done in 32 bits, so top plus
    // paragraphs cannot wrap. For example, with HeapPtr at 2000:0000 and 100h paragraphs asked,
    // the call returns 2000:0000 and HeapPtr becomes 2100:0000.
    const std::uint32_t paragraphs = platform::paragraphsFor(std::max<std::uint32_t>(bytes, 1));
    const std::uint32_t top = data.get(program_data::HeapPtr).segment;
    if (top + paragraphs > data.get(program_data::HeapEnd).segment) {
        return std::nullopt;
    }
    data.set(program_data::HeapPtr, paragraphPointer(top + paragraphs));
    return paragraphPointer(top);
}

void FreeMem(View& data, FarPtr block, std::uint32_t bytes) {
    const std::uint32_t paragraphs = platform::paragraphsFor(std::max<std::uint32_t>(bytes, 1));
    // Only the topmost block moves HeapPtr back, so blocks must be freed in reverse order, with
    // the byte count given to GetMem. Freeing any other block does nothing.
    if (block.segment + paragraphs == data.get(program_data::HeapPtr).segment) {
        data.set(program_data::HeapPtr, block);
    }
}

std::uint32_t MaxAvail(const View& data) {
    const std::uint32_t top = data.get(program_data::HeapPtr).segment;
    const std::uint32_t end = data.get(program_data::HeapEnd).segment;
    // Zero when the heap is full.
    return end > top ? (end - top) * 16 : 0;
}

void StartRuntime(const Client& dos, View& data, Segments segments) {
    const platform::dos::Psp psp(dos.memory(), segments.psp);
    data.set(program_data::HeapOrg, FarPtr{segments.heap(), 0});
    data.set(program_data::HeapPtr, FarPtr{segments.heap(), 0});
    data.set(program_data::HeapEnd, FarPtr{psp.topOfMemory(), 0});
    data.set(program_data::ExitProc, FarPtr{});
    for (std::uint16_t i = 0; i < program_data::SaveInt.size(); ++i) {
        // The vectors are saved into SaveInt in the order of kRuntimeVectors; Halt and
        // RestoreRuntimeVectors read the same index pairs.
        data.set(program_data::SaveInt[i], dos.vector(kRuntimeVectors[i]));
    }
    // Installed after the vectors are saved, so the INT 23h value kept is the one found at start.
    dos.setVector(0x23, segments.routine(image::kBreakHandler));
}

void ChainExitProcedure(View& data, FarPtr procedure, Field<FarPtr> previous) {
    data.set(previous, data.get(program_data::ExitProc));
    data.set(program_data::ExitProc, procedure);
}

void Halt(const Client& dos, View& data, std::uint8_t code) {
    data.set(program_data::ExitCode, code);
    // ExitProc is cleared before each call. The loop goes on only if the called procedure stores a
    // non-null value, such as the `previous` it was chained over.
    for (FarPtr next = data.get(program_data::ExitProc); !next.isNull();
         next = data.get(program_data::ExitProc)) {
        data.set(program_data::ExitProc, FarPtr{});
        dos.callFar(next, dos.base());
    }
    for (std::uint16_t i = 0; i < program_data::SaveInt.size(); ++i) {
        dos.setVector(kRuntimeVectors[i], data.get(program_data::SaveInt[i]));
    }
    dos.exit(code);
}

void RestoreRuntimeVectors(const Client& dos, const View& data) {
    for (std::uint16_t i = 0; i < program_data::SaveInt.size(); ++i) {
        // INT 21h keeps its current vector.
        if (kRuntimeVectors[i] != 0x21) {
            dos.setVector(kRuntimeVectors[i], data.get(program_data::SaveInt[i]));
        }
    }
}

void BreakHandler(Machine& machine, Registers& r) {
    // The program's segments are worked out from the handler's CS, less the code's place in the
    // image.
    const Segments segments{static_cast<std::uint16_t>(r.cs - image::kCode)};
    View data = ProgramData(machine.memory(), segments.data());
    Halt(Client(machine, r), data, 255);
}

} // namespace popup
