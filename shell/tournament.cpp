#include "shell/tournament.h"

#include <array>
#include <string_view>

#include "shell/shell.h"

namespace shell {

namespace {
constexpr std::string_view kBattleProgram = "CORVATEK ";
constexpr std::size_t kDemoRobots = 3;
} // namespace

void DetectDemoRobots(Shell& shell) {
    ShellState& s = shell.state;
    s.DemoAvailable = false;
    s.DemoCommand = kBattleProgram;
    std::size_t count = 0;
    // HUNTER, Q77 and RONIN are looked for in any case, RONIN2 and SNIPER only while fewer than
    // three have been found.
    constexpr std::array<std::string_view, 5> kRobots{"HUNTER", "Q77", "RONIN", "RONIN2", "SNIPER"};
    for (std::size_t i = 0; i < kRobots.size(); ++i) {
        if (i >= 3 && count >= kDemoRobots) {
            break;
        }
        if (shell.dos.fileExists(std::string(kRobots[i]) + ".CV")) {
            s.DemoCommand += std::string(kRobots[i]) + " ";
            ++count;
        }
    }
    s.DemoAvailable = count == kDemoRobots;
}

void SelectTournamentRobot(Shell& shell, int n) {
    std::string& slot = shell.state.TournamentSlot(n);
    slot = kEmptySlot;
    std::string name;
    shell.operations.SelectFileName(shell, name, "*.CV");
    const auto cutAt = name.find_last_of("\\:");
    name = upperCase(cutAt == std::string::npos ? name : name.substr(cutAt + 1));
    if (!name.empty()) {
        slot = name;
        if (const auto dot = slot.find('.'); dot != std::string::npos) {
            slot.resize(dot);
        }
    }
}

} // namespace shell
