// The pop-up round trip: from the hot key over a program waiting for a key, through the swap
// in, the command processor run with the pop-up's upper part swapped out, and the swap out,
// back to the program waiting again; for each swap medium. The command processor is a stand-in
// that ends at once, so what is measured is hopout's own work (and the harness's hand-over of
// the key, which is the same for every medium).

#include <string>

#include <benchmark/benchmark.h>

#include "platform/dos/layout.h"
#include "platform/host/harness.h"
#include "popup/hopout.h"

namespace {

using platform::Registers;
using platform::dos::Process;

Registers waitForKey(Process& p) {
    Registers r = p.registers();
    r.ax = 0;
    p.machine().interrupt(0x16, r);
    return r;
}

void PopUpRoundTrip(benchmark::State& state, const char* options) {
    platform::host::HarnessOptions o;
    o.dos.environment = {"COMSPEC=C:\\SHELL.COM"};
    platform::host::Harness pc(o);
    pc.install(popup::kProgramFileName, popup::HopoutProgram());
    pc.install("SHELL.COM", {[](Process&) { return 0; }, 0x0100, 0x0800, 0, 0x0400});
    pc.install("FRONT.EXE", {[](Process& p) {
                                 Registers r = p.registers();
                                 r.ax = 0x4A00;
                                 r.es = p.psp();
                                 r.bx = 0x1000;
                                 p.machine().interrupt(0x21, r);
                                 while (waitForKey(p).al() != 'q') {
                                 }
                                 return 0;
                             },
                             0x0100, 0x1000});
    pc.writeFile("CMDLINE.BAT", "CORVATEK HUNTER SNIPER\r\nEXIT\r\n");
    pc.start(popup::kProgramFileName, options);
    pc.start("FRONT.EXE");
    for (auto _ : state) {
        pc.press(platform::bios::Key::F10, platform::bios::modifier::kAlt);
    }
    if (pc.output().find("Going resident") == std::string::npos) {
        state.SkipWithError("hopout did not go resident");
    }
    pc.type("q");
}

BENCHMARK_CAPTURE(PopUpRoundTrip, expanded_memory, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PopUpRoundTrip, extended_memory, " /X")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PopUpRoundTrip, extended_memory_one_block, " /X /1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PopUpRoundTrip, two_swap_files, " /D /M")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PopUpRoundTrip, single_swap_file, " /D /M /1")->Unit(benchmark::kMillisecond);

} // namespace
