#include "popup/runtime.h"

#include <algorithm>

#include "platform/dos_interface/layout.h"

namespace popup {

namespace {

FarPtr paragraphPointer(std::uint32_t paragraph) {
    return {static_cast<std::uint16_t>(paragraph), 0};
}

} // namespace

void Write(const Cpu& cpu, View& data, std::string_view text) {
    const FarPtr buffer = data.at(program_data::scratch);
    while (!text.empty()) {
        const std::size_t n = std::min<std::size_t>(text.size(), program_data::scratch.length);
        for (std::size_t i = 0; i < n; ++i) {
            cpu.memory().write8(buffer + static_cast<std::uint16_t>(i),
                                static_cast<std::uint8_t>(text[i]));
        }
        cpu.write(1, buffer, static_cast<std::uint16_t>(n));
        text.remove_prefix(n);
    }
}

void WriteLine(const Cpu& cpu, View& data, std::string_view text) {
    Write(cpu, data, text);
    Write(cpu, data, "\r\n");
}

std::optional<FarPtr> GetMem(View& data, std::uint32_t bytes) {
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
    if (block.segment + paragraphs == data.get(program_data::HeapPtr).segment) {
        data.set(program_data::HeapPtr, block);
    }
}

std::uint32_t MaxAvail(const View& data) {
    const std::uint32_t top = data.get(program_data::HeapPtr).segment;
    const std::uint32_t end = data.get(program_data::HeapEnd).segment;
    return end > top ? (end - top) * 16 : 0;
}

void StartRuntime(const Cpu& cpu, View& data, Segments segments) {
    const platform::dos::Psp psp(cpu.memory(), segments.psp);
    data.set(program_data::HeapOrg, FarPtr{segments.heap(), 0});
    data.set(program_data::HeapPtr, FarPtr{segments.heap(), 0});
    data.set(program_data::HeapEnd, FarPtr{psp.topOfMemory(), 0});
    data.set(program_data::ExitProc, FarPtr{});
    for (std::uint16_t i = 0; i < program_data::SaveInt.size(); ++i) {
        data.set(program_data::SaveInt[i], cpu.getVector(kRuntimeVectors[i]));
    }
    cpu.setVector(0x23, segments.routine(image::kBreakHandler));
}

void ChainExitProcedure(View& data, FarPtr procedure, Field<FarPtr> previous) {
    data.set(previous, data.get(program_data::ExitProc));
    data.set(program_data::ExitProc, procedure);
}

void Halt(const Cpu& cpu, View& data, std::uint8_t code) {
    data.set(program_data::ExitCode, code);
    for (FarPtr next = data.get(program_data::ExitProc); !next.isNull();
         next = data.get(program_data::ExitProc)) {
        data.set(program_data::ExitProc, FarPtr{});
        cpu.callFar(next, cpu.base());
    }
    for (std::uint16_t i = 0; i < program_data::SaveInt.size(); ++i) {
        cpu.setVector(kRuntimeVectors[i], data.get(program_data::SaveInt[i]));
    }
    cpu.intr(0x21, static_cast<std::uint16_t>(0x4C00 | code));
    cpu.machine().fault("hopout: DOS did not end the program");
}

void RestoreRuntimeVectors(const Cpu& cpu, const View& data) {
    for (std::uint16_t i = 0; i < program_data::SaveInt.size(); ++i) {
        if (kRuntimeVectors[i] != 0x21) {
            cpu.setVector(kRuntimeVectors[i], data.get(program_data::SaveInt[i]));
        }
    }
}

void BreakHandler(Machine& machine, Registers& r) {
    const Segments segments{static_cast<std::uint16_t>(r.cs - image::kCode)};
    View data = ProgramData(machine.memory(), segments.data());
    Halt(Cpu(machine, r), data, 255);
}

} // namespace popup
