#pragma once
// The shell's pull-down menu: every frame, item, hot key, command id and help text, and the
// item-text hook that shows the tournament slots.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/toolkit/menu.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/types.h"
#include "shell/state.h"

namespace shell {

// The command ids the dispatch acts on. Option and battle-option ids are handled as ranges.
namespace menu_id {
constexpr std::int32_t kNew = 1;
constexpr std::int32_t kOpen = 2;
constexpr std::int32_t kClose = 3;
constexpr std::int32_t kDemo = 4;
constexpr std::int32_t kSaveAs = 5;
constexpr std::int32_t kPrint = 6;
constexpr std::int32_t kQuit = 7;
constexpr std::int32_t kEditRobot = 9;
constexpr std::int32_t kSaveOptions = 20;
constexpr std::int32_t kFight = 59;
constexpr std::int32_t kRobot1 = 60;
constexpr std::int32_t kRobot2 = 61;
constexpr std::int32_t kRobot3 = 62;
constexpr std::int32_t kRobot4 = 63;
constexpr std::int32_t kCredits = 93;
constexpr std::int32_t kPrintOrderForm = 94;
constexpr std::int32_t kTestCompile = 95;
constexpr std::int32_t kCalculator = 96;
constexpr std::int32_t kHelpLabel = 98;
} // namespace menu_id

// The command the menu returns for F1.
constexpr int kHelpCommand = 201;

// The colours of the menu, the help line and the editor.
inline constexpr platform::toolkit::ColourSet kMenuColours{
    .frame = {0x1F, 0x07},
    .text = {0x1F, 0x07},
    .title = {0x1B, 0x70},
    .hotKey = {0x1E, 0x0F},
    .selected = {0x70, 0x70},
    .selectedHotKey = {0x74, 0x70},
    .disabled = {0x17, 0x07},
    .shadow = {0x08, 0x07},
};
inline constexpr platform::toolkit::Attr kMenuTitleAttr{0x1B, 0x70};
inline constexpr const char* kMenuTitle = " Corvatek Program Shell ";

// Creates the menu with its whole tree into `menu`. Returns 0, or the toolkit's status at the
// first thing that could not be added (the menu then holds what was added before it).
int BuildMenuTree(platform::toolkit::Toolkit& toolkit, const platform::toolkit::ColourSet& colours,
                  std::unique_ptr<platform::toolkit::Menu>& menu);

// The item-text hook: the robot slot items show " ROBOT n -- " and the slot's robot.
void RobotSlotText(const ShellState& state, std::int32_t id, std::string& text);

} // namespace shell
