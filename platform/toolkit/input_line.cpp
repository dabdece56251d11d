/*
 * Implements a one-line text editor: a default key table maps cursor and deletion keys to editing
 * commands, `handleKey` applies one event to the text, cursor and insert mode, and `draw` scrolls
 * the visible part (`first_`) so the cursor stays in view before painting it. `run` repeats draw,
 * `nextEvent` and `handleKey`; when the field does not use an event that carries a command, `run`
 * returns that command. The `fresh_` flag, set by `setText`, makes the first typed character
 * replace the given text, while any editing command keeps it.
 */
#include "platform/toolkit/input_line.h"

#include <algorithm>
#include <array>

#include "platform/toolkit/editor_keys.h"

namespace platform::toolkit {

namespace {

using namespace editor_command;
using editor_keys::ctrl;

// The field's starting bindings; bindings added through `keys()` are looked up before these.
// Ctrl+S and Ctrl+D repeat Left and Right, and Ctrl+G repeats Delete. Enter and Escape map to
// commands that `handleKey` does not handle, so they end `run`.
constexpr auto kInputKeys = std::to_array<KeyBinding>({
    {key::kLeft, kCharLeft},
    {ctrl('S'), kCharLeft},
    {key::kRight, kCharRight},
    {ctrl('D'), kCharRight},
    {key::kHome, kLineStart},
    {key::kEnd, kLineEnd},
    {key::kBackspace, kBackspace},
    {key::kDelete, kDeleteChar},
    {ctrl('G'), kDeleteChar},
    {ctrl('Y'), kDeleteLine},
    {key::kInsert, kToggleInsert},
    {key::kEnter, command::kAccept},
    {key::kEscape, command::kEscape},
});

constexpr std::uint16_t kInsertCursor = 0x0607;
constexpr std::uint16_t kOverwriteCursor = 0x0007;

} // namespace

// The width is clamped to at least 1: with 0, `draw` would set `first_` to `cursor_ + 1`, and the
// cursor offset `cursor_ - first_` would wrap around.
InputLine::InputLine(Toolkit& toolkit, int row, int col, int width, std::size_t maxLength,
                     std::uint8_t attribute, InputOptions options)
    : toolkit_(toolkit), row_(row), col_(col), width_(std::max(1, width)), maxLength_(maxLength),
      attribute_(attribute), options_(options), keys_(kInputKeys) {}

// Text longer than `maxLength_` is cut, the cursor goes to its end, and scrolling restarts at the
// left. `fresh_` is set only for non-empty text, since empty text has nothing to replace.
void InputLine::setText(std::string text) {
    if (text.size() > maxLength_) {
        text.resize(maxLength_);
    }
    text_ = std::move(text);
    cursor_ = text_.size();
    first_ = 0;
    fresh_ = !text_.empty();
}

void InputLine::draw() {
    // Keep the cursor inside the field; the last cell is for the cursor after the text.
    const auto width = static_cast<std::size_t>(width_);
    // Scrolls just far enough to show the cursor. For example, width 10, cursor 15 and first 0
    // give first 6, which puts the cursor in cell 9, the last one.
    if (cursor_ < first_) {
        first_ = cursor_;
    } else if (cursor_ >= first_ + width) {
        first_ = cursor_ - width + 1;
    }
    // `substr` throws when its start is past the end; the `min` keeps the start within the text.
    std::string shown = text_.substr(std::min(first_, text_.size()), width);
    // Padding with spaces clears the cells left over from a longer text drawn before.
    shown.resize(width, ' ');
    Screen& screen = toolkit_.screen();
    screen.write(row_, col_, shown, attribute_);
    screen.moveCursor(row_, col_ + static_cast<int>(cursor_ - first_));
    screen.setCursorShape(insert_ ? kInsertCursor : kOverwriteCursor);
}

// Applies the field's filters, then either overwrites in place, which keeps the length so no limit
// check is needed, or inserts, which beeps and drops the character once `maxLength_` is reached.
void InputLine::insert(char c) {
    if (options_.digitsOnly && (c < '0' || c > '9')) {
        return;
    }
    if (options_.upperCase && c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    // In overwrite mode, a cursor at the end of the text still falls through to insertion, so the
    // text can grow.
    if (!insert_ && cursor_ < text_.size()) {
        text_[cursor_++] = c;
        return;
    }
    if (text_.size() >= maxLength_) {
        toolkit_.beep();
        return;
    }
    text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(cursor_), c);
    ++cursor_;
}

bool InputLine::handleKey(KeyCode key, int command) {
    // `fresh_` is cleared up front so that every editing command keeps the given text. The paths
    // that return false restore it, so a key the field ignores does not count as the first key.
    const bool fresh = fresh_;
    fresh_ = false;
    switch (command) {
    case kCharLeft:
        cursor_ = cursor_ > 0 ? cursor_ - 1 : 0;
        return true;
    case kCharRight:
        cursor_ = std::min(cursor_ + 1, text_.size());
        return true;
    case kLineStart:
        cursor_ = 0;
        return true;
    case kLineEnd:
        cursor_ = text_.size();
        return true;
    case kBackspace:
        if (cursor_ > 0) {
            text_.erase(--cursor_, 1);
        }
        return true;
    case kDeleteChar:
        if (cursor_ < text_.size()) {
            text_.erase(cursor_, 1);
        }
        return true;
    case kDeleteLine:
        text_.clear();
        cursor_ = 0;
        return true;
    case kToggleInsert:
        insert_ = !insert_;
        return true;
    case command::kNone:
        break;
    default:
        fresh_ = fresh;
        return false;
    }
    // Extended keys and control characters below space are not typed; they are left to the caller.
    if (isExtended(key) || key < 0x20) {
        fresh_ = fresh;
        return false;
    }
    // The first printable key after `setText` throws the given text away before it is inserted.
    if (fresh) {
        text_.clear();
        cursor_ = 0;
        first_ = 0;
    }
    insert(static_cast<char>(key));
    return true;
}

// Non-key events are skipped, and so are unhandled keys with no command, such as an unbound
// function key. Only a bound command the field does not edit with ends the loop.
int InputLine::run() {
    for (;;) {
        draw();
        const Event event = toolkit_.nextEvent(keys_);
        if (event.kind != Event::Kind::Key) {
            continue;
        }
        if (handleKey(event.key, event.command)) {
            continue;
        }
        if (event.command != command::kNone) {
            return event.command;
        }
    }
}

} // namespace platform::toolkit
