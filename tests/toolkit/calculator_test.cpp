/*
 * Tests the calculator in two layers. The engine is tested alone: key strings go through keyOf,
 * and the test judges its display text, its memory mark and the number formatting it uses. The
 * drawn calculator window is tested too: keys and clicks queued in input_ are consumed by run(),
 * and screen checks queued between them run mid-session. The window sits at column 10, row 5, with
 * mouse input enabled on its keys.
 */
#include <gtest/gtest.h>

#include "platform/toolkit/calculator.h"
#include "tests/toolkit/toolkit_test_support.h"

namespace platform::toolkit {
namespace {

using bios::Key;

// Keys written as one character each: digits . + - * / = % as on the keypad, n for +/-,
// e for CE, c for C, b for Backspace, L R P Q for MC MR M+ M-.
CalculatorKey keyOf(char c) {
    // Relies on the first ten CalculatorKey values being the digits 0 to 9, so '7' - '0' gives the
    // key for 7.
    if (c >= '0' && c <= '9') {
        return static_cast<CalculatorKey>(c - '0');
    }
    switch (c) {
    case '.':
        return CalculatorKey::Point;
    case '+':
        return CalculatorKey::Add;
    case '-':
        return CalculatorKey::Subtract;
    case '*':
        return CalculatorKey::Multiply;
    case '/':
        return CalculatorKey::Divide;
    case '=':
        return CalculatorKey::Equals;
    case '%':
        return CalculatorKey::Percent;
    case 'n':
        return CalculatorKey::ChangeSign;
    case 'e':
        return CalculatorKey::ClearEntry;
    case 'c':
        return CalculatorKey::Clear;
    case 'b':
        return CalculatorKey::Backspace;
    case 'L':
        return CalculatorKey::MemoryClear;
    case 'R':
        return CalculatorKey::MemoryRecall;
    case 'P':
        return CalculatorKey::MemoryAdd;
    case 'Q':
        return CalculatorKey::MemorySubtract;
    default:
        // An unknown character fails the test but still yields a key, so the rest of the sequence
        // still runs.
        ADD_FAILURE() << "no key " << c;
        return CalculatorKey::Clear;
    }
}

// Operators apply left to right to the value shown, and = with no second number reuses the first,
// so 2+= is 4. An error sticks until C, and % takes that share of the first number, so 200+10%
// shows 20.
TEST(CalculatorEngineTest, KeySequences) {
    const struct {
        const char* keys;
        const char* display;
    } cases[] = {
        {"", "0"},
        {"12", "12"},
        {"007", "7"},
        {".5", "0.5"},
        {"1.5.2", "1.52"},
        {"1234567890123456", "123456789012345"}, // fifteen digits at most
        {"2+3=", "5"},
        {"2+", "2"},
        {"2+3*", "5"},
        {"2+3*4=", "20"}, // left to right
        {"2+*3=", "6"},   // a second operator replaces the first
        {"2+=", "4"},
        {"=", "0"},
        {"2=3", "3"},
        {"2+3=+4=", "9"},
        {"3-5=", "-2"},
        {"7/2=", "3.5"},
        {"1/3=", "0.33333333333333"},
        {"0.1+0.2=", "0.3"},
        {"1/0=", "Error"},
        {"1/0=5+", "Error"},
        {"1/0=c", "0"},
        {"1/0=c2+2=", "4"},
        {"999999999999999*10=", "Error"},
        {"999999999999999+0=", "999999999999999"},
        {"200+10%", "20"},
        {"200+10%=", "220"},
        {"200-10%=", "180"},
        {"50*10%=", "5"},
        {"5n", "-5"},
        {"5nn", "5"},
        {"0n", "0"},
        {"5n+3=", "-2"},
        {"2+3=n", "-5"},
        {"123b", "12"},
        {"1bb", "0"},
        {"5+3e4=", "9"},
        {"5P2PcR", "7"},
        {"5PLR", "0"},
        {"9QR", "-9"},
        {"4+RP=", "4"}, // M+ takes the number on display
    };
    for (const auto& c : cases) {
        CalculatorEngine engine;
        // Each case starts from a fresh engine and presses its keys in order.
        for (const char* k = c.keys; *k != 0; ++k) {
            engine.press(keyOf(*k));
        }
        EXPECT_EQ(engine.display(), c.display) << c.keys;
    }
}

TEST(CalculatorEngineTest, MemoryMark) {
    CalculatorEngine engine;
    EXPECT_FALSE(engine.memoryInUse());
    for (const char k : std::string("5P")) {
        engine.press(keyOf(k));
    }
    EXPECT_TRUE(engine.memoryInUse());
    engine.press(CalculatorKey::Clear);
    EXPECT_TRUE(engine.memoryInUse()) << "C leaves the memory";
    engine.press(CalculatorKey::MemoryClear);
    EXPECT_FALSE(engine.memoryInUse());
}

// Tiny values and negative zero show as 0, and 2/3 is rounded to fourteen decimals.
TEST(CalculatorEngineTest, NumbersOnTheDisplay) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1e-20, "0"},
        {123.456, "123.456"},
        {-2.5, "-2.5"},
        {1e14, "100000000000000"},
        {2.0 / 3, "0.66666666666667"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatCalculatorNumber(c.value), c.text) << c.value;
    }
}

// The field colour 0x1F is the display's attribute checked in KeypadAndDisplay, and buttonFocused
// 0x2F marks the = key.
constexpr ColourSet kColours{.text = {0x70, 0x07},
                             .button = {0x20, 0x70},
                             .buttonFocused = {0x2F, 0x0F},
                             .field = {0x1F, 0x07}};

class CalculatorTest : public testing::ToolkitTest {
  protected:
    CalculatorTest() : calculator_(toolkit_, 10, 5, kColours) {
        // This is enabled for every test, so MouseWorksTheKeypad only has to show the pointer.
        calculator_.keys().enableMouse(true);
    }
    // The display: item-area row 2, columns 3 to 32, the number ending one column before.
    std::string display() { return text(6, 12, 30); }
    void click(int row, int col) {
        // Press and release are queued as one input step, so each call makes a whole click.
        input_.add([=](PcHardware& pc) {
            pc.mouse()->moveToCell(row - 1, col - 1);
            pc.mouse()->setButtons(drivers::button::kLeft);
            pc.mouse()->setButtons(0);
        });
    }
    // The keypad: five rows from screen row 9, five keys four wide from column 13.
    void clickKey(int keyRow, int keyCol) { click(9 + 2 * keyRow, 14 + 6 * keyCol); }

    Calculator calculator_;
};

TEST_F(CalculatorTest, KeypadAndDisplay) {
    ASSERT_EQ(calculator_.draw(), status::kOk);
    // The number is right-aligned with one spare column after it.
    EXPECT_EQ(display(), std::string(28, ' ') + "0 ");
    EXPECT_EQ(attr(6, 12), 0x1F);
    // Keys four columns wide with their labels centred, two columns apart.
    const auto keys = [](std::initializer_list<std::string> labels) {
        std::string row;
        for (const std::string& label : labels) {
            std::string key(4, ' ');
            // Centres a label in four cells: C goes at offset (4 - 1) / 2 = 1, and +/- at offset
            // 0.
            key.replace((4 - label.size()) / 2, label.size(), label);
            row += (row.empty() ? "" : "  ") + key;
        }
        return row;
    };
    // Five keys four wide plus four two-column gaps make the 28 columns read from column 13.
    EXPECT_EQ(text(9, 13, 28), keys({"MC", "MR", "M-", "M+", "C"}));
    EXPECT_EQ(text(11, 13, 28), keys({"7", "8", "9", "/", "CE"}));
    EXPECT_EQ(text(15, 13, 28), keys({"1", "2", "3", "-", "+/-"}));
    EXPECT_EQ(text(17, 13, 28), keys({"0", ".", "=", "+", "<-"}));
    EXPECT_EQ(attr(17, 25), 0x2F) << "= is what Enter presses";
    EXPECT_EQ(attr(17, 31), 0x20);
    // The calculator starts at column 10, row 5, so its bottom-right corner is at 10 + 34, 5 + 13.
    EXPECT_EQ(character(18, 44), 0xBC) << "34 by 13 with a border";
}

TEST_F(CalculatorTest, TypedKeysAndEnter) {
    input_.text("12*3");
    input_.keys({Key::Enter});
    // Checks queued in input_ run between keys while run() is still going: 12*3 then Enter shows
    // 36.
    input_.add([this](PcHardware&) { EXPECT_EQ(display(), std::string(27, ' ') + "36 "); });
    input_.key(*bios::keyPressFor(0x10)); // Ctrl+P: M+
    input_.add([this](PcHardware&) { EXPECT_EQ(text(6, 13, 1), "M"); });
    input_.keys({Key::Delete});
    input_.text("7");
    input_.keys({Key::Backspace, Key::F9});
    // 7 then Backspace leaves 0, and F9 on 0 keeps 0, while the M mark set by Ctrl+P stays on.
    input_.add([this](PcHardware&) { EXPECT_EQ(display(), " M" + std::string(26, ' ') + "0 "); });
    input_.text("9");
    // F9 turns 9 into -9, the value left after Escape ends the run.
    input_.keys({Key::F9, Key::Escape});
    EXPECT_EQ(calculator_.run(), command::kEscape);
    EXPECT_EQ(calculator_.engine().display(), "-9");
}

TEST_F(CalculatorTest, MouseWorksTheKeypad) {
    toolkit_.mouse().show();
    clickKey(1, 0); // 7
    clickKey(4, 3); // +
    clickKey(3, 0); // 1
    clickKey(4, 2); // =
    clickKey(0, 3); // M+
    clickKey(0, 4); // C
    clickKey(0, 1); // MR
    input_.keys({Key::Escape});
    EXPECT_EQ(calculator_.run(), command::kEscape);
    // M+ stores 7 + 1 = 8, C clears it from the display, and MR brings it back.
    EXPECT_EQ(calculator_.engine().display(), "8");
}

} // namespace
} // namespace platform::toolkit
