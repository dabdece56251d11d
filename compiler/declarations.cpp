// Declarations and block structure: the program heading, blocks, constant, type and variable
// sections, array and record types, parameter lists, identifier entry and lookup, and the error
// recovery helpers that the whole parser shares.

#include <algorithm>

#include "compiler/compilation.h"

namespace compiler {

using enum Symbol;
using enum TypeCode;
using enum IdentKind;
using enum Error;
using enum Operation;

namespace {

// Cell counts are kept far inside 32 bits however large the declarations.
constexpr long long kCellLimit = 1'000'000'000;
// Sizes and offsets add up through nested arrays and records, so every sum passes through here.
// For example, an offset of 900,000,000 plus a size of 500,000,000 gives 1,000,000,000 rather than
// a value past what an int32 holds.
std::int32_t cells(long long count) {
    return static_cast<std::int32_t>(std::clamp(count, -kCellLimit, kCellLimit));
}

// block() starts each routine's nextOffset_ here, so the first parameter or variable of a routine
// lands at cell 5.
constexpr int kFrameHeader = 5; // cells before a frame's first parameter or variable

} // namespace

// Every error is placed at the robot line and column the source is at now, not at where the faulty
// symbol began.
void Compilation::error(Error n) {
    report_.ReportError(n, source_.robotLine(), source_.column());
}

// Reports first, then skips. When the current symbol is already a stop, nothing is skipped but the
// error still counts. The report's beginSkip/endSkip bracket the skipped span, with the column
// where skipping ended.
void Compilation::SkipUntil(SymbolSet stops, Error n) {
    error(n);
    report_.beginSkip();
    while (!stops.contains(sym())) {
        NextSymbol();
    }
    report_.endSkip(source_.column());
}

// Acts only on a mismatch. Afterwards the current symbol is in `expected` or in `stops`, so
// callers test which one it is before going on.
void Compilation::CheckSymbol(SymbolSet expected, SymbolSet stops, Error n) {
    if (!expected.contains(sym())) {
        SkipUntil(expected + stops, n);
    }
}

// On a mismatch nothing is consumed; the symbol is left for the caller's next check.
void Compilation::skipIf(Symbol s, Error n) {
    if (sym() == s) {
        NextSymbol();
    } else {
        error(n);
    }
}

// For example, semicolonCheck passes {Comma, Colon}: in "A = 1, B = 2" the comma is reported as
// ExpectedSemicolon and consumed, so B is still parsed as the next declaration.
void Compilation::skipIfOrStandIn(Symbol s, SymbolSet standIns, Error n) {
    if (sym() == s) {
        NextSymbol();
        return;
    }
    error(n);
    if (standIns.contains(sym())) {
        NextSymbol();
    }
}

// Table-full is tested before the duplicate check, so even a duplicate name at a full table stops
// the compile.
int Compilation::EnterIdent(const Name& name, IdentKind kind) {
    if (tables_.identTop == kIdentTop) {
        report_.FatalTableOverflow(TableId::Identifiers);
    }
    // Only the innermost block is searched. A name already in an outer block may be declared again
    // and hides it, while a second one in the same block is refused with 0.
    const int block = tables_.LevelDisplay[static_cast<std::size_t>(level_)];
    if (tables_.searchBlock(block, name) != 0) {
        error(MultipleDefinition);
        return 0;
    }
    // Each new entry links back to the block's previous last identifier, so a block's names form a
    // chain from its newest entry backwards, which the next line keeps up to date.
    const int i = tables_.newIdent(report_, IdentEntry{.name = name,
                                                       .link = blockOf(block).lastIdent,
                                                       .kind = kind,
                                                       .type = NoType,
                                                       .ref = 0,
                                                       .isValue = false,
                                                       .level = static_cast<std::uint8_t>(level_),
                                                       .address = 0});
    blockOf(block).lastIdent = static_cast<std::int16_t>(i);
    return i;
}

// Searches from the current level down to level 0 through LevelDisplay, so the innermost
// declaration wins. Returns 0 after reporting when the name is nowhere, and callers test for 0
// before using the entry.
int Compilation::FindIdent(const Name& name) {
    for (int level = level_; level >= 0; --level) {
        const int j =
            tables_.searchBlock(tables_.LevelDisplay[static_cast<std::size_t>(level)], name);
        if (j != 0) {
            return j;
        }
    }
    error(UndefinedIdentifier);
    return 0;
}

// Returns the table top from before the names. With the top at 10, "A, B" gives back 10 and fills
// entries 11 and 12, which the caller then walks with ++t0.
int Compilation::variableNames() {
    const int before = tables_.identTop;
    const auto enterVariable = [this] {
        if (sym() == Ident) {
            EnterIdent(scanner_.ident, VariableKind);
            NextSymbol();
        } else {
            error(ExpectedIdentifier);
        }
    };
    enterVariable();
    while (sym() == Comma) {
        NextSymbol();
        enterVariable();
    }
    return before;
}

// After the semicolon, what follows must start another declaration (an identifier) or a block
// section; anything else is skipped up to one of those or to `stops`.
void Compilation::semicolonCheck(SymbolSet stops) {
    skipIfOrStandIn(Semicolon, {Comma, Colon}, ExpectedSemicolon);
    CheckSymbol(SymbolSet{Ident} + blockStartSymbols, stops, IncorrectSymbol);
}

// Returns the table top rather than EnterIdent's result, and accepts ":=" in place of "=".
int Compilation::declaredName(IdentKind kind) {
    EnterIdent(scanner_.ident, kind);
    const int t = tables_.identTop;
    NextSymbol();
    skipIfOrStandIn(Equal, {Becomes}, ExpectedEqualSign);
    return t;
}

// A missing PROGRAM or program name returns before the list, so the OutputRequired check below is
// not reached in those cases.
void Compilation::programHeading() {
    if (sym() != ProgramSym) {
        error(ExpectedProgram);
        return;
    }
    NextSymbol();
    if (sym() != Ident) {
        error(ExpectedIdentifier);
        return;
    }
    NextSymbol();
    if (sym() != LeftParen) {
        error(ExpectedLeftParen);
    } else {
        // A non-identifier reports and, through `continue`, goes straight to the comma test
        // without advancing. So in "(,X)" the comma that raised the error also carries the loop on
        // to X.
        do {
            NextSymbol();
            if (sym() != Ident) {
                error(ExpectedIdentifier);
                continue;
            }
            if (scanner_.ident == makeName("INPUT")) {
                inputFlag_ = true;
            } else if (scanner_.ident == makeName("OUTPUT")) {
                outputFlag_ = true;
            } else if (dataFlag_) {
                error(UndefinedIdentifier);
            } else {
                dataFlag_ = true;
                const Name& name = scanner_.ident;
                // `run` counts the leading upper-case letters and digits of the name. For "DATA"
                // the run is 4, so the screen shows six spaces of padding, then "DATA", then 4 as
                // a number of width 5.
                const auto run = static_cast<std::size_t>(
                    std::find_if(name.begin(), name.end(),
                                 [](char c) {
                                     return !((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
                                 }) -
                    name.begin());
                report_.screen(" DFLAG <- TRUE ");
                report_.screen(std::string_view("          ").substr(run));
                report_.screen(std::string_view(name.data(), run));
                report_.screen(NumberText(static_cast<long>(run), 5).view());
                report_.screen(kLineEnd);
            }
            NextSymbol();
        } while (sym() == Comma);
    }
    skipIf(RightParen, ExpectedRightParen);
    if (!outputFlag_) {
        error(OutputRequired);
    }
}

void Compilation::block(SymbolSet stops, bool isFunction, int level) {
    // procedureDeclaration has just entered the routine's name, so the table top is that routine's
    // entry; its type is cleared and its ref set to the new block.
    const int routine = tables_.identTop;
    if (level > kMaxLevel) {
        report_.FatalTableOverflow(TableId::Levels);
    }
    CheckSymbol({LeftParen, Colon, Semicolon}, stops, ExpectedSemicolon);
    const int block = tables_.newBlock(report_);
    // The enclosing level and frame offset are saved and restored at the end, so a nested
    // routine's frame does not disturb the offsets of the block around it.
    const int outerLevel = level_;
    const std::int32_t outerOffset = nextOffset_;
    level_ = level;
    nextOffset_ = kFrameHeader;
    tables_.LevelDisplay[static_cast<std::size_t>(level)] = block;
    entry(routine).type = NoType;
    entry(routine).ref = static_cast<std::int16_t>(block);

    // A parameter list is parsed only above level 1; at level 1 a left parenthesis is left to the
    // checks that follow.
    if (sym() == LeftParen && level > 1) {
        parameterList(stops);
    }
    blockOf(block).lastParam = static_cast<std::int16_t>(tables_.identTop);
    // paramSize covers the header and the parameters. For example, two value parameters of one
    // cell each give 7.
    blockOf(block).paramSize = nextOffset_;
    if (isFunction) {
        functionResultType(routine, stops);
    }
    skipIf(Semicolon, ExpectedSemicolon);

    // The sections repeat until a statement start appears. Sections out of order, such as VAR
    // before CONST, are reported as ExpectedBegin and then parsed on the next pass.
    do {
        if (sym() == ConstSym) {
            constantSection(stops);
        }
        if (sym() == TypeSym) {
            typeSection(stops);
        }
        if (sym() == VarSym) {
            variableSection(stops);
        }
        // varSize is taken before nested routines, whose own frames are restored away by their
        // block calls anyway.
        blockOf(block).varSize = nextOffset_;
        while (sym() == ProcedureSym || sym() == FunctionSym) {
            procedureDeclaration(stops);
        }
        CheckSymbol({BeginSym}, blockStartSymbols + statementStartSymbols, ExpectedBegin);
    } while (!statementStartSymbols.contains(sym()));

    // The routine's address is the code counter at its body, after the code of all routines nested
    // in it.
    entry(routine).address = code_.counter();
    compoundStatement(stops);
    CheckSymbol(stops + SymbolSet{Period}, {}, IncorrectSymbol);
    level_ = outerLevel;
    nextOffset_ = outerOffset;
}

// On any error the routine keeps the NoType that block() gave it; only a type identifier of a
// simple type is accepted.
void Compilation::functionResultType(int routine, SymbolSet stops) {
    if (sym() != Colon) {
        error(ExpectedColon);
        return;
    }
    NextSymbol();
    if (sym() != Ident) {
        SkipUntil(SymbolSet{Semicolon} + stops, ExpectedIdentifier);
        return;
    }
    const int x = FindIdent(scanner_.ident);
    NextSymbol();
    if (x == 0) {
        return;
    }
    if (entry(x).kind != TypeKind) {
        error(ExpectedTypeIdentifier);
    } else if (!isSimple(entry(x).type)) {
        error(BadResultType);
    } else {
        entry(routine).type = entry(x).type;
    }
}

void Compilation::procedureDeclaration(SymbolSet stops) {
    const bool isFunction = sym() == FunctionSym;
    NextSymbol();
    Name name = scanner_.ident;
    // Without a name an empty one is entered, so block() still has an entry to fill in; the
    // NextSymbol below then consumes the stray symbol.
    if (sym() != Ident) {
        error(ExpectedIdentifier);
        name = makeName("");
    }
    EnterIdent(name, isFunction ? FunctionKind : ProcedureKind);
    entry(tables_.identTop).isValue = true;
    NextSymbol();
    block(SymbolSet{Semicolon} + stops, isFunction, level_ + 1);
    skipIf(Semicolon, ExpectedSemicolon);
    // The exit is emitted after the body's code, matching the routine's kind.
    code_.EmitOp(isFunction ? ExitFunction : ExitProcedure);
}

void Compilation::constantSection(SymbolSet stops) {
    NextSymbol();
    CheckSymbol({Ident}, blockStartSymbols, ExpectedIdentifier);
    while (sym() == Ident) {
        const int t = declaredName(ConstantKind);
        const ConstantValue c = constant(SymbolSet{Semicolon, Comma, Ident} + stops);
        entry(t).type = c.type;
        entry(t).ref = 0;
        // A real constant keeps the index of its value in the real table as its address, which
        // constant() reads back; every other constant keeps the value itself.
        entry(t).address = c.type == RealType ? tables_.storeReal(report_, c.real) : c.value;
        semicolonCheck(stops);
    }
}

void Compilation::typeSection(SymbolSet stops) {
    NextSymbol();
    CheckSymbol({Ident}, blockStartSymbols, ExpectedIdentifier);
    while (sym() == Ident) {
        const int t = declaredName(TypeKind);
        const TypeDescription d = type(SymbolSet{Semicolon, Comma, Ident} + stops);
        entry(t).type = d.type;
        entry(t).ref = static_cast<std::int16_t>(d.ref);
        // A type entry's address holds the type's size in cells, which variableSection and
        // parameterList use for storage.
        entry(t).address = d.size;
        semicolonCheck(stops);
    }
}

void Compilation::variableSection(SymbolSet stops) {
    NextSymbol();
    while (sym() == Ident) {
        int t0 = variableNames();
        skipIf(Colon, ExpectedColon);
        // The top is taken before type() because a record type enters its field names too, and the
        // loop below must stop at the variables.
        const int t1 = tables_.identTop;
        const TypeDescription d = type(SymbolSet{Semicolon, Comma, Ident} + stops);
        while (t0 < t1) {
            IdentEntry& e = entry(++t0);
            e.type = d.type;
            e.ref = static_cast<std::int16_t>(d.ref);
            e.level = static_cast<std::uint8_t>(level_);
            e.address = nextOffset_;
            e.isValue = true;
            // For example, with nextOffset_ at 5, "A, B: T" with T of 3 cells puts A at 5 and B at
            // 8, and leaves 11.
            nextOffset_ = cells(std::int64_t{nextOffset_} + d.size);
        }
        semicolonCheck(stops);
    }
}

void Compilation::parameterList(SymbolSet stops) {
    NextSymbol();
    // When a group lacks its type or names a non-type, its names take the previous group's type
    // and size.
    TypeDescription group; // carries over from one group to the next
    CheckSymbol({Ident, VarSym}, stops + SymbolSet{RightParen}, ExpectedIdentifierOrVar);
    while (sym() == Ident || sym() == VarSym) {
        const bool valueParameter = sym() != VarSym;
        if (!valueParameter) {
            NextSymbol();
        }
        int t0 = variableNames();
        if (sym() == Colon) {
            NextSymbol();
            if (sym() != Ident) {
                error(ExpectedIdentifier);
            } else {
                const int x = FindIdent(scanner_.ident);
                NextSymbol();
                if (x != 0) {
                    if (entry(x).kind != TypeKind) {
                        error(ExpectedTypeIdentifier);
                    } else {
                        group.type = entry(x).type;
                        group.ref = entry(x).ref;
                        // A VAR parameter takes one cell whatever its type, while a value
                        // parameter takes the type's full size.
                        group.size = valueParameter ? entry(x).address : 1;
                    }
                }
            }
            CheckSymbol({Semicolon, RightParen}, SymbolSet{Comma, Ident} + stops,
                        ExpectedSemicolon);
        } else {
            error(ExpectedColon);
        }
        while (t0 < tables_.identTop) {
            IdentEntry& e = entry(++t0);
            e.type = group.type;
            e.ref = static_cast<std::int16_t>(group.ref);
            e.isValue = valueParameter;
            e.address = nextOffset_;
            e.level = static_cast<std::uint8_t>(level_);
            nextOffset_ = cells(std::int64_t{nextOffset_} + group.size);
        }
        if (sym() != RightParen) {
            skipIfOrStandIn(Semicolon, {Comma}, ExpectedSemicolon);
            CheckSymbol({Ident, VarSym}, SymbolSet{RightParen} + stops, IncorrectSymbol);
        }
    }
    if (sym() == RightParen) {
        NextSymbol();
        CheckSymbol({Semicolon, Colon}, stops, IncorrectSymbol);
    } else {
        error(ExpectedRightParen);
    }
}

ConstantValue Compilation::constant(SymbolSet stops) {
    ConstantValue c;
    CheckSymbol(constStartSymbols, stops, IllegalConstantSymbol);
    // On a wrong start the result stays NoType, which callers pass on as an unknown value.
    if (!constStartSymbols.contains(sym())) {
        return c;
    }
    if (sym() == CharConst) {
        c.type = CharType;
        c.value = scanner_.intValue;
        NextSymbol();
    } else {
        // The sign applies to numbers and constant identifiers only; a sign before a character
        // constant falls to IllegalConstantSymbol.
        int sign = 1;
        if (sym() == Plus || sym() == Minus) {
            if (sym() == Minus) {
                sign = -1;
            }
            NextSymbol();
        }
        if (sym() == Ident) {
            const int x = FindIdent(scanner_.ident);
            if (x != 0) {
                const IdentEntry& e = entry(x);
                if (e.kind != ConstantKind) {
                    error(IllegalConstant);
                } else {
                    c.type = e.type;
                    if (e.type == RealType) {
                        // The stored index is clamped into the real table's range before it is
                        // read.
                        c.real = sign * tables_.RealTable[static_cast<std::size_t>(
                                            std::clamp(e.address, 0, kRealCount))];
                    } else {
                        c.value = sign * e.address;
                    }
                }
            }
            NextSymbol();
        } else if (sym() == IntConst) {
            c.type = IntType;
            c.value = sign * scanner_.intValue;
            NextSymbol();
        } else if (sym() == RealConst) {
            c.type = RealType;
            c.real = sign * scanner_.realValue;
            NextSymbol();
        } else {
            SkipUntil(stops, IllegalConstantSymbol);
        }
    }
    CheckSymbol(stops, {}, IncorrectSymbol);
    return c;
}

TypeDescription Compilation::type(SymbolSet stops) {
    TypeDescription d;
    CheckSymbol(typeStartSymbols, stops, ExpectedTypeStart);
    if (!typeStartSymbols.contains(sym())) {
        return d;
    }
    if (sym() == Ident) {
        const int x = FindIdent(scanner_.ident);
        if (x != 0) {
            const IdentEntry& e = entry(x);
            if (e.kind != TypeKind) {
                error(ExpectedTypeIdentifier);
            } else {
                // A type identifier copies its type, table number and size; one whose type is
                // still NoType is reported as undefined.
                d = TypeDescription{e.type, e.ref, e.address};
                if (d.type == NoType) {
                    error(UndefinedType);
                }
            }
        }
        NextSymbol();
    } else if (sym() == ArraySym) {
        NextSymbol();
        // "(" is accepted in place of "[".
        skipIfOrStandIn(LeftBracket, {LeftParen}, ExpectedLeftBracket);
        d = arrayType(stops);
    } else {
        d = recordType(stops);
    }
    CheckSymbol(stops, {}, IncorrectSymbol);
    return d;
}

TypeDescription Compilation::recordType(SymbolSet stops) {
    NextSymbol();
    // Fields go into a fresh block one level up, so their names are looked up apart from the
    // enclosing names and may repeat them. Offsets start at 0, with no frame header.
    const int block = tables_.newBlock(report_);
    if (level_ == kMaxLevel) {
        report_.FatalTableOverflow(TableId::Levels);
    }
    ++level_;
    tables_.LevelDisplay[static_cast<std::size_t>(level_)] = block;
    std::int32_t offset = 0;
    // Semicolon, comma and identifier separate fields here, so they are removed from the outer
    // stops; otherwise the first field would end the record.
    const SymbolSet ends = (stops - SymbolSet{Semicolon, Comma, Ident}) + SymbolSet{EndSym};
    while (!ends.contains(sym())) {
        if (sym() == Ident) {
            int t0 = variableNames();
            skipIf(Colon, ExpectedColon);
            const int t1 = tables_.identTop;
            const TypeDescription f = type(stops + SymbolSet{Semicolon, EndSym, Comma, Ident});
            while (t0 < t1) {
                IdentEntry& e = entry(++t0);
                e.type = f.type;
                e.ref = static_cast<std::int16_t>(f.ref);
                e.isValue = true;
                e.address = offset;
                offset = cells(std::int64_t{offset} + f.size);
            }
        }
        if (sym() != EndSym) {
            skipIfOrStandIn(Semicolon, {Comma}, ExpectedSemicolon);
            CheckSymbol({Ident, EndSym, Semicolon}, stops, IncorrectSymbol);
        }
    }
    blockOf(block).varSize = offset;
    blockOf(block).paramSize = 0;
    // Consumes END, or whichever outer stop ended the field list.
    NextSymbol();
    --level_;
    return TypeDescription{RecordType, block, offset};
}

TypeDescription Compilation::arrayType(SymbolSet stops) {
    ConstantValue low = constant(SymbolSet{Colon, RightBracket, RightParen, OfSym} + stops);
    if (low.type == RealType) {
        error(IllegalBounds);
        // A real lower bound is reported and replaced by integer 0, so the range stays usable.
        low = ConstantValue{IntType, 0, 0};
    }
    skipIf(Colon, ExpectedRange);
    ConstantValue high = constant(SymbolSet{RightBracket, Comma, RightParen, OfSym} + stops);
    if (high.type != low.type) {
        error(IllegalBounds);
        // A high bound of another type is replaced by the low value, so the array has one element;
        // a reversed range is reported but kept as written.
        high.value = low.value;
    }
    if (high.value < low.value) {
        error(IllegalBounds);
    }
    const int a = tables_.newArray(report_);
    arrayOf(a).indexType = low.type;
    arrayOf(a).low = low.value;
    arrayOf(a).high = high.value;

    TypeDescription element;
    // "[1:3, 0:4]" is parsed as an array of 1:3 whose element type is the array of 0:4, so the
    // innermost call reads "]" and OF.
    if (sym() == Comma) {
        NextSymbol();
        element = arrayType(stops);
    } else {
        skipIfOrStandIn(RightBracket, {RightParen}, ExpectedRightBracket);
        skipIf(OfSym, ExpectedOf);
        element = type(stops);
    }
    // The entry is fetched again after the element type is parsed, since that may have added array
    // entries.
    ArrayEntry& entry = arrayOf(a);
    // For example, [1:3, 0:4] of a two-cell type gives the inner array 5 × 2 = 10 cells and the
    // outer 3 × 10 = 30.
    entry.size = cells((std::int64_t{high.value} - low.value + 1) * element.size);
    entry.elemType = element.type;
    entry.elemRef = static_cast<std::int16_t>(element.ref);
    entry.elemSize = element.size;
    return TypeDescription{ArrayType, a, entry.size};
}

} // namespace compiler
