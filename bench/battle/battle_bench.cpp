// Headless battles per second, and the peak memory of the process: robots driven from C++ (a
// radar sweep, a shot at what it sees, a wander) for the arena's own cost, and robots compiled
// from their files and run by the robot machine for the whole cost of a battle.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "battle/match.h"
#include "battle/robot_files.h"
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

// Two compiled shooters that find each other (sweep, narrow the scan, fire), 200 battles on
// every core.
void CompiledRobots(benchmark::State& state) {
    const battle::LoadedRobots loaded =
        battle::LoadRobots(CV_BATTLE_ROBOTS, {"SHOOTER", "SHOOTER"});
    if (!loaded.error.empty()) {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    battle::MatchSettings settings;
    settings.battles = 200;
    long cycles = 0;
    for (auto _ : state) {
        cycles += battle::RunMatch(loaded.contenders, settings).cycles;
        ++settings.seed;
    }
    state.SetItemsProcessed(state.iterations() * settings.battles);
    state.counters["cycles_per_battle"] =
        static_cast<double>(cycles) / static_cast<double>(state.iterations() * settings.battles);
    ReportMemory(state);
}
BENCHMARK(CompiledRobots)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
