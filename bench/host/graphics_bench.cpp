// The graphics path of the terminal front end, for a title picture in each mode kind: reading
// the picture out of video memory, and turning it into what the terminal is sent by each way
// of showing it (a whole frame, as when the picture first appears). A PNG of the text screen
// for comparison. Counters: bytes sent per frame.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "platform/drivers/pc_hardware.h"
#include "platform/host/graphics_image.h"
#include "platform/host/graphics_renderer.h"
#include "platform/host/png.h"

namespace platform::host {
namespace {

constexpr TerminalSize kTerminal{160, 50};

// A PC in the mode with a picture of bands and noise in its video memory.
std::unique_ptr<PcHardware> pcShowing(std::uint8_t mode) {
    auto pc = std::make_unique<PcHardware>();
    Registers r;
    r.ss = 0x2000;
    r.sp = 0x1000;
    r.ax = mode;
    pc->machine().interrupt(0x10, r);
    std::mt19937 random(7);
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        pc->machine().ports().out16(0x3C4, static_cast<std::uint16_t>((1 << (i % 4)) << 8 | 2));
        const auto band = static_cast<std::uint8_t>(i / 2000);
        pc->machine().memory().write8(0xA0000 + i, (random() % 8) == 0 ? band ^ 0xFF : band);
    }
    return pc;
}

void ReadPicture(benchmark::State& state) {
    auto pc = pcShowing(static_cast<std::uint8_t>(state.range(0)));
    IndexedImage image;
    for (auto _ : state) {
        readGraphics(pc->bios().graphicsScreen(), image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(ReadPicture)->Arg(0x12)->Arg(0x13)->Unit(benchmark::kMillisecond);

void ShowPicture(benchmark::State& state, GraphicsCapabilities capabilities) {
    auto pc = pcShowing(static_cast<std::uint8_t>(state.range(0)));
    IndexedImage image;
    readGraphics(pc->bios().graphicsScreen(), image);
    std::string out;
    for (auto _ : state) {
        GraphicsRenderer renderer(capabilities);
        out.clear();
        renderer.render(image, kTerminal, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK_CAPTURE(ShowPicture, quadrants_24bit, {GraphicsProtocol::Quadrants, true})
    ->Arg(0x12)
    ->Arg(0x13)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ShowPicture, halfblocks_256, {GraphicsProtocol::HalfBlocks, false})
    ->Arg(0x12)
    ->Arg(0x13)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ShowPicture, sixel, {GraphicsProtocol::Sixel, false, 10, 20})
    ->Arg(0x12)
    ->Arg(0x13)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ShowPicture, kitty, {GraphicsProtocol::Kitty})
    ->Arg(0x12)
    ->Arg(0x13)
    ->Unit(benchmark::kMillisecond);

void TextScreenPng(benchmark::State& state) {
    TextImage text;
    text.cells.resize(80 * 25);
    std::mt19937 random(3);
    for (Cell& cell : text.cells) {
        cell = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = encodePng(drawText(text)).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(TextScreenPng)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace platform::host
