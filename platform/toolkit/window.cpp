/*
 * Draws a bordered window, with titles and a drop shadow if the style asks for them, and puts back
 * what was under it. draw saves the covered cells into a heap block before painting, and can grow
 * a box from the centre in timed steps. erase shrinks the box the same way, restoring the saved
 * cells before each step, then releases the block. write and clear work inside the area, in
 * coordinates counted from 1 within it. A small heap block is taken at construction; when it could
 * not be had, draw reports kNoMemory.
 */
#include "platform/toolkit/window.h"

#include <algorithm>

namespace platform::toolkit {

namespace {
constexpr std::uint32_t kWindowRecordBytes = 64;
} // namespace

Window::Window(Toolkit& toolkit, Rect area, WindowStyle style)
    : toolkit_(toolkit), area_(area), style_(std::move(style)),
      record_(toolkit.heap(), kWindowRecordBytes) {}

// There is one title per place: setting a place again replaces its text and attribute.
void Window::setTitle(TitlePlace place, std::string text, Attr attr) {
    for (auto& t : titles_) {
        if (t.place == place) {
            t.text = std::move(text);
            t.attr = attr;
            return;
        }
    }
    titles_.push_back({place, std::move(text), attr});
}

Rect Window::covered() const {
    Rect r = outer();
    if (style_.shadow) {
        // The shadow reaches two columns right and one row below the frame, as drawFrame paints
        // it. The result is clipped to the screen, so the save never covers cells off the screen.
        r.x2 += 2;
        r.y2 += 1;
    }
    return r.intersect(toolkit_.screen().whole());
}

int Window::animationSteps() const {
    if (style_.animationStep.count() <= 0) {
        return 1;
    }
    const Rect o = outer();
    // A non-positive step time turns the animation off. Otherwise the step count is half the
    // smaller side, rounded up: a 20 by 7 frame gives (7 + 1) / 2 = 4.
    return std::max(1, (std::min(o.width(), o.height()) + 1) / 2);
}

Rect Window::stepRect(int step, int steps) const {
    const Rect o = outer();
    // Example: a 20 by 7 frame in 4 steps gives, at step 1, w = 5 and h = max(2, 1) = 2, placed 7
    // columns and 2 rows in. The minimum of 2 keeps each box wide and tall enough for its corners.
    const int w = std::max(2, o.width() * step / steps);
    const int h = std::max(2, o.height() * step / steps);
    const int x1 = o.x1 + (o.width() - w) / 2;
    const int y1 = o.y1 + (o.height() - h) / 2;
    return {x1, y1, x1 + w - 1, y1 + h - 1};
}

void Window::drawBox(const Rect& box) {
    Screen& screen = toolkit_.screen();
    const std::uint8_t text = screen.attr(style_.colours.text);
    if (!style_.border) {
        screen.fill(box, ' ', text);
        return;
    }
    const Border& b = *style_.border;
    const std::uint8_t frame = screen.attr(style_.colours.frame);
    // The edges stop one cell short of each end, and the four corners are then put on their own.
    screen.fill({box.x1 + 1, box.y1 + 1, box.x2 - 1, box.y2 - 1}, ' ', text);
    screen.fill({box.x1 + 1, box.y1, box.x2 - 1, box.y1}, b.top(), frame);
    screen.fill({box.x1 + 1, box.y2, box.x2 - 1, box.y2}, b.bottom(), frame);
    screen.fill({box.x1, box.y1 + 1, box.x1, box.y2 - 1}, b.left(), frame);
    screen.fill({box.x2, box.y1 + 1, box.x2, box.y2 - 1}, b.right(), frame);
    screen.put(box.y1, box.x1, b.topLeft(), frame);
    screen.put(box.y2, box.x1, b.bottomLeft(), frame);
    screen.put(box.y1, box.x2, b.topRight(), frame);
    screen.put(box.y2, box.x2, b.bottomRight(), frame);
}

void Window::drawFrame() {
    Screen& screen = toolkit_.screen();
    const Rect o = outer();
    drawBox(o);
    if (style_.border) {
        for (const auto& t : titles_) {
            // A title stays between the corners, one line character away from them if it can.
            const int room = std::max(0, o.width() - 2);
            const std::string_view text =
                std::string_view(t.text).substr(0, static_cast<std::size_t>(room));
            const int len = static_cast<int>(text.size());
            const int gap = len < room ? 1 : 0;
            int col = o.x1 + 1 + (room - len) / 2;
            int row = o.y1;
            if (t.place == TitlePlace::TopLeft) {
                col = o.x1 + 1 + gap;
            } else if (t.place == TitlePlace::TopRight) {
                col = o.x2 - gap - len;
            } else if (t.place == TitlePlace::BottomCentre) {
                row = o.y2;
            }
            screen.write(row, col, text, screen.attr(t.attr));
        }
    }
    if (style_.shadow) {
        const std::uint8_t shadow = screen.attr(style_.colours.shadow);
        // Two strips: two columns to the right, from one row below the top to one row below the
        // bottom, and the row under the frame from x1 + 2 to x2. paint changes only the
        // attributes.
        screen.paint({o.x2 + 1, o.y1 + 1, o.x2 + 2, o.y2 + 1}, shadow);
        screen.paint({o.x1 + 2, o.y2 + 1, o.x2, o.y2 + 1}, shadow);
    }
}

int Window::draw(Motion motion) {
    if (!record_.valid()) {
        return status::kNoMemory;
    }
    if (shown()) {
        drawFrame();
        return status::kOk;
    }
    // The cells are saved before anything is drawn. The Mouse::Hidden guard stays in scope through
    // the save and all the drawing.
    const Rect cover = covered();
    HeapBlock buffer(toolkit_.heap(), Screen::bytesFor(cover));
    if (!buffer.valid()) {
        return status::kNoMemory;
    }
    Screen& screen = toolkit_.screen();
    Mouse::Hidden hidden(&toolkit_.mouse());
    screen.save(cover, buffer.address());
    saved_ = std::move(buffer);
    // erase restores exactly this rectangle.
    savedRect_ = cover;
    const int steps = motion == Motion::Animated ? animationSteps() : 1;
    // Steps 1 to steps - 1 draw growing boxes with a delay after each; drawFrame then draws the
    // full window. With a single step there is no animation.
    for (int step = 1; step < steps; ++step) {
        drawBox(stepRect(step, steps));
        toolkit_.delay(style_.animationStep);
    }
    drawFrame();
    return status::kOk;
}

void Window::erase(Motion motion) {
    if (!shown()) {
        return;
    }
    Screen& screen = toolkit_.screen();
    Mouse::Hidden hidden(&toolkit_.mouse());
    const int steps = motion == Motion::Animated ? animationSteps() : 1;
    // Restoring the saved cells before each smaller box wipes out the larger one drawn before it.
    for (int step = steps - 1; step >= 1; --step) {
        screen.restore(savedRect_, saved_.address());
        drawBox(stepRect(step, steps));
        toolkit_.delay(style_.animationStep);
    }
    screen.restore(savedRect_, saved_.address());
    saved_.reset();
}

void Window::write(int row, int col, std::string_view text, std::uint8_t attribute) {
    // A column below 1 drops that many leading characters: col -2 drops 3 and writes from column
    // 1. The text is cut at the area's right edge.
    if (row < 1 || row > area_.height() || col > area_.width()) {
        return;
    }
    if (col < 1) {
        text.remove_prefix(std::min<std::size_t>(text.size(), static_cast<std::size_t>(1 - col)));
        col = 1;
    }
    const auto room = static_cast<std::size_t>(area_.width() - col + 1);
    toolkit_.screen().write(area_.y1 + row - 1, area_.x1 + col - 1, text.substr(0, room),
                            attribute);
}

void Window::clear() {
    // Only the area is filled; the frame around it is left alone.
    toolkit_.screen().fill(area_, ' ', toolkit_.screen().attr(style_.colours.text));
}

} // namespace platform::toolkit
