#pragma once
// The editor's commands and the keys bound to them: one table for single keys and one for the
// second key after each prefix (Ctrl-K for blocks and files, Ctrl-Q for quick moves and search,
// Ctrl-O for modes). The second key counts the same as a letter in either case or as the Ctrl
// key of that letter, so Ctrl-K X, Ctrl-K x and Ctrl-K Ctrl-X are one command.
//
// The commands are codes 100 to 199 (the toolkit's own codes below 100 stay free for what
// components share; programs bind theirs from 200 on).

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/toolkit/keys.h"
#include "platform/toolkit/types.h"

namespace platform::toolkit {

namespace editor_command {
// Moving
constexpr int kCharLeft = 100;
constexpr int kCharRight = 101;
constexpr int kWordLeft = 102;
constexpr int kWordRight = 103;
constexpr int kLineUp = 104;
constexpr int kLineDown = 105;
constexpr int kScrollUp = 106;
constexpr int kScrollDown = 107;
constexpr int kPageUp = 108;
constexpr int kPageDown = 109;
constexpr int kLineStart = 110;
constexpr int kLineEnd = 111;
constexpr int kWindowTop = 112;
constexpr int kWindowBottom = 113;
constexpr int kFileStart = 114;
constexpr int kSaveAndExit = 115; // saves the file, then the editor returns
constexpr int kFileEnd = 116;
constexpr int kQuit = 117; // the editor returns; the program asks about unsaved changes
constexpr int kBlockBeginJump = 118;
constexpr int kBlockEndJump = 119;
constexpr int kGotoLine = 120;
// Editing
constexpr int kNewLine = 130;
constexpr int kInsertLine = 131;
constexpr int kBackspace = 132;
constexpr int kDeleteChar = 133;
constexpr int kDeleteWord = 134;
constexpr int kDeleteLine = 135;
constexpr int kDeleteToLineEnd = 136;
constexpr int kTab = 137;
constexpr int kLiteral = 138;
constexpr int kUndo = 139;
constexpr int kRedo = 140;
// Blocks
constexpr int kBlockBegin = 150;
constexpr int kBlockEnd = 151;
constexpr int kMarkWord = 152;
constexpr int kMarkLine = 153;
constexpr int kHideBlock = 154;
constexpr int kCopyBlock = 155;
constexpr int kMoveBlock = 156;
constexpr int kDeleteBlock = 157;
constexpr int kReadBlock = 158;
constexpr int kWriteBlock = 159;
constexpr int kIndentBlock = 160;
constexpr int kUnindentBlock = 161;
// Search, files and modes
constexpr int kFind = 170;
constexpr int kReplace = 171;
constexpr int kFindNext = 172;
constexpr int kSave = 173;
constexpr int kSaveUnderNewName = 174;
constexpr int kToggleInsert = 180;
constexpr int kToggleAutoIndent = 181;
constexpr int kToggleWordWrap = 182;
constexpr int kToggleTabs = 183;
// Prefixes: the command is the second key's
constexpr int kPrefixK = 190;
constexpr int kPrefixQ = 191;
constexpr int kPrefixO = 192;

constexpr bool isEditorCommand(int command) {
    return command >= 100 && command < 200;
}
} // namespace editor_command

namespace editor_keys {

using namespace editor_command;

constexpr KeyCode ctrl(char letter) {
    return characterKey(static_cast<std::uint8_t>(letter - '@'));
}

// Extended keys with Ctrl and Alt.
constexpr KeyCode kCtrlLeft = extendedKey(0x73);
constexpr KeyCode kCtrlRight = extendedKey(0x74);
constexpr KeyCode kCtrlEnd = extendedKey(0x75);
constexpr KeyCode kCtrlPageDown = extendedKey(0x76);
constexpr KeyCode kCtrlHome = extendedKey(0x77);
constexpr KeyCode kCtrlPageUp = extendedKey(0x84);
constexpr KeyCode kAltBackspace = extendedKey(0x0E);
constexpr KeyCode kF2 = extendedKey(0x3C);

inline constexpr auto kSingleKeys = std::to_array<KeyBinding>({
    {key::kLeft, kCharLeft},
    {ctrl('S'), kCharLeft},
    {key::kRight, kCharRight},
    {ctrl('D'), kCharRight},
    {kCtrlLeft, kWordLeft},
    {ctrl('A'), kWordLeft},
    {kCtrlRight, kWordRight},
    {ctrl('F'), kWordRight},
    {key::kUp, kLineUp},
    {ctrl('E'), kLineUp},
    {key::kDown, kLineDown},
    {ctrl('X'), kLineDown},
    {ctrl('W'), kScrollUp},
    {ctrl('Z'), kScrollDown},
    {key::kPageUp, kPageUp},
    {ctrl('R'), kPageUp},
    {key::kPageDown, kPageDown},
    {ctrl('C'), kPageDown},
    {key::kHome, kLineStart},
    {key::kEnd, kLineEnd},
    {kCtrlHome, kWindowTop},
    {kCtrlEnd, kWindowBottom},
    {kCtrlPageUp, kFileStart},
    {kCtrlPageDown, kFileEnd},
    {key::kEnter, kNewLine},
    {ctrl('N'), kInsertLine},
    {key::kBackspace, kBackspace}, // Ctrl-H too
    {characterKey(0x7F), kBackspace},
    {key::kDelete, kDeleteChar},
    {ctrl('G'), kDeleteChar},
    {ctrl('T'), kDeleteWord},
    {ctrl('Y'), kDeleteLine},
    {key::kTab, kTab}, // Ctrl-I too
    {ctrl('P'), kLiteral},
    {ctrl('U'), kUndo},
    {kAltBackspace, kUndo},
    {key::kInsert, kToggleInsert},
    {ctrl('V'), kToggleInsert},
    {ctrl('L'), kFindNext},
    {kF2, kSave},
    {ctrl('K'), kPrefixK},
    {ctrl('Q'), kPrefixQ},
    {ctrl('O'), kPrefixO},
    {key::kEscape, command::kEscape},
    // Ctrl with the arrows scrolls, as Ctrl-W and Ctrl-Z do.
    {extendedKey(0x8D), kScrollUp},   // Ctrl-Up
    {extendedKey(0x91), kScrollDown}, // Ctrl-Down
});

// A second key: the letter (or digit, or punctuation) it stands for.
struct PrefixBinding {
    char key;
    int command;
};

inline constexpr auto kBlockKeys = std::to_array<PrefixBinding>({
    {'B', kBlockBegin},
    {'K', kBlockEnd},
    {'T', kMarkWord},
    {'L', kMarkLine},
    {'H', kHideBlock},
    {'C', kCopyBlock},
    {'V', kMoveBlock},
    {'Y', kDeleteBlock},
    {'R', kReadBlock},
    {'W', kWriteBlock},
    {'I', kIndentBlock},
    {'U', kUnindentBlock},
    {'S', kSave},
    {'N', kSaveUnderNewName},
    {'X', kSaveAndExit},
    {'D', kSaveAndExit},
    {'Q', kQuit},
});

inline constexpr auto kQuickKeys = std::to_array<PrefixBinding>({
    {'S', kLineStart},
    {'D', kLineEnd},
    {'E', kWindowTop},
    {'X', kWindowBottom},
    {'R', kFileStart},
    {'C', kFileEnd},
    {'B', kBlockBeginJump},
    {'K', kBlockEndJump},
    {'F', kFind},
    {'A', kReplace},
    {'Y', kDeleteToLineEnd},
    {'G', kGotoLine},
    {'U', kRedo},
});

inline constexpr auto kOptionKeys = std::to_array<PrefixBinding>({
    {'I', kToggleAutoIndent},
    {'W', kToggleWordWrap},
    {'T', kToggleTabs},
});

// The table for the second key of `prefix` (one of the kPrefix commands).
constexpr std::span<const PrefixBinding> secondKeys(int prefix) {
    switch (prefix) {
    case kPrefixK:
        return kBlockKeys;
    case kPrefixQ:
        return kQuickKeys;
    case kPrefixO:
        return kOptionKeys;
    default:
        return {};
    }
}

// The command of `second` after `prefix`, or nothing. Letters count in either case and as their
// Ctrl keys.
constexpr std::optional<int> secondKeyCommand(int prefix, KeyCode second) {
    if (isExtended(second)) {
        return std::nullopt;
    }
    auto c = static_cast<char>(second & 0xFF);
    if (c >= 1 && c <= 26) {
        c = static_cast<char>(c + '@');
    } else if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    for (const PrefixBinding& b : secondKeys(prefix)) {
        if (b.key == c) {
            return b.command;
        }
    }
    return std::nullopt;
}

// The letter a prefix shows while it waits for its second key.
constexpr KeyCode prefixKey(int prefix) {
    switch (prefix) {
    case kPrefixK:
        return ctrl('K');
    case kPrefixQ:
        return ctrl('Q');
    default:
        return ctrl('O');
    }
}

} // namespace editor_keys

} // namespace platform::toolkit
