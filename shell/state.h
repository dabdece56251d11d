#pragma once
// The shell's state for the whole run: the robot names, the option points, the battle options,
// the last compile result, the printer choice, the demo and tournament command lines, and the
// toolkit objects that live as long as the shell.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos_interface/names.h"
#include "platform/toolkit/editor.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/window.h"

namespace shell {

// Strings of the shell hold at most this many characters; longer text is cut.
constexpr std::size_t kFileNameLength = 79;
constexpr std::size_t kCommandLineLength = 255;
constexpr std::size_t kPrinterNameLength = 4;

inline constexpr const char* kNoName = "NONAME.CV";
inline constexpr const char* kEmptySlot = "NONE";

// One value per option, in the order of the option file.
enum class Option { Radar, Fuel, Engine, Armor, Warheads, Bombs, Shielding, Cloaking, Repairing };
constexpr std::size_t kOptionCount = 9;

struct OptionPoints {
    std::array<std::int16_t, kOptionCount> points{};

    std::int16_t& operator[](Option o) { return points[static_cast<std::size_t>(o)]; }
    std::int16_t operator[](Option o) const { return points[static_cast<std::size_t>(o)]; }
};
inline constexpr OptionPoints kDefaultOptionPoints{{2, 2, 2, 1, 1, 0, 2, 0, 0}};

struct BattleOptions {
    std::int16_t speed = 7;
    std::int16_t matchCount = 0;
    std::int16_t obstructionCount = 0;
    bool unlimitedFuel = false;
};
inline constexpr BattleOptions kDefaultBattleOptions{};

struct ShellState {
    // Index 0 is the robot being worked on, 1 to 4 the tournament slots.
    std::array<std::string, 5> robotNames;
    std::string& CurrentFile() { return robotNames[0]; }
    const std::string& CurrentFile() const { return robotNames[0]; }
    std::string& TournamentSlot(int n) { return robotNames[static_cast<std::size_t>(n)]; }
    const std::string& TournamentSlot(int n) const {
        return robotNames[static_cast<std::size_t>(n)];
    }

    OptionPoints optionPoints;
    OptionPoints defaultOptionPoints;
    BattleOptions battleOptions;
    BattleOptions defaultBattleOptions;

    std::int16_t errorNumber = -1;
    std::uint16_t errorLine = 1;
    std::uint16_t errorColumn = 1;

    std::array<std::string, 4> printerNames;
    std::uint8_t PrinterIndex = 0;
    bool PrinterChosen = false;

    std::string DemoCommand;
    std::string TournamentCommand;
    bool DemoAvailable = false;
    bool TournamentReady = false;

    bool editorFirstUse = true;
    std::unique_ptr<platform::toolkit::Editor> editor; // made at the first edit, kept for the run
    bool editing = false; // the editor is running: stopping now would lose the text in it
    std::uint16_t savedVideoMode = 3;

    std::unique_ptr<platform::toolkit::Menu> menu; // its key table is the menu's
    std::unique_ptr<platform::toolkit::Window> helpLine;
};

// `text` cut to `length` characters.
std::string cut(std::string text, std::size_t length);
using platform::dos::upperCase;

} // namespace shell
