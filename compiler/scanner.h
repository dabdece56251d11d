#pragma once
// The scanner: turns the characters of the test program into symbols, one symbol of look-ahead
// for the parser and one character of look-ahead for itself.

#include <cstdint>

#include "compiler/tables.h"

namespace compiler {

class LineSource;
class Report;

class Scanner {
  public:
    Scanner(LineSource& source, Report& report, Tables& tables)
        : source_(source), report_(report), tables_(tables) {}

    // Advances the current character by one, loading the next line when needed.
    void NextChar();
    // Scans one symbol from the current character on.
    void NextSymbol();

    // The symbol just scanned, and what it carries.
    Symbol symbol = Symbol::Period;
    Name ident = makeName(""); // the last identifier or keyword, upper case
    std::int32_t intValue = 0; // integer literal, character code, or string's first character
    double realValue = 0;      // real literal
    std::int32_t stringLength = 0;

  private:
    void error(Error n);
    void identifier();
    void number();
    int digitValue() const { return ch_ - '0'; }
    bool atDigit() const { return ch_ >= '0' && ch_ <= '9'; }
    void readExponent(int& exponent);
    void scale(int integerDigits, int exponent);
    void stringLiteral();

    LineSource& source_;
    Report& report_;
    Tables& tables_;
    char ch_ = ' ';
};

} // namespace compiler
