/*
 * Displays a text file loaded through DOS into a fixed heap buffer. Loading splits the buffer into
 * lines recorded as start and length offsets, with no copy of the text, and remembers the widest
 * line after tab expansion. The scroll position (`top_`, `left_`) is clamped against those
 * measurements, and every change redraws the text and the scroll bar. A run loop feeds key events
 * to `key`, which scrolls or ends the run with a command, and mouse events to `mouse`, which works
 * the scroll bar.
 */
#include "platform/toolkit/browser.h"

#include <algorithm>
#include <array>

#include "platform/toolkit/dos_file.h"

namespace platform::toolkit {

namespace {

// Browsing keys mapped to commands; a program can add bindings through `keys()`, and any command
// not handled in `key` ends the run.
constexpr std::array<KeyBinding, 9> kBrowserKeys{{
    {key::kUp, command::kUp},
    {key::kDown, command::kDown},
    {key::kLeft, command::kLeft},
    {key::kRight, command::kRight},
    {key::kPageUp, command::kPageUp},
    {key::kPageDown, command::kPageDown},
    {key::kHome, command::kHome},
    {key::kEnd, command::kEnd},
    {key::kEscape, command::kEscape},
}};

constexpr std::uint8_t kEndOfText = 0x1A; // Ctrl-Z

} // namespace

Browser::Browser(Toolkit& toolkit, Rect area, const ColourSet& colours, std::uint16_t bufferBytes,
                 const Border& border)
    : toolkit_(toolkit), colours_(colours),
      window_(toolkit, area, WindowStyle{.colours = colours, .border = border}),
      buffer_(toolkit.heap(), bufferBytes), capacity_(bufferBytes), keys_(kBrowserKeys) {
    // A window or buffer that could not be set up makes every later `load`, `draw` and `run`
    // return early.
    if (window_.status() != status::kOk || !buffer_.valid()) {
        status_ = status::kNoMemory;
    }
}

void Browser::setTitle(TitlePlace place, std::string text) {
    window_.setTitle(place, std::move(text), colours_.title);
}

int Browser::load(std::string_view name) {
    if (status_ != status::kOk) {
        return status_;
    }
    DosFile file(toolkit_.machine(), toolkit_.heap(), name, DosFile::Access::Read);
    const auto size = file.size();
    // No size means the open or size query failed, and the file's own status is returned.
    if (!size) {
        return file.status();
    }
    if (*size > capacity_) {
        return status::kTooLarge;
    }
    std::uint16_t used = 0;
    // Short reads are accumulated; a read of zero bytes stops the loop, so `used` can end below
    // the reported size.
    while (used < *size) {
        const auto got =
            file.read(buffer_.address() + used, static_cast<std::uint16_t>(*size - used));
        if (!got) {
            return file.status();
        }
        if (*got == 0) {
            break;
        }
        used = static_cast<std::uint16_t>(used + *got);
    }

    // Lines are rebuilt from scratch on each load, so a second load replaces the first text
    // entirely.
    lines_.clear();
    widest_ = 0;
    const Memory& memory = toolkit_.machine().memory();
    std::uint16_t start = 0;
    std::uint16_t at = 0;
    const auto endLine = [&](std::uint16_t end) {
        lines_.push_back({start, static_cast<std::uint16_t>(end - start)});
        widest_ = std::max(widest_, static_cast<int>(shownLine(lines_.back()).size()));
    };
    while (at < used) {
        const std::uint8_t c = memory.read8(buffer_.address() + at);
        if (c == kEndOfText) {
            break;
        }
        // CR LF counts as one break, a lone CR or LF as one each: "a\r\nb\n\nc" gives lines "a",
        // "b", "", "c".
        if (c == '\r' || c == '\n') {
            endLine(at);
            ++at;
            if (c == '\r' && at < used && memory.read8(buffer_.address() + at) == '\n') {
                ++at;
            }
            start = at;
            continue;
        }
        ++at;
    }
    // A final line without a terminator is kept; text ending in a line break adds no empty line
    // after it.
    if (at > start) {
        endLine(at);
    }
    top_ = 0;
    left_ = 0;
    // A hidden browser is only measured here; `draw` shows the text later.
    if (shown()) {
        drawText();
        drawScrollBar();
    }
    return status::kOk;
}

std::string Browser::shownLine(const Line& line) const {
    const Memory& memory = toolkit_.machine().memory();
    std::string text;
    for (std::uint16_t i = 0; i < line.length; ++i) {
        const char c = static_cast<char>(
            memory.read8(buffer_.address() + static_cast<std::uint16_t>(line.start + i)));
        if (c == '\t') {
            // Pads to the next multiple of eight: a tab at column 3 adds 5 spaces.
            text.append(static_cast<std::size_t>(kTabWidth - text.size() % kTabWidth), ' ');
        } else {
            text += c;
        }
    }
    return text;
}

int Browser::maxTop() const {
    // With 30 lines in a 20-row window the top line can go no further than 10.
    return std::max(0, lineCount() - window_.area().height());
}

int Browser::maxLeft() const {
    return std::max(0, widest_ - window_.area().width());
}

void Browser::drawText() {
    const Rect& area = window_.area();
    const std::uint8_t text = toolkit_.screen().attr(colours_.text);
    Mouse::Hidden hidden(&toolkit_.mouse());
    for (int row = 1; row <= area.height(); ++row) {
        std::string shown;
        const int index = top_ + row - 1;
        if (index < lineCount()) {
            const std::string line = shownLine(lines_[static_cast<std::size_t>(index)]);
            if (static_cast<int>(line.size()) > left_) {
                shown = line.substr(static_cast<std::size_t>(left_));
            }
        }
        // Padding every row to full width overwrites what the previous scroll position left there.
        shown.resize(static_cast<std::size_t>(area.width()), ' ');
        window_.write(row, 1, shown, text);
    }
}

void Browser::drawScrollBar() {
    const Rect& area = window_.area();
    const int rows = area.height();
    // The bar needs an up arrow, a down arrow and at least one track cell, and appears only when
    // the text outgrows the window.
    if (lineCount() <= rows || rows < 3) {
        return;
    }
    Screen& screen = toolkit_.screen();
    const std::uint8_t frame = screen.attr(colours_.frame);
    const int col = area.x2 + 1;
    screen.put(area.y1, col, kUpArrow, frame);
    screen.put(area.y2, col, kDownArrow, frame);
    const int track = rows - 2;
    // maxTop() is positive here because the text is longer than the window. With 20 rows the track
    // has 18 cells; at top 5 of maxTop 10, the thumb sits at 5 * 17 / 10 = 8.
    const int thumb = track == 1 ? 0 : top_ * (track - 1) / maxTop();
    for (int i = 0; i < track; ++i) {
        screen.put(area.y1 + 1 + i, col, i == thumb ? kThumb : kTrack, frame);
    }
}

int Browser::draw() {
    if (status_ != status::kOk) {
        return status_;
    }
    const int result = window_.draw();
    if (result == status::kOk) {
        drawText();
        drawScrollBar();
    }
    return result;
}

void Browser::scrollTo(int top, int left) {
    top = std::clamp(top, 0, maxTop());
    left = std::clamp(left, 0, maxLeft());
    // An unchanged position, for example Up on the first line, skips the redraw.
    if (top == top_ && left == left_) {
        return;
    }
    top_ = top;
    left_ = left;
    drawText();
    drawScrollBar();
}

void Browser::key(const Event& event, int& command) {
    const int page = window_.area().height();
    switch (event.command) {
    case command::kUp:
        scrollTo(top_ - 1, left_);
        break;
    case command::kDown:
        scrollTo(top_ + 1, left_);
        break;
    case command::kPageUp:
        scrollTo(top_ - page, left_);
        break;
    case command::kPageDown:
        scrollTo(top_ + page, left_);
        break;
    case command::kHome:
        scrollTo(0, 0);
        break;
    case command::kEnd:
        scrollTo(maxTop(), left_);
        break;
    case command::kLeft:
        scrollTo(top_, left_ - 1);
        break;
    case command::kRight:
        scrollTo(top_, left_ + 1);
        break;
    // kNone scrolls nothing; any other command, Escape or a program's own, is handed back and ends
    // the run loop.
    case command::kNone:
        break;
    default:
        command = event.command;
        break;
    }
}

void Browser::mouse(const Event& event) {
    const Rect& area = window_.area();
    // Only button-1 presses on the scroll-bar column count, and only while `drawScrollBar` shows a
    // bar there.
    if (event.kind != Event::Kind::MousePress || event.button != 1 || event.col != area.x2 + 1 ||
        lineCount() <= area.height() || area.height() < 3) {
        return;
    }
    const int page = area.height();
    if (event.row == area.y1) {
        scrollTo(top_ - 1, left_);
    } else if (event.row == area.y2) {
        scrollTo(top_ + 1, left_);
    } else if (event.row > area.y1 && event.row < area.y2) {
        const int track = page - 2;
        // Recomputes the thumb exactly as drawScrollBar does, so the click is compared against the
        // drawn position.
        const int thumb = track == 1 ? 0 : top_ * (track - 1) / maxTop();
        const int at = event.row - area.y1 - 1;
        // A click in the track above the thumb pages up, below it pages down; a click on the thumb
        // itself does nothing.
        if (at < thumb) {
            scrollTo(top_ - page, left_);
        } else if (at > thumb) {
            scrollTo(top_ + page, left_);
        }
    }
}

int Browser::run() {
    // A browser not yet shown is drawn first; if that fails, the run ends at once as if Escape
    // were pressed.
    if (status_ != status::kOk || (!shown() && draw() != status::kOk)) {
        return command::kEscape;
    }
    Screen& screen = toolkit_.screen();
    // The caller's cursor position and shape are saved and put back once the loop ends.
    const Screen::Cursor saved = screen.cursor();
    screen.hideCursor();
    int command = command::kNone;
    while (command == command::kNone) {
        const Event event = toolkit_.nextEvent(keys_);
        if (event.kind == Event::Kind::Key) {
            key(event, command);
        } else {
            mouse(event);
        }
    }
    screen.moveCursor(saved.row, saved.col);
    screen.setCursorShape(saved.shape);
    return command;
}

} // namespace platform::toolkit
