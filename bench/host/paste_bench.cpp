// Text pasted into the terminal, read key by key by a program through INT 16h: how fast a paste
// reaches the program (keys per second), with the keyboard's model kept (scan codes one at a
// time through port 60h and INT 09h, the BIOS's buffer of 15 keys).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <pty.h>
#include <unistd.h>

#include "platform/host/terminal_session.h"

namespace platform::host {
namespace {

void BM_PasteReadThroughInt16(benchmark::State& state) {
    setenv("TERM", "xterm-256color", 1);
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    std::string text;
    for (int i = 0; i < 600; ++i) {
        text.push_back(static_cast<char>(i % 60 == 59 ? '\r' : 'a' + i % 26));
    }
    {
        auto pc = boot();
        Registers regs;
        regs.ss = 0x9000;
        regs.sp = 0xFFFE;
        Machine::Context context(pc->machine(), regs);
        TerminalSession session(*pc, slave, slave);
        for (auto _ : state) {
            if (write(master, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
                state.SkipWithError("the paste was not written");
                break;
            }
            for (std::size_t i = 0; i < text.size(); ++i) {
                Registers r = regs;
                r.ax = 0x1000;
                pc->machine().interrupt(0x16, r);
                benchmark::DoNotOptimize(r.ax);
            }
        }
        state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    }
    close(slave);
    close(master);
}
BENCHMARK(BM_PasteReadThroughInt16)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace platform::host
