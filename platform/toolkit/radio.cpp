/*
 * Keeps one integer value and a list of buttons, each pairing a place, a hot-key label and the
 * value it stands for. chosen finds the button that shows the value, and draw, key and cursor all
 * go through it. key, click and hotKey change the value only through setValue, which calls the
 * change hook and asks the dialog to redraw the cluster. Button rows and columns are relative to
 * the cluster's place, which is itself in dialog cells.
 */
#include "platform/toolkit/radio.h"

#include <string>

namespace platform::toolkit {

namespace {
constexpr int kMarkWidth = 4; // "( ) " before the label
} // namespace

RadioCluster::RadioCluster(Rect place, int value, std::function<void(int)> changed)
    : Control(place), value_(value), changed_(std::move(changed)) {}

void RadioCluster::addButton(int row, int col, std::string_view label, int value) {
    buttons_.push_back({row, col, HotKeyLabel(label), value});
}

std::uint32_t RadioCluster::recordBytes() const {
    // A fixed 16 bytes for the cluster, plus for each button 8 bytes and its label with one byte
    // more; buttons labelled "On" and "Off" need 16 + 11 + 12 = 39.
    std::uint32_t bytes = 16;
    for (const auto& b : buttons_) {
        bytes += static_cast<std::uint32_t>(8 + b.label.text.size() + 1);
    }
    return bytes;
}

std::size_t RadioCluster::chosen() const {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].value == value_) {
            return i;
        }
    }
    // Also returned when there are no buttons, so key and cursor check for an empty list before
    // using it as an index.
    return 0;
}

void RadioCluster::setValue(Dialog& dialog, int value) {
    // An unchanged value neither calls the hook nor redraws.
    if (value == value_) {
        return;
    }
    value_ = value;
    if (changed_) {
        changed_(value);
    }
    dialog.redraw(*this);
}

void RadioCluster::draw(Dialog& dialog, bool active) {
    const ColourSet& colours = dialog.colours();
    const std::uint8_t text = dialog.attr(colours.text);
    const std::size_t mine = chosen();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const RadioButton& b = buttons_[i];
        const int row = place().y1 + b.row - 1;
        const int col = place().x1 + b.col - 1;
        // Only the chosen button's label is lit, and only while the cluster is active. When no
        // button holds the value, the first is lit but no button gets the dot.
        const bool lit = active && i == mine;
        std::string mark = "( ) ";
        if (buttons_[i].value == value_) {
            mark[1] = static_cast<char>(kChosenMark);
        }
        dialog.write(row, col, mark, text);
        const int labelCol = col + kMarkWidth;
        // Cells from the label's column to the dialog's right edge, where the label is cut;
        // labelCol 75 in a dialog 80 wide leaves 80 - 75 + 1 = 6.
        const int room = dialog.area().width() - labelCol + 1;
        if (room > 0) {
            // The label is drawn on the screen itself, so the dialog-relative row and column are
            // turned into screen cells by adding the dialog area's origin.
            b.label.draw(dialog.screen(), dialog.area().y1 + row - 1,
                         dialog.area().x1 + labelCol - 1,
                         dialog.attr(lit ? colours.selected : colours.text),
                         dialog.attr(lit ? colours.selectedHotKey : colours.hotKey),
                         static_cast<std::size_t>(room));
        }
    }
}

Reaction RadioCluster::key(Dialog& dialog, const Event& event) {
    if (buttons_.empty()) {
        return Reaction::ignored();
    }
    int step = 0;
    if (event.command == command::kRight || event.command == command::kDown) {
        step = 1;
    } else if (event.command == command::kLeft || event.command == command::kUp) {
        step = -1;
    } else {
        return Reaction::ignored();
    }
    const int n = static_cast<int>(buttons_.size());
    // Wraps both ways: with 3 buttons and the first chosen, a step of -1 gives ((0 - 1) % 3 + 3) %
    // 3 = 2, the last button.
    const int next = ((static_cast<int>(chosen()) + step) % n + n) % n;
    setValue(dialog, buttons_[static_cast<std::size_t>(next)].value);
    return Reaction::done();
}

Reaction RadioCluster::click(Dialog& dialog, int row, int col) {
    for (const auto& b : buttons_) {
        const int r = place().y1 + b.row - 1;
        const int c = place().x1 + b.col - 1;
        const int width = kMarkWidth + static_cast<int>(b.label.text.size());
        if (row == r && col >= c && col < c + width) {
            setValue(dialog, b.value);
            return Reaction::done();
        }
    }
    // A click on the cluster but on no button still counts as handled, and leaves the value as it
    // is.
    return Reaction::done();
}

Reaction RadioCluster::hotKey(Dialog& dialog, std::uint8_t letter) {
    for (const auto& b : buttons_) {
        if (letter != 0 && b.label.hotKey() == letter) {
            setValue(dialog, b.value);
            return Reaction::done();
        }
    }
    return Reaction::ignored();
}

std::optional<Control::Cell> RadioCluster::cursor() const {
    if (buttons_.empty()) {
        return std::nullopt;
    }
    const RadioButton& b = buttons_[chosen()];
    // One column past the button's first cell, which is inside the brackets where the dot is
    // drawn.
    return Cell{place().y1 + b.row - 1, place().x1 + b.col};
}

} // namespace platform::toolkit
