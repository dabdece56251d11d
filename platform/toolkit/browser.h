#pragma once
// The text browser: a framed window that shows a text file read only, scrolled with the cursor
// keys. The file is loaded through DOS into a buffer of fixed size on the program's heap; a
// file that does not fit is refused. Lines end at CR LF, CR or LF, a Ctrl-Z ends the text, and
// tabs stop every eight columns. When the text is longer than the window, the right border
// carries a scroll bar (arrows and a thumb) that the mouse can work.
//
// Keys: Up and Down scroll one line, PgUp and PgDn one window, Home and End go to the first and
// the last window, Left and Right scroll sideways. Running returns command::kEscape for Escape,
// or the command a program bound to a key in `keys()`.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/heap.h"
#include "platform/toolkit/keys.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/types.h"
#include "platform/toolkit/window.h"

namespace platform::toolkit {

class Browser {
  public:
    static constexpr std::uint8_t kUpArrow = 0x1E;
    static constexpr std::uint8_t kDownArrow = 0x1F;
    static constexpr std::uint8_t kTrack = 0xB0;
    static constexpr std::uint8_t kThumb = 0xDB;
    static constexpr int kTabWidth = 8;

    // `area` is the text area, with a border around it. Without heap room for the browser's
    // record or its buffer, status() is status::kNoMemory.
    Browser(Toolkit& toolkit, Rect area, const ColourSet& colours, std::uint16_t bufferBytes,
            const Border& border = kDoubleBorder);
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    int status() const { return status_; }
    // Loads a file into the buffer and shows it from its first line. Returns 0, the DOS error
    // code of a file that cannot be opened or read, status::kTooLarge for a file larger than
    // the buffer, or status::kNoMemory.
    int load(std::string_view name);

    void setTitle(TitlePlace place, std::string text);
    KeyTable& keys() { return keys_; }

    int draw();
    void erase() { window_.erase(); }
    bool shown() const { return window_.shown(); }
    int run();

    int lineCount() const { return static_cast<int>(lines_.size()); }
    int topLine() const { return top_; }     // from 0
    int leftColumn() const { return left_; } // from 0

  private:
    struct Line {
        std::uint16_t start;
        std::uint16_t length;
    };
    // The line as shown: tabs expanded.
    std::string shownLine(const Line& line) const;
    int maxTop() const;
    int maxLeft() const;
    void scrollTo(int top, int left);
    void drawText();
    void drawScrollBar();
    // Scrolls, or sets `command` for a key that ends the run.
    void key(const Event& event, int& command);
    void mouse(const Event& event);

    Toolkit& toolkit_;
    ColourSet colours_;
    Window window_;
    HeapBlock buffer_;
    std::uint16_t capacity_;
    KeyTable keys_;
    std::vector<Line> lines_;
    int widest_ = 0;
    int top_ = 0;
    int left_ = 0;
    int status_ = status::kOk;
};

} // namespace platform::toolkit
