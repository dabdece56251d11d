// Compile time of a whole robot in process: a large valid robot near the compiler's table
// limits (BIG.CV), and a small everyday one.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "compiler/compilation.h"
#include "compiler/memory_io.h"

namespace {

// Reads the whole file from the benchmark directory in binary; if it cannot be opened, the result
// is an empty string, as the stream is not checked.
std::string readRobot(const char* name) {
    std::ifstream in(std::string(CV_BENCH_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each iteration builds a new in-memory I/O and compilation over the same text, so no table state
// carries over from one run to the next.
void compileRobot(benchmark::State& state, const char* name) {
    const std::string text = readRobot(name);
    int code = 0;
    for (auto _ : state) {
        compiler::MemoryCompileIo io(text);
        compiler::Compilation compilation(io);
        int number = -1, line = 1, column = 1;
        compilation.run(name, number, line, column);
        // number stays -1 when the compilation reports no error; any other value ends the
        // benchmark.
        if (number != -1) {
            state.SkipWithError("the robot does not compile cleanly");
            break;
        }
        benchmark::DoNotOptimize(io.listing.data());
        // These counters are overwritten every iteration, so they report the last compilation: its
        // code length and how far each table filled.
        code = compilation.code().counter();
        const compiler::Tables& t = compilation.tables();
        state.counters["instructions"] = code;
        state.counters["identifiers"] = t.identTop;
        state.counters["blocks"] = t.blockTop;
        state.counters["arrays"] = t.arrayTop;
        state.counters["reals"] = t.realTop;
    }
    // Source bytes times iterations, so the rate reported is source text compiled per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_CompileLargeRobot(benchmark::State& state) {
    compileRobot(state, "BIG.CV");
}
BENCHMARK(BM_CompileLargeRobot)->Unit(benchmark::kMicrosecond);

void BM_CompileEverydayRobot(benchmark::State& state) {
    compileRobot(state, "HUNTER.CV");
}
BENCHMARK(BM_CompileEverydayRobot)->Unit(benchmark::kMicrosecond);

} // namespace
