#pragma once
// One compile of a robot file inside the test program: all the compiler's state for one call,
// and the one-pass recursive-descent parser over it (declarations, expressions, statements).
// `CompileRobotProgram` makes one, runs it and drops it; tests keep it to look at its tables.

#include <span>
#include <string_view>

#include "compiler/compile_io.h"
#include "compiler/compiler.h"
#include "compiler/emission.h"
#include "compiler/report.h"
#include "compiler/scanner.h"
#include "compiler/source.h"
#include "compiler/tables.h"

namespace compiler {

// The description of a compiled value: its type and, for arrays and records, its table number.
struct Item {
    TypeCode type = TypeCode::NoType;
    int ref = 0;
};

// The value of a constant: integers, characters and Booleans in `value`, reals in `real`.
struct ConstantValue {
    TypeCode type = TypeCode::NoType;
    std::int32_t value = 0;
    double real = 0;
};

// Symbols that start a selector after a variable: an index or a field.
inline constexpr SymbolSet selectorStartSymbols{Symbol::LeftBracket, Symbol::LeftParen,
                                                Symbol::Period};

struct TypeDescription {
    TypeCode type = TypeCode::NoType;
    int ref = 0;
    std::int32_t size = 0;
};

class Compilation {
  public:
    // How deeply statements and factors may nest before the compile stops with "LEVELS"; far
    // beyond any robot, and well within the stack.
    static constexpr int kMaxNesting = 200;

    explicit Compilation(CompileIo& io,
                         std::span<const std::string_view> templateLines = TestProgramTemplate);
    Compilation(const Compilation&) = delete;
    Compilation& operator=(const Compilation&) = delete;

    // Runs the compile; the results are as `CompileRobotProgram` describes them.
    CompileOutcome run(std::string_view robotFileName, int& errorNumber, int& errorLine,
                       int& errorColumn);

    const CodeTable& code() const { return code_; }
    const Tables& tables() const { return tables_; }
    // The name the robot file's "TeamAlly" line gives, upper case; empty without one.
    std::string_view allyName() const { return source_.allyName(); }

  private:
    // Error reporting and recovery.
    void error(Error n);
    void SkipUntil(SymbolSet stops, Error n);
    void CheckSymbol(SymbolSet expected, SymbolSet stops, Error n);
    void skipIf(Symbol s, Error n); // skips `s` if it stands here, else reports error n
    // Skips `s` if it stands here; else reports error n and skips a `stand-in` symbol written in
    // its place.
    void skipIfOrStandIn(Symbol s, SymbolSet standIns, Error n);
    void NextSymbol();
    Symbol sym() const { return scanner_.symbol; }

    // Declarations.
    int EnterIdent(const Name& name, IdentKind kind);
    int FindIdent(const Name& name);
    IdentEntry& entry(int i) { return tables_.IdentTable[static_cast<std::size_t>(i)]; }
    BlockEntry& blockOf(int ref) { return tables_.BlockTable[static_cast<std::size_t>(ref)]; }
    ArrayEntry& arrayOf(int ref) { return tables_.ArrayTable[static_cast<std::size_t>(ref)]; }
    // Enters one or more variable names separated by commas; returns the entry before them.
    int variableNames();
    void semicolonCheck(SymbolSet stops);
    int declaredName(IdentKind kind); // enters "NAME =" of a constant or type; its entry
    void programHeading();
    void block(SymbolSet stops, bool isFunction, int level);
    void functionResultType(int routine, SymbolSet stops);
    void procedureDeclaration(SymbolSet stops);
    void constantSection(SymbolSet stops);
    void typeSection(SymbolSet stops);
    void variableSection(SymbolSet stops);
    void parameterList(SymbolSet stops);
    ConstantValue constant(SymbolSet stops);
    TypeDescription type(SymbolSet stops);
    TypeDescription recordType(SymbolSet stops);
    TypeDescription arrayType(SymbolSet stops);

    // Expressions.
    Item expression(SymbolSet stops);
    Item simpleExpression(SymbolSet stops);
    Item term(SymbolSet stops);
    Item factor(SymbolSet stops);
    void selector(SymbolSet stops, Item& item);
    void call(SymbolSet stops, int routine);
    Item standardFunction(SymbolSet stops, int n);
    TypeCode resultType(TypeCode a, TypeCode b);
    // Emits `op` when both operands are of type `operands`, else reports error n unless one is
    // unknown; an operation that was refused has an unknown type.
    void operation(Item& x, const Item& y, TypeCode operands, Operation op, Error n);

    // Statements.
    void statement(SymbolSet stops);
    void assignment(SymbolSet stops, const IdentEntry& target, int level, int address);
    void compoundStatement(SymbolSet stops);
    void ifStatement(SymbolSet stops);
    void caseStatement(SymbolSet stops);
    void whileStatement(SymbolSet stops);
    void repeatStatement(SymbolSet stops);
    void forStatement(SymbolSet stops);
    void standardProcedure(SymbolSet stops, int n);
    void requireBoolean(const Item& item);

    // Counts the nesting of statements and factors, and stops the compile past the limit.
    class NestingGuard {
      public:
        explicit NestingGuard(Compilation& c);
        ~NestingGuard() { --compilation_.nesting_; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

      private:
        Compilation& compilation_;
    };

    Report report_;
    CodeTable code_;
    Tables tables_;
    LineSource source_;
    Scanner scanner_;
    int level_ = 0;               // the current nesting level of blocks and record types
    std::int32_t nextOffset_ = 0; // the next free cell of the frame of the block being compiled
    int nesting_ = 0;             // statements and factors being compiled, one inside the other
    int symbolLine_ = 0;          // the robot line of the current symbol
    bool inputFlag_ = false;
    bool outputFlag_ = false;
    bool dataFlag_ = false;
};

} // namespace compiler
