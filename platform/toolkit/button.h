#pragma once
// A dialog button: a face of a fixed width with its label centred, a hot key, and the command
// it issues when pressed (Enter or Space while it has the focus, its hot key, a click, or Enter
// anywhere when it is the dialog's default button).

#include <string_view>

#include "platform/toolkit/dialog.h"

namespace platform::toolkit {

class Button : public Control {
  public:
    Button(int row, int col, int width, std::string_view label, int command);

    int command() const { return command_; }
    const HotKeyLabel& label() const { return label_; }

    bool takesEnter() const override { return true; }
    std::uint32_t recordBytes() const override;
    void draw(Dialog& dialog, bool active) override;
    Reaction key(Dialog& dialog, const Event& event) override;
    Reaction click(Dialog& dialog, int row, int col) override;
    Reaction hotKey(Dialog& dialog, std::uint8_t letter) override;

  private:
    HotKeyLabel label_;
    int command_;
};

} // namespace platform::toolkit
