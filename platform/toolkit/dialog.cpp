/*
 * Implements the dialog behaviour declared in dialog.h: hot-key labels, static text, and a Dialog
 * that owns its controls and a heap record for itself and for each control. The constructor and
 * addControl set status_, which draw and run check first. run loops on toolkit events, sending
 * keys through key and presses through mouse; each produces a Reaction, and a command in it ends
 * the run unless takeCommand takes it. focus_ indexes controls_ (or is -1), and drawing of each
 * control depends on it and on the default control through active.
 */
#include "platform/toolkit/dialog.h"
#include "platform/dos_interface/names.h"

#include <algorithm>
#include <array>

namespace platform::toolkit {

namespace {

// Keys the toolkit translates into commands for the event loop; run passes this table, which a
// program may extend through keys().
constexpr std::array<KeyBinding, 12> kDialogKeys{{
    {key::kTab, command::kTab},
    {key::kShiftTab, command::kBackTab},
    {key::kEnter, command::kEnter},
    {key::kEscape, command::kEscape},
    {key::kLeft, command::kLeft},
    {key::kRight, command::kRight},
    {key::kUp, command::kUp},
    {key::kDown, command::kDown},
    {key::kHome, command::kHome},
    {key::kEnd, command::kEnd},
    {key::kPageUp, command::kPageUp},
    {key::kPageDown, command::kPageDown},
}};

// Heap bytes reserved for the dialog's own record, the first entry of records_.
constexpr std::uint32_t kDialogRecordBytes = 64;
constexpr std::uint16_t kUnderlineCursor = 0x0607;

// The toolkit's own navigation commands; any other command a key is bound to ends the run.
bool isNavigation(int command) {
    // Relies on the navigation commands being numbered contiguously from kLeft to kEnter.
    return command >= command::kLeft && command <= command::kEnter;
}

} // namespace

// --- HotKeyLabel

HotKeyLabel::HotKeyLabel(std::string_view label) {
    // Only the first marked character becomes the hot key: "LPT&1 " gives text "LPT1 " with index
    // 3, "&&Ok" gives "&Ok" with none, and an "&" at the very end stays as text.
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&' && i + 1 < label.size()) {
            ++i;
            if (label[i] != '&' && hotKeyIndex < 0) {
                hotKeyIndex = static_cast<int>(text.size());
            }
        }
        text += label[i];
    }
}

std::uint8_t HotKeyLabel::hotKey() const {
    return hotKeyIndex < 0 ? 0
                           : dos::upperCase(static_cast<std::uint8_t>(
                                 text[static_cast<std::size_t>(hotKeyIndex)]));
}

void HotKeyLabel::draw(Screen& screen, int row, int col, std::uint8_t attribute,
                       std::uint8_t hotKeyAttr, std::size_t room) const {
    const std::string_view shown = std::string_view(text).substr(0, room);
    screen.write(row, col, shown, attribute);
    // The hot key is highlighted only if the cut to room left it visible.
    if (hotKeyIndex >= 0 && static_cast<std::size_t>(hotKeyIndex) < shown.size()) {
        screen.put(row, col + hotKeyIndex,
                   static_cast<std::uint8_t>(shown[static_cast<std::size_t>(hotKeyIndex)]),
                   hotKeyAttr);
    }
}

// --- StaticText

StaticText::StaticText(int row, int col, std::string text)
    : Control({col, row, col + std::max<int>(1, static_cast<int>(text.size())) - 1, row}),
      text_(std::move(text)) {}

std::uint32_t StaticText::recordBytes() const {
    // Eight bytes plus the text and one more byte: "Name:" takes 14.
    return static_cast<std::uint32_t>(8 + text_.size() + 1);
}

void StaticText::draw(Dialog& dialog, bool) {
    dialog.write(place().y1, place().x1, text_, dialog.attr(dialog.colours().text));
}

// --- Dialog

Dialog::Dialog(Toolkit& toolkit, Rect area, const ColourSet& colours, const DialogLook& look)
    : toolkit_(toolkit), colours_(colours), look_(look),
      window_(toolkit, area,
              WindowStyle{.colours = colours, .border = look.border, .shadow = look.shadow}),
      keys_(kDialogKeys) {
    // A window that failed is kept as the dialog's status, and then no record is allocated.
    status_ = window_.status();
    if (status_ == status::kOk) {
        records_.emplace_back(toolkit.heap(), kDialogRecordBytes);
        if (!records_.back().valid()) {
            status_ = status::kNoMemory;
        }
    }
}

void Dialog::setTitle(std::string title) {
    window_.setTitle(TitlePlace::TopCentre, std::move(title), colours_.title);
}

void Dialog::addControl(std::unique_ptr<Control> control) {
    HeapBlock record(toolkit_.heap(), control->recordBytes());
    // The control is added even when its record failed, and only the first failure is kept in
    // status_.
    if (!record.valid() && status_ == status::kOk) {
        status_ = status::kNoMemory;
    }
    records_.push_back(std::move(record));
    controls_.push_back(std::move(control));
    // Controls are scanned in add order, so the first focusable one added gets the focus.
    if (focus_ < 0 && controls_.back()->focusable()) {
        focus_ = static_cast<int>(controls_.size()) - 1;
    }
}

Control* Dialog::focused() const {
    return focus_ < 0 ? nullptr : controls_[static_cast<std::size_t>(focus_)].get();
}

void Dialog::setDefault(Control& control) {
    defaultControl_ = &control;
}

bool Dialog::active(std::size_t index) const {
    const Control* c = controls_[index].get();
    if (static_cast<int>(index) == focus_) {
        return true;
    }
    // The default button looks pressed while Enter would press it.
    const Control* f = focused();
    // The default control also draws as active when nothing is focused or the focused control does
    // not take Enter itself.
    return c == defaultControl_ && (f == nullptr || !f->takesEnter());
}

Rect Dialog::closeBox() const {
    const Rect o = window_.outer();
    // The three cells "[ ]" on the top border, starting two columns right of the outer left
    // corner.
    return {o.x1 + 2, o.y1, o.x1 + 4, o.y1};
}

void Dialog::drawCloseBox() {
    if (!look_.closeBox) {
        return;
    }
    const Rect box = closeBox();
    Screen& s = screen();
    s.write(box.y1, box.x1, "[ ]", attr(colours_.frame));
    s.put(box.y1, box.x1 + 1, kCloseBoxMark, kCloseBoxAttr);
}

void Dialog::write(int row, int col, std::string_view text, std::uint8_t attribute) {
    window_.write(row, col, text, attribute);
}

void Dialog::redraw(Control& control) {
    if (!shown()) {
        return;
    }
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].get() == &control) {
            // Drawn with its own active state, so a focused or default control keeps its look when
            // redrawn alone.
            control.draw(*this, active(i));
        }
    }
}

void Dialog::redrawAll() {
    if (!shown()) {
        return;
    }
    // The mouse pointer is hidden for the drawing through this scoped object.
    Mouse::Hidden hidden(&toolkit_.mouse());
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        controls_[i]->draw(*this, active(i));
    }
}

void Dialog::focus(Control& control) {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        // A control not in this dialog, or one that takes no focus, leaves the focus unchanged.
        if (controls_[i].get() == &control && control.focusable()) {
            if (focus_ != static_cast<int>(i)) {
                focus_ = static_cast<int>(i);
                redrawAll(); // the default button's look may change with the focus
            }
            return;
        }
    }
}

void Dialog::moveFocus(int step) {
    const int n = static_cast<int>(controls_.size());
    for (int k = 1; k <= n; ++k) {
        // Tries each other control in step's direction with wrap-around, then the current one
        // last: with five controls, focus 0 and step -1 looks at 4 first; focus -1 with step 1
        // starts at 0. An empty dialog runs no iteration.
        const int j = ((focus_ + step * k) % n + n) % n;
        if (controls_[static_cast<std::size_t>(j)]->focusable()) {
            focus(*controls_[static_cast<std::size_t>(j)]);
            return;
        }
    }
}

int Dialog::draw() {
    if (status_ != status::kOk) {
        return status_;
    }
    const int result = window_.draw();
    if (result != status::kOk) {
        return result;
    }
    Mouse::Hidden hidden(&toolkit_.mouse());
    drawCloseBox();
    redrawAll();
    return status::kOk;
}

void Dialog::erase() {
    window_.erase();
}

void Dialog::placeCursor() {
    const Control* f = focused();
    const auto cell = f != nullptr ? f->cursor() : std::nullopt;
    if (!cell) {
        screen().hideCursor();
        return;
    }
    // Item-area cells count from 1, hence the -1 in turning them into screen positions.
    screen().moveCursor(area().y1 + cell->row - 1, area().x1 + cell->col - 1);
    screen().setCursorShape(kUnderlineCursor);
}

Reaction Dialog::key(const Event& event) {
    Control* f = focused();
    if (f != nullptr) {
        const Reaction r = f->key(*this, event);
        if (r.handled) {
            return r;
        }
    }
    // Reached only when the focused control did not handle the key.
    switch (event.command) {
    case command::kEscape:
        return Reaction::issue(command::kEscape);
    case command::kTab:
    case command::kBackTab:
        moveFocus(event.command == command::kTab ? 1 : -1);
        return Reaction::done();
    case command::kEnter:
        if (defaultControl_ != nullptr) {
            Event enter = event;
            // Enter is handed to the default control as if that control had the focus.
            return defaultControl_->key(*this, enter);
        }
        return Reaction::done();
    default:
        break;
    }
    std::uint8_t letter = altLetter(event.key);
    // A printable key is a hot key too, in upper case, unless the focused control takes text; an
    // Alt letter counts always.
    if (letter == 0 && !isExtended(event.key) && event.key >= 0x20 &&
        (f == nullptr || !f->takesText())) {
        letter = dos::upperCase(static_cast<std::uint8_t>(event.key));
    }
    if (letter != 0) {
        for (auto& c : controls_) {
            const Reaction r = c->hotKey(*this, letter);
            if (r.handled) {
                // The first control that accepts the hot key gets the focus (kept where it is if
                // that control is not focusable).
                focus(*c);
                return r;
            }
        }
    }
    const Reaction other = otherKey(event);
    if (other.handled) {
        return other;
    }
    // Tab, arrows and the like that nobody used are dropped; any other bound command ends the run.
    if (event.command != command::kNone && !isNavigation(event.command)) {
        return Reaction::issue(event.command);
    }
    return Reaction::ignored();
}

Reaction Dialog::mouse(const Event& event) {
    // Only a press of button 1 counts; releases and other buttons are ignored.
    if (event.kind != Event::Kind::MousePress || event.button != 1) {
        return Reaction::ignored();
    }
    if (look_.closeBox && closeBox().contains(event.col, event.row)) {
        return Reaction::issue(command::kClose);
    }
    // Screen position to item-area row and column, counting from 1.
    const int row = event.row - area().y1 + 1;
    const int col = event.col - area().x1 + 1;
    // The first control in add order covering the cell gets the click.
    for (auto& c : controls_) {
        if (c->place().contains(col, row)) {
            focus(*c); // a control that takes no focus leaves it where it is
            return c->click(*this, row, col);
        }
    }
    return Reaction::ignored();
}

int Dialog::run() {
    if (status_ != status::kOk) {
        // A dialog whose setup or drawing failed runs as cancelled.
        return command::kEscape;
    }
    if (!shown() && draw() != status::kOk) {
        return command::kEscape;
    }
    const Screen::Cursor saved = screen().cursor();
    int result = command::kNone;
    while (result == command::kNone) {
        placeCursor();
        const Event event = toolkit_.nextEvent(keys_);
        const Reaction r = event.kind == Event::Kind::Key ? key(event) : mouse(event);
        // takeCommand lets a subclass react to a command and keep the run going; every other
        // command ends it.
        if (r.command != command::kNone && !takeCommand(r.command)) {
            result = r.command;
        }
    }
    // The dialog stays on screen; only the cursor position and shape are put back.
    screen().moveCursor(saved.row, saved.col);
    screen().setCursorShape(saved.shape);
    return result;
}

} // namespace platform::toolkit
