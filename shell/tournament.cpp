/*
 * Builds the battle program's command lines and the launch batch file from the shell state.
 * DetectDemoRobots checks the current directory for robot files and fills DemoCommand.
 * SelectTournamentRobot fills one slot from the file dialog. BuildTournamentCommand reads the four
 * slots and battleOptions into TournamentCommand, so the slots and options must be set before it
 * runs. WriteLaunchBatch writes a given command line into the batch file and then prompts the
 * player.
 */
#include "shell/tournament.h"

#include <array>
#include <string_view>

#include "platform/toolkit/dos_file.h"
#include "shell/shell.h"

namespace shell {

namespace {
constexpr std::string_view kBattleProgram = "CORVATEK ";
constexpr std::size_t kDemoRobots = 3;
constexpr std::int16_t kUsualSpeed = 7;  // the speed the battle program takes without /S
constexpr std::int16_t kMatchSpeed = 10; // match play always runs at full speed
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
        // For example, if HUNTER is missing and Q77 and RONIN exist, the count is 2 after i = 2,
        // so RONIN2 is checked. If RONIN2 is found, the count reaches 3 and SNIPER is never tried.
        if (i >= 3 && count >= kDemoRobots) {
            break;
        }
        if (shell.dos.fileExists(std::string(kRobots[i]) + ".CV")) {
            s.DemoCommand += std::string(kRobots[i]) + " ";
            ++count;
        }
    }
    // Exactly three are needed. With fewer, DemoAvailable stays false, although DemoCommand still
    // holds the names that were found.
    s.DemoAvailable = count == kDemoRobots;
}

void SelectTournamentRobot(Shell& shell, int n) {
    std::string& slot = shell.state.TournamentSlot(n);
    // The slot is reset first, so an empty name from the dialog leaves it NONE.
    slot = kEmptySlot;
    std::string name;
    shell.operations.SelectFileName(shell, name, "*.CV");
    // Drops any drive or directory. For C:\ROBOTS\hunter.cv, the text after the last backslash or
    // colon is hunter.cv, which is upper-cased to HUNTER.CV.
    const auto cutAt = name.find_last_of("\\:");
    name = upperCase(cutAt == std::string::npos ? name : name.substr(cutAt + 1));
    if (!name.empty()) {
        slot = name;
        // Only the base name is kept, cut at the first dot, so HUNTER.CV becomes HUNTER.
        if (const auto dot = slot.find('.'); dot != std::string::npos) {
            slot.resize(dot);
        }
    }
}

void BuildTournamentCommand(Shell& shell) {
    ShellState& s = shell.state;
    const BattleOptions& o = s.battleOptions;
    s.TournamentReady = false;
    std::string line(kBattleProgram);
    int count = 0;
    for (int n = 1; n <= 4; ++n) {
        if (s.TournamentSlot(n) != kEmptySlot) {
            line += s.TournamentSlot(n) + " ";
            ++count;
        }
    }
    // With matches set, /S10 replaces the chosen speed. Otherwise /S appears only when the speed
    // differs from 7. For example, speed 3, no matches and 2 obstructions give "CORVATEK HUNTER
    // /S3 /O2 ".
    if (o.matchCount != 0) {
        line += "/S" + std::to_string(kMatchSpeed) + " ";
    } else if (o.speed != kUsualSpeed) {
        line += "/S" + std::to_string(o.speed) + " ";
    }
    if (o.matchCount != 0) {
        line += "/M" + std::to_string(o.matchCount) + " ";
    }
    if (o.obstructionCount != 0) {
        line += "/O" + std::to_string(o.obstructionCount) + " ";
    }
    if (o.unlimitedFuel) {
        line += "/U";
    }
    // The line is cut to 255 characters. TournamentReady depends only on a filled slot, so options
    // alone never make it ready.
    s.TournamentCommand = cut(line, kCommandLineLength);
    s.TournamentReady = count > 0;
}

void WriteLaunchBatch(Shell& shell, std::string_view commandLine) {
    {
        // The inner block ends the DosFile's scope before the prompt is shown.
        platform::toolkit::DosFile batch(shell.machine, shell.toolkit.heap(), kLaunchBatch,
                                         platform::toolkit::DosFile::Access::Create);
        // Lines end in CR LF, as DOS batch files use.
        batch.write(std::string(commandLine) + "\r\nEXIT\r\n");
    }
    shell.operations.ShowMessageBox(shell, kLaunchPrompt);
}

} // namespace shell
