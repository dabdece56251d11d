#pragma once
// The toolkit's shared services for one program: its heap, the screen, the keyboard and the
// mouse, timed waits, the speaker, and the input events every component reads.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/machine/machine.h"
#include "platform/toolkit/heap.h"
#include "platform/toolkit/keys.h"
#include "platform/toolkit/mouse.h"
#include "platform/toolkit/screen.h"

namespace platform::toolkit {

struct Event {
    enum class Kind { Key, MousePress, MouseRelease };
    Kind kind = Kind::Key;
    KeyCode key = 0;
    int command = command::kNone; // for a key: what the key table binds it to
    std::uint16_t button = 0;     // for the mouse: 1 left, 2 right, 4 middle
    int row = 0, col = 0;         // for the mouse: the cell
};

class Toolkit {
  public:
    // Reads the video state and looks for a mouse driver.
    Toolkit(Machine& machine, Heap& heap);
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    Machine& machine() { return machine_; }
    Heap& heap() { return heap_; }
    Screen& screen() { return screen_; }
    Keyboard& keyboard() { return keyboard_; }
    Mouse& mouse() { return mouse_; }

    // Waits through the BIOS (INT 15h, function 86h): real time in a terminal, none in a test.
    void delay(std::chrono::microseconds time);
    // A tone from the speaker: timer channel 2 gated onto the speaker through port 61h.
    void beep(int hertz = 700, std::chrono::milliseconds length = std::chrono::milliseconds(100));

    // Waits for the next key, or with mouse input enabled in `keys`, the next key or button.
    Event nextEvent(const KeyTable& keys);

  private:
    std::optional<Event> pollMouse();

    Machine& machine_;
    Heap& heap_;
    Mouse mouse_;
    Screen screen_;
    Keyboard keyboard_;
    std::deque<Event> mouseEvents_; // reported by the driver, not yet handed out
};

} // namespace platform::toolkit
