/*
 * Implements a dialog push button that draws its face and label in the dialog's item area and
 * answers Enter, Space, its hot key and clicks by issuing its command.
 */
#include "platform/toolkit/button.h"

#include <algorithm>
#include <string>

namespace platform::toolkit {

Button::Button(int row, int col, int width, std::string_view label, int command)
    : Control({col, row, col + std::max(1, width) - 1, row}), label_(label), command_(command) {}

std::uint32_t Button::recordBytes() const {
    return static_cast<std::uint32_t>(16 + label_.text.size() + 1);
}

void Button::draw(Dialog& dialog, bool active) {
    const ColourSet& colours = dialog.colours();
    const std::uint8_t face = dialog.attr(active ? colours.buttonFocused : colours.button);
    const int width = place().width();
    dialog.write(place().y1, place().x1, std::string(static_cast<std::size_t>(width), ' '), face);
    const int length = std::min(width, static_cast<int>(label_.text.size()));
    // Centres the label: width 10 and a 4-letter label start 3 cells in.
    const int col = place().x1 + (width - length) / 2;
    // The label is cut at the item area's edge like any other write.
    const int room = std::min(length, dialog.area().width() - col + 1);
    if (room <= 0) {
        return;
    }
    // Item-area coordinates are 1-based, so the screen cell is the area's corner plus the place
    // minus one.
    label_.draw(dialog.screen(), dialog.area().y1 + place().y1 - 1, dialog.area().x1 + col - 1,
                face, dialog.attr(colours.buttonHotKey), static_cast<std::size_t>(room));
}

Reaction Button::key(Dialog&, const Event& event) {
    if (event.command == command::kEnter || event.key == ' ') {
        return Reaction::issue(command_);
    }
    return Reaction::ignored();
}

Reaction Button::click(Dialog&, int, int) {
    return Reaction::issue(command_);
}

Reaction Button::hotKey(Dialog&, std::uint8_t letter) {
    // Letter 0 never matches, so a label without a hot key is not triggered.
    return letter != 0 && letter == label_.hotKey() ? Reaction::issue(command_)
                                                    : Reaction::ignored();
}

} // namespace platform::toolkit
