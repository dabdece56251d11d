/*
 * Describes the whole pull-down menu as constant tables: one ItemRow array per frame, and kFrames
 * giving each frame its rectangle, its check-mark flag and its items. BuildMenuTree creates the
 * Menu and adds the bar from the first frame row. addFrameItems then walks the tables depth first,
 * wrapping each item whose `opens` names another frame in beginSubmenu and endSubmenu calls around
 * that frame's items. RobotSlotText serves as the item-text hook for the four robot slot items.
 */
#include "shell/menu_tree.h"

#include <array>
#include <span>
#include <string_view>

namespace shell {

namespace {

using platform::toolkit::Rect;

// Values from Bar = 0 upward are used directly as indexes into kFrames, so the enumerators and the
// rows of kFrames must stay in the same order; None is never used as an index, because
// addFrameItems skips it.
enum class FrameName {
    None = -1,
    Bar,
    File,
    About,
    Edit,
    Configuration,
    Radar,
    Fuel,
    Engine,
    Armor,
    Warheads,
    Bombs,
    Shielding,
    Cloaking,
    Repairing,
    Tournament,
    SelectRobots,
    BattleOptions,
    Speed,
    MatchPlay,
    MatchCount,
    Obstructions,
    UnlimitedFuel,
};

// `position` goes to addItem unchanged. On the bar it is a column: each of the first six items
// starts two past the end of the one before (File at 2, 4 letters, so Edit at 8). In submenus it
// counts rows 1, 2, 3 and so on. `hotKeyPosition` counts characters of `text` from 1, so items
// with a leading space use 2 to pick their digit.
struct ItemRow {
    std::string_view text;
    int position;
    int hotKeyPosition;
    std::int32_t id;
    std::string_view help;
    FrameName opens;
};

// `area` is left, top, right, bottom; in every row of kFrames, bottom - top + 1 equals the item
// count (File: rows 4 to 9 for six items), so adding an item needs the rectangle grown.
struct FrameRow {
    FrameName name;
    Rect area;
    bool marked; // shows the check mark at its current item
    std::span<const ItemRow> items;
};

// The check mark left of the current item of an option submenu, nothing right of it.
constexpr std::string_view kCheckMark = "\xFB";

// Items that open a submenu carry ids that do not appear in menu_id. "Hit F1 for Help" has id 98,
// kHelpLabel, and empty help text.
constexpr std::array<ItemRow, 7> kBarItems{{
    {"File", 2, 1, 0, "Various operations on Robot files (Load, Save, Print, etc.)",
     FrameName::File},
    {"Edit", 8, 1, 8, "Edit Robot source file and Robot option (.CFG) file", FrameName::Edit},
    {"Tournament", 14, 1, 56, "Conduct a Tournament battle of several robots",
     FrameName::Tournament},
    {"Demo", 26, 1, 4, "Play a demonstration robot battle", FrameName::None},
    {"Calculator", 32, 1, 96, "An easy-to-use calculator", FrameName::None},
    {"Quit", 44, 1, 7, "Quit the Corvatek Program Shell and return to DOS", FrameName::None},
    {"Hit F1 for Help", 60, 1, 98, "", FrameName::None},
}};
constexpr std::array<ItemRow, 6> kFileItems{{
    {"New", 1, 1, 1, "Create a new robot", FrameName::None},
    {"Open", 2, 1, 2, "Open an existing robot file", FrameName::None},
    {"Close", 3, 1, 3, "Close current robot file (without saving)", FrameName::None},
    {"Save As", 4, 1, 5, "Save current robot file under a different name", FrameName::None},
    {"Print", 5, 1, 6, "Print current file on LPT1, LPT2, LPT3 or PRN printer", FrameName::None},
    {"About", 6, 2, 92, "Information about Corvatek", FrameName::About},
}};
constexpr std::array<ItemRow, 2> kAboutItems{{
    {"Credits", 1, 1, 93, "Display credits for Corvatek and where to order the latest version",
     FrameName::None},
    {"Print Order Form", 2, 1, 94, "Print the Corvatek Order Form on LPT1", FrameName::None},
}};
constexpr std::array<ItemRow, 3> kEditItems{{
    {"Edit Robot", 1, 1, 9, "Edit current robot", FrameName::None},
    {"Edit Configuration", 2, 6, 10, "Edit current robot's options (i.e., .CFG options)",
     FrameName::Configuration},
    {"Test Compile", 3, 1, 95, "Test (by compiling) the current Robot", FrameName::None},
}};
// The first nine items open their option frames; only Save .CFG Options (20) is a command.
constexpr std::array<ItemRow, 10> kConfigurationItems{{
    {"Radar", 1, 1, 11, "Change Radar points in .CFG file", FrameName::Radar},
    {"Fuel", 2, 1, 12, "Change Fuel points in .CFG file", FrameName::Fuel},
    {"Engine", 3, 1, 13, "Change Engine points in .CFG file", FrameName::Engine},
    {"Armor", 4, 1, 14, "Change Armor points in .CFG files", FrameName::Armor},
    {"Warheads", 5, 1, 15, "Change Warheads points in .CFG files", FrameName::Warheads},
    {"Bombs", 6, 1, 16, "Change Bombs points in .CFG files", FrameName::Bombs},
    {"Shielding", 7, 1, 17, "Change Shielding points in .CFG files", FrameName::Shielding},
    {"Cloaking", 8, 1, 18, "Change Cloaking points in .CFG file", FrameName::Cloaking},
    {"Repairing", 9, 1, 19, "Change Repairing points in .CFG file", FrameName::Repairing},
    {"Save .CFG Options", 10, 1, 20, "Save current robot options in .CFG file", FrameName::None},
}};
// The option ids of the nine configuration frames run from 21 to 55 without a gap, in the frame
// order of kFrames, which the range handling of option ids can rely on.
constexpr std::array<ItemRow, 6> kRadarItems{{
    {" 0 points -- range = 200 meters", 1, 2, 21, "Set maximum radar range to 200 meters",
     FrameName::None},
    {" 1 point -- range = 400 meters", 2, 2, 22, "Set maximum radar range to 400 meters",
     FrameName::None},
    {" 2 points -- range = 600 meters", 3, 2, 23, "Set maximum radar range to 600 meters",
     FrameName::None},
    {" 3 points -- range = 800 meters", 4, 2, 24, "Set maximum rader range to 800 meters",
     FrameName::None},
    {" 4 points -- range = 1000 meters", 5, 2, 25, "Set maximum radar range to 1000 meters",
     FrameName::None},
    {" 5 points -- range = 1200 meters", 6, 2, 26, "Set maximum radar range to 1200 meters",
     FrameName::None},
}};
constexpr std::array<ItemRow, 6> kFuelItems{{
    {" 0 points -- 750 jiggers", 1, 2, 27, "Set maximum Fuel to 750 jiggers", FrameName::None},
    {" 1 points -- 1000 jiggers", 2, 2, 28, "Set maximum Fuel to 1000 jiggers", FrameName::None},
    {" 2 points -- 1250 jiggers", 3, 2, 29, "Set maximum Fuel to 1250 jiggers", FrameName::None},
    {" 3 points -- 1500 jiggers", 4, 2, 30, "Set maximum Fuel to 1500 jiggers", FrameName::None},
    {" 4 points -- 1750 jiggers", 5, 2, 31, "Set maximum Fuel to 1750 jiggers", FrameName::None},
    {" 5 points -- 2000 jiggers", 6, 2, 32, "Set maximum Fuel to 2000 jiggers", FrameName::None},
}};
constexpr std::array<ItemRow, 5> kEngineItems{{
    {" 0 points -- Economy", 1, 2, 33, "Set Engine to Economy model with maximum speed of 60",
     FrameName::None},
    {" 1 points -- Compact", 2, 2, 34, "Set Engine to Compact model with maximum speed of 80",
     FrameName::None},
    {" 2 points -- Standard", 3, 2, 35, "Set Engine to Standard model with maximum speed of 100",
     FrameName::None},
    {" 3 points -- Large", 4, 2, 36, "Set Engine to Large model with maximum speed of 120",
     FrameName::None},
    {" 4 points -- Extra-Large", 5, 2, 37,
     "Set Engine to Extra-Large model with maximum speed of 140", FrameName::None},
}};
constexpr std::array<ItemRow, 3> kArmorItems{{
    {" 0 points -- Light", 1, 2, 38, "Light Armor (Least protection, but + 25 speed adjustment)",
     FrameName::None},
    {" 1 points -- Medium", 2, 2, 39, "Medium Armor (Average protection, no speed adjustment)",
     FrameName::None},
    {" 2 points -- Heavy", 3, 2, 40, "Heavy Armor (Best protection, - 25 speed adjustment)",
     FrameName::None},
}};
constexpr std::array<ItemRow, 3> kWarheadsItems{{
    {" 0 points -- Wimp", 1, 2, 41, "Wimp Warheads with maximum range of 350 meters (least damage)",
     FrameName::None},
    {" 1 points -- Normal", 2, 2, 42,
     "Normal Warheads with maximum range of 700 meters (normal damage)", FrameName::None},
    {" 2 points -- Premium", 3, 2, 43,
     "Premium Wareheads with maximum range of 1500 meters (maximum damage)", FrameName::None},
}};
constexpr std::array<ItemRow, 6> kBombsItems{{
    {" 0 points -- No Bombs", 1, 2, 44, "Set number of Bombs to none", FrameName::None},
    {" 1 points -- 2 Bombs", 2, 2, 45, "Set number of Bombs to 2", FrameName::None},
    {" 2 points -- 4 Bombs", 3, 2, 46, "Set number of Bombs to 4", FrameName::None},
    {" 3 points -- 6 Bombs", 4, 2, 47, "Set number of Bombs to 6", FrameName::None},
    {" 4 points -- 8 Bombs", 5, 2, 48, "Set number of Bombs to 8", FrameName::None},
    {" 5 points -- 10 Bombs", 6, 2, 49, "Set number of Bombs to 10", FrameName::None},
}};
constexpr std::array<ItemRow, 2> kShieldingItems{{
    {" 0 points -- Shielding OFF", 1, 2, 50, "Set Shielding option to OFF", FrameName::None},
    {" 2 points -- Shielding ON", 2, 2, 51, "Set Shielding option to ON", FrameName::None},
}};
constexpr std::array<ItemRow, 2> kCloakingItems{{
    {" 0 points -- Cloaking OFF", 1, 2, 52, "Set Cloaking option to OFF", FrameName::None},
    {" 5 points -- Cloaking ON", 2, 2, 53, "Set Cloaking option to ON", FrameName::None},
}};
constexpr std::array<ItemRow, 2> kRepairingItems{{
    {" 0 points -- Repairing OFF", 1, 2, 54, "Set Repairing option to OFF", FrameName::None},
    {" 2 points -- Repairing ON", 2, 2, 55, "Set Repairing option to ON", FrameName::None},
}};
constexpr std::array<ItemRow, 3> kTournamentItems{{
    {"Select Robots", 1, 1, 57, "Select up to 4 Robots to battle one another",
     FrameName::SelectRobots},
    {"Battle Options", 2, 8, 58, "Select options (display speed, unlimited fuel, etc) for battle",
     FrameName::BattleOptions},
    {"Fight", 3, 1, 59, "Start battle of selected robots", FrameName::None},
}};
// These texts are what addItem receives; at display time RobotSlotText replaces them for ids 60 to
// 63.
constexpr std::array<ItemRow, 4> kSelectRobotsItems{{
    {"Robot 1 -- NONE   ", 1, 7, 60, "Select first robot for battle", FrameName::None},
    {"Robot 2 -- NONE    ", 2, 7, 61, "Select second robot for battle", FrameName::None},
    {"Robot 3 -- NONE    ", 3, 7, 62, "Select third robot for battle", FrameName::None},
    {"Robot 4 -- NONE    ", 4, 7, 63, "Select four robot for battle", FrameName::None},
}};
constexpr std::array<ItemRow, 4> kBattleOptionsItems{{
    {"Speed ", 1, 1, 64, "Select display Speed option", FrameName::Speed},
    {"Match Play", 2, 1, 65, "Select Match Play (and enter number of matches to play)",
     FrameName::MatchPlay},
    {"Obstructions", 3, 1, 66, "Select Obstruction Play (and enter the number of obstructions)",
     FrameName::Obstructions},
    {"Unlimited Fuel", 4, 1, 67, "Select Unlimited Fuel option", FrameName::UnlimitedFuel},
}};
// The last item's hot key is its third character, the '0' of " 10", because " 1" already takes
// '1'.
constexpr std::array<ItemRow, 10> kSpeedItems{{
    {" 1 -- Slowest Speed", 1, 2, 69, "Select Speed option of 1 -- Slowest Speed", FrameName::None},
    {" 2", 2, 2, 70, "Select Speed option of 2", FrameName::None},
    {" 3", 3, 2, 71, "Select Speed option of 3", FrameName::None},
    {" 4", 4, 2, 72, "Select Speed option of 4", FrameName::None},
    {" 5", 5, 2, 73, "Select Speed option of 5", FrameName::None},
    {" 6", 6, 2, 74, "Select Speed option of 6", FrameName::None},
    {" 7 -- Default Speed", 7, 2, 75, "Select Speed option of 7 -- Default speed", FrameName::None},
    {" 8", 8, 2, 76, "Select Speed option of 8", FrameName::None},
    {" 9", 9, 2, 77, "Select Speed option of 9", FrameName::None},
    {" 10 -- Fastest Speed", 10, 3, 78, "Select Speed option of 10 -- Fastest display speed",
     FrameName::None},
}};
// Match Play YES (68) opens the match count frame, so choosing it leads on to a battle count.
constexpr std::array<ItemRow, 2> kMatchPlayItems{{
    {" Match Play YES", 1, 2, 68, "Select Match Play as battle mode", FrameName::MatchCount},
    {" Match Play NO", 2, 2, 79, "Select single game with graphic display as battle mode",
     FrameName::None},
}};
constexpr std::array<ItemRow, 5> kMatchCountItems{{
    {" A -- 5 Battles", 1, 2, 80, "Select a Match of 5 separate battles", FrameName::None},
    {" B -- 10 Battles", 2, 2, 81, "Select a Match of 10 separate battles", FrameName::None},
    {" C -- 25 Battles", 3, 2, 82, "Select a Match of 25 separate battles", FrameName::None},
    {" D -- 50 Battles", 4, 2, 83, "Select a Match of 50 separate battles", FrameName::None},
    {" E -- 100 Battles", 5, 2, 84, "Select a Match of 100 separate battles", FrameName::None},
}};
// The id 97 of "1 Obstruction" lies outside the 85 to 89 run of its neighbours.
constexpr std::array<ItemRow, 6> kObstructionsItems{{
    {" 0 Obstructions", 1, 2, 85, "Use no obstructions in tournament", FrameName::None},
    {" 1 Obstruction", 2, 2, 97, "Use 1 obstruction in tournament", FrameName::None},
    {" 2 Obstructions", 3, 2, 86, "Use 2 obstructions in tournament", FrameName::None},
    {" 3 Obstructions", 4, 2, 87, "Use 3 obstructions in tournament", FrameName::None},
    {" 4 Obstructions", 5, 2, 88, "Use 4 obstructions in tournament", FrameName::None},
    {" 5 Obstructions", 6, 2, 89, "Use 5 obstructions in tournament", FrameName::None},
}};
constexpr std::array<ItemRow, 2> kUnlimitedFuelItems{{
    {" Unlimited Fuel -- ON", 1, 2, 90, "Conduct battles with Unlimited Fuel", FrameName::None},
    {" Unlimted Fuel -- OFF", 2, 4, 91,
     "Conduct battles with limited Fuel supplies (default option)", FrameName::None},
}};

// Frames with `marked` set are the option lists whose current choice shows the check mark.
constexpr std::array<FrameRow, 22> kFrames{{
    {FrameName::Bar, {2, 2, 79, 2}, false, kBarItems},
    {FrameName::File, {4, 4, 12, 9}, false, kFileItems},
    {FrameName::About, {8, 11, 25, 12}, false, kAboutItems},
    {FrameName::Edit, {10, 4, 29, 6}, false, kEditItems},
    {FrameName::Configuration, {19, 7, 38, 16}, false, kConfigurationItems},
    {FrameName::Radar, {28, 9, 62, 14}, true, kRadarItems},
    {FrameName::Fuel, {28, 10, 55, 15}, true, kFuelItems},
    {FrameName::Engine, {28, 11, 54, 15}, true, kEngineItems},
    {FrameName::Armor, {28, 12, 49, 14}, true, kArmorItems},
    {FrameName::Warheads, {28, 13, 50, 15}, true, kWarheadsItems},
    {FrameName::Bombs, {28, 14, 51, 19}, true, kBombsItems},
    {FrameName::Shielding, {28, 15, 56, 16}, true, kShieldingItems},
    {FrameName::Cloaking, {28, 16, 55, 17}, true, kCloakingItems},
    {FrameName::Repairing, {28, 17, 56, 18}, true, kRepairingItems},
    {FrameName::Tournament, {16, 4, 31, 6}, false, kTournamentItems},
    {FrameName::SelectRobots, {23, 6, 47, 9}, false, kSelectRobotsItems},
    {FrameName::BattleOptions, {23, 7, 38, 10}, false, kBattleOptionsItems},
    {FrameName::Speed, {30, 9, 52, 18}, true, kSpeedItems},
    {FrameName::MatchPlay, {30, 10, 47, 11}, true, kMatchPlayItems},
    {FrameName::MatchCount, {37, 12, 56, 16}, true, kMatchCountItems},
    {FrameName::Obstructions, {30, 11, 47, 16}, true, kObstructionsItems},
    {FrameName::UnlimitedFuel, {30, 12, 53, 13}, true, kUnlimitedFuelItems},
}};

// Returns 0, or the first nonzero status from the menu. On such a failure it stops at once without
// calling endSubmenu, so the menu keeps everything added before that point, possibly with a
// submenu still open.
int addFrameItems(platform::toolkit::Menu& menu, FrameName name) {
    const FrameRow& frame = kFrames[static_cast<std::size_t>(name)];
    for (const ItemRow& item : frame.items) {
        int status = menu.addItem(std::string(item.text), item.position, item.hotKeyPosition,
                                  item.id, std::string(item.help));
        if (status != 0) {
            return status;
        }
        if (item.opens == FrameName::None) {
            continue;
        }
        const FrameRow& submenu = kFrames[static_cast<std::size_t>(item.opens)];
        // Each submenu is built right after the item that opens it, and the recursion nests as
        // deep as the tables do: Bar, Tournament, BattleOptions, MatchPlay, MatchCount is five
        // levels.
        status = menu.beginSubmenu(submenu.area);
        if (status == 0 && submenu.marked) {
            // Markers are set before the frame's items are added; the right marker is an empty
            // string.
            status = menu.setMarkers(std::string(kCheckMark), std::string());
        }
        if (status == 0) {
            status = addFrameItems(menu, item.opens);
        }
        if (status == 0) {
            status = menu.endSubmenu();
        }
        if (status != 0) {
            return status;
        }
    }
    return 0;
}

} // namespace

// The unique_ptr is replaced first, so on failure the caller still owns a partly built menu,
// matching the header's contract.
int BuildMenuTree(platform::toolkit::Toolkit& toolkit, const platform::toolkit::ColourSet& colours,
                  std::unique_ptr<platform::toolkit::Menu>& menu) {
    menu = std::make_unique<platform::toolkit::Menu>(toolkit, colours);
    const int status = menu->addBar(kFrames[0].area);
    if (status != 0) {
        return status;
    }
    // The title is set after the bar exists and before any item is added.
    menu->setTitle(kMenuTitle, kMenuTitleAttr);
    return addFrameItems(*menu, FrameName::Bar);
}

// Ids other than 60 to 63 leave `text` unchanged. Id 62 gives slot 3, so the text becomes " ROBOT
// 3 -- " followed by TournamentSlot(3), cut to kFileNameLength.
void RobotSlotText(const ShellState& state, std::int32_t id, std::string& text) {
    if (id < menu_id::kRobot1 || id > menu_id::kRobot4) {
        return;
    }
    const int slot = id - menu_id::kRobot1 + 1;
    text = cut(" ROBOT " + std::to_string(slot) + " -- " + state.TournamentSlot(slot),
               kFileNameLength);
}

} // namespace shell
