#pragma once
// The calculator dialog: a four-function pocket calculator with percent, sign change and a
// memory, 34 columns by 13 rows of item area. Its keys are buttons for the mouse and keys of
// the keyboard:
//
//     MC   MR   M-   M+   C         Ctrl+L  Ctrl+R  Ctrl+Q  Ctrl+P  C
//     7    8    9    /    CE        digits . , + - * / and % as typed
//     4    5    6    *    %         = or Enter for =
//     1    2    3    -    +/-       F9 for +/-, Delete for CE, Backspace to take back a digit
//     0    .    =    +    <-        Escape closes the calculator
//
// Operations are worked left to right as they are entered (2 + 3 * 4 = gives 20). A result
// that is too large for the display, or a division by zero, shows "Error" until C.

#include <cstdint>
#include <string>

#include "platform/toolkit/dialog.h"

namespace platform::toolkit {

enum class CalculatorKey : std::uint8_t {
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Point,
    Add,
    Subtract,
    Multiply,
    Divide,
    Equals,
    Percent,
    ChangeSign,
    ClearEntry,
    Clear,
    Backspace,
    MemoryClear,
    MemoryRecall,
    MemoryAdd,
    MemorySubtract,
};

// The arithmetic behind the keys, without a screen.
class CalculatorEngine {
  public:
    static constexpr int kDigits = 15;     // significant digits entered and shown
    static constexpr double kLimit = 1e15; // results from here on are an error

    void press(CalculatorKey key);
    // What the display shows: the number being entered or the last result, or "Error".
    std::string display() const;
    bool error() const { return error_; }
    bool memoryInUse() const { return memory_ != 0; }

  private:
    enum class Operation : std::uint8_t { None, Add, Subtract, Multiply, Divide };

    double value() const;
    void show(double result);
    void operate(Operation next);
    void digit(char c);

    std::string entry_ = "0"; // while entering: the digits typed
    bool entering_ = false;
    bool operandReady_ = false; // a number was entered or recalled since the last operation
    double shown_ = 0;          // when not entering: the number on display
    double accumulator_ = 0;
    Operation pending_ = Operation::None;
    double memory_ = 0;
    bool error_ = false;
};

// The number as the display shows it: at most kDigits significant digits, no exponent, no
// trailing zeros after the point.
std::string formatCalculatorNumber(double value);

class Calculator : public Dialog {
  public:
    static constexpr int kWidth = 34;
    static constexpr int kHeight = 13;

    // The item area's top-left corner at (col, row).
    Calculator(Toolkit& toolkit, int col, int row, const ColourSet& colours);

    const CalculatorEngine& engine() const { return engine_; }

  protected:
    bool takeCommand(int command) override;
    Reaction otherKey(const Event& event) override;

  private:
    class Display;
    void press(CalculatorKey key);

    CalculatorEngine engine_;
    Display* display_ = nullptr;
};

} // namespace platform::toolkit
