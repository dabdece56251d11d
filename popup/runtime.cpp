#include "popup/runtime.h"

#include <algorithm>

#include "platform/dos/layout.h"

namespace popup {

namespace {

FarPtr paragraphPointer(std::uint32_t paragraph) {
    return {static_cast<std::uint16_t>(paragraph), 0};
}

// The client with the data segment's scratch area as its transfer area.
Client throughScratch(const Client& dos, View& data) {
    return dos.withTransfer({data.at(pd::scratch), pd::scratch.length});
}

} // namespace

void Write(const Client& dos, View& data, std::string_view text) {
    throughScratch(dos, data).write(platform::dos_client::handle::kOutput, text);
}

void WriteLine(const Client& dos, View& data, std::string_view text) {
    throughScratch(dos, data).writeLine(text);
}

std::optional<FarPtr> GetMem(View& data, std::uint32_t bytes) {
    const std::uint32_t paragraphs = platform::paragraphsFor(std::max<std::uint32_t>(bytes, 1));
    const std::uint32_t top = data.get(pd::HeapPtr).segment;
    if (top + paragraphs > data.get(pd::HeapEnd).segment) {
        return std::nullopt;
    }
    data.set(pd::HeapPtr, paragraphPointer(top + paragraphs));
    return paragraphPointer(top);
}

void FreeMem(View& data, FarPtr block, std::uint32_t bytes) {
    const std::uint32_t paragraphs = platform::paragraphsFor(std::max<std::uint32_t>(bytes, 1));
    if (block.segment + paragraphs == data.get(pd::HeapPtr).segment) {
        data.set(pd::HeapPtr, block);
    }
}

std::uint32_t MaxAvail(const View& data) {
    const std::uint32_t top = data.get(pd::HeapPtr).segment;
    const std::uint32_t end = data.get(pd::HeapEnd).segment;
    return end > top ? (end - top) * 16 : 0;
}

void StartRuntime(const Client& dos, View& data, Segments segments) {
    const platform::dos::Psp psp(dos.memory(), segments.psp);
    data.set(pd::HeapOrg, FarPtr{segments.heap(), 0});
    data.set(pd::HeapPtr, FarPtr{segments.heap(), 0});
    data.set(pd::HeapEnd, FarPtr{psp.topOfMemory(), 0});
    data.set(pd::ExitProc, FarPtr{});
    for (std::uint16_t i = 0; i < pd::SaveInt.size(); ++i) {
        data.set(pd::SaveInt[i], dos.vector(kRuntimeVectors[i]));
    }
    dos.setVector(0x23, segments.routine(image::kBreakHandler));
}

void ChainExitProcedure(View& data, FarPtr procedure, Field<FarPtr> previous) {
    data.set(previous, data.get(pd::ExitProc));
    data.set(pd::ExitProc, procedure);
}

void Halt(const Client& dos, View& data, std::uint8_t code) {
    data.set(pd::ExitCode, code);
    for (FarPtr next = data.get(pd::ExitProc); !next.isNull(); next = data.get(pd::ExitProc)) {
        data.set(pd::ExitProc, FarPtr{});
        dos.callFar(next, dos.base());
    }
    for (std::uint16_t i = 0; i < pd::SaveInt.size(); ++i) {
        dos.setVector(kRuntimeVectors[i], data.get(pd::SaveInt[i]));
    }
    dos.exit(code);
}

void RestoreRuntimeVectors(const Client& dos, const View& data) {
    for (std::uint16_t i = 0; i < pd::SaveInt.size(); ++i) {
        if (kRuntimeVectors[i] != 0x21) {
            dos.setVector(kRuntimeVectors[i], data.get(pd::SaveInt[i]));
        }
    }
}

void BreakHandler(Machine& machine, Registers& r) {
    const Segments segments{static_cast<std::uint16_t>(r.cs - image::kCode)};
    View data = ProgramData(machine.memory(), segments.data());
    Halt(Client(machine, r), data, 255);
}

} // namespace popup
