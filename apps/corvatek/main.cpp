// corvatek: the battle program. `corvatek ROBOT... [/Sn] [/Mn] [/On] [/U]` as the shell writes
// it, and `corvatek --headless ...` for matches at full speed.

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "apps/corvatek/arena_view.h"
#include "apps/corvatek/command_line.h"
#include "apps/corvatek/terminal_screen.h"
#include "battle/match.h"
#include "battle/robot_files.h"

namespace {

// Exit status when the robots fail to load; a refused command line gives 2, and every run that
// starts returns 0.
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// Battle cycles a second for the display speeds /S1 to /S10.
constexpr int kCyclesPerSecond[] = {5, 10, 15, 20, 30, 40, 50, 75, 100, 200};

// Combines two draws from random_device into 64 bits; the seed is printed at the end, so the run
// can be repeated with --seed.
std::uint64_t FreshSeed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// Joins every robot whose outcome is Win with " and ", and the verb depends on whether a join
// happened: one winner gives "ALPHA wins", two give "ALPHA and BETA win". With no winner, any Draw
// gives "A draw", otherwise "Nobody wins".
std::string Verdict(const battle::World& world) {
    std::string winners;
    bool draw = false;
    for (const battle::Robot& robot : world.robots) {
        if (robot.outcome == battle::Outcome::Win)
            winners += (winners.empty() ? "" : " and ") + robot.name;
        draw |= robot.outcome == battle::Outcome::Draw;
    }
    if (!winners.empty())
        return winners + (winners.find(" and ") == std::string::npos ? " wins" : " win");
    return draw ? "A draw" : "Nobody wins";
}

// Waits for a key when a person is there to read what is on the screen.
void WaitForKey() {
    // Without a terminal on both standard input and output, it returns at once.
    if (!corvatek::Interactive())
        return;
    std::fputs("Press a key to return.", stdout);
    std::fflush(stdout);
    corvatek::WaitForKeyPress();
    std::fputs("\n", stdout);
}

// One battle on the screen. Returns when it is over and a key was pressed, or when it is ended.
void Watch(battle::Battle& battle, int speed) {
    using Clock = std::chrono::steady_clock;
    corvatek::TerminalScreen screen;
    corvatek::ArenaView view;
    corvatek::ViewStatus status;
    status.speed = speed;
    // owed carries fractional cycles from one pass to the next. At /S7 (50 cycles a second) a 10
    // ms pass owes 0.5, so a cycle runs about every other pass.
    double owed = 0;
    Clock::time_point last = Clock::now();
    // Starts at the clock's epoch, so the first pass draws at once.
    Clock::time_point drawn{};
    bool quit = false;
    while (!quit) {
        // Waits at most 10 ms for input or a signal, so the battle keeps stepping while no key
        // arrives.
        const corvatek::TerminalScreen::Input input = screen.read(std::chrono::milliseconds(10));
        if (input.closed)
            break;
        if (input.resized)
            view.invalidate();
        for (const corvatek::ViewKey key : corvatek::DecodeKeys(input.bytes)) {
            // Once the battle is over, any key ends the watch, even one the view otherwise
            // ignores; before that, only Quit does.
            if (battle.over())
                quit = true;
            else if (key == corvatek::ViewKey::Quit)
                quit = true;
            else if (key == corvatek::ViewKey::Pause)
                status.paused = !status.paused;
            else if (key == corvatek::ViewKey::Faster)
                status.speed = std::min(10, status.speed + 1);
            else if (key == corvatek::ViewKey::Slower)
                status.speed = std::max(1, status.speed - 1);
        }
        const Clock::time_point now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - last).count();
        last = now;
        if (!status.paused && !battle.over()) {
            // The cap of 50 stops a long gap between passes, such as a stopped process, from
            // running a large burst of cycles at once.
            owed = std::min(owed + seconds * kCyclesPerSecond[status.speed - 1], 50.0);
            for (; owed >= 1.0 && !battle.over(); owed -= 1.0)
                battle.cycle();
        }
        // The banner is set only once, on the first pass after the battle ends.
        if (battle.over() && status.banner.empty())
            status.banner = Verdict(battle.world()) + " - press a key";
        status.faults = battle.faults();
        // Redraws at most about every 33 ms, or at once after a resize, so the invalidated view
        // repaints promptly.
        if (input.resized || now - drawn >= std::chrono::milliseconds(33)) {
            screen.write(view.render(battle.world(), status, screen.size()));
            drawn = now;
        }
    }
}

// Chooses between a round robin, a counted series of battles printed as a table or JSON, and a
// single battle watched on the terminal or run to its end; the first path that applies is taken.
int Run(const corvatek::CommandLine& line) {
    const battle::LoadedRobots loaded = battle::LoadRobots(".", line.robots);
    if (!loaded.error.empty()) {
        // The load messages go to stdout and the error to stderr, and no battle runs.
        std::fputs(loaded.messages.c_str(), stdout);
        std::fprintf(stderr, "corvatek: the battle does not start:\n%s", loaded.error.c_str());
        return kExitRefused;
    }
    battle::MatchSettings settings;
    settings.obstructions = line.obstructions;
    settings.unlimitedFuel = line.unlimitedFuel;
    // The seed is fixed before the paths split, and the single battle prints it at the end.
    settings.seed = line.seed ? *line.seed : FreshSeed();
    settings.threads = line.threads;

    if (line.roundRobin) {
        settings.battles = line.matches;
        const battle::RoundRobinResult result = battle::RunRoundRobin(loaded.contenders, settings);
        std::fputs((line.json ? battle::FormatRoundRobinJson(result, settings)
                              : battle::FormatRoundRobin(result, settings))
                       .c_str(),
                   stdout);
        return 0;
    }
    if (line.matches > 0) {
        settings.battles = line.matches;
        const battle::MatchResult result = battle::RunMatch(loaded.contenders, settings);
        std::fputs((line.json ? battle::FormatJson(result) : battle::FormatTable(result)).c_str(),
                   stdout);
        // A series started from the shell's /M waits for a key so the table can be read; headless
        // runs never wait.
        if (!line.headless)
            WaitForKey();
        return 0;
    }
    std::vector<battle::ProgramFactory> programs;
    for (const battle::Contender& contender : loaded.contenders)
        programs.push_back(contender.program);
    battle::Battle battle(battle::SetupFor(loaded.contenders, settings, 0), programs);
    if (corvatek::Interactive())
        Watch(battle, line.speed);
    else
        battle.runToEnd();
    // "Ended" covers a battle left with q before it was over.
    std::printf("%s after %ld cycles.\n", battle.over() ? Verdict(battle.world()).c_str() : "Ended",
                battle.world().cycle);
    for (const std::string& fault : battle.faults())
        std::printf("Runtime error: %s\n", fault.c_str());
    std::printf("Seed %llu\n", static_cast<unsigned long long>(settings.seed));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const corvatek::ParsedCommandLine parsed = corvatek::ParseCommandLine(arguments);
    // A refused line prints the error and the usage to stderr; help prints the usage alone to
    // stdout and exits 0.
    if (!parsed.line) {
        std::fprintf(stderr, "corvatek: %s\n%s", parsed.error.c_str(), corvatek::kUsage);
        return kExitUsage;
    }
    if (parsed.line->help) {
        std::fputs(corvatek::kUsage, stdout);
        return 0;
    }
    return Run(*parsed.line);
}
