/*
 * Runs matches: the same contenders fight a number of battles, each set up from its own seed and
 * spread over worker threads, and each robot's results are summed into a RobotTally. A round robin
 * runs one such match for every pair and merges the pair tallies into totals. The formatters turn
 * the tallies into a ranked text table or into JSON; the table shows damage and survival per
 * battle, while the JSON keeps the sums.
 */
#include "battle/match.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <numeric>
#include <thread>

#include "battle/rules.h"

namespace battle {

namespace {

// What a battle leaves behind, copied out before the Battle is destroyed.
struct BattleResult {
    std::vector<Robot> robots;
    long cycles = 0;
    std::vector<std::string> faults;
};

BattleResult Fight(const std::vector<Contender>& contenders, const MatchSettings& settings,
                   int index) {
    std::vector<ProgramFactory> programs;
    for (const Contender& c : contenders)
        programs.push_back(c.program);
    Battle battle(SetupFor(contenders, settings, index), programs);
    battle.runToEnd();
    return {battle.world().robots, battle.world().cycle, battle.faults()};
}

void Add(RobotTally& tally, const Robot& robot, long cycles) {
    tally.wins += robot.outcome == Outcome::Win;
    tally.losses += robot.outcome == Outcome::Loss;
    tally.draws += robot.outcome == Outcome::Draw;
    tally.damageDealt += robot.damageDealt;
    tally.damageTaken += robot.damageTaken;
    // A robot still alive survived every cycle; one that died at cycle c counts c + 1, so dying at
    // cycle 0 still counts as 1.
    tally.cyclesSurvived += robot.alive ? cycles : robot.diedAt + 1;
}

void Merge(RobotTally& into, const RobotTally& from) {
    into.wins += from.wins;
    into.losses += from.losses;
    into.draws += from.draws;
    into.damageDealt += from.damageDealt;
    into.damageTaken += from.damageTaken;
    into.cyclesSurvived += from.cyclesSurvived;
}

// Indices ordered by points, then by damage dealt, both descending; stable_sort keeps the
// contender order on full ties.
std::vector<std::size_t> Ranking(const std::vector<RobotTally>& robots) {
    std::vector<std::size_t> order(robots.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (robots[a].points() != robots[b].points())
            return robots[a].points() > robots[b].points();
        return robots[a].damageDealt > robots[b].damageDealt;
    });
    return order;
}

std::string Printf(const char* format, auto... values) {
    // snprintf cuts lines longer than 255 characters.
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

std::string TallyRows(const std::vector<RobotTally>& robots, int battles) {
    std::string out = "Robot         Wins Losses  Draws Points  Dealt  Taken  Survived\n";
    // With zero battles the divisor is 1, so the averages read 0 instead of dividing by zero.
    const double per = battles > 0 ? battles : 1;
    for (std::size_t i : Ranking(robots)) {
        const RobotTally& t = robots[i];
        out += Printf("%-12s %5d  %5d  %5d  %5d %6.1f %6.1f  %8.0f\n", t.name.c_str(), t.wins,
                      t.losses, t.draws, t.points(), t.damageDealt / per, t.damageTaken / per,
                      t.cyclesSurvived / per);
    }
    return out;
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // Quotes and backslashes get a backslash; control characters below 0x20 are dropped, while
        // bytes from 0x80 upward pass through unchanged.
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + "\"";
}

std::string TallyJson(const std::vector<RobotTally>& robots) {
    std::string out = "[";
    for (std::size_t k = 0; k < robots.size(); ++k) {
        const RobotTally& t = robots[k];
        // The sums are written without averaging, unlike the text table.
        out += Printf("%s{\"name\":%s,\"wins\":%d,\"losses\":%d,\"draws\":%d,\"points\":%d,"
                      "\"damageDealt\":%.1f,\"damageTaken\":%.1f,\"cyclesSurvived\":%ld}",
                      k ? "," : "", JsonString(t.name).c_str(), t.wins, t.losses, t.draws,
                      t.points(), t.damageDealt, t.damageTaken, t.cyclesSurvived);
    }
    return out + "]";
}

} // namespace

int RobotTally::points() const {
    return wins * rules::kWinPoints + draws * rules::kDrawPoints;
}

BattleSetup SetupFor(const std::vector<Contender>& contenders, const MatchSettings& settings,
                     int battle) {
    BattleSetup setup;
    for (const Contender& c : contenders) {
        setup.names.push_back(c.name);
        setup.options.push_back(c.options);
        setup.allies.push_back(c.ally);
    }
    setup.obstructions = settings.obstructions;
    setup.unlimitedFuel = settings.unlimitedFuel;
    // Battle i's seed is the match seed plus i, so a battle's setup does not depend on which
    // thread runs it.
    setup.seed = settings.seed + static_cast<std::uint64_t>(battle);
    return setup;
}

MatchResult RunMatch(const std::vector<Contender>& contenders, const MatchSettings& settings) {
    // A negative battle count runs no battles.
    std::vector<BattleResult> results(std::max(settings.battles, 0));
    std::atomic<int> next = 0;
    const auto work = [&] {
        // Each worker takes the next unclaimed index from the atomic counter and writes only that
        // slot, so results stay in battle order however the threads interleave.
        for (int i = next++; i < static_cast<int>(results.size()); i = next++)
            results[i] = Fight(contenders, settings, i);
    };
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // The thread count is the setting, or the core count, clamped between 1 and the number of
    // battles: 3 battles with 8 threads asked for use 3. The calling thread is one of them, so
    // only threads - 1 are started.
    const int threads = std::clamp(settings.threads > 0 ? settings.threads : cores, 1,
                                   std::max(1, static_cast<int>(results.size())));
    std::vector<std::jthread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    // Clearing the pool joins every jthread, so all results are in before they are summed.
    pool.clear();

    MatchResult match;
    match.seed = settings.seed;
    match.battles = static_cast<int>(results.size());
    for (const Contender& c : contenders)
        match.robots.push_back({c.name});
    std::vector<bool> faulted(contenders.size(), false);
    for (const BattleResult& battle : results) {
        match.cycles += battle.cycles;
        for (std::size_t i = 0; i < battle.robots.size(); ++i)
            Add(match.robots[i], battle.robots[i], battle.cycles);
        // Each fault is kept once, in battle order, with at most 20 kept.
        for (const std::string& fault : battle.faults)
            if (std::find(match.faults.begin(), match.faults.end(), fault) == match.faults.end() &&
                match.faults.size() < 20)
                match.faults.push_back(fault);
    }
    return match;
}

RoundRobinResult RunRoundRobin(const std::vector<Contender>& contenders,
                               const MatchSettings& settings) {
    RoundRobinResult result;
    for (const Contender& c : contenders)
        result.totals.push_back({c.name});
    int pair = 0;
    // Pairs run in the order (0,1), (0,2), ..., (1,2), ...; pair counts them for the seeds.
    for (std::size_t a = 0; a < contenders.size(); ++a)
        for (std::size_t b = a + 1; b < contenders.size(); ++b, ++pair) {
            MatchSettings pairSettings = settings;
            // Seeds are spaced by the battle count so no two pairs share a battle seed: with 10
            // battles, pair 0 uses seed to seed + 9 and pair 1 starts at seed + 10.
            pairSettings.seed = settings.seed + static_cast<std::uint64_t>(pair) * settings.battles;
            MatchResult match = RunMatch({contenders[a], contenders[b]}, pairSettings);
            Merge(result.totals[a], match.robots[0]);
            Merge(result.totals[b], match.robots[1]);
            result.pairs.push_back(std::move(match));
        }
    return result;
}

std::string FormatTable(const MatchResult& result) {
    std::string out = TallyRows(result.robots, result.battles);
    out += Printf("%d battle%s, %.0f cycles on average; damage and survival per battle\n",
                  result.battles, result.battles == 1 ? "" : "s",
                  result.battles ? static_cast<double>(result.cycles) / result.battles : 0.0);
    for (const std::string& fault : result.faults)
        out += "Runtime error: " + fault + "\n";
    out += Printf("Seed %llu\n", static_cast<unsigned long long>(result.seed));
    return out;
}

std::string FormatJson(const MatchResult& result) {
    std::string faults = "[";
    for (std::size_t i = 0; i < result.faults.size(); ++i) {
        faults += i ? "," : "";
        faults += JsonString(result.faults[i]);
    }
    return Printf("{\"seed\":%llu,\"battles\":%d,\"cycles\":%ld,\"robots\":",
                  static_cast<unsigned long long>(result.seed), result.battles, result.cycles) +
           TallyJson(result.robots) + ",\"faults\":" + faults + "]}\n";
}

std::string FormatRoundRobin(const RoundRobinResult& result, const MatchSettings& settings) {
    std::string out;
    for (const MatchResult& pair : result.pairs)
        out += Printf("%-12s vs %-12s  %5d : %-5d  draws %d\n", pair.robots[0].name.c_str(),
                      pair.robots[1].name.c_str(), pair.robots[0].wins, pair.robots[1].wins,
                      pair.robots[0].draws);
    // Each robot plays every other robot once, so its totals come from battles × (robots − 1)
    // battles: 4 robots at 10 battles a pair give 30.
    const int battlesEach =
        settings.battles *
        static_cast<int>(result.totals.size() > 1 ? result.totals.size() - 1 : 0);
    out += "\n";
    out += TallyRows(result.totals, battlesEach);
    out += Printf("%zu pairs, %d battles a pair; damage and survival per battle\nSeed %llu\n",
                  result.pairs.size(), settings.battles,
                  static_cast<unsigned long long>(settings.seed));
    return out;
}

std::string FormatRoundRobinJson(const RoundRobinResult& result, const MatchSettings& settings) {
    std::string out = Printf("{\"seed\":%llu,\"battlesPerPair\":%d,\"pairs\":[",
                             static_cast<unsigned long long>(settings.seed), settings.battles);
    for (std::size_t i = 0; i < result.pairs.size(); ++i) {
        out += i ? "," : "";
        out += TallyJson(result.pairs[i].robots);
    }
    // Each pair is written as its two tallies, in the order the pairs ran.
    return out + "],\"totals\":" + TallyJson(result.totals) + "}\n";
}

} // namespace battle
