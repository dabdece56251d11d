#pragma once
// Terminal input decoded into what a PC keyboard and mouse would have produced: keys by their
// scan code with the modifier keys held, characters typed, and mouse reports in text cells.
//
// Terminals spell a key in many ways (xterm's modifier parameters, an Escape prefix for Alt,
// the rxvt and Linux console forms, whatever the terminal's terminfo entry lists); all spellings
// of a key decode to the same event. The decoder is incremental: bytes come in as the terminal
// sends them, and a sequence that has only begun waits for the rest. A lone Escape waits too,
// until the caller decides that no more bytes are coming (`flushPartial`).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/bios/keys.h"

namespace platform::host {

// The key that F1 to F12 are.
constexpr std::uint8_t functionKeyScanCode(int n) {
    return static_cast<std::uint8_t>(n <= 10 ? platform::scan::kF1 + n - 1
                                             : platform::scan::kF11 + n - 11);
}

// A character typed: the keyboard types it with its key on the US layout (Shift as needed), or
// composes it with Alt and the keypad when no key has it (é, ½, ░...).
struct TypedCharacter {
    std::uint8_t code = 0;
    friend bool operator==(const TypedCharacter&, const TypedCharacter&) = default;
};

// The mouse over a text cell (0-based) with the buttons held: bit 0 left, bit 1 right, bit 2
// middle, as the mouse driver reports them.
struct MouseReport {
    int column = 0;
    int row = 0;
    std::uint8_t buttons = 0;
    friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

using InputEvent = std::variant<bios::KeyPress, TypedCharacter, MouseReport>;

// A byte sequence that the terminal's terminfo entry gives for a key.
struct KeySequence {
    std::string bytes;
    bios::KeyPress key;
};

// The terminfo key capabilities that have a meaning here, and the key each stands for
// (kf13 is Shift+F1, kf49 Alt+F1, kUP5 Ctrl+Up, as the terminfo conventions have it).
struct KeyCapability {
    std::string name;
    bios::KeyPress key;
};
const std::vector<KeyCapability>& keyCapabilities();

class InputDecoder {
  public:
    explicit InputDecoder(std::vector<KeySequence> terminalKeys = {});

    void feed(std::string_view bytes);
    // The next complete event. Nothing when no bytes wait, or when those that wait are the
    // beginning of a longer sequence.
    std::optional<InputEvent> next();
    // Bytes wait that could still grow into a longer sequence (a lone Escape, half a sequence).
    bool hasPartial() const { return start_ < buffer_.size(); }
    // No more bytes came in time: the waiting bytes are taken as they stand, so a lone ESC is
    // the Escape key and ESC followed by a character is that character with Alt. Call next()
    // for the events.
    void flushPartial() { flushing_ = true; }

  private:
    enum class Parse { Accept, Reject, NeedMore };
    class Reader;

    Parse decode(Reader& in, std::optional<InputEvent>& event, bool altPrefixAllowed);
    Parse parseCsi(Reader& in, std::optional<InputEvent>& event);
    Parse parseSs3(Reader& in, std::optional<InputEvent>& event);
    Parse parseTerminalKey(Reader& in, std::optional<InputEvent>& event) const;
    Parse parseUtf8(Reader& in, std::optional<InputEvent>& event) const;
    Parse mouse(int code, int x, int y, bool release, std::optional<InputEvent>& event);

    std::vector<KeySequence> terminalKeys_;
    std::string buffer_;
    std::size_t start_ = 0;
    bool flushing_ = false;
    std::uint8_t mouseButtons_ = 0;
};

} // namespace platform::host
