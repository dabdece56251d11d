// The shell's menu tree against its documented tables, kept here as the text rows they are
// written in and read independently of the shell's own data.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/toolkit/heap.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/toolkit.h"
#include "shell/menu_tree.h"

namespace shell {
namespace {

using platform::toolkit::Menu;
using platform::toolkit::Orientation;
using platform::toolkit::Rect;

// Bar items: Key is "n (c)", the 1-based position of the hot key within Text and the character
// expected there; Help text none means an empty help string; a non-empty Opens names the frame in
// kFrameTable that the item opens.
constexpr std::string_view kBarTable = R"table(
| Pos | Text | Key | Id | Help text | Opens |
| 2 | "File" | 1 (F) | 0 | "Various operations on Robot files (Load, Save, Print, etc.)" | File |
| 8 | "Edit" | 1 (E) | 8 | "Edit Robot source file and Robot option (.CFG) file" | Edit |
| 14 | "Tournament" | 1 (T) | 56 | "Conduct a Tournament battle of several robots" | Tournament |
| 26 | "Demo" | 1 (D) | 4 | "Play a demonstration robot battle" | |
| 32 | "Calculator" | 1 (C) | 96 | "An easy-to-use calculator" | |
| 44 | "Quit" | 1 (Q) | 7 | "Quit the Corvatek Program Shell and return to DOS" | |
| 60 | "Hit F1 for Help" | 1 (H) | 98 | none | |
)table";

// One row per submenu frame, found through the id in parentheses in Opened by; the item text
// before it is not read. Rows is the height of the area, e.g. File's 4 – 9 spans 9 − 4 + 1 = 6
// rows, which is also its item count.
constexpr std::string_view kFrameTable = R"table(
| Frame | Opened by | X1, Y1 – X2, Y2 | Rows | Marker |
| File | File (0) | 4, 4 – 12, 9 | 6 | no |
| About | About (92) | 8, 11 – 25, 12 | 2 | no |
| Edit | Edit (8) | 10, 4 – 29, 6 | 3 | no |
| Configuration | Edit Configuration (10) | 19, 7 – 38, 16 | 10 | no |
| Radar | Radar (11) | 28, 9 – 62, 14 | 6 | yes |
| Fuel | Fuel (12) | 28, 10 – 55, 15 | 6 | yes |
| Engine | Engine (13) | 28, 11 – 54, 15 | 5 | yes |
| Armor | Armor (14) | 28, 12 – 49, 14 | 3 | yes |
| Warheads | Warheads (15) | 28, 13 – 50, 15 | 3 | yes |
| Bombs | Bombs (16) | 28, 14 – 51, 19 | 6 | yes |
| Shielding | Shielding (17) | 28, 15 – 56, 16 | 2 | yes |
| Cloaking | Cloaking (18) | 28, 16 – 55, 17 | 2 | yes |
| Repairing | Repairing (19) | 28, 17 – 56, 18 | 2 | yes |
| Tournament | Tournament (56) | 16, 4 – 31, 6 | 3 | no |
| Select Robots | Select Robots (57) | 23, 6 – 47, 9 | 4 | no |
| Battle Options | Battle Options (58) | 23, 7 – 38, 10 | 4 | no |
| Speed | Speed (64) | 30, 9 – 52, 18 | 10 | yes |
| Match Play | Match Play (65) | 30, 10 – 47, 11 | 2 | yes |
| Match count | Match Play YES (68) | 37, 12 – 56, 16 | 5 | yes |
| Obstructions | Obstructions (66) | 30, 11 – 47, 16 | 6 | yes |
| Unlimited Fuel | Unlimited Fuel (67) | 30, 12 – 53, 13 | 2 | yes |
)table";

// Rows for three frames, told apart by the Frame column; within a frame, row order is the expected
// item order.
constexpr std::string_view kFileAboutEditTable = R"table(
| Frame | Pos | Text | Key | Id | Help text | Opens |
| File | 1 | "New" | 1 (N) | 1 | "Create a new robot" | |
| File | 2 | "Open" | 1 (O) | 2 | "Open an existing robot file" | |
| File | 3 | "Close" | 1 (C) | 3 | "Close current robot file (without saving)" | |
| File | 4 | "Save As" | 1 (S) | 5 | "Save current robot file under a different name" | |
| File | 5 | "Print" | 1 (P) | 6 | "Print current file on LPT1, LPT2, LPT3 or PRN printer" | |
| File | 6 | "About" | 2 (b) | 92 | "Information about Corvatek" | About |
| About | 1 | "Credits" | 1 (C) | 93 | "Display credits for Corvatek and where to order the latest version" | |
| About | 2 | "Print Order Form" | 1 (P) | 94 | "Print the Corvatek Order Form on LPT1" | |
| Edit | 1 | "Edit Robot" | 1 (E) | 9 | "Edit current robot" | |
| Edit | 2 | "Edit Configuration" | 6 (C) | 10 | "Edit current robot's options (i.e., .CFG options)" | Configuration |
| Edit | 3 | "Test Compile" | 1 (T) | 95 | "Test (by compiling) the current Robot" | |
)table";

// Without a Frame column, so every row is filed under Configuration by the test itself.
constexpr std::string_view kConfigurationTable = R"table(
| Pos | Text | Key | Id | Help text | Opens |
| 1 | "Radar" | 1 (R) | 11 | "Change Radar points in .CFG file" | Radar |
| 2 | "Fuel" | 1 (F) | 12 | "Change Fuel points in .CFG file" | Fuel |
| 3 | "Engine" | 1 (E) | 13 | "Change Engine points in .CFG file" | Engine |
| 4 | "Armor" | 1 (A) | 14 | "Change Armor points in .CFG files" | Armor |
| 5 | "Warheads" | 1 (W) | 15 | "Change Warheads points in .CFG files" | Warheads |
| 6 | "Bombs" | 1 (B) | 16 | "Change Bombs points in .CFG files" | Bombs |
| 7 | "Shielding" | 1 (S) | 17 | "Change Shielding points in .CFG files" | Shielding |
| 8 | "Cloaking" | 1 (C) | 18 | "Change Cloaking points in .CFG file" | Cloaking |
| 9 | "Repairing" | 1 (R) | 19 | "Change Repairing points in .CFG file" | Repairing |
| 10 | "Save .CFG Options" | 1 (S) | 20 | "Save current robot options in .CFG file" | |
)table";

// No Key or Opens column: the hot key is taken as the character at position 2 of Text, e.g. the 5
// of " 5 points -- range = 1200 meters", and none of these items opens a frame.
constexpr std::string_view kOptionTable = R"table(
| Frame | Pos | Text | Id | Help text |
| Radar | 1 | " 0 points -- range = 200 meters" | 21 | "Set maximum radar range to 200 meters" |
| Radar | 2 | " 1 point -- range = 400 meters" | 22 | "Set maximum radar range to 400 meters" |
| Radar | 3 | " 2 points -- range = 600 meters" | 23 | "Set maximum radar range to 600 meters" |
| Radar | 4 | " 3 points -- range = 800 meters" | 24 | "Set maximum rader range to 800 meters" |
| Radar | 5 | " 4 points -- range = 1000 meters" | 25 | "Set maximum radar range to 1000 meters" |
| Radar | 6 | " 5 points -- range = 1200 meters" | 26 | "Set maximum radar range to 1200 meters" |
| Fuel | 1 | " 0 points -- 750 jiggers" | 27 | "Set maximum Fuel to 750 jiggers" |
| Fuel | 2 | " 1 points -- 1000 jiggers" | 28 | "Set maximum Fuel to 1000 jiggers" |
| Fuel | 3 | " 2 points -- 1250 jiggers" | 29 | "Set maximum Fuel to 1250 jiggers" |
| Fuel | 4 | " 3 points -- 1500 jiggers" | 30 | "Set maximum Fuel to 1500 jiggers" |
| Fuel | 5 | " 4 points -- 1750 jiggers" | 31 | "Set maximum Fuel to 1750 jiggers" |
| Fuel | 6 | " 5 points -- 2000 jiggers" | 32 | "Set maximum Fuel to 2000 jiggers" |
| Engine | 1 | " 0 points -- Economy" | 33 | "Set Engine to Economy model with maximum speed of 60" |
| Engine | 2 | " 1 points -- Compact" | 34 | "Set Engine to Compact model with maximum speed of 80" |
| Engine | 3 | " 2 points -- Standard" | 35 | "Set Engine to Standard model with maximum speed of 100" |
| Engine | 4 | " 3 points -- Large" | 36 | "Set Engine to Large model with maximum speed of 120" |
| Engine | 5 | " 4 points -- Extra-Large" | 37 | "Set Engine to Extra-Large model with maximum speed of 140" |
| Armor | 1 | " 0 points -- Light" | 38 | "Light Armor (Least protection, but + 25 speed adjustment)" |
| Armor | 2 | " 1 points -- Medium" | 39 | "Medium Armor (Average protection, no speed adjustment)" |
| Armor | 3 | " 2 points -- Heavy" | 40 | "Heavy Armor (Best protection, - 25 speed adjustment)" |
| Warheads | 1 | " 0 points -- Wimp" | 41 | "Wimp Warheads with maximum range of 350 meters (least damage)" |
| Warheads | 2 | " 1 points -- Normal" | 42 | "Normal Warheads with maximum range of 700 meters (normal damage)" |
| Warheads | 3 | " 2 points -- Premium" | 43 | "Premium Wareheads with maximum range of 1500 meters (maximum damage)" |
| Bombs | 1 | " 0 points -- No Bombs" | 44 | "Set number of Bombs to none" |
| Bombs | 2 | " 1 points -- 2 Bombs" | 45 | "Set number of Bombs to 2" |
| Bombs | 3 | " 2 points -- 4 Bombs" | 46 | "Set number of Bombs to 4" |
| Bombs | 4 | " 3 points -- 6 Bombs" | 47 | "Set number of Bombs to 6" |
| Bombs | 5 | " 4 points -- 8 Bombs" | 48 | "Set number of Bombs to 8" |
| Bombs | 6 | " 5 points -- 10 Bombs" | 49 | "Set number of Bombs to 10" |
| Shielding | 1 | " 0 points -- Shielding OFF" | 50 | "Set Shielding option to OFF" |
| Shielding | 2 | " 2 points -- Shielding ON" | 51 | "Set Shielding option to ON" |
| Cloaking | 1 | " 0 points -- Cloaking OFF" | 52 | "Set Cloaking option to OFF" |
| Cloaking | 2 | " 5 points -- Cloaking ON" | 53 | "Set Cloaking option to ON" |
| Repairing | 1 | " 0 points -- Repairing OFF" | 54 | "Set Repairing option to OFF" |
| Repairing | 2 | " 2 points -- Repairing ON" | 55 | "Set Repairing option to ON" |
)table";

// Texts are compared exactly, so the trailing spaces inside the Select Robots quotes are part of
// the expected text.
constexpr std::string_view kTournamentTable = R"table(
| Frame | Pos | Text | Key | Id | Help text | Opens |
| Tournament | 1 | "Select Robots" | 1 (S) | 57 | "Select up to 4 Robots to battle one another" | Select Robots |
| Tournament | 2 | "Battle Options" | 8 (O) | 58 | "Select options (display speed, unlimited fuel, etc) for battle" | Battle Options |
| Tournament | 3 | "Fight" | 1 (F) | 59 | "Start battle of selected robots" | |
| Select Robots | 1 | "Robot 1 -- NONE   " | 7 (1) | 60 | "Select first robot for battle" | |
| Select Robots | 2 | "Robot 2 -- NONE    " | 7 (2) | 61 | "Select second robot for battle" | |
| Select Robots | 3 | "Robot 3 -- NONE    " | 7 (3) | 62 | "Select third robot for battle" | |
| Select Robots | 4 | "Robot 4 -- NONE    " | 7 (4) | 63 | "Select four robot for battle" | |
| Battle Options | 1 | "Speed " | 1 (S) | 64 | "Select display Speed option" | Speed |
| Battle Options | 2 | "Match Play" | 1 (M) | 65 | "Select Match Play (and enter number of matches to play)" | Match Play |
| Battle Options | 3 | "Obstructions" | 1 (O) | 66 | "Select Obstruction Play (and enter the number of obstructions)" | Obstructions |
| Battle Options | 4 | "Unlimited Fuel" | 1 (U) | 67 | "Select Unlimited Fuel option" | Unlimited Fuel |
)table";

// Keys past position 2 follow the text, e.g. 3 (0) for " 10 -- Fastest Speed" and 4 (l) for "
// Unlimted Fuel -- OFF", whose first l is its fourth character.
constexpr std::string_view kBattleOptionTable = R"table(
| Frame | Pos | Text | Key | Id | Help text | Opens |
| Speed | 1 | " 1 -- Slowest Speed" | 2 (1) | 69 | "Select Speed option of 1 -- Slowest Speed" | |
| Speed | 2 | " 2" | 2 (2) | 70 | "Select Speed option of 2" | |
| Speed | 3 | " 3" | 2 (3) | 71 | "Select Speed option of 3" | |
| Speed | 4 | " 4" | 2 (4) | 72 | "Select Speed option of 4" | |
| Speed | 5 | " 5" | 2 (5) | 73 | "Select Speed option of 5" | |
| Speed | 6 | " 6" | 2 (6) | 74 | "Select Speed option of 6" | |
| Speed | 7 | " 7 -- Default Speed" | 2 (7) | 75 | "Select Speed option of 7 -- Default speed" | |
| Speed | 8 | " 8" | 2 (8) | 76 | "Select Speed option of 8" | |
| Speed | 9 | " 9" | 2 (9) | 77 | "Select Speed option of 9" | |
| Speed | 10 | " 10 -- Fastest Speed" | 3 (0) | 78 | "Select Speed option of 10 -- Fastest display speed" | |
| Match Play | 1 | " Match Play YES" | 2 (M) | 68 | "Select Match Play as battle mode" | Match count |
| Match Play | 2 | " Match Play NO" | 2 (M) | 79 | "Select single game with graphic display as battle mode" | |
| Match count | 1 | " A -- 5 Battles" | 2 (A) | 80 | "Select a Match of 5 separate battles" | |
| Match count | 2 | " B -- 10 Battles" | 2 (B) | 81 | "Select a Match of 10 separate battles" | |
| Match count | 3 | " C -- 25 Battles" | 2 (C) | 82 | "Select a Match of 25 separate battles" | |
| Match count | 4 | " D -- 50 Battles" | 2 (D) | 83 | "Select a Match of 50 separate battles" | |
| Match count | 5 | " E -- 100 Battles" | 2 (E) | 84 | "Select a Match of 100 separate battles" | |
| Obstructions | 1 | " 0 Obstructions" | 2 (0) | 85 | "Use no obstructions in tournament" | |
| Obstructions | 2 | " 1 Obstruction" | 2 (1) | 97 | "Use 1 obstruction in tournament" | |
| Obstructions | 3 | " 2 Obstructions" | 2 (2) | 86 | "Use 2 obstructions in tournament" | |
| Obstructions | 4 | " 3 Obstructions" | 2 (3) | 87 | "Use 3 obstructions in tournament" | |
| Obstructions | 5 | " 4 Obstructions" | 2 (4) | 88 | "Use 4 obstructions in tournament" | |
| Obstructions | 6 | " 5 Obstructions" | 2 (5) | 89 | "Use 5 obstructions in tournament" | |
| Unlimited Fuel | 1 | " Unlimited Fuel -- ON" | 2 (U) | 90 | "Conduct battles with Unlimited Fuel" | |
| Unlimited Fuel | 2 | " Unlimted Fuel -- OFF" | 4 (l) | 91 | "Conduct battles with limited Fuel supplies (default option)" | |
)table";

// A table: its header's column names and its rows' cells, quotes kept on quoted cells.
struct Table {
    // Header cells in order; they become the keys of each row map.
    std::vector<std::string> columns;
    // One map per data row from column name to cell text; a column missing from a short row has no
    // key.
    std::vector<std::map<std::string, std::string>> rows;
};

// Splits one table line on the | characters that lie outside double quotes, e.g. | 2 | "File" |
// gives 2 and "File" with its quotes. The first character is skipped as the opening bar, and text
// after the last bar is dropped because only a bar pushes a cell.
std::vector<std::string> splitCells(std::string_view line) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (char c : line.substr(1)) {
        // The quote is toggled and then still appended, so a quoted cell keeps its quotes for
        // unquote to strip later.
        if (c == '"') {
            quoted = !quoted;
        }
        if (c == '|' && !quoted) {
            // Only spaces are trimmed, and only outside the quotes since they are still on the
            // cell; an all-space cell, like an empty Opens, becomes empty.
            const auto first = cell.find_first_not_of(' ');
            const auto last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
            cell.clear();
        } else {
            cell += c;
        }
    }
    return cells;
}

// Builds a Table: the first non-empty line is the header and each later non-empty line a row. The
// raw strings start with a newline, so their first line is empty and skipped.
Table parse(std::string_view text) {
    Table table;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        // A last line without a newline runs to the end of the text.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        const auto cells = splitCells(line);
        if (table.columns.empty()) {
            table.columns = cells;
            continue;
        }
        std::map<std::string, std::string> row;
        // Cells beyond the header's width are dropped, and missing trailing cells leave their
        // columns absent, so row.at on them throws.
        for (std::size_t i = 0; i < cells.size() && i < table.columns.size(); ++i) {
            row[table.columns[i]] = cells[i];
        }
        table.rows.push_back(row);
    }
    return table;
}

// Strips one pair of surrounding double quotes; a cell not both starting and ending with one, such
// as none, is returned unchanged.
std::string unquote(const std::string& s) {
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
}

// What one item of a frame should look like, read from a single table row.
struct ExpectedItem {
    std::string text;
    int position;
    // 1-based, so the hot key is text[hotKeyPosition - 1].
    int hotKeyPosition;
    char hotKey;
    std::int32_t id;
    std::string help;
    // Whether the row names a frame the item opens.
    bool opens;
};

// Converts a row into an ExpectedItem; the Text, Pos, Id and Help text columns must exist, as
// row.at throws otherwise.
ExpectedItem expectedItem(const std::map<std::string, std::string>& row) {
    ExpectedItem item;
    item.text = unquote(row.at("Text"));
    item.position = std::stoi(row.at("Pos"));
    if (row.count("Key") != 0) {
        // "n (c)": position n, character c
        const std::string& key = row.at("Key");
        // std::stoi reads the leading number and stops at the space, so "8 (O)" gives 8, and the
        // character after the parenthesis gives O.
        item.hotKeyPosition = std::stoi(key);
        item.hotKey = key[key.find('(') + 1];
    } else {
        // the option submenus: the point digit at position 2
        item.hotKeyPosition = 2;
        // text[1] is the second character, matching position 2.
        item.hotKey = item.text[1];
    }
    item.id = std::stoi(row.at("Id"));
    item.help = row.at("Help text") == "none" ? "" : unquote(row.at("Help text"));
    // Tables without an Opens column expect no submenu.
    item.opens = row.count("Opens") != 0 && !row.at("Opens").empty();
    return item;
}

// Reads the tables into expected items per frame, builds the real tree, then checks id uniqueness
// and range, the bar, every frame in kFrameTable and the order in which frames were stored.
TEST(MenuTree, MatchesTheDocumentedTables) {
    // Items by frame name, in table order.
    std::map<std::string, std::vector<ExpectedItem>> items;
    for (const auto& row : parse(kBarTable).rows) {
        items["Bar"].push_back(expectedItem(row));
    }
    for (const auto& row : parse(kConfigurationTable).rows) {
        items["Configuration"].push_back(expectedItem(row));
    }
    // Rows go to the frame named in their Frame column, appended in the order the tables and their
    // rows are listed.
    for (auto table : {kFileAboutEditTable, kOptionTable, kTournamentTable, kBattleOptionTable}) {
        for (const auto& row : parse(table).rows) {
            items[row.at("Frame")].push_back(expectedItem(row));
        }
    }

    platform::Machine machine;
    platform::toolkit::Heap heap(0x1000, 0x9000);
    platform::toolkit::Toolkit toolkit(machine, heap);
    std::unique_ptr<Menu> menu;
    // A non-zero result stops the test before menu is used.
    ASSERT_EQ(BuildMenuTree(toolkit, kMenuColours, menu), 0);
    const auto& frames = menu->frames();

    // Where each id stands in the built menu.
    std::map<std::int32_t, const Menu::Item*> byId;
    std::set<std::int32_t> ids;
    for (const auto& frame : frames) {
        for (const auto& item : frame.items) {
            // insert gives false in .second for an id already seen, so each extra use of an id is
            // reported.
            EXPECT_TRUE(ids.insert(item.id).second) << "id " << item.id << " used twice";
            EXPECT_GE(item.id, 0);
            EXPECT_LE(item.id, 98);
            // byId lets each frame row below go from its opener id to that item's submenu index.
            byId[item.id] = &item;
        }
    }

    // Compares a built frame with its expected items position by position; a size mismatch ends
    // only this lambda call through ASSERT_EQ's early return, so later frames are still checked.
    const auto checkItems = [&](const std::string& name, const Menu::Frame& frame) {
        SCOPED_TRACE("frame " + name);
        const auto& expected = items.at(name);
        ASSERT_EQ(frame.items.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& want = expected[i];
            const auto& got = frame.items[i];
            SCOPED_TRACE("item \"" + want.text + "\"");
            EXPECT_EQ(got.text, want.text);
            EXPECT_EQ(got.position, want.position);
            EXPECT_EQ(got.hotKeyPosition, want.hotKeyPosition);
            // Checks the character the hot key position points at, e.g. position 8 of "Battle
            // Options" is O.
            EXPECT_EQ(got.text[static_cast<std::size_t>(got.hotKeyPosition - 1)], want.hotKey);
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.help, want.help);
            // A non-negative submenu is the index of the frame the item opens; a negative one
            // means none.
            EXPECT_EQ(got.submenu >= 0, want.opens);
            // Every item is expected to start enabled.
            EXPECT_TRUE(got.enabled);
        }
    };

    ASSERT_FALSE(frames.empty());
    // Frame 0 is the bar: a single horizontal row, row 2 from column 2 to 79.
    EXPECT_EQ(frames[0].area, (Rect{2, 2, 79, 2}));
    EXPECT_EQ(frames[0].orientation, Orientation::Horizontal);
    checkItems("Bar", frames[0]);

    const Table frameTable = parse(kFrameTable);
    // One frame per kFrameTable row plus the bar: 21 rows, 22 frames.
    EXPECT_EQ(frames.size(), frameTable.rows.size() + 1);
    for (const auto& row : frameTable.rows) {
        const std::string& name = row.at("Frame");
        const std::string& openedBy = row.at("Opened by");
        // The id sits after the parenthesis, e.g. Edit Configuration (10) gives 10; stoi stops at
        // the closing parenthesis.
        const std::int32_t opener = std::stoi(openedBy.substr(openedBy.find('(') + 1));
        SCOPED_TRACE("frame " + name + " opened by " + std::to_string(opener));
        ASSERT_EQ(byId.count(opener), 1u);
        // The frame is reached through the opener's submenu index, not by its place in the table.
        const int index = byId.at(opener)->submenu;
        ASSERT_GE(index, 0);
        const Menu::Frame& frame = frames[static_cast<std::size_t>(index)];

        Rect area;
        // The en dash in the format is matched byte for byte against the cell, and the format's
        // spaces match any run of blanks; all four numbers must be read.
        ASSERT_EQ(std::sscanf(row.at("X1, Y1 – X2, Y2").c_str(), "%d, %d – %d, %d", &area.x1,
                              &area.y1, &area.x2, &area.y2),
                  4);
        EXPECT_EQ(frame.area, area);
        // Rows is checked against the area's height as well as being implied by the coordinates.
        EXPECT_EQ(frame.area.height(), std::stoi(row.at("Rows")));
        EXPECT_EQ(frame.orientation, Orientation::Vertical);
        const bool marked = row.at("Marker") == "yes";
        // Marked frames, the option choices, expect the single byte 0xFB as left marker; the rest
        // expect none.
        EXPECT_EQ(frame.leftMarker, marked ? "\xFB" : "");
        EXPECT_EQ(frame.rightMarker, "");
        checkItems(name, frame);
    }

    // Frames were added in tree order: each submenu right after the item that opens it.
    std::vector<int> order;
    // Pre-order walk: a frame's index, then, for each item that opens one, the walk of that
    // submenu; self is passed explicitly so the generic lambda can recurse.
    const auto walk = [&](const auto& self, int frame) -> void {
        order.push_back(frame);
        for (const auto& item : frames[static_cast<std::size_t>(frame)].items) {
            if (item.submenu >= 0) {
                self(self, item.submenu);
            }
        }
    };
    walk(walk, 0);
    // Pre-order positions must equal indices, e.g. bar 0, File 1, About 2, Edit 3, Configuration
    // 4, Radar 5.
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i], static_cast<int>(i));
    }
}

} // namespace
} // namespace shell
