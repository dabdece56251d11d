#pragma once
// A cluster of radio buttons: one value out of several, each button a label with a hot key at
// its own place in the cluster, drawn as "( ) " with a dot in the chosen one. The arrow keys
// move the choice while the cluster has the focus; a button's hot key or a click chooses it.
// Every change is handed to the cluster's change hook, so a program can bind its own variable.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/toolkit/dialog.h"

namespace platform::toolkit {

class RadioCluster : public Control {
  public:
    static constexpr std::uint8_t kChosenMark = 7; // a dot between the brackets

    // `place`: the cluster's cells in the dialog; its buttons are placed in cluster rows and
    // columns, counted from 1 at the cluster's first cell.
    RadioCluster(Rect place, int value, std::function<void(int)> changed = {});

    void addButton(int row, int col, std::string_view label, int value);
    int value() const { return value_; }
    void setValue(Dialog& dialog, int value);

    std::uint32_t recordBytes() const override;
    void draw(Dialog& dialog, bool active) override;
    Reaction key(Dialog& dialog, const Event& event) override;
    Reaction click(Dialog& dialog, int row, int col) override;
    Reaction hotKey(Dialog& dialog, std::uint8_t letter) override;
    std::optional<Cell> cursor() const override;

  private:
    struct RadioButton {
        int row, col;
        HotKeyLabel label;
        int value;
    };
    // The button that shows the value; the first one when none does.
    std::size_t chosen() const;

    std::vector<RadioButton> buttons_;
    int value_;
    std::function<void(int)> changed_;
};

} // namespace platform::toolkit
