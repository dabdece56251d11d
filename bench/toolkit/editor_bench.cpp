// The editor on a full buffer of text (64 KB, 818 lines of 78 characters): loading the file
// through DOS, keystrokes (a character goes into the text and the window is drawn again; a
// Backspace takes it out, so the text stays as it was), and a full redraw. Each runs inside a
// DOS program on the headless PC, as the shell runs it.

#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/bios/keys.h"
#include "platform/host/harness.h"
#include "platform/toolkit/editor.h"

namespace {

using namespace platform;
using toolkit::Editor;

std::string fullText() {
    std::string text;
    while (text.size() + 80 <= Editor::kMaxCapacity - 2) {
        text += std::string(78, static_cast<char>('a' + text.size() / 80 % 26)) + "\r\n";
    }
    return text;
}

// Runs `body` with an editor on the full text, loaded and drawn, inside a program.
void withEditor(benchmark::State& state, const std::function<void(Editor&, host::Harness&)>& body) {
    host::Harness pc;
    pc.writeFile("BIG.CV", fullText());
    pc.install("BENCH.EXE", [&](dos::Process& process) {
        Machine& machine = process.machine();
        const auto heapStart = static_cast<std::uint16_t>(process.imageSegment() + 0x1000);
        const std::uint16_t blockEnd = machine.memory().read16(FarPtr{process.psp(), 2});
        toolkit::Heap heap(heapStart, blockEnd);
        toolkit::Toolkit kit(machine, heap);
        Editor editor(kit, toolkit::Rect{1, 3, 79, 25}, toolkit::ColourSet{}, Editor::kMaxCapacity);
        editor.setScrollBar(80, 178, 176);
        if (editor.status() != 0 || !editor.load("BIG.CV")) {
            state.SkipWithError("the editor could not load the text");
            return 1;
        }
        editor.draw();
        body(editor, pc);
        return 0;
    });
    pc.start("BENCH.EXE");
}

void Load(benchmark::State& state) {
    withEditor(state, [&](Editor& editor, host::Harness&) {
        for (auto _ : state) {
            editor.load("BIG.CV");
        }
    });
}
BENCHMARK(Load)->UseRealTime()->Unit(benchmark::kMicrosecond);

void Keystroke(benchmark::State& state) {
    withEditor(state, [&](Editor& editor, host::Harness& pc) {
        editor.moveTo(400, 40); // the middle of the text
        for (auto _ : state) {
            // Two keystrokes, then Escape to come back from the run.
            pc.computer().keyboard().type('x');
            pc.computer().keyboard().press(bios::Key::Backspace);
            pc.computer().keyboard().press(bios::Key::Escape);
            editor.run();
        }
        state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
    });
}
BENCHMARK(Keystroke)->UseRealTime()->Unit(benchmark::kMicrosecond);

void Redraw(benchmark::State& state) {
    withEditor(state, [&](Editor& editor, host::Harness&) {
        editor.moveTo(400, 40);
        for (auto _ : state) {
            editor.draw();
        }
    });
}
BENCHMARK(Redraw)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
