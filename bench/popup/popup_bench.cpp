// The pop-up round trip: from the hot key over a program waiting for a key, through the swap
// in, the command processor run with the pop-up's upper part swapped out, and the swap out,
// back to the program waiting again; for each swap medium. The command processor is a stand-in
// that ends at once, so what is measured is hopout's own work (and the harness's hand-over of
// the key, which is the same for every medium). The time is the whole process's CPU time: the
// program runs on a thread of its own. For comparison, the floor: a plain copy of as many bytes
// as a round trip moves.

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/dos_interface/layout.h"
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

struct Medium {
    const char* name;
    const char* options;
};
constexpr std::array<Medium, 5> kMedia{{
    {"expanded_memory", ""},
    {"extended_memory", " /X"},
    {"extended_memory_one_block", " /X /1"},
    {"two_swap_files", " /D /M"},
    {"single_swap_file", " /D /M /1"},
}};
[[maybe_unused]] const bool registered = [] {
    for (const Medium& medium : kMedia) {
        benchmark::RegisterBenchmark((std::string("PopUpRoundTrip/") + medium.name).c_str(),
                                     PopUpRoundTrip, medium.options)
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

// What a round trip moves: the pop-up's image in and the program out, then the pop-up's upper
// part out and back around the command, then all of it the other way.
constexpr std::size_t kRoundTripBytes = 2'600'000;

void MemcpyOfARoundTrip(benchmark::State& state) {
    std::vector<std::uint8_t> from(kRoundTripBytes, 0x5A);
    std::vector<std::uint8_t> to(kRoundTripBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kRoundTripBytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemcpyOfARoundTrip)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
