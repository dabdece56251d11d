#pragma once
// The compiler's vocabulary and tables: symbols and symbol sets, value types and identifier
// kinds, the keyword and message tables, the standard identifiers, and the identifier, block,
// array, real and string tables with their fixed capacities. Every table is filled only through
// the routines here, which stop the compile when a table is full and never write past it.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace compiler {

class Report;

enum class Symbol : std::uint8_t {
    IntConst,
    RealConst,
    CharConst,
    StringConst,
    Plus,
    Minus,
    Times,
    IntDiv,
    RealDiv,
    IntMod,
    NotSym,
    AndSym,
    OrSym,
    Equal,
    NotEqual,
    Greater,
    GreaterEqual,
    Less,
    LessEqual,
    LeftParen,
    RightParen,
    LeftBracket,
    RightBracket,
    Comma,
    Semicolon,
    Period,
    Colon,
    Becomes,
    ConstSym,
    TypeSym,
    VarSym,
    ArraySym,
    RecordSym,
    FunctionSym,
    ProcedureSym,
    ProgramSym,
    Ident,
    BeginSym,
    EndSym,
    RepeatSym,
    UntilSym,
    WhileSym,
    DoSym,
    ForSym,
    IfSym,
    ThenSym,
    ElseSym,
    CaseSym,
    OfSym,
    ToSym,
    DowntoSym,
};
inline constexpr int kSymbolCount = 51;

class SymbolSet {
  public:
    constexpr SymbolSet() = default;
    constexpr SymbolSet(std::initializer_list<Symbol> symbols) {
        for (Symbol s : symbols)
            bits_ |= bit(s);
    }
    constexpr bool contains(Symbol s) const { return (bits_ & bit(s)) != 0; }
    constexpr SymbolSet operator+(SymbolSet other) const { return SymbolSet(bits_ | other.bits_); }
    constexpr SymbolSet operator-(SymbolSet other) const { return SymbolSet(bits_ & ~other.bits_); }
    constexpr bool operator==(const SymbolSet&) const = default;

  private:
    constexpr explicit SymbolSet(std::uint64_t bits) : bits_(bits) {}
    static constexpr std::uint64_t bit(Symbol s) { return std::uint64_t{1} << static_cast<int>(s); }
    std::uint64_t bits_ = 0;
};

inline constexpr SymbolSet constStartSymbols{Symbol::IntConst, Symbol::RealConst, Symbol::CharConst,
                                             Symbol::Plus,     Symbol::Minus,     Symbol::Ident};
inline constexpr SymbolSet typeStartSymbols{Symbol::ArraySym, Symbol::RecordSym, Symbol::Ident};
inline constexpr SymbolSet blockStartSymbols{Symbol::ConstSym,     Symbol::TypeSym,
                                             Symbol::VarSym,       Symbol::FunctionSym,
                                             Symbol::ProcedureSym, Symbol::BeginSym};
inline constexpr SymbolSet factorStartSymbols{Symbol::IntConst,  Symbol::RealConst,
                                              Symbol::CharConst, Symbol::NotSym,
                                              Symbol::LeftParen, Symbol::Ident};
inline constexpr SymbolSet statementStartSymbols{Symbol::BeginSym, Symbol::RepeatSym,
                                                 Symbol::WhileSym, Symbol::ForSym,
                                                 Symbol::IfSym,    Symbol::CaseSym};

// Identifiers and keywords keep ten characters, upper case, padded with blanks.
inline constexpr int kNameLength = 10;
using Name = std::array<char, kNameLength>;

constexpr Name makeName(std::string_view text) {
    Name name{};
    for (int i = 0; i < kNameLength; ++i)
        name[i] = i < static_cast<int>(text.size()) ? text[i] : ' ';
    return name;
}

enum class TypeCode : std::uint8_t {
    NoType,
    IntType,
    RealType,
    BoolType,
    CharType,
    ArrayType,
    RecordType,
};
// Simple values (NoType included) take one cell and are loaded and stored as values.
constexpr bool isSimple(TypeCode t) {
    return t <= TypeCode::CharType;
}
// The types compared as integers, counted by FOR and chosen between by CASE (NoType included).
constexpr bool isOrdinal(TypeCode t) {
    return isSimple(t) && t != TypeCode::RealType;
}

enum class IdentKind : std::uint8_t {
    ConstantKind,
    VariableKind,
    TypeKind,
    ProcedureKind,
    FunctionKind,
};

// Storage sizes and offsets are kept in 32 bits, wider than the 16-bit fields they stand for,
// so that a huge declaration cannot wrap round and pass the storage check.
struct IdentEntry {
    Name name{};
    std::int16_t link = 0;
    IdentKind kind = IdentKind::ConstantKind;
    TypeCode type = TypeCode::NoType;
    std::int16_t ref = 0;
    bool isValue = false;
    std::uint8_t level = 0;
    std::int32_t address = 0;
};

struct BlockEntry {
    std::int16_t lastIdent = 0;
    std::int16_t lastParam = 0;
    std::int32_t paramSize = 0;
    std::int32_t varSize = 0;
};

struct ArrayEntry {
    TypeCode indexType = TypeCode::NoType;
    TypeCode elemType = TypeCode::NoType;
    std::int16_t elemRef = 0;
    std::int32_t low = 0;
    std::int32_t high = 0;
    std::int32_t elemSize = 0;
    std::int32_t size = 0;
};

// Capacities.
inline constexpr int kIdentTop = 400;      // entries 0 to 400
inline constexpr int kBlockCount = 40;     // blocks 1 to 40
inline constexpr int kRealCount = 39;      // reals 1 to 39
inline constexpr int kArrayCount = 60;     // arrays 1 to 60
inline constexpr int kMaxLevel = 7;        // levels 0 to 7
inline constexpr int kCodeSize = 4000;     // instructions 0 to 3999
inline constexpr int kStringSize = 400;    // characters 0 to 399
inline constexpr int kCaseLabelCount = 30; // labels (and alternatives) of one case statement

// The tables a full one stops the compile for, numbered as in the stop message's table names.
enum class TableId { Identifiers = 1, Procedures, Reals, Arrays, Levels, Code, Strings };
std::string_view tableName(TableId table);

// The keyword table, in ascending order, searched by the scanner.
struct Keyword {
    Name name;
    Symbol symbol;
};
extern const std::array<Keyword, 29> keywordTable;

// The compiler's error numbers, 0 to 60; `messageTable` gives each its message.
enum class Error : std::uint8_t {
    UndefinedIdentifier,
    MultipleDefinition,
    ExpectedIdentifier,
    ExpectedProgram,
    ExpectedRightParen,
    ExpectedColon,
    IncorrectSymbol,
    ExpectedIdentifierOrVar,
    ExpectedOf,
    ExpectedLeftParen,
    ExpectedTypeStart,
    ExpectedLeftBracket,
    ExpectedRightBracket,
    ExpectedRange,
    ExpectedSemicolon,
    BadResultType,
    ExpectedEqualSign,
    ExpectedBooleanExpression,
    WrongControlType,
    UnmatchedTypes,
    OutputRequired,
    NumberTooLarge,
    ExpectedPeriod,
    BadCaseType,
    IllegalCharacter,
    IllegalConstant,
    IllegalSubscript,
    IllegalBounds,
    IndexedNotArray,
    ExpectedTypeIdentifier,
    UndefinedType,
    SelectorNotRecord,
    ExpectedBoolean,
    IllegalArithmeticType,
    ExpectedIntegerForDivMod,
    IncompatibleComparison,
    ParameterTypesDiffer,
    ExpectedVariable,
    EmptyString,
    ParameterCountDiffers,
    InvalidTeamAlly,
    IllegalWriteParameters,
    ExpectedRealParameter,
    ExpectedIntegerParameter,
    ExpectedVariableOrConstant,
    ExpectedVariableOrProcedure,
    AssignmentTypesDiffer,
    CaseLabelType,
    StandardArgumentType,
    TooMuchStorage,
    IllegalConstantSymbol,
    ExpectedBecomes,
    ExpectedThen,
    ExpectedUntil,
    ExpectedDo,
    ExpectedToOrDownto,
    ExpectedBegin,
    ExpectedEnd,
    ExpectedFactor,
    InputRequired,
    ControlCharacter,
};
inline constexpr int kMessageCount = 61;

// The error messages, by number, exactly as printed.
struct Message {
    Error error;
    std::string_view text;
};
extern const std::array<Message, kMessageCount> messageTable;
constexpr int number(Error e) {
    return static_cast<int>(e);
}

// The standard functions by number (the `address` of their entries). AbsReal and SqrReal, the
// real variants of ABS and SQR, are chosen at the call and have no entry of their own.
enum class StdFunction : std::uint8_t {
    Abs,
    AbsReal,
    Sqr,
    SqrReal,
    Odd,
    Chr,
    Ord,
    Succ,
    Pred,
    Round,
    Trunc,
    Sin,
    Cos,
    Exp,
    Ln,
    Sqrt,
    Arctan,
    Eof,
    Eoln,
    Random,
    Nothing,
    Distance,
    LocX,
    LocY,
    Speed,
    Damage,
    Time,
    Fuel,
    Enemy,
    Ally,
    Obstruction,
    Meters,
    AllyFuel,
    AllyLocX,
    AllyLocY,
    AllySpeed,
    AllyDamage,
    AllyHeading,
    AllyMeters,
    Dead,
    Winner,
    LimitedFuel,
    ShieldRaised,
    AllyShield,
    AllyDead,
    AllyAlive,
    AngleTo,
    Scan,
    ObjectScan,
    MaxRadarRange,
    MaxSpeed,
    Engine,
    Economy,
    Compact,
    Standard,
    Large,
    ExtraLarge,
    Armor,
    Light,
    Medium,
    Heavy,
    MaxMissile,
    Warheads,
    Wimp,
    Normal,
    Premium,
    BombsLeft,
    HaveShield,
    HaveCloak,
    HaveRepair,
};
constexpr int number(StdFunction f) {
    return static_cast<int>(f);
}

// The standard functions that take no argument list, and their result type (Boolean or integer).
constexpr bool isParameterlessFunction(int n) {
    using enum StdFunction;
    return n == number(Nothing) || (n >= number(LocX) && n <= number(AllyAlive)) ||
           (n >= number(ObjectScan) && n <= number(HaveRepair));
}

struct Tables {
    std::array<IdentEntry, kIdentTop + 1> IdentTable{};
    int identTop = -1;
    std::array<BlockEntry, kBlockCount + 1> BlockTable{}; // entry 0 unused
    int blockTop = 1;
    std::array<int, kMaxLevel + 1> LevelDisplay{};
    std::array<ArrayEntry, kArrayCount + 1> ArrayTable{}; // entry 0 unused
    int arrayTop = 0;
    std::array<double, kRealCount + 1> RealTable{}; // entry 0 unused
    int realTop = 0;
    std::array<char, kStringSize> StringTable{};
    int stringTop = 0;

    // Enters the 96 standard identifiers (entries 0 to 95) and sets up block 1 at level 0.
    void enterStandardIdentifiers();
    // Appends an identifier entry; stops the compile when the table is full.
    int newIdent(Report& report, const IdentEntry& entry);
    // Creates a block (procedure, function or record type); stops the compile when 40 exist.
    int newBlock(Report& report);
    // Creates an array entry; stops the compile when 60 exist.
    int newArray(Report& report);
    // Stores a real constant once and returns its number; stops the compile once 39 are stored.
    int storeReal(Report& report, double value);
    // Stores one string character at `offset` past the free place; stops the compile when the
    // string table is full.
    void storeStringChar(Report& report, int offset, char c);
    // The entry named `name` in the chain of `block`, or 0 (entry 0 is the search sentinel).
    int searchBlock(int block, const Name& name);
};

} // namespace compiler
