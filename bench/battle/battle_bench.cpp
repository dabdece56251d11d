// Headless battles per second, and the peak memory of the process. The robots here are driven
// from C++ (a radar sweep, a shot at what it sees, a wander), so the figures are the arena's
// own cost; robots in the robot machine add the machine's.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "battle/match.h"
#include "tests/battle/scripted_robot.h"

namespace {

std::vector<battle::Contender> Duel() {
    battle::RobotOptions sniper;
    sniper.warheads = 2;
    sniper.shielding = 0;
    sniper.fuel = 3;
    return {{"HUNTER", battle::RobotOptions{}, "",
             battle::scripted::Scripted(battle::scripted::Hunter())},
            {"SNIPER", sniper, "", battle::scripted::Scripted(battle::scripted::Hunter())}};
}

void ReportMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_kB"] = static_cast<double>(usage.ru_maxrss);
}

// One battle at a time on one thread.
void OneBattle(benchmark::State& state) {
    const std::vector<battle::Contender> robots = Duel();
    battle::MatchSettings settings;
    long cycles = 0;
    for (auto _ : state) {
        const battle::MatchResult result = battle::RunMatch(robots, settings);
        cycles += result.cycles;
        ++settings.seed;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["cycles_per_battle"] =
        static_cast<double>(cycles) / static_cast<double>(state.iterations());
    ReportMemory(state);
}
BENCHMARK(OneBattle)->Unit(benchmark::kMillisecond);

// A match of 200 battles on every core: the CPU time is that of all threads.
void Match(benchmark::State& state) {
    const std::vector<battle::Contender> robots = Duel();
    battle::MatchSettings settings;
    settings.battles = 200;
    for (auto _ : state) {
        benchmark::DoNotOptimize(battle::RunMatch(robots, settings));
        ++settings.seed;
    }
    state.SetItemsProcessed(state.iterations() * settings.battles);
    ReportMemory(state);
}
BENCHMARK(Match)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
