/*
 * Implements a pocket calculator in two layers: CalculatorEngine turns key presses into the text
 * of a display, and the Calculator dialog feeds it keys from keypad buttons and from the keyboard.
 * The engine holds either a number being typed (entry_ while entering_) or a shown result
 * (shown_), plus a pending operation that is applied to accumulator_ when the next operator or "="
 * arrives. Buttons issue commands offset from kKeyCommandBase, which takeCommand maps back to
 * keys, and typed keys reach the engine through keyFor in otherKey. After each press only the
 * display control is redrawn, and it reads the engine through a reference.
 */
#include "platform/toolkit/calculator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/toolkit/button.h"

namespace platform::toolkit {

// --- The arithmetic

namespace {

// Counts digits, skipping everything else and every zero before the first non-zero digit, so
// "-0.00120" counts 3 ("120") and "0" or "0." counts 0.
int significantDigits(std::string_view entry) {
    int digits = 0;
    bool leading = true;
    for (const char c : entry) {
        if (c < '0' || c > '9') {
            continue;
        }
        if (c == '0' && leading) {
            continue;
        }
        leading = false;
        ++digits;
    }
    return digits;
}

} // namespace

std::string formatCalculatorNumber(double value) {
    if (value == 0 || !std::isfinite(value)) {
        return "0";
    }
    const double magnitude = std::fabs(value);
    // Digits before the point: 123.456 gives floor(2.09)+1 = 3, so 12 decimals are printed;
    // magnitudes below 1 count one whole digit ("0") and get 14 decimals.
    const int whole = magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 1;
    const int decimals = std::max(0, CalculatorEngine::kDigits - whole);
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    std::string s(text.data());
    // Strips trailing zeros only when a point exists, so 100 keeps its zeros while
    // "123.456000000000" becomes "123.456" and "2.000" becomes "2".
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') {
            s.pop_back();
        }
    }
    // A tiny negative value rounds to "-0.000…", which the stripping leaves as "-0".
    return s == "-0" ? "0" : s;
}

double CalculatorEngine::value() const {
    // While typing, the entry text is parsed; otherwise the last result stands.
    return entering_ ? std::strtod(entry_.c_str(), nullptr) : shown_;
}

void CalculatorEngine::show(double result) {
    entering_ = false;
    // On a non-finite or too-large result shown_ keeps its old value and only the error flag is
    // set.
    if (!std::isfinite(result) || std::fabs(result) >= kLimit) {
        error_ = true;
        return;
    }
    shown_ = result;
}

void CalculatorEngine::digit(char c) {
    // The first digit after a result or an operator starts a fresh "0" entry.
    if (!entering_) {
        entry_ = "0";
        entering_ = true;
    }
    operandReady_ = true;
    // A second point is ignored, and a point never counts toward the digit limit.
    if (c == '.') {
        if (entry_.find('.') == std::string::npos) {
            entry_ += '.';
        }
        return;
    }
    if (significantDigits(entry_) >= kDigits) {
        return;
    }
    // A lone "0" or "-0" is replaced, not extended: "0" then '7' gives "7", "-0" then '7' gives
    // "-7".
    if (entry_ == "0") {
        entry_ = c;
    } else if (entry_ == "-0") {
        entry_ = std::string("-") + c;
    } else {
        entry_ += c;
    }
}

void CalculatorEngine::operate(Operation next) {
    // With nothing pending the current number just becomes the left operand.
    if (pending_ == Operation::None) {
        accumulator_ = value();
        show(accumulator_);
    } else if (operandReady_ || next == Operation::None) {
        const double operand = value();
        double result = accumulator_;
        switch (pending_) {
        case Operation::Add:
            result += operand;
            break;
        case Operation::Subtract:
            result -= operand;
            break;
        case Operation::Multiply:
            result *= operand;
            break;
        case Operation::Divide:
            if (operand == 0) {
                // Division by zero leaves pending_ and the entry as they are; only Clear gets out
                // of the error.
                error_ = true;
                return;
            }
            result /= operand;
            break;
        case Operation::None:
            break;
        }
        show(result);
        // Taking shown_ rather than result keeps the accumulator at its old value when show
        // rejected the result, and chains left to right: 2 + 3 * makes it 5.
        accumulator_ = shown_;
    }
    pending_ = next;
    operandReady_ = false;
    entering_ = false;
}

void CalculatorEngine::press(CalculatorKey key) {
    using K = CalculatorKey;
    // Saved before anything so that Clear can put the memory back after resetting the engine.
    const double memory = memory_;
    if (error_ && key != K::Clear) {
        return;
    }
    // Relies on Digit0 to Digit9 being the enum's values 0 to 9.
    if (key <= K::Digit9) {
        digit(static_cast<char>('0' + static_cast<int>(key)));
        return;
    }
    switch (key) {
    case K::Point:
        digit('.');
        break;
    case K::Add:
        operate(Operation::Add);
        break;
    case K::Subtract:
        operate(Operation::Subtract);
        break;
    case K::Multiply:
        operate(Operation::Multiply);
        break;
    case K::Divide:
        operate(Operation::Divide);
        break;
    case K::Equals:
        operate(Operation::None);
        break;
    case K::Percent: {
        // Of the first number for + and -, a hundredth for * and /.
        const double v = value();
        // With 200 + pending, 10 % shows 200*10/100 = 20, so "=" then gives 220; with * or / or
        // nothing pending it shows 10/100 = 0.1.
        const bool share = pending_ == Operation::Add || pending_ == Operation::Subtract;
        show(share ? accumulator_ * v / 100 : v / 100);
        operandReady_ = true;
        break;
    }
    case K::ChangeSign:
        // While typing the sign is toggled in the text, and a bare "0" gets no sign; a result is
        // negated directly, needing no range check since its size is unchanged.
        if (entering_) {
            if (entry_.front() == '-') {
                entry_.erase(0, 1);
            } else if (entry_ != "0") {
                entry_.insert(0, 1, '-');
            }
        } else {
            shown_ = -shown_;
            operandReady_ = true;
        }
        break;
    case K::ClearEntry:
        entry_ = "0";
        entering_ = true;
        // The zero counts as the operand, so an operator or "=" after CE works with 0.
        operandReady_ = true;
        break;
    case K::Clear:
        *this = CalculatorEngine{};
        memory_ = memory;
        break;
    case K::Backspace:
        if (entering_) {
            entry_.pop_back();
            // Taking the only digit of "7" or "-7" falls back to "0"; after a result Backspace
            // does nothing.
            if (entry_.empty() || entry_ == "-") {
                entry_ = "0";
            }
        }
        break;
    case K::MemoryClear:
        memory_ = 0;
        break;
    case K::MemoryRecall:
        show(memory_);
        operandReady_ = true;
        break;
    case K::MemoryAdd:
    case K::MemorySubtract: {
        const double v = value();
        // Shows the number first so typing ends and the display agrees with what went into memory.
        show(v);
        memory_ += key == K::MemoryAdd ? v : -v;
        // A memory total out of range is cleared as well as flagged.
        if (std::fabs(memory_) >= kLimit) {
            memory_ = 0;
            error_ = true;
        }
        break;
    }
    default:
        break;
    }
}

std::string CalculatorEngine::display() const {
    if (error_) {
        return "Error";
    }
    // Error takes precedence over both the entry and the result.
    return entering_ ? entry_ : formatCalculatorNumber(shown_);
}

// --- The dialog

namespace {

constexpr int kKeyCommandBase = 30; // a key's command: this plus its number

struct KeyPlace {
    CalculatorKey key;
    const char* label;
};
// Rows of the keypad, top to bottom.
constexpr std::array<std::array<KeyPlace, 5>, 5> kKeypad{{
    {{{CalculatorKey::MemoryClear, "MC"},
      {CalculatorKey::MemoryRecall, "MR"},
      {CalculatorKey::MemorySubtract, "M-"},
      {CalculatorKey::MemoryAdd, "M+"},
      {CalculatorKey::Clear, "C"}}},
    {{{CalculatorKey::Digit7, "7"},
      {CalculatorKey::Digit8, "8"},
      {CalculatorKey::Digit9, "9"},
      {CalculatorKey::Divide, "/"},
      {CalculatorKey::ClearEntry, "CE"}}},
    {{{CalculatorKey::Digit4, "4"},
      {CalculatorKey::Digit5, "5"},
      {CalculatorKey::Digit6, "6"},
      {CalculatorKey::Multiply, "*"},
      {CalculatorKey::Percent, "%"}}},
    {{{CalculatorKey::Digit1, "1"},
      {CalculatorKey::Digit2, "2"},
      {CalculatorKey::Digit3, "3"},
      {CalculatorKey::Subtract, "-"},
      {CalculatorKey::ChangeSign, "+/-"}}},
    {{{CalculatorKey::Digit0, "0"},
      {CalculatorKey::Point, "."},
      {CalculatorKey::Equals, "="},
      {CalculatorKey::Add, "+"},
      {CalculatorKey::Backspace, "<-"}}},
}};
// Key r,c sits at row 5+2r and column 4+6c: rows 5 to 13 and columns 4 to 31 for four-cell keys,
// filling the 13 by 34 item area.
constexpr int kFirstKeyRow = 5;
constexpr int kKeyRowStep = 2;
constexpr int kFirstKeyCol = 4;
constexpr int kKeyColStep = 6;
constexpr int kKeyWidth = 4;
constexpr Rect kDisplayPlace{3, 2, 32, 2};

// Named keys are tried first, then any other extended key is refused, then digits map by value,
// then the typed characters below.
std::optional<CalculatorKey> keyFor(KeyCode k) {
    switch (k) {
    case key::kDelete:
        return CalculatorKey::ClearEntry;
    case extendedKey(scan::kF9):
        return CalculatorKey::ChangeSign;
    case key::kBackspace:
        return CalculatorKey::Backspace;
    case characterKey(0x0C): // Ctrl+L
        return CalculatorKey::MemoryClear;
    case characterKey(0x12): // Ctrl+R
        return CalculatorKey::MemoryRecall;
    case characterKey(0x10): // Ctrl+P
        return CalculatorKey::MemoryAdd;
    case characterKey(0x11): // Ctrl+Q
        return CalculatorKey::MemorySubtract;
    default:
        break;
    }
    if (isExtended(k)) {
        return std::nullopt;
    }
    const char c = static_cast<char>(k);
    if (c >= '0' && c <= '9') {
        return static_cast<CalculatorKey>(c - '0');
    }
    constexpr std::string_view kTyped = ".,+-*/=%cC";
    // Paired by position with kTyped: both '.' and ',' give Point, both 'c' and 'C' give Clear.
    constexpr std::array<CalculatorKey, 10> kMeans{CalculatorKey::Point,    CalculatorKey::Point,
                                                   CalculatorKey::Add,      CalculatorKey::Subtract,
                                                   CalculatorKey::Multiply, CalculatorKey::Divide,
                                                   CalculatorKey::Equals,   CalculatorKey::Percent,
                                                   CalculatorKey::Clear,    CalculatorKey::Clear};
    const auto at = kTyped.find(c);
    return at == std::string_view::npos ? std::nullopt : std::optional(kMeans[at]);
}

// A keypad key: worked with the mouse, never focused, so Enter stays "=".
class KeypadButton : public Button {
  public:
    using Button::Button;
    bool focusable() const override { return false; }
};

} // namespace

// The number, right-aligned in a field, with "M" at its left while the memory holds a number.
class Calculator::Display : public Control {
  public:
    explicit Display(const CalculatorEngine& engine) : Control(kDisplayPlace), engine_(engine) {}
    bool focusable() const override { return false; }
    // Builds a blank field, puts "M" in its second cell while the memory is non-zero, and writes
    // the number so that its last character ends one cell before the right edge: with w cells,
    // "123" fills cells w-4 to w-2.
    void draw(Dialog& dialog, bool) override {
        const auto width = static_cast<std::size_t>(place().width());
        std::string field(width, ' ');
        if (engine_.memoryInUse()) {
            field[1] = 'M';
        }
        const std::string number = engine_.display();
        field.replace(width - 1 - number.size(), number.size(), number);
        dialog.write(place().y1, place().x1, field, dialog.attr(dialog.colours().field));
    }

  private:
    const CalculatorEngine& engine_;
};

Calculator::Calculator(Toolkit& toolkit, int col, int row, const ColourSet& colours)
    : Dialog(toolkit, {col, row, col + kWidth - 1, row + kHeight - 1}, colours) {
    // The display refers to engine_, a member already constructed when this body runs.
    display_ = &add(std::make_unique<Display>(engine_));
    for (std::size_t r = 0; r < kKeypad.size(); ++r) {
        for (std::size_t c = 0; c < kKeypad[r].size(); ++c) {
            const KeyPlace& k = kKeypad[r][c];
            // Each button's command is kKeyCommandBase plus its key's value, e.g. Equals (15)
            // issues 45.
            Button& button = add(std::make_unique<KeypadButton>(
                kFirstKeyRow + kKeyRowStep * static_cast<int>(r),
                kFirstKeyCol + kKeyColStep * static_cast<int>(c), kKeyWidth, k.label,
                kKeyCommandBase + static_cast<int>(k.key)));
            if (k.key == CalculatorKey::Equals) {
                // Since no keypad button takes focus, Enter always goes to this default button.
                setDefault(button);
            }
        }
    }
}

void Calculator::press(CalculatorKey key) {
    engine_.press(key);
    // Only the display can change on a press, so the keypad is not redrawn.
    redraw(*display_);
}

bool Calculator::takeCommand(int command) {
    const int key = command - kKeyCommandBase;
    // Commands outside the key range are left for the run to return, so they end the dialog.
    if (key < 0 || key > static_cast<int>(CalculatorKey::MemorySubtract)) {
        return false;
    }
    press(static_cast<CalculatorKey>(key));
    return true;
}

Reaction Calculator::otherKey(const Event& event) {
    if (const auto k = keyFor(event.key)) {
        press(*k);
        return Reaction::done();
    }
    return Reaction::ignored();
}

} // namespace platform::toolkit
