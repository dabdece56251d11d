// The help files against the program they describe: every menu path in CV-SHELL.HLP
// ("File > About > Credits") leads through the shell's real menu tree, every command of the menus
// is named there, and every key EDITOR.HLP lists is bound in the editor's key tables to the one
// command its line describes, with no binding left out.

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/toolkit/editor_keys.h"
#include "platform/toolkit/heap.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/toolkit.h"
#include "shell/menu_tree.h"

namespace kit {
namespace {

using platform::toolkit::KeyCode;
using platform::toolkit::Menu;

std::vector<std::string> kitLines(const std::string& name) {
    std::ifstream in(std::filesystem::path(CV_KIT_DIR) / name, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        out.push_back(line);
    }
    return out;
}

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// What the help calls an item: its text without the blanks around it and without what follows
// " -- " (" ROBOT 1 -- NONE" is "Robot 1" in the stored text "Robot 1 -- NONE   ").
std::string itemName(const Menu::Item& item) {
    const std::string text = trim(item.text);
    return text.substr(0, text.find(" -- "));
}

bool isWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

class ShellHelp : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(shell::BuildMenuTree(toolkit_, shell::kMenuColours, menu_), 0);
        help_ = kitLines("CV-SHELL.HLP");
        ASSERT_FALSE(help_.empty());
    }
    const Menu::Frame& frame(int index) const {
        return menu_->frames()[static_cast<std::size_t>(index)];
    }
    enum class Match { Whole, Start, End };
    // The item of frame `frameIndex` whose name is all of `text`, or the longest one that `text`
    // starts or ends with as whole words.
    const Menu::Item* findItem(int frameIndex, const std::string& text, Match match) const {
        const Menu::Item* best = nullptr;
        for (const Menu::Item& item : frame(frameIndex).items) {
            const std::string name = itemName(item);
            if (name.empty() || name.size() > text.size()) {
                continue;
            }
            const std::size_t at = match == Match::End ? text.size() - name.size() : 0;
            const std::size_t after = at + name.size();
            const bool whole = match == Match::Whole
                                   ? name.size() == text.size()
                                   : (at == 0 || !isWordCharacter(text[at - 1])) &&
                                         (after == text.size() || !isWordCharacter(text[after]));
            if (whole && text.compare(at, name.size(), name) == 0 &&
                (best == nullptr || name.size() > itemName(*best).size())) {
                best = &item;
            }
        }
        return best;
    }

    platform::Machine machine_;
    platform::toolkit::Heap heap_{0x1000, 0x9000};
    platform::toolkit::Toolkit toolkit_{machine_, heap_};
    std::unique_ptr<Menu> menu_;
    std::vector<std::string> help_;
};

TEST_F(ShellHelp, EveryMenuPathLeadsThroughTheMenuTree) {
    int paths = 0;
    for (const std::string& line : help_) {
        std::vector<std::string> steps;
        for (std::size_t from = 0;;) {
            const std::size_t sep = line.find(" > ", from);
            steps.push_back(line.substr(from, sep == std::string::npos ? sep : sep - from));
            if (sep == std::string::npos) {
                break;
            }
            from = sep + 3;
        }
        if (steps.size() < 2) {
            continue;
        }
        SCOPED_TRACE(line);
        ++paths;
        int at = 0; // the bar
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const bool last = i + 1 == steps.size();
            const Match match = i == 0 ? Match::End : (last ? Match::Start : Match::Whole);
            const Menu::Item* item = findItem(at, steps[i], match);
            ASSERT_NE(item, nullptr) << "no item \"" << steps[i] << "\" there";
            if (!last) {
                ASSERT_GE(item->submenu, 0) << itemName(*item) << " opens no menu";
                at = item->submenu;
            }
        }
    }
    EXPECT_GT(paths, 0) << "the help names no menu path";
}

// Every item that carries out a command (rather than opening a menu or setting one value of an
// option list) is named in the help.
TEST_F(ShellHelp, NamesEveryCommand) {
    std::string all;
    for (const std::string& line : help_) {
        all += line + "\n";
    }
    // Lines wrap: a name may run over a line end.
    all = std::regex_replace(all, std::regex("\\s+"), " ");
    for (const Menu::Frame& f : menu_->frames()) {
        if (!f.leftMarker.empty()) {
            continue; // an option list: its items are values
        }
        for (const Menu::Item& item : f.items) {
            if (item.submenu >= 0) {
                continue;
            }
            const std::string name = itemName(item);
            const std::regex word("(^|[^A-Za-z0-9])" +
                                  std::regex_replace(name, std::regex("[.]"), "\\.") +
                                  "($|[^A-Za-z0-9])");
            EXPECT_TRUE(std::regex_search(all, word)) << "\"" << name << "\" is not described";
        }
    }
}

// A key as the help writes it: a single key, or a prefix and its second key.
struct HelpKey {
    KeyCode key;
    std::optional<char> second;
};

std::optional<HelpKey> parseKey(const std::string& text) {
    using namespace platform::toolkit;
    static const std::map<std::string, KeyCode> named = {
        {"Left", extendedKey(0x4B)},
        {"Right", extendedKey(0x4D)},
        {"Up", extendedKey(0x48)},
        {"Down", extendedKey(0x50)},
        {"Home", extendedKey(0x47)},
        {"End", extendedKey(0x4F)},
        {"PgUp", extendedKey(0x49)},
        {"PgDn", extendedKey(0x51)},
        {"Ins", extendedKey(0x52)},
        {"Del", extendedKey(0x53)},
        {"Ctrl-Left", extendedKey(0x73)},
        {"Ctrl-Right", extendedKey(0x74)},
        {"Ctrl-End", extendedKey(0x75)},
        {"Ctrl-PgDn", extendedKey(0x76)},
        {"Ctrl-Home", extendedKey(0x77)},
        {"Ctrl-PgUp", extendedKey(0x84)},
        {"Ctrl-Up", extendedKey(0x8D)},
        {"Ctrl-Down", extendedKey(0x91)},
        {"Alt-Backspace", extendedKey(0x0E)},
        {"F2", extendedKey(0x3C)},
        {"Enter", characterKey(0x0D)},
        {"Tab", characterKey(0x09)},
        {"Backspace", characterKey(0x08)},
        {"Ctrl-Backspace", characterKey(0x7F)},
        {"Esc", characterKey(0x1B)},
    };
    if (const auto it = named.find(text); it != named.end()) {
        return HelpKey{it->second, std::nullopt};
    }
    std::smatch m;
    if (std::regex_match(text, m, std::regex("Ctrl-([A-Z])(?: ([A-Z]))?"))) {
        const KeyCode ctrl = characterKey(static_cast<std::uint8_t>(m[1].str()[0] - '@'));
        if (m[2].matched) {
            return HelpKey{ctrl, m[2].str()[0]};
        }
        return HelpKey{ctrl, std::nullopt};
    }
    return std::nullopt;
}

// The command a single key or a prefix and second key gives in the editor.
std::optional<int> commandOf(const HelpKey& key) {
    using namespace platform::toolkit::editor_keys;
    std::optional<int> single;
    for (const auto& b : kSingleKeys) {
        if (b.key == key.key) {
            single = b.command;
            break;
        }
    }
    if (!key.second) {
        return single;
    }
    if (!single) {
        return std::nullopt;
    }
    return secondKeyCommand(
        *single, platform::toolkit::characterKey(static_cast<std::uint8_t>(*key.second)));
}

TEST(EditorHelp, EveryKeyDoesWhatItsLineSaysAndEveryBindingIsListed) {
    using namespace platform::toolkit::editor_keys;
    std::map<int, std::string> describedBy; // command -> the help line that lists its keys
    std::set<std::pair<KeyCode, char>> listed;
    int keyLines = 0;
    const std::regex keyLine("^  ([^ ].*?)(?:  +.*)?$");
    for (const std::string& line : kitLines("EDITOR.HLP")) {
        std::smatch m;
        if (!std::regex_match(line, m, keyLine)) {
            continue;
        }
        SCOPED_TRACE(line);
        ++keyLines;
        std::optional<int> lineCommand;
        const std::string keys = m[1].str();
        for (std::size_t from = 0; from <= keys.size();) {
            const std::size_t comma = keys.find(", ", from);
            const std::string text =
                keys.substr(from, comma == std::string::npos ? comma : comma - from);
            from = comma == std::string::npos ? keys.size() + 1 : comma + 2;
            const std::optional<HelpKey> key = parseKey(text);
            ASSERT_TRUE(key.has_value()) << "not a key: " << text;
            const std::optional<int> command = commandOf(*key);
            ASSERT_TRUE(command.has_value()) << text << " is bound to nothing";
            if (lineCommand) {
                EXPECT_EQ(*command, *lineCommand) << text << " does something else";
            }
            lineCommand = command;
            listed.insert({key->key, key->second.value_or('\0')});
        }
        const auto [it, fresh] = describedBy.insert({*lineCommand, line});
        EXPECT_TRUE(fresh) << "the same command as: " << it->second;
    }
    EXPECT_GT(keyLines, 0);

    for (const auto& b : kSingleKeys) {
        if (b.command == kPrefixK || b.command == kPrefixQ || b.command == kPrefixO) {
            for (const PrefixBinding& second : secondKeys(b.command)) {
                EXPECT_EQ(listed.count({b.key, second.key}), 1u)
                    << "prefix " << b.key << " then " << second.key << " is not in the help";
            }
        } else {
            EXPECT_EQ(listed.count({b.key, '\0'}), 1u)
                << "key " << std::hex << b.key << " is not in the help";
        }
    }
}

} // namespace
} // namespace kit
