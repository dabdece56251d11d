/*
 * Turns characters from LineSource into symbols for the parser. NextChar keeps one character of
 * look-ahead in ch_, and NextSymbol dispatches on it to the identifier, number and string readers.
 * Those readers leave the result in the public fields and stop on the first character after the
 * symbol. Blanks, comments and illegal characters are consumed in a loop until a real symbol is
 * found. Errors are reported at the source's current line and column, and string literal
 * characters are stored in the shared Tables.
 */
#include "compiler/scanner.h"

#include <algorithm>
#include <array>

#include "compiler/report.h"
#include "compiler/source.h"

namespace compiler {

using enum Symbol;
using enum Error;

namespace {

enum class CharClass : std::uint8_t { Upper, Lower, Digit, Special, Illegal };

// Bytes not listed stay Illegal, which covers every control byte and every byte above 127.
constexpr std::array<CharClass, 256> kCharClasses = [] {
    std::array<CharClass, 256> classes{};
    classes.fill(CharClass::Illegal);
    for (int c = 'A'; c <= 'Z'; ++c) {
        classes[c] = CharClass::Upper;
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        classes[c] = CharClass::Lower;
    }
    for (int c = '0'; c <= '9'; ++c) {
        classes[c] = CharClass::Digit;
    }
    for (char c : std::string_view(" +-*/()$=,.'[]:^_;{}<>")) {
        classes[static_cast<unsigned char>(c)] = CharClass::Special;
    }
    return classes;
}();

CharClass charClass(char c) {
    return kCharClasses[static_cast<unsigned char>(c)];
}

bool isLetter(char c) {
    const CharClass k = charClass(c);
    return k == CharClass::Upper || k == CharClass::Lower;
}

constexpr int kMaxDigits = 7;
constexpr int kMaxInteger = 32767;
constexpr int kMaxScale = 77;  // decimal places a real may reach above 1
constexpr int kMinScale = -78; // below this a real is 0
// Error for a real literal with a decimal point or an exponent letter not followed by a digit.
constexpr Error kMalformedRealError = IllegalConstant;

// Only reached for Special characters not handled by NextSymbol's switch, so the default stands
// for ';'.
Symbol singleCharSymbol(char c) {
    switch (c) {
    case '+':
        return Plus;
    case '-':
        return Minus;
    case '*':
        return Times;
    case '/':
        return RealDiv;
    case ')':
        return RightParen;
    case '=':
        return Equal;
    case ',':
        return Comma;
    case '[':
        return LeftBracket;
    case ']':
        return RightBracket;
    default:
        return Semicolon;
    }
}

} // namespace

void Scanner::error(Error n) {
    report_.ReportError(n, source_.robotLine(), source_.column());
}

void Scanner::NextChar() {
    ch_ = source_.advance();
    // A control byte is still returned as the current character, so NextSymbol also reports it as
    // illegal.
    if (static_cast<unsigned char>(ch_) < 32) {
        error(ControlCharacter);
    }
}

void Scanner::NextSymbol() {
    for (;;) {
        while (ch_ == ' ') {
            NextChar();
        }
        const char c = ch_;
        // '}' is Special in the table but illegal outside a comment. The character is passed over
        // before the error is reported, so the loop always makes progress.
        if (charClass(c) == CharClass::Illegal || c == '}') {
            NextChar();
            error(IllegalCharacter);
            report_.screen(" char is :: ");
            report_.screen(NumberText(static_cast<unsigned char>(c), 0).view());
            report_.screen(kLineEnd);
            continue;
        }
        if (isLetter(c)) {
            identifier();
            return;
        }
        if (charClass(c) == CharClass::Digit) {
            number();
            return;
        }
        switch (c) {
        case ':':
            NextChar();
            symbol = Colon;
            if (ch_ == '=') {
                symbol = Becomes;
                NextChar();
            }
            return;
        case '<':
            NextChar();
            symbol = Less;
            if (ch_ == '=') {
                symbol = LessEqual;
                NextChar();
            } else if (ch_ == '>') {
                symbol = NotEqual;
                NextChar();
            }
            return;
        case '>':
            NextChar();
            symbol = Greater;
            if (ch_ == '=') {
                symbol = GreaterEqual;
                NextChar();
            }
            return;
        case '.':
            NextChar();
            symbol = Period;
            // ".." yields Colon, the same symbol as ':'.
            if (ch_ == '.') {
                symbol = Colon;
                NextChar();
            }
            return;
        case '\'':
            stringLiteral();
            return;
        case '(':
            NextChar();
            if (ch_ != '*') {
                symbol = LeftParen;
                return;
            }
            // A comment up to the next "*)"; the "*" that opened it does not close it.
            NextChar();
            // After any '*', the next character is tested for ')'. Example: "**)" closes. An
            // unclosed comment reads on through the template lines until LineSource stops the
            // compile.
            do {
                while (ch_ != '*') {
                    NextChar();
                }
                NextChar();
            } while (ch_ != ')');
            NextChar();
            continue;
        case '{':
            while (ch_ != '}') {
                NextChar();
            }
            NextChar();
            continue;
        case '$':
        case '^':
        case '_':
            error(IllegalCharacter);
            report_.screen(" [ $!@\\^_?\"&%  ]");
            report_.screen(kLineEnd);
            NextChar();
            continue;
        default:
            symbol = singleCharSymbol(c);
            NextChar();
            return;
        }
    }
}

void Scanner::identifier() {
    ident = makeName("");
    int stored = 0;
    do {
        // Only the first kNameLength characters are kept, so longer names that share that prefix
        // scan as the same identifier.
        if (stored < kNameLength) {
            const char c = ch_;
            ident[static_cast<std::size_t>(stored++)] =
                charClass(c) == CharClass::Lower ? static_cast<char>(c - 'a' + 'A') : c;
        }
        NextChar();
    } while (isLetter(ch_) || charClass(ch_) == CharClass::Digit || ch_ == '_');

    int low = 1;
    int high = static_cast<int>(keywordTable.size());
    int middle = 0;
    // Binary search over 1-based positions in keywordTable, which must be sorted by name. Both
    // bounds move past middle only when the probe matched with both <= and >=. That is the only
    // case where low - 1 > high after the loop. Example: a hit at middle 2 leaves high 1 and low
    // 3.
    do {
        middle = (low + high) / 2;
        const Name& entry = keywordTable[static_cast<std::size_t>(middle - 1)].name;
        if (ident <= entry) {
            high = middle - 1;
        }
        if (ident >= entry) {
            low = middle + 1;
        }
    } while (low <= high);
    symbol = low - 1 > high ? keywordTable[static_cast<std::size_t>(middle - 1)].symbol : Ident;
}

void Scanner::number() {
    int digits = 0;
    long value = 0;
    do {
        // At most eight digits are accumulated, keeping value well inside long.
        if (digits <= kMaxDigits) {
            value = value * 10 + digitValue();
        }
        ++digits;
        NextChar();
    } while (atDigit());
    // This check covers the integer part of a real too, so "40000.0" is reported and its value
    // becomes 0.
    if (digits > kMaxDigits || value > kMaxInteger) {
        error(NumberTooLarge);
        value = 0;
        digits = 0;
    }
    intValue = static_cast<std::int32_t>(value);
    symbol = IntConst;
    if (ch_ == '.') {
        NextChar();
        if (ch_ == '.') {
            // Leaving ':' as the current character makes the next NextSymbol return Colon for the
            // "..".
            ch_ = ':'; // "1..5": the range symbol follows
            return;
        }
        symbol = RealConst;
        realValue = static_cast<double>(value);
        int exponent = 0;
        if (!atDigit()) {
            error(kMalformedRealError);
        }
        // Each fraction digit multiplies the value by 10 and lowers the exponent. Example: "3.25"
        // becomes 325 with exponent -2, and scale divides by 100.
        while (atDigit()) {
            realValue = realValue * 10 + digitValue();
            --exponent;
            NextChar();
        }
        // Only an upper-case 'E' starts an exponent; an 'e' ends the number and is scanned next as
        // an identifier.
        if (ch_ == 'E') {
            readExponent(exponent);
        }
        if (exponent != 0) {
            scale(digits, exponent);
        }
    } else if (ch_ == 'E') {
        symbol = RealConst;
        realValue = static_cast<double>(value);
        int exponent = 0;
        readExponent(exponent);
        if (exponent != 0) {
            scale(digits, exponent);
        }
    }
}

void Scanner::readExponent(int& exponent) {
    NextChar();
    int sign = 1;
    if (ch_ == '+') {
        NextChar();
    } else if (ch_ == '-') {
        sign = -1;
        NextChar();
    }
    if (!atDigit()) {
        error(kMalformedRealError);
    }
    int count = 0;
    while (atDigit()) {
        // The cap keeps count from overflowing int on a long run of digits; scale then rejects or
        // zeroes the value.
        count = std::min(count * 10 + digitValue(), 1'000'000); // far past any real's range
        NextChar();
    }
    exponent += sign * count;
}

void Scanner::scale(int integerDigits, int exponent) {
    // n estimates the decimal magnitude. Example: "12E80" gives 2 + 80 = 82, above kMaxScale, so
    // the error is reported and realValue is left unscaled.
    const int n = integerDigits + exponent;
    if (n > kMaxScale) {
        error(NumberTooLarge);
        return;
    }
    if (n < kMinScale) {
        realValue = 0;
        return;
    }
    // Computes 10 to the power |exponent| by repeated squaring. Example: 5 gives t = 10, then d
    // goes to 100 and to 10000, and finally t = 10 * 10000.
    double t = 1;
    double d = 10;
    int count = exponent < 0 ? -exponent : exponent;
    while (count != 0) {
        while (count % 2 == 0) {
            count /= 2;
            d *= d;
        }
        --count;
        t *= d;
    }
    if (exponent > 0) {
        realValue *= t;
    } else {
        realValue /= t;
    }
}

void Scanner::stringLiteral() {
    int length = 0;
    for (;;) {
        NextChar();
        // A doubled quote stands for one quote character; any other character after a quote ends
        // the literal.
        if (ch_ == '\'') {
            NextChar();
            if (ch_ != '\'') {
                break;
            }
        }
        tables_.storeStringChar(report_, length, ch_);
        ++length;
        // Column 1 means NextChar loaded a new line before a closing quote was found. Such a
        // literal is therefore reported as empty.
        if (source_.column() == 1) {
            length = 0; // the literal ran into the next line: it is dropped
            break;
        }
    }
    // stringTop moves only for literals of two or more characters. A single character becomes a
    // CharConst read from StringTable at stringTop.
    if (length == 1) {
        symbol = CharConst;
        intValue = static_cast<unsigned char>(
            tables_.StringTable[static_cast<std::size_t>(tables_.stringTop)]);
    } else if (length == 0) {
        error(EmptyString);
        symbol = CharConst;
        intValue = 0;
    } else {
        symbol = StringConst;
        intValue = tables_.stringTop;
        stringLength = length;
        tables_.stringTop += length;
    }
}

} // namespace compiler
