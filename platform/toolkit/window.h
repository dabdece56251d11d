#pragma once
// A framed window: an item area with an optional border one cell outside it, titles in the
// border, a drop shadow, and an expanding animation when it opens and closes. Drawing saves the
// screen under the window in a heap buffer; erasing puts it back.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/heap.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/types.h"

namespace platform::toolkit {

struct WindowStyle {
    ColourSet colours;
    std::optional<Border> border;
    bool shadow = false;
    std::chrono::milliseconds animationStep{0}; // 0: no animation
};

enum class TitlePlace { TopLeft, TopCentre, TopRight, BottomCentre };

class Window {
  public:
    // A window keeps a small record on the heap; without room for it the window is created
    // with status::kNoMemory (see status) and draws nothing.
    Window(Toolkit& toolkit, Rect area, WindowStyle style);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    // Disposing of a window that is shown leaves the screen as it is.
    ~Window() = default;

    int status() const { return record_.valid() ? status::kOk : status::kNoMemory; }

    // A title drawn over the border; one per place.
    void setTitle(TitlePlace place, std::string text, Attr attr);
    void setTextAttr(Attr attr) { style_.colours.text = attr; }

    // Opening and closing show the animation of the style, or none when a window is only put
    // aside for a moment (to draw what lies under it).
    enum class Motion { Animated, AtOnce };
    // Saves what is under the window and draws the frame and a blank item area. Returns
    // status::kNoMemory, and draws nothing, when the heap has no room for the saved cells.
    int draw(Motion motion = Motion::Animated);
    // Puts back what was under the window.
    void erase(Motion motion = Motion::Animated);
    bool shown() const { return saved_.valid(); }

    const Rect& area() const { return area_; }
    // The area with its border.
    Rect outer() const { return style_.border ? area_.grown(1) : area_; }
    const WindowStyle& style() const { return style_; }
    Toolkit& toolkit() { return toolkit_; }

    // Writes inside the item area (row and column counted from 1 there), cut at its right edge.
    void write(int row, int col, std::string_view text, std::uint8_t attribute);
    void clear();

  private:
    struct Title {
        TitlePlace place;
        std::string text;
        Attr attr;
    };
    // Everything the window covers: the outer rectangle and the shadow right of and below it.
    Rect covered() const;
    int animationSteps() const;
    Rect stepRect(int step, int steps) const;
    void drawBox(const Rect& box);
    void drawFrame();

    Toolkit& toolkit_;
    Rect area_;
    WindowStyle style_;
    std::vector<Title> titles_;
    HeapBlock record_;
    HeapBlock saved_;
    Rect savedRect_;
};

} // namespace platform::toolkit
