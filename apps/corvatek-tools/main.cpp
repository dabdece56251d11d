// The Corvatek tool set in the terminal: one PC whose drive C: is the current directory starts
// as the machine would (C:\AUTOEXEC.BAT when there is one), loads the pop-up shell HOPOUT.EXE,
// which stays resident, and then runs the program shell CV-SHELL.EXE with the arguments given.
// Alt+F10 in the shell runs CMDLINE.BAT (the battle) with the shell swapped out. The run ends
// when the shell ends; the resident copy is unloaded then, so that its swap files do not stay
// behind.
//
//     corvatek-tools [--hopout "OPTIONS"] [ROBOT.CV]
//     corvatek-tools --init [DIR]

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "apps/hopout/unload.h"
#include "kit/starter_kit.h"
#include "platform/dos_interface/names.h"
#include "platform/host/runner.h"
#include "platform/host/terminal_run.h"
#include "popup/hopout.h"
#include "shell/shell.h"

namespace {

// Ctrl+Alt+Del: the machine restarts, which ends the tool set.
struct Restart {};

constexpr const char* kUsage =
    "Usage: corvatek-tools [--hopout \"OPTIONS\"] [ROBOT.CV]\n"
    "       corvatek-tools --init [DIR]\n"
    "\n"
    "Runs the Corvatek program shell with the pop-up shell HOPOUT resident, on a PC whose\n"
    "drive C: is the current directory. Alt+F10 in the shell runs the battle.\n"
    "\n"
    "  --hopout \"OPTIONS\"  load HOPOUT with these options, for instance \"/D /S C:\\SWAP\"\n"
    "                     (swap to disk, in C:\\SWAP), \"/X\" (extended memory) or \"/H 3B\"\n"
    "                     (hot key F1); \"/?\" lists them all\n"
    "  --init [DIR]       put the starter kit (demo robots, help files, title picture)\n"
    "                     into DIR (the current directory by default); files there are kept\n"
    "  --help             show this help\n"
    "\n"
    "When C:\\AUTOEXEC.BAT exists, it runs first, as at a PC's start; HOPOUT is then loaded\n"
    "only if it did not load it (or when --hopout is given).\n";

struct LaunchOptions {
    bool help = false;
    std::optional<std::string> hopout; // HOPOUT's options, as one text
    std::vector<std::string> shell;    // the shell's arguments
    std::string error;                 // a command line we do not take
};

LaunchOptions parseOptions(int argc, char** argv) {
    LaunchOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (a == "--hopout" && i + 1 < argc) {
            options.hopout = argv[++i];
        } else if (a.starts_with("--hopout=")) {
            options.hopout = a.substr(9);
        } else if (a.starts_with("--")) {
            options.error = "unknown option " + a;
        } else {
            options.shell.push_back(a);
        }
    }
    return options;
}

bool hasAutoexec(const std::filesystem::path& driveC) {
    std::error_code e;
    for (const auto& entry : std::filesystem::directory_iterator(driveC, e)) {
        if (platform::dos::upperCase(entry.path().filename().string()) == "AUTOEXEC.BAT" &&
            entry.is_regular_file(e)) {
            return true;
        }
    }
    return false;
}

bool hopoutResident(platform::host::DosComputer& computer) {
    bool found = false;
    computer.dos().arena().forEachBlock([&](platform::dos::Mcb mcb) {
        found = found || (mcb.owner() == mcb.block() && mcb.name().starts_with("HOPOUT"));
    });
    return found;
}

// Our own battle program, beside this program, runs by name where the drive has none.
void addBattleProgram(platform::host::DosComputer& computer) {
    std::error_code e;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", e);
    const auto battle = self.parent_path() / "corvatek";
    if (!e && std::filesystem::is_regular_file(battle, e)) {
        computer.programs().addHost("CORVATEK", battle);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--init") {
        return kit::InitCommand(argc, argv);
    }
    const LaunchOptions options = parseOptions(argc, argv);
    if (options.help || !options.error.empty()) {
        if (!options.error.empty()) {
            std::fprintf(stderr, "corvatek-tools: %s\n\n", options.error.c_str());
        }
        std::fputs(kUsage, options.help ? stdout : stderr);
        return options.help ? 0 : 2;
    }
    platform::host::DosComputer computer;
    computer.programs().add(popup::kProgramFileName, popup::HopoutProgram());
    computer.programs().add(shell::kProgramName, shell::CvShellProgram());
    computer.bios().keyboardServices().onReset([] { throw Restart{}; });
    addBattleProgram(computer);
    try {
        if (hasAutoexec(computer.driveC())) {
            platform::host::runInTerminal(computer, "COMMAND.COM", {"/C", "\\AUTOEXEC.BAT"});
        }
        // A bad option leaves only HOPOUT's own message; the shell runs all the same.
        if (options.hopout || !hopoutResident(computer)) {
            platform::host::runInTerminal(
                computer, popup::kProgramFileName,
                platform::dos::splitArguments(options.hopout.value_or("")));
        }
        const int code =
            platform::host::runInTerminal(computer, shell::kProgramName, options.shell);
        popup::UnloadQuietly(computer.dos());
        return code;
    } catch (const Restart&) {
        std::fputs("corvatek-tools: the PC was restarted (Ctrl+Alt+Del)\n", stderr);
        return 1;
    }
}
