// Expressions and type rules: factors, terms, simple expressions and relations, selectors, calls
// of declared routines and of the standard functions.

#include "compiler/compilation.h"

namespace compiler {

using enum Symbol;
using enum TypeCode;
using enum IdentKind;
using enum Error;
using enum Operation;

namespace {

// Relational operators are added to the stop set of the left operand only. This lets `expression`
// see and consume at most one relation.
constexpr SymbolSet kRelations{Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual};

// The comparison operations are numbered =, <>, <, <=, >, >= from their first.
int relationOffset(Symbol s) {
    // The offsets follow the order of IntEqual..IntGreaterEqual and RealEqual..RealGreaterEqual in
    // `Operation`. The default case therefore stands for `>=`.
    switch (s) {
    case Equal:
        return 0;
    case NotEqual:
        return 1;
    case Less:
        return 2;
    case LessEqual:
        return 3;
    case Greater:
        return 4;
    default:
        return 5;
    }
}

// The comparisons of each kind are numbered from their first.
Operation comparison(Operation first, Symbol relation) {
    // For example, `<=` gives offset 3. With IntEqual (45) that is 48, IntLessEqual. With
    // RealEqual (39) it is 42, RealLessEqual.
    return static_cast<Operation>(static_cast<int>(first) + relationOffset(relation));
}

} // namespace

// Counts how deeply `factor` has recursed. Going past `kMaxNesting` stops the compile through the
// Levels table overflow.
Compilation::NestingGuard::NestingGuard(Compilation& c) : compilation_(c) {
    if (++compilation_.nesting_ > kMaxNesting) {
        compilation_.report_.FatalTableOverflow(TableId::Levels);
    }
}

// The right operand is parsed with the caller's stops alone, so `a < b < c` is not chained. The
// result is Boolean even after a type error.
Item Compilation::expression(SymbolSet stops) {
    Item x = simpleExpression(stops + kRelations);
    if (!kRelations.contains(sym())) {
        return x;
    }
    const Symbol op = sym();
    NextSymbol();
    Item y = simpleExpression(stops);
    // Ordinal operands of one type compare as integers. Otherwise an integer side is floated: the
    // left operand lies below the right on the stack, hence `kEntryBelowTop`.
    if (isOrdinal(x.type) && x.type == y.type) {
        code_.EmitOp(comparison(IntEqual, op));
    } else {
        if (x.type == IntType) {
            code_.EmitOpY(Float, kEntryBelowTop);
            x.type = RealType;
        } else if (y.type == IntType) {
            code_.EmitOpY(Float, kTopEntry);
            y.type = RealType;
        }
        if (x.type == RealType && y.type == RealType) {
            code_.EmitOp(comparison(RealEqual, op));
        } else {
            error(IncompatibleComparison);
        }
    }
    return Item{BoolType, 0};
}

// A leading sign applies only to the first term. Unary minus emits `Negate`, while `+` only checks
// that the type is arithmetic.
Item Compilation::simpleExpression(SymbolSet stops) {
    const SymbolSet adding{Plus, Minus, OrSym};
    Item x;
    if (sym() == Plus || sym() == Minus) {
        const Symbol sign = sym();
        NextSymbol();
        x = term(stops + SymbolSet{Plus, Minus});
        // Type codes above RealType are not arithmetic, so a sign before them is an error.
        if (x.type > RealType) {
            error(IllegalArithmeticType);
        } else if (sign == Minus) {
            code_.EmitOp(Negate);
        }
    } else {
        x = term(stops + adding);
    }
    // The operators are applied left to right: `a - b + c` emits the code for `a`, `b`, then
    // Subtract, then `c`, then Add.
    while (adding.contains(sym())) {
        const Symbol op = sym();
        NextSymbol();
        const Item y = term(stops + adding);
        if (op == OrSym) {
            operation(x, y, BoolType, Or, ExpectedBoolean);
        } else {
            // `resultType` floats whichever operand is an integer. If it returns NoType, no
            // arithmetic instruction is emitted.
            x.type = resultType(x.type, y.type);
            if (x.type == IntType) {
                code_.EmitOp(op == Plus ? AddIntegers : SubtractIntegers);
            } else if (x.type == RealType) {
                code_.EmitOp(op == Plus ? AddReals : SubtractReals);
            }
        }
    }
    return x;
}

// Multiplying operators bind tighter than adding ones, because each `simpleExpression` operand
// comes from `term`.
Item Compilation::term(SymbolSet stops) {
    const SymbolSet multiplying{Times, RealDiv, IntDiv, IntMod, AndSym};
    Item x = factor(stops + multiplying);
    while (multiplying.contains(sym())) {
        const Symbol op = sym();
        NextSymbol();
        Item y = factor(stops + multiplying);
        switch (op) {
        case Times:
            x.type = resultType(x.type, y.type);
            if (x.type == IntType) {
                code_.EmitOp(MultiplyIntegers);
            } else if (x.type == RealType) {
                code_.EmitOp(MultiplyReals);
            }
            break;
        // `/` always gives a real. For `7 / 2`, both sides are integers, so the code emits
        // Float(1), Float(0), then DivideReals.
        case RealDiv:
            if (x.type == IntType) {
                code_.EmitOpY(Float, kEntryBelowTop);
                x.type = RealType;
            }
            if (y.type == IntType) {
                code_.EmitOpY(Float, kTopEntry);
                y.type = RealType;
            }
            operation(x, y, RealType, DivideReals, IllegalArithmeticType);
            break;
        // DIV and MOD accept only integers on both sides. Any other pair makes the result NoType.
        case IntDiv:
        case IntMod:
            operation(x, y, IntType, op == IntDiv ? IntegerDivide : Modulo,
                      ExpectedIntegerForDivMod);
            break;
        default: // AND
            operation(x, y, BoolType, And, ExpectedBoolean);
            break;
        }
    }
    return x;
}

Item Compilation::factor(SymbolSet stops) {
    // The guard lives for the whole factor, covering the `NOT` recursion and any nested
    // `expression` inside parentheses.
    const NestingGuard guard(*this);
    Item item;
    CheckSymbol(factorStartSymbols, stops, ExpectedFactor);
    // If the symbol after a factor starts another factor, the loop parses that one too. The item
    // of the last factor parsed is the one returned.
    while (factorStartSymbols.contains(sym())) {
        switch (sym()) {
        case Ident: {
            const int i = FindIdent(scanner_.ident);
            NextSymbol();
            const IdentEntry e = entry(i);
            switch (e.kind) {
            case ConstantKind:
                item = Item{e.type, 0};
                // Real constants are loaded by their real-table number. All other constants load
                // their value as a literal.
                code_.EmitOpY(e.type == RealType ? LoadReal : LoadLiteral, e.address);
                break;
            case VariableKind:
                item = Item{e.type, e.ref};
                if (selectorStartSymbols.contains(sym())) {
                    // With a selector, the base address is pushed first. A VAR parameter's cell
                    // already holds an address, so LoadValue is used for it.
                    code_.EmitOpXY(e.isValue ? LoadAddress : LoadValue, e.level, e.address);
                    selector(stops, item);
                    // Only a simple element is fetched. A structured result stays on the stack as
                    // an address.
                    if (isSimple(item.type)) {
                        code_.EmitOp(LoadValueAtAddress);
                    }
                } else if (isSimple(item.type)) {
                    // A simple variable loads its value directly. A VAR parameter's value is
                    // reached through LoadIndirect.
                    code_.EmitOpXY(e.isValue ? LoadValue : LoadIndirect, e.level, e.address);
                } else {
                    // Structured variables are represented by their address, which a VAR parameter
                    // holds as its value.
                    code_.EmitOpXY(e.isValue ? LoadAddress : LoadValue, e.level, e.address);
                }
                break;
            case TypeKind:
            case ProcedureKind:
                error(ExpectedVariableOrConstant);
                break;
            case FunctionKind:
                item = Item{e.type, 0};
                // Level-0 functions are the standard ones, identified by the number in `address`.
                // Any other function is called like a declared routine and yields `e.type`.
                if (e.level != 0) {
                    call(stops, i);
                } else {
                    item = standardFunction(stops, e.address);
                }
                break;
            }
            break;
        }
        case IntConst:
        case CharConst:
            item = Item{sym() == IntConst ? IntType : CharType, 0};
            // Character constants are loaded as their numeric code, taken from `intValue` like
            // integers.
            code_.EmitOpY(LoadLiteral, scanner_.intValue);
            NextSymbol();
            break;
        case RealConst:
            item = Item{RealType, 0};
            code_.EmitOpY(LoadReal, tables_.storeReal(report_, scanner_.realValue));
            NextSymbol();
            break;
        case LeftParen:
            NextSymbol();
            item = expression(stops + SymbolSet{RightParen});
            skipIf(RightParen, ExpectedRightParen);
            break;
        default: // NOT
            NextSymbol();
            // NOT applies to one factor. A NoType operand is not reported again, so a single error
            // does not cascade.
            item = factor(stops);
            if (item.type == BoolType) {
                code_.EmitOp(Not);
            } else if (item.type != NoType) {
                error(ExpectedBoolean);
            }
            break;
        }
        CheckSymbol(stops, factorStartSymbols, IncorrectSymbol);
    }
    return item;
}

// Handles chains such as `a.b[i, j].c`. Each step replaces `item` with the type and ref of the
// part it selects, and adds to the address on the stack.
void Compilation::selector(SymbolSet stops, Item& item) {
    do {
        if (sym() == Period) {
            NextSymbol();
            if (sym() != Ident) {
                error(ExpectedIdentifier);
                // In a do-while, `continue` goes to the loop test, so parsing resumes only if
                // another `.` or `[` follows.
                continue;
            }
            if (item.type != RecordType) {
                error(SelectorNotRecord);
            } else {
                const int j = tables_.searchBlock(item.ref, scanner_.ident);
                if (j == 0) {
                    error(UndefinedIdentifier);
                }
                const IdentEntry& field = entry(j);
                item = Item{field.type, field.ref};
                // A field at offset 0 needs no instruction, because the record's address is
                // already the field's address.
                if (field.address != 0) {
                    code_.EmitOpY(AddOffset, field.address);
                }
            }
            NextSymbol();
        } else {
            if (sym() != LeftBracket) {
                error(ExpectedLeftBracket);
            }
            // Each comma-separated index selects one dimension. After `[i, j]`, `item` holds the
            // element type of the element array.
            do {
                NextSymbol();
                const Item index = expression(stops + SymbolSet{Comma, RightBracket});
                if (item.type != ArrayType) {
                    error(IndexedNotArray);
                } else {
                    const ArrayEntry& a = arrayOf(item.ref);
                    if (a.indexType != index.type) {
                        error(IllegalSubscript);
                    } else {
                        // Index instructions name the array-table entry. Single-cell elements get
                        // their own operation.
                        code_.EmitOpY(a.elemSize == 1 ? IndexSingleCell : Index, item.ref);
                    }
                    item = Item{a.elemType, a.elemRef};
                }
            } while (sym() == Comma);
            skipIfOrStandIn(RightBracket, {RightParen}, ExpectedRightBracket);
        }
    } while (selectorStartSymbols.contains(sym()));
    CheckSymbol(stops, {}, IncorrectSymbol);
}

// MarkStack names the routine's identifier entry. The routine's parameters are the entries after
// it, up to the block's `lastParam`, matched one per argument.
void Compilation::call(SymbolSet stops, int routine) {
    code_.EmitOpY(MarkStack, routine);
    const int block = entry(routine).ref;
    const int lastParam = blockOf(block).lastParam;
    int parameter = routine;
    if (sym() == LeftParen) {
        const SymbolSet argumentStops = stops + SymbolSet{Comma, Colon, RightParen};
        do {
            NextSymbol();
            // An argument beyond the parameter list is reported and not parsed. `CheckSymbol`
            // below then deals with its symbols.
            if (parameter >= lastParam) {
                error(ParameterCountDiffers);
            } else {
                const IdentEntry p = entry(++parameter);
                // Value parameters take any expression. A structured argument must have the same
                // ref, and LoadBlock copies its cells onto the stack.
                if (p.isValue) {
                    const Item x = expression(argumentStops);
                    if (x.type == p.type) {
                        if (x.ref != p.ref) {
                            error(ParameterTypesDiffer);
                        } else if (x.type == ArrayType) {
                            code_.EmitOpY(LoadBlock, arrayOf(x.ref).size);
                        } else if (x.type == RecordType) {
                            code_.EmitOpY(LoadBlock, blockOf(x.ref).varSize);
                        }
                    } else if (x.type == IntType && p.type == RealType) {
                        code_.EmitOpY(Float, kTopEntry);
                    } else if (x.type != NoType) {
                        error(ParameterTypesDiffer);
                    }
                } else if (sym() != Ident) {
                    error(ExpectedIdentifier);
                } else {
                    const int k = FindIdent(scanner_.ident);
                    NextSymbol();
                    if (k != 0) {
                        const IdentEntry v = entry(k);
                        if (v.kind != VariableKind) {
                            error(ExpectedVariable);
                        }
                        Item x{v.type, v.ref};
                        code_.EmitOpXY(v.isValue ? LoadAddress : LoadValue, v.level, v.address);
                        if (selectorStartSymbols.contains(sym())) {
                            selector(argumentStops, x);
                        }
                        if (x.type != p.type || x.ref != p.ref) {
                            error(ParameterTypesDiffer);
                        }
                    }
                }
            }
            CheckSymbol({Comma, RightParen}, stops, IncorrectSymbol);
        } while (sym() == Comma);
        skipIf(RightParen, ExpectedRightParen);
    }
    // Fewer arguments than parameters, including none when the parentheses are missing, is also
    // reported here.
    if (parameter < lastParam) {
        error(ParameterCountDiffers);
    }
    code_.EmitOpY(Call, blockOf(block).paramSize - 1);
    // A routine declared at a lower level than the caller gets UpdateDisplay after the call, with
    // the callee's level and then the caller's.
    if (entry(routine).level < level_) {
        code_.EmitOpXY(UpdateDisplay, entry(routine).level, level_);
    }
}

Item Compilation::standardFunction(SymbolSet stops, int n) {
    using enum StdFunction;
    const auto f = static_cast<StdFunction>(n);
    // Parameterless functions accept optional empty parentheses. Other functions still go on
    // parsing their argument after reporting a missing `(`.
    const bool opened = sym() == LeftParen;
    if (opened) {
        NextSymbol();
    }
    if (isParameterlessFunction(n)) {
        code_.EmitOpY(StandardFunction, n);
        if (opened) {
            skipIf(RightParen, ExpectedRightParen);
        }
        // The function numbers from Dead to AllyAlive, and from HaveShield upward, give Booleans.
        // The remaining parameterless ones give integers.
        const bool boolean =
            (n >= number(Dead) && n <= number(AllyAlive)) || n >= number(HaveShield);
        return Item{boolean ? BoolType : IntType, 0};
    }
    if (!opened) {
        error(ExpectedLeftParen);
    }

    Item result;
    // The functions numbered up to Arctan, and Random, take one argument, which is checked by the
    // switch below.
    if (n <= number(Arctan) || f == Random) {
        const Item x = expression(stops + SymbolSet{RightParen});
        const bool integer = x.type == IntType;
        const bool numeric = integer || x.type == RealType;
        const bool ordinal = integer || x.type == BoolType || x.type == CharType;
        bool allowed = false;
        bool toReal = false;
        int emitted = n;
        switch (f) {
        case Abs:
        case Sqr:
            allowed = numeric;
            result.type = x.type;
            if (x.type == RealType) {
                // The real forms of Abs and Sqr are numbered one above the integer forms.
                emitted = n + 1; // AbsReal, SqrReal
            }
            break;
        case Odd:
            allowed = integer;
            result.type = BoolType;
            break;
        case Chr:
            allowed = integer;
            result.type = CharType;
            break;
        case Ord:
            allowed = ordinal;
            result.type = IntType;
            break;
        case Succ:
        case Pred:
            allowed = ordinal;
            result.type = x.type;
            break;
        case Round:
        case Trunc:
            allowed = numeric;
            // An integer argument to Round or Trunc is floated first, so the function always
            // receives a real.
            toReal = integer;
            result.type = IntType;
            break;
        case Random:
            allowed = integer;
            result.type = x.type;
            break;
        default: // SIN, COS, EXP, LN, SQRT, ARCTAN
            allowed = numeric;
            toReal = integer;
            result.type = RealType;
            break;
        }
        if (allowed) {
            if (toReal) {
                code_.EmitOpY(Float, kTopEntry);
            }
            code_.EmitOpY(StandardFunction, emitted);
        } else if (x.type != NoType) {
            error(StandardArgumentType);
        }
    } else if (f == Distance || f == AngleTo || f == Scan) {
        // Distance takes four arguments, and AngleTo and Scan take two. Any argument that is not
        // an integer gets Round applied instead of a type error.
        const int count = f == Distance ? 4 : 2;
        for (int k = 1; k <= count; ++k) {
            const Item x = expression(stops + SymbolSet{RightParen, Comma});
            if (x.type != IntType) {
                code_.EmitOpY(StandardFunction, number(Round));
            }
            if (k < count) {
                // A missing comma between arguments is reported as a wrong parameter count.
                skipIf(Comma, ParameterCountDiffers);
            }
        }
        code_.EmitOpY(StandardFunction, n);
        result.type = IntType;
    } else { // EOF, EOLN: the robot language has no files
        error(UndefinedIdentifier);
        result.type = BoolType;
    }
    // For functions with arguments, the closing parenthesis is expected even when the opening one
    // was missing.
    skipIf(RightParen, ExpectedRightParen);
    return result;
}

// The operation is emitted only when both operands have the required type. The error is reported
// only if neither side is already NoType, and then `x` becomes NoType.
void Compilation::operation(Item& x, const Item& y, TypeCode operands, Operation op, Error n) {
    if (x.type == operands && y.type == operands) {
        code_.EmitOp(op);
        return;
    }
    if (x.type != NoType && y.type != NoType) {
        error(n);
    }
    x.type = NoType;
}

TypeCode Compilation::resultType(TypeCode a, TypeCode b) {
    // This check comes before the NoType test, so a non-arithmetic operand is reported even when
    // the other side is already NoType.
    if (a > RealType || b > RealType) {
        error(IllegalArithmeticType);
        return NoType;
    }
    if (a == NoType || b == NoType) {
        return NoType;
    }
    if (a == IntType && b == IntType) {
        return IntType;
    }
    // For `i * 2.5`, the left integer is below the top, so `Float(kEntryBelowTop)` is emitted and
    // the result is RealType.
    if (a == IntType) {
        code_.EmitOpY(Float, kEntryBelowTop);
    } else if (b == IntType) {
        code_.EmitOpY(Float, kTopEntry);
    }
    return RealType;
}

} // namespace compiler
