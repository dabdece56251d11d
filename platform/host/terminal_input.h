#pragma once
// Terminal input decoded into what a PC keyboard and mouse would have produced: keys by their
// scan code with the modifier keys held, characters of code page 437 that have no key of their
// own, and mouse reports in text cells.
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

namespace platform::host {

namespace modifier {
constexpr std::uint8_t kShift = 0x01;
constexpr std::uint8_t kCtrl = 0x02;
constexpr std::uint8_t kAlt = 0x04;
} // namespace modifier

// PC keyboard make codes (scan code set 1).
namespace scan {
constexpr std::uint8_t kEscape = 0x01;
constexpr std::uint8_t k1 = 0x02;
constexpr std::uint8_t k2 = 0x03;
constexpr std::uint8_t k6 = 0x07;
constexpr std::uint8_t kMinus = 0x0C;
constexpr std::uint8_t kBackspace = 0x0E;
constexpr std::uint8_t kTab = 0x0F;
constexpr std::uint8_t kQ = 0x10;
constexpr std::uint8_t kRightBracket = 0x1B;
constexpr std::uint8_t kEnter = 0x1C;
constexpr std::uint8_t kA = 0x1E;
constexpr std::uint8_t kH = 0x23;
constexpr std::uint8_t kBackslash = 0x2B;
constexpr std::uint8_t kX = 0x2D;
constexpr std::uint8_t kSlash = 0x35;
constexpr std::uint8_t kSpace = 0x39;
constexpr std::uint8_t kF1 = 0x3B; // F1 to F10 follow one another
constexpr std::uint8_t kF10 = 0x44;
constexpr std::uint8_t kHome = 0x47;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kPageUp = 0x49;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kCenter = 0x4C; // keypad 5
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kEnd = 0x4F;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kPageDown = 0x51;
constexpr std::uint8_t kInsert = 0x52;
constexpr std::uint8_t kDelete = 0x53;
constexpr std::uint8_t kF11 = 0x57;
constexpr std::uint8_t kF12 = 0x58;

constexpr std::uint8_t functionKey(int n) { // F1 to F12
    return static_cast<std::uint8_t>(n <= 10 ? kF1 + n - 1 : kF11 + n - 11);
}
} // namespace scan

// A key pressed and released, with the modifier keys held meanwhile. `extended` marks the keys
// that a 101-key keyboard sends with an E0h prefix: the separate cursor and editing keys, the
// keypad's Enter and slash.
struct KeyStroke {
    std::uint8_t scan = 0;
    bool extended = false;
    std::uint8_t modifiers = 0;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// A character of code page 437 typed without a key of the US layout (é, ½, ░...).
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

using InputEvent = std::variant<KeyStroke, TypedCharacter, MouseReport>;

// The key a US keyboard types a printable ASCII character (20h-7Eh) with.
std::optional<KeyStroke> keyForCharacter(char c);

// A byte sequence that the terminal's terminfo entry gives for a key.
struct KeySequence {
    std::string bytes;
    KeyStroke key;
};

// The terminfo key capabilities that have a meaning here, and the key each stands for
// (kf13 is Shift+F1, kf49 Alt+F1, kUP5 Ctrl+Up, as the terminfo conventions have it).
struct KeyCapability {
    std::string name;
    KeyStroke key;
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
