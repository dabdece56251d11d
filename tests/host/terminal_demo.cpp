// A small program on a booted PC in the real terminal: it draws a framed box, counts the
// presses of Alt+F10 until an ordinary key comes, shows what it read and ends. The end-to-end
// test runs it in a terminal under tmux.
//
//     terminal_demo           the demo
//     terminal_demo --fault   draws, then jumps into bytes that are not code (a machine fault)

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/bios/data_area.h"
#include "platform/drivers/pc_hardware.h"
#include "platform/host/terminal_session.h"

namespace {

using namespace platform;

constexpr std::uint8_t kScreen = 0x17; // light grey on blue
constexpr std::uint8_t kFrame = 0x1F;  // white on blue
constexpr std::uint8_t kTitle = 0x1E;  // yellow on blue
constexpr std::uint16_t kAltF10 = 0x7100;
constexpr int kTop = 7;
constexpr int kLeft = 14;
constexpr int kWidth = 52;
constexpr int kHeight = 10;

class Demo {
  public:
    explicit Demo(Machine& machine) : machine_(machine) {
        regs_.ss = 0x9000;
        regs_.sp = 0xFFFE;
    }

    // INT 10h, 16h... from the demo's own registers.
    void call(std::uint8_t n, Registers& r) { machine_.interrupt(n, r); }

    void moveCursor(int row, int column) {
        Registers r = regs_;
        r.setAh(0x02);
        r.setBh(0);
        r.setDh(static_cast<std::uint8_t>(row));
        r.setDl(static_cast<std::uint8_t>(column));
        call(0x10, r);
    }

    void put(std::uint8_t character, std::uint8_t attribute, int count = 1) {
        Registers r = regs_;
        r.setAh(0x09);
        r.setAl(character);
        r.setBh(0);
        r.setBl(attribute);
        r.cx = static_cast<std::uint16_t>(count);
        call(0x10, r);
    }

    void write(int row, int column, std::string_view text, std::uint8_t attribute) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            moveCursor(row, column + static_cast<int>(i));
            put(static_cast<std::uint8_t>(text[i]), attribute);
        }
    }

    // A line inside the box, padded to its width.
    void line(int n, std::string text, std::uint8_t attribute = kScreen) {
        text.resize(kWidth - 4, ' ');
        write(kTop + 1 + n, kLeft + 2, text, attribute);
    }

    void draw() {
        Registers r = regs_;
        r.ax = 0x0003; // 80x25 colour text
        call(0x10, r);
        moveCursor(0, 0);
        put(' ', kScreen, 80 * 25);
        moveCursor(kTop, kLeft);
        put(0xC9, kFrame);
        moveCursor(kTop, kLeft + 1);
        put(0xCD, kFrame, kWidth - 2);
        moveCursor(kTop, kLeft + kWidth - 1);
        put(0xBB, kFrame);
        for (int row = kTop + 1; row < kTop + kHeight - 1; ++row) {
            moveCursor(row, kLeft);
            put(0xBA, kFrame);
            moveCursor(row, kLeft + kWidth - 1);
            put(0xBA, kFrame);
        }
        moveCursor(kTop + kHeight - 1, kLeft);
        put(0xC8, kFrame);
        moveCursor(kTop + kHeight - 1, kLeft + 1);
        put(0xCD, kFrame, kWidth - 2);
        moveCursor(kTop + kHeight - 1, kLeft + kWidth - 1);
        put(0xBC, kFrame);
        write(kTop, kLeft + 17, " Terminal demo ", kTitle);
        line(0, "Press Alt+F10.");
        showCount();
        line(3, "Then press another key to end.");
        // Some of code page 437, and a blinking word on a bright background.
        line(5, "\xB0\xB1\xB2\xDB \x01\x02\x03\x04\x05\x06 \xE0\xE1\xE2\xE3 \x11\x10\x1E\x1F");
        write(kTop + 6, kLeft + 26, "blinking", 0x9E);
        moveCursor(kTop + 1, kLeft + 17);
    }

    void showCount() { line(1, "Alt+F10 pressed " + std::to_string(altF10_) + " times."); }

    // INT 16h function 10h: waits for a key; AH scan code, AL character.
    std::uint16_t readKey() {
        Registers r = regs_;
        r.setAh(0x10);
        call(0x16, r);
        return r.ax;
    }

    bool keyWaiting() {
        Registers r = regs_;
        r.setAh(0x11);
        call(0x16, r);
        return !r.zero();
    }

    std::uint32_t ticks() const {
        return bios::BiosDataReader(machine_.memory()).get(bios::bda::tickCount);
    }

    // INT 33h function 03h: where the mouse is and which buttons are down.
    void showMouse() {
        Registers r = regs_;
        r.ax = 0x0003;
        call(0x33, r);
        const int row = r.dx / 8;
        const int column = r.cx / 8;
        if (row == mouseRow_ && column == mouseColumn_ && r.bx == mouseButtons_) {
            return;
        }
        mouseRow_ = row;
        mouseColumn_ = column;
        mouseButtons_ = r.bx;
        line(4, "Mouse at row " + std::to_string(row) + ", column " + std::to_string(column) +
                    ", buttons " + std::to_string(r.bx) + ".");
    }

    // Waits for a key, following the mouse meanwhile.
    std::uint16_t nextKey() {
        while (!keyWaiting()) {
            if (mouse_) {
                showMouse();
            }
        }
        return readKey();
    }

    // Returns the ordinary key that ended the demo.
    std::uint16_t run() {
        Machine::Context context(machine_, regs_);
        draw();
        Registers r = regs_;
        r.ax = 0x0000; // reset: FFFFh when a mouse driver is there
        call(0x33, r);
        mouse_ = r.ax == 0xFFFF;
        if (mouse_) {
            r = regs_;
            r.ax = 0x0001; // show the mouse cursor
            call(0x33, r);
        }
        for (;;) {
            const std::uint16_t key = nextKey();
            if (key == kAltF10) {
                ++altF10_;
                showCount();
                moveCursor(kTop + 1, kLeft + 17);
                continue;
            }
            if (altF10_ == 0) {
                line(2, "That was not Alt+F10.");
                continue;
            }
            char text[64];
            std::snprintf(text, sizeof text, "You pressed '%c', key code %04Xh.",
                          (key & 0xFF) >= 0x20 ? key & 0xFF : '?', key);
            line(3, text, kTitle);
            line(6, "The demo ends in 10 seconds, or at a key.");
            // Ten seconds of timer ticks, or a key, whichever comes first.
            const std::uint32_t start = ticks();
            while (ticks() - start < 182 && !keyWaiting()) {
            }
            if (keyWaiting()) {
                readKey();
            }
            return key;
        }
    }

    void fault() {
        Machine::Context context(machine_, regs_);
        draw();
        machine_.setVector(0x60, FarPtr{0x1234, 0x0010});
        Registers r = regs_;
        call(0x60, r);
    }

    int altF10Count() const { return altF10_; }

  private:
    Machine& machine_;
    Registers regs_;
    int altF10_ = 0;
    bool mouse_ = false;
    int mouseRow_ = -1;
    int mouseColumn_ = -1;
    int mouseButtons_ = -1;
};

} // namespace

int main(int argc, char** argv) {
    const bool fault = argc > 1 && std::strcmp(argv[1], "--fault") == 0;
    auto pc = platform::boot();
    Demo demo(pc->machine());
    std::uint16_t key = 0;
    try {
        platform::host::TerminalSession session(*pc);
        if (fault) {
            demo.fault();
        }
        key = demo.run();
    } catch (const platform::MachineFault& f) {
        std::cerr << "terminal demo: " << f.what() << '\n';
        return 1;
    }
    std::cout << "Terminal demo: Alt+F10 " << demo.altF10Count() << " times, then key code "
              << std::hex << std::uppercase << key << "h.\n";
    return 0;
}
