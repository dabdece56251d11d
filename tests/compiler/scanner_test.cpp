// The scanner on its own: symbols, numbers, strings, comments and lexical errors.

#include <gtest/gtest.h>

#include <array>
#include <variant>

#include "compiler/emission.h"
#include "compiler/memory_io.h"
#include "compiler/report.h"
#include "compiler/scanner.h"
#include "compiler/source.h"
#include "tests/compiler/compile_helpers.h"

namespace compiler {
namespace {

// A template that is blank but for the robot text in place of its line 1.
constexpr std::array<std::string_view, kTemplateLineCount> kBlankTemplate = [] {
    std::array<std::string_view, kTemplateLineCount> lines{};
    // Every template line is empty, so the robot text is the only source of symbols.
    lines.fill("");
    return lines;
}();

// Scans a robot line symbol by symbol.
class ScannerFixture {
  public:
    // Members are built in declaration order. source_ needs io_, report_ and code_, and scanner_
    // needs source_, report_ and tables_, so the field order must not change. The robot file is
    // opened before any symbol is read.
    explicit ScannerFixture(std::string text)
        : io_(std::move(text)), code_(report_), source_(io_, report_, code_, kBlankTemplate),
          scanner_(source_, report_, tables_) {
        source_.openRobot("ROBOT.CV");
    }

    // The same scanner object is returned each time. A reference kept from an earlier call
    // therefore shows the newest symbol, which the Strings tests rely on.
    Scanner& next() {
        scanner_.NextSymbol();
        return scanner_;
    }
    std::vector<int> errors() const {
        // Error numbers are returned in the order they were reported.
        std::vector<int> numbers;
        for (const ReportedError& e : io_.errors)
            numbers.push_back(e.number);
        return numbers;
    }
    const MemoryCompileIo& io() const { return io_; }
    const Tables& tables() const { return tables_; }

  private:
    // Fields are declared in the order they must be constructed; see the constructor.
    MemoryCompileIo io_;
    Report report_{io_};
    CodeTable code_;
    Tables tables_;
    LineSource source_;
    Scanner scanner_;
};

using Value = std::variant<std::monostate, int, double, std::string_view>;
// The value's alternative picks the field to compare: int for intValue, double for realValue,
// string_view for the identifier name. monostate means no value is checked.
struct Scanned {
    Symbol symbol;
    Value value{};
};

struct SymbolCase {
    // name labels the instantiated case, text is scanned, symbols are expected in order, and
    // errors lists the error numbers expected in reporting order.
    std::string_view name;
    std::string_view text;
    std::vector<Scanned> symbols;
    std::vector<int> errors;
};

class Symbols : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(Symbols, ScanAsExpected) {
    const SymbolCase& c = GetParam();
    ScannerFixture f{std::string(c.text)};
    // Only the listed symbols are read, so anything scanned after them goes unchecked.
    for (const Scanned& expected : c.symbols) {
        const Scanner& s = f.next();
        // ASSERT stops at the first wrong symbol, because the values and later symbols would no
        // longer line up.
        ASSERT_EQ(s.symbol, expected.symbol) << c.text;
        if (const int* i = std::get_if<int>(&expected.value)) {
            EXPECT_EQ(s.intValue, *i) << c.text;
        } else if (const double* r = std::get_if<double>(&expected.value)) {
            EXPECT_DOUBLE_EQ(s.realValue, *r) << c.text;
        } else if (const auto* word = std::get_if<std::string_view>(&expected.value)) {
            EXPECT_EQ(s.ident, makeName(*word)) << c.text;
        }
    }
    // The screen output is attached so a mismatch shows the messages the scanner printed.
    EXPECT_EQ(f.errors(), c.errors) << f.io().screen;
}

using enum Symbol;

// Two adjacent periods scan as Colon, while spaced periods stay two Period symbols. Eight digits
// fail with 21 even when the value is 1, so the digit count is limited as well as the value. A
// lower-case e does not start an exponent. 1E77 reports 21 and keeps 1.0, but 1E-80 quietly
// becomes 0.0. A point with no digit after it reports 25 and still yields a real.
INSTANTIATE_TEST_SUITE_P(
    Numbers, Symbols,
    ::testing::Values(
        SymbolCase{"Range", "1..5", {{IntConst, 1}, {Colon}, {IntConst, 5}}, {}},
        SymbolCase{"RangeBecomes", "1..=", {{IntConst, 1}, {Becomes}}, {}},
        SymbolCase{
            "SpacedPeriods", "1 . . 5", {{IntConst, 1}, {Period}, {Period}, {IntConst, 5}}, {}},
        SymbolCase{"Largest", "32767", {{IntConst, 32767}}, {}},
        SymbolCase{"TooLarge", "32768", {{IntConst, 0}}, {21}},
        SymbolCase{"FarTooLarge", "40000", {{IntConst, 0}}, {21}},
        SymbolCase{"EightDigits", "00000001", {{IntConst, 0}}, {21}},
        SymbolCase{"SevenDigits", "0000001", {{IntConst, 1}}, {}},
        SymbolCase{"Real", "2.5E3", {{RealConst, 2500.0}}, {}},
        SymbolCase{"ExponentOnly", "1E2", {{RealConst, 100.0}}, {}},
        SymbolCase{"NegativeExponent", "25E-1", {{RealConst, 2.5}}, {}},
        SymbolCase{"PlusExponent", "3.25E+2", {{RealConst, 325.0}}, {}},
        SymbolCase{"Fraction", "0.125", {{RealConst, 0.125}}, {}},
        SymbolCase{"LowerCaseE", "2.5e3", {{RealConst, 2.5}, {Ident, "E3"}}, {}},
        SymbolCase{"IntegerThenLowerCaseE", "1e5", {{IntConst, 1}, {Ident, "E5"}}, {}},
        SymbolCase{"PointWithoutDigit", "3.;", {{RealConst, 3.0}, {Semicolon}}, {25}},
        SymbolCase{"PointThenExponent", "1.E5", {{RealConst, 1e5}}, {25}},
        SymbolCase{"ExponentWithoutDigit", "1E+;", {{RealConst, 1.0}, {Semicolon}}, {25}},
        SymbolCase{"LargestScale", "1E76", {{RealConst, 1e76}}, {}},
        SymbolCase{"ScaleTooLarge", "1E77", {{RealConst, 1.0}}, {21}},
        SymbolCase{"SmallestScale", "1E-79", {{RealConst, 1e-79}}, {}},
        SymbolCase{"ScaleTooSmall", "1E-80", {{RealConst, 0.0}}, {}},
        SymbolCase{
            "LongFraction", "0.12345678901234567890", {{RealConst, 0.12345678901234567890}}, {}}),
    testing::CaseName());

// Keywords match in any case. COBEGIN scans as BeginSym and COEND as EndSym, with their own names
// kept. Identifiers keep only ten upper-cased characters, so two names that differ in the eleventh
// character are equal. Words that merely start with a keyword stay identifiers.
INSTANTIATE_TEST_SUITE_P(
    Words, Symbols,
    ::testing::Values(
        SymbolCase{"KeywordsInAnyCase",
                   "begin Begin BEGIN",
                   {{BeginSym, "BEGIN"}, {BeginSym}, {BeginSym}},
                   {}},
        SymbolCase{
            "ConcurrentKeywords", "COBEGIN coEnd", {{BeginSym, "COBEGIN"}, {EndSym, "COEND"}}, {}},
        SymbolCase{"TenSignificantCharacters",
                   "Abcdefghijk ABCDEFGHIJZ",
                   {{Ident, "ABCDEFGHIJ"}, {Ident, "ABCDEFGHIJ"}},
                   {}},
        SymbolCase{"UnderscoresAndDigits", "Loc_X2 x_", {{Ident, "LOC_X2"}, {Ident, "X_"}}, {}},
        SymbolCase{"NearKeywords",
                   "ANDY DOWN CONSTANT PROCEDURES",
                   {{Ident}, {Ident}, {Ident}, {Ident}},
                   {}},
        SymbolCase{"Operators",
                   ":= : <= <> < >= > = + - * / , ; [ ] ( )",
                   {{Becomes},
                    {Colon},
                    {LessEqual},
                    {NotEqual},
                    {Less},
                    {GreaterEqual},
                    {Greater},
                    {Equal},
                    {Plus},
                    {Minus},
                    {Times},
                    {RealDiv},
                    {Comma},
                    {Semicolon},
                    {LeftBracket},
                    {RightBracket},
                    {LeftParen},
                    {RightParen}},
                   {}}),
    testing::CaseName());

// "(*" is closed only by "*)" and "{" only by "}", and "(*)" opens without closing. A tab reports
// 60, plus 24 outside a comment but only 60 inside one. A stray "}" and an eight-bit character
// each report 24.
INSTANTIATE_TEST_SUITE_P(
    CommentsAndErrors, Symbols,
    ::testing::Values(SymbolCase{"ParenStarComment", "(* } *) 1", {{IntConst, 1}}, {}},
                      SymbolCase{"BraceComment", "{ *) } 1", {{IntConst, 1}}, {}},
                      SymbolCase{"StarStarParen", "(** ) **) 1", {{IntConst, 1}}, {}},
                      SymbolCase{"ParenStarParenDoesNotClose", "(*) 1 *) 2", {{IntConst, 2}}, {}},
                      SymbolCase{"CommentOverLines", "{ one\n two } 3", {{IntConst, 3}}, {}},
                      SymbolCase{"StrayBrace", "} 1", {{IntConst, 1}}, {24}},
                      SymbolCase{"IllegalCharacters", "! # 1", {{IntConst, 1}}, {24, 24}},
                      SymbolCase{"Dollar", "$1", {{IntConst, 1}}, {24}},
                      SymbolCase{"Tab", "\t1", {{IntConst, 1}}, {60, 24}},
                      SymbolCase{"TabInComment", "{\t} 1", {{IntConst, 1}}, {60}},
                      SymbolCase{"EightBitCharacter", "\xE9 1", {{IntConst, 1}}, {24}}),
    testing::CaseName());

TEST(Strings, TwoOrMoreCharactersGoToTheStringTable) {
    // The doubled quote in 'AB''C' is stored as a single quote, giving a four-character string.
    // '''' scans as the quote character itself.
    ScannerFixture f("'AB''C' 'X' ''''");
    const Scanner& s = f.next();
    ASSERT_EQ(s.symbol, StringConst);
    // The first stored string begins at position 0 of StringTable, and intValue holds 0 here.
    EXPECT_EQ(s.intValue, 0);
    EXPECT_EQ(s.stringLength, 4);
    EXPECT_EQ(std::string_view(f.tables().StringTable.data(), 4), "AB'C");
    EXPECT_EQ(f.next().symbol, CharConst);
    // s still refers to the scanner, so it shows the symbol just read by f.next().
    EXPECT_EQ(s.intValue, 'X');
    EXPECT_EQ(f.next().symbol, CharConst);
    EXPECT_EQ(s.intValue, '\'');
    EXPECT_EQ(f.tables().stringTop, 4) << "one-character literals keep no place";
    EXPECT_TRUE(f.errors().empty());
}

TEST(Strings, EmptyAndUnterminatedLiteralsAreCharacterZero) {
    // '' is character 0. The unterminated 'AB also becomes character 0, and scanning goes on with
    // the next line.
    ScannerFixture f("'' 'AB\nX");
    const Scanner& s = f.next();
    EXPECT_EQ(s.symbol, CharConst);
    EXPECT_EQ(s.intValue, 0);
    EXPECT_EQ(f.next().symbol, CharConst) << "the literal ran into the next line";
    EXPECT_EQ(s.intValue, 0);
    EXPECT_EQ(f.next().symbol, Ident) << "the next line is scanned from its first character";
    EXPECT_EQ(s.ident, makeName("X"));
    // Both the empty and the unterminated literal report 38, and neither stores any characters.
    EXPECT_EQ(f.errors(), (std::vector<int>{38, 38}));
    EXPECT_EQ(f.tables().stringTop, 0);
}

TEST(LexicalErrors, IllegalCharactersAreNamedOnTheScreenOnly) {
    ScannerFixture f("#1 ^2");
    f.next();
    f.next();
    // 35 is the character code of "#".
    EXPECT_NE(f.io().screen.find(" char is :: 35\r\n"), std::string::npos) << f.io().screen;
    EXPECT_NE(f.io().screen.find(" [ $!@\\^_?\"&%  ]\r\n"), std::string::npos) << f.io().screen;
    // The character explanation goes to the screen only; the listing never gets it.
    EXPECT_EQ(f.io().listing.find("char is"), std::string::npos);
    // "#" is reported after it (column 2), "^" at itself (column 4).
    ASSERT_EQ(f.io().errors.size(), 2u);
    // Fields are error number, line, column.
    EXPECT_EQ(f.io().errors[0], (ReportedError{24, 1, 2}));
    EXPECT_EQ(f.io().errors[1], (ReportedError{24, 1, 4}));
}

} // namespace
} // namespace compiler
