#pragma once
// A one-line input field: text typed at a place on the screen, at most `maxLength` characters,
// shown in a field of `width` cells that scrolls sideways with the cursor. Text given before
// the first key is replaced by the first character typed, and kept by any editing key.

#include <cstddef>
#include <string>

#include "platform/toolkit/keys.h"
#include "platform/toolkit/toolkit.h"

namespace platform::toolkit {

struct InputOptions {
    bool upperCase = false;  // letters typed are stored in upper case
    bool digitsOnly = false; // only the digits are taken
};

class InputLine {
  public:
    InputLine(Toolkit& toolkit, int row, int col, int width, std::size_t maxLength,
              std::uint8_t attribute, InputOptions options = {});

    // Puts the field somewhere else on the screen (a dialog that moved, for one).
    void moveTo(int row, int col) {
        row_ = row;
        col_ = col;
    }
    void setText(std::string text);
    const std::string& text() const { return text_; }
    // The field's keys; commands bound here besides the editing keys end `run`.
    KeyTable& keys() { return keys_; }

    // Shows the field and puts the cursor in it.
    void draw();
    // How many cells right of the field's first one the cursor stands, as last drawn.
    int cursorOffset() const { return static_cast<int>(cursor_ - first_); }
    void setAttribute(std::uint8_t attribute) { attribute_ = attribute; }
    // Acts on one key; false when it is no key the field edits with.
    bool handleKey(KeyCode key, int command);
    // Edits until Enter (command::kAccept), Escape (command::kEscape) or a key bound to another
    // command is pressed, and returns that command.
    int run();

  private:
    void insert(char c);

    Toolkit& toolkit_;
    int row_, col_, width_;
    std::size_t maxLength_;
    std::uint8_t attribute_;
    InputOptions options_;
    KeyTable keys_;
    std::string text_;
    std::size_t cursor_ = 0;
    std::size_t first_ = 0; // the first character shown
    bool fresh_ = false;    // the text was given and no key has been pressed yet
    bool insert_ = true;
};

} // namespace platform::toolkit
