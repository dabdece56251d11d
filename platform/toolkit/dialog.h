#pragma once
// Dialog boxes: a framed window with a drop shadow that holds controls (static text, buttons,
// radio-button clusters, and whatever a component adds), an optional title and an optional
// close box at the left of the top border. Controls are placed in the dialog's item area,
// rows and columns counted from 1 there.
//
// Running a dialog reads keys and the mouse until a command ends the run, and returns it:
// a button's command, command::kEscape for Escape, command::kClose for a click on the close
// box, or the command a program bound to a key in `keys()`. A key goes first to the control
// with the focus; then Tab and Shift+Tab move the focus, Enter presses the focused button or
// else the default button, and hot keys (Alt+letter always, the plain letter unless the focused
// control takes text) reach the control that has them. A left press on a control focuses and
// works it. The dialog itself may take a command before the run returns it (`takeCommand`):
// that is how components built on a dialog react to their own controls.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/heap.h"
#include "platform/toolkit/keys.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/types.h"
#include "platform/toolkit/window.h"

namespace platform::toolkit {

class Dialog;

// What a control or the dialog made of an input.
struct Reaction {
    bool handled = false;
    int command = command::kNone; // not kNone: the command the input issued

    static constexpr Reaction ignored() { return {}; }
    static constexpr Reaction done() { return {true, command::kNone}; }
    static constexpr Reaction issue(int command) { return {true, command}; }
};

// A label with a hot key marked by "&" before its character ("&Ok", "LPT&1 "); "&&" is an "&".
struct HotKeyLabel {
    std::string text;
    int hotKeyIndex = -1; // into text; -1 for none

    explicit HotKeyLabel(std::string_view label);
    // The hot-key character in upper case, or 0.
    std::uint8_t hotKey() const;
    // Writes the text at a screen cell, the hot-key character in its own attribute.
    void draw(Screen& screen, int row, int col, std::uint8_t attribute, std::uint8_t hotKeyAttr,
              std::size_t room) const;
};

class Control {
  public:
    // `place`: the cells the control covers, in item-area rows and columns.
    explicit Control(Rect place) : place_(place) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const Rect& place() const { return place_; }

    virtual bool focusable() const { return true; }
    // Whether printable keys belong to the control (an input line) instead of being hot keys.
    virtual bool takesText() const { return false; }
    // Whether Enter works the control itself instead of the dialog's default button.
    virtual bool takesEnter() const { return false; }
    // Bytes of the control's record on the heap, beyond the dialog's.
    virtual std::uint32_t recordBytes() const { return 16; }

    // `active`: the control has the focus (or is the default button Enter would press).
    virtual void draw(Dialog& dialog, bool active) = 0;
    // A key while the control has the focus.
    virtual Reaction key(Dialog&, const Event&) { return Reaction::ignored(); }
    // A left press on one of its cells (item-area row and column).
    virtual Reaction click(Dialog&, int, int) { return Reaction::ignored(); }
    // A hot key (upper case); ignored unless it is one of the control's.
    virtual Reaction hotKey(Dialog&, std::uint8_t) { return Reaction::ignored(); }
    // Where the hardware cursor stands while the control has the focus (item-area row and
    // column); none hides it.
    struct Cell {
        int row = 1, col = 1;
    };
    virtual std::optional<Cell> cursor() const { return std::nullopt; }

  private:
    Rect place_;
};

// Text that is only shown.
class StaticText : public Control {
  public:
    StaticText(int row, int col, std::string text);
    bool focusable() const override { return false; }
    std::uint32_t recordBytes() const override;
    void draw(Dialog& dialog, bool active) override;

  private:
    std::string text_;
};

struct DialogLook {
    Border border = kDoubleBorder;
    bool shadow = true;
    bool closeBox = false;
};

class Dialog {
  public:
    static constexpr std::uint8_t kCloseBoxMark = 254;
    static constexpr std::uint8_t kCloseBoxAttr = 0x7A;

    // `area` is the item area; the border lies one cell outside it. A dialog whose records do
    // not fit the heap has a non-zero status() and runs as cancelled.
    Dialog(Toolkit& toolkit, Rect area, const ColourSet& colours, const DialogLook& look = {});
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    int status() const { return status_; }
    void setTitle(std::string title);

    // Adds a control; the first focusable one gets the focus. Returns it (also when the heap
    // had no room for its record: the dialog's status then says so).
    template <class C>
    C& add(std::unique_ptr<C> control) {
        C& c = *control;
        addControl(std::move(control));
        return c;
    }
    KeyTable& keys() { return keys_; }

    // Saves the screen under the dialog and draws it with its controls. Returns a status.
    int draw();
    void erase();
    bool shown() const { return window_.shown(); }
    // Runs until a command ends the run (see the top of this file) and returns it. The cursor
    // is as it was before when the run returns.
    int run();

    // --- For controls

    Toolkit& toolkit() { return toolkit_; }
    Screen& screen() { return toolkit_.screen(); }
    const ColourSet& colours() const { return colours_; }
    std::uint8_t attr(Attr a) const { return toolkit_.screen().attr(a); }
    const Rect& area() const { return window_.area(); }
    // Writes in item-area rows and columns, cut at the item area's right edge.
    void write(int row, int col, std::string_view text, std::uint8_t attribute);
    void redraw(Control& control);
    void redrawAll();
    void focus(Control& control);
    Control* focused() const;
    // The control whose button Enter presses when the focused control does not take Enter.
    void setDefault(Control& control);
    bool isDefault(const Control& control) const { return &control == defaultControl_; }

  protected:
    // A command issued by a control or a key, before the run returns it. True when the dialog
    // has dealt with it and the run goes on.
    virtual bool takeCommand(int) { return false; }
    // A key that neither the focused control nor the dialog's own keys used.
    virtual Reaction otherKey(const Event&) { return Reaction::ignored(); }

  private:
    void addControl(std::unique_ptr<Control> control);
    bool active(std::size_t index) const;
    void drawCloseBox();
    Rect closeBox() const;
    void moveFocus(int step);
    void placeCursor();
    Reaction key(const Event& event);
    Reaction mouse(const Event& event);

    Toolkit& toolkit_;
    ColourSet colours_;
    DialogLook look_;
    Window window_;
    KeyTable keys_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<HeapBlock> records_;
    int focus_ = -1;
    Control* defaultControl_ = nullptr;
    int status_ = status::kOk;
};

} // namespace platform::toolkit
