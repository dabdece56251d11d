// Expressions and type rules: factors, terms, simple expressions and relations, selectors, calls
// of declared routines and of the standard functions.

#include "compiler/compilation.h"

namespace compiler {

using enum Symbol;
using enum TypeCode;
using enum IdentKind;

namespace {

constexpr SymbolSet kRelations{Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual};

// The comparison operations are numbered =, <>, <, <=, >, >= from their first.
int relationOffset(Symbol s) {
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

constexpr int kIntComparison = 45;
constexpr int kRealComparison = 39;
constexpr int kRound = 9; // the standard function that makes an integer argument of any value

} // namespace

Compilation::NestingGuard::NestingGuard(Compilation& c) : compilation_(c) {
    if (++compilation_.nesting_ > kMaxNesting)
        compilation_.report_.FatalTableOverflow(TableId::Levels);
}

Item Compilation::expression(SymbolSet stops) {
    Item x = simpleExpression(stops + kRelations);
    if (!kRelations.contains(sym()))
        return x;
    const Symbol op = sym();
    NextSymbol();
    Item y = simpleExpression(stops);
    if (isOrdinal(x.type) && x.type == y.type) {
        code_.EmitOp(kIntComparison + relationOffset(op));
    } else {
        if (x.type == IntType) {
            code_.EmitOpY(26, 1);
            x.type = RealType;
        } else if (y.type == IntType) {
            code_.EmitOpY(26, 0);
            y.type = RealType;
        }
        if (x.type == RealType && y.type == RealType)
            code_.EmitOp(kRealComparison + relationOffset(op));
        else
            error(35);
    }
    return Item{BoolType, 0};
}

Item Compilation::simpleExpression(SymbolSet stops) {
    const SymbolSet adding{Plus, Minus, OrSym};
    Item x;
    if (sym() == Plus || sym() == Minus) {
        const Symbol sign = sym();
        NextSymbol();
        x = term(stops + SymbolSet{Plus, Minus});
        if (x.type > RealType)
            error(33);
        else if (sign == Minus)
            code_.EmitOp(36);
    } else {
        x = term(stops + adding);
    }
    while (adding.contains(sym())) {
        const Symbol op = sym();
        NextSymbol();
        const Item y = term(stops + adding);
        if (op == OrSym) {
            operation(x, y, BoolType, 51, 32);
        } else {
            x.type = resultType(x.type, y.type);
            if (x.type == IntType)
                code_.EmitOp(op == Plus ? 52 : 53);
            else if (x.type == RealType)
                code_.EmitOp(op == Plus ? 54 : 55);
        }
    }
    return x;
}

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
            if (x.type == IntType)
                code_.EmitOp(57);
            else if (x.type == RealType)
                code_.EmitOp(60);
            break;
        case RealDiv:
            if (x.type == IntType) {
                code_.EmitOpY(26, 1);
                x.type = RealType;
            }
            if (y.type == IntType) {
                code_.EmitOpY(26, 0);
                y.type = RealType;
            }
            operation(x, y, RealType, 61, 33);
            break;
        case IntDiv:
        case IntMod:
            operation(x, y, IntType, op == IntDiv ? 58 : 59, 34);
            break;
        default: // AND
            operation(x, y, BoolType, 56, 32);
            break;
        }
    }
    return x;
}

Item Compilation::factor(SymbolSet stops) {
    const NestingGuard guard(*this);
    Item item;
    CheckSymbol(factorStartSymbols, stops, 58);
    while (factorStartSymbols.contains(sym())) {
        switch (sym()) {
        case Ident: {
            const int i = FindIdent(scanner_.ident);
            NextSymbol();
            const IdentEntry e = entry(i);
            switch (e.kind) {
            case ConstantKind:
                item = Item{e.type, 0};
                code_.EmitOpY(e.type == RealType ? 25 : 24, e.address);
                break;
            case VariableKind:
                item = Item{e.type, e.ref};
                if (selectorStartSymbols.contains(sym())) {
                    code_.EmitOpXY(e.isValue ? 0 : 1, e.level, e.address);
                    selector(stops, item);
                    if (isSimple(item.type))
                        code_.EmitOp(34);
                } else if (isSimple(item.type)) {
                    code_.EmitOpXY(e.isValue ? 1 : 2, e.level, e.address);
                } else {
                    code_.EmitOpXY(e.isValue ? 0 : 1, e.level, e.address);
                }
                break;
            case TypeKind:
            case ProcedureKind:
                error(44);
                break;
            case FunctionKind:
                item = Item{e.type, 0};
                if (e.level != 0)
                    call(stops, i);
                else
                    item = standardFunction(stops, e.address);
                break;
            }
            break;
        }
        case IntConst:
        case CharConst:
            item = Item{sym() == IntConst ? IntType : CharType, 0};
            code_.EmitOpY(24, scanner_.intValue);
            NextSymbol();
            break;
        case RealConst:
            item = Item{RealType, 0};
            code_.EmitOpY(25, tables_.storeReal(report_, scanner_.realValue));
            NextSymbol();
            break;
        case LeftParen:
            NextSymbol();
            item = expression(stops + SymbolSet{RightParen});
            skipIf(RightParen, 4);
            break;
        default: // NOT
            NextSymbol();
            item = factor(stops);
            if (item.type == BoolType)
                code_.EmitOp(35);
            else if (item.type != NoType)
                error(32);
            break;
        }
        CheckSymbol(stops, factorStartSymbols, 6);
    }
    return item;
}

void Compilation::selector(SymbolSet stops, Item& item) {
    do {
        if (sym() == Period) {
            NextSymbol();
            if (sym() != Ident) {
                error(2);
                continue;
            }
            if (item.type != RecordType) {
                error(31);
            } else {
                const int j = tables_.searchBlock(item.ref, scanner_.ident);
                if (j == 0)
                    error(0);
                const IdentEntry& field = entry(j);
                item = Item{field.type, field.ref};
                if (field.address != 0)
                    code_.EmitOpY(9, field.address);
            }
            NextSymbol();
        } else {
            if (sym() != LeftBracket)
                error(11);
            do {
                NextSymbol();
                const Item index = expression(stops + SymbolSet{Comma, RightBracket});
                if (item.type != ArrayType) {
                    error(28);
                } else {
                    const ArrayEntry& a = arrayOf(item.ref);
                    if (a.indexType != index.type)
                        error(26);
                    else
                        code_.EmitOpY(a.elemSize == 1 ? 20 : 21, item.ref);
                    item = Item{a.elemType, a.elemRef};
                }
            } while (sym() == Comma);
            skipIfOrStandIn(RightBracket, {RightParen}, 12);
        }
    } while (selectorStartSymbols.contains(sym()));
    CheckSymbol(stops, {}, 6);
}

void Compilation::call(SymbolSet stops, int routine) {
    code_.EmitOpY(18, routine);
    const int block = entry(routine).ref;
    const int lastParam = blockOf(block).lastParam;
    int parameter = routine;
    if (sym() == LeftParen) {
        const SymbolSet argumentStops = stops + SymbolSet{Comma, Colon, RightParen};
        do {
            NextSymbol();
            if (parameter >= lastParam) {
                error(39);
            } else {
                const IdentEntry p = entry(++parameter);
                if (p.isValue) {
                    const Item x = expression(argumentStops);
                    if (x.type == p.type) {
                        if (x.ref != p.ref)
                            error(36);
                        else if (x.type == ArrayType)
                            code_.EmitOpY(22, arrayOf(x.ref).size);
                        else if (x.type == RecordType)
                            code_.EmitOpY(22, blockOf(x.ref).varSize);
                    } else if (x.type == IntType && p.type == RealType) {
                        code_.EmitOpY(26, 0);
                    } else if (x.type != NoType) {
                        error(36);
                    }
                } else if (sym() != Ident) {
                    error(2);
                } else {
                    const int k = FindIdent(scanner_.ident);
                    NextSymbol();
                    if (k != 0) {
                        const IdentEntry v = entry(k);
                        if (v.kind != VariableKind)
                            error(37);
                        Item x{v.type, v.ref};
                        code_.EmitOpXY(v.isValue ? 0 : 1, v.level, v.address);
                        if (selectorStartSymbols.contains(sym()))
                            selector(argumentStops, x);
                        if (x.type != p.type || x.ref != p.ref)
                            error(36);
                    }
                }
            }
            CheckSymbol({Comma, RightParen}, stops, 6);
        } while (sym() == Comma);
        skipIf(RightParen, 4);
    }
    if (parameter < lastParam)
        error(39);
    code_.EmitOpY(19, blockOf(block).paramSize - 1);
    if (entry(routine).level < level_)
        code_.EmitOpXY(3, entry(routine).level, level_);
}

Item Compilation::standardFunction(SymbolSet stops, int n) {
    const bool opened = sym() == LeftParen;
    if (opened)
        NextSymbol();
    if (isParameterlessFunction(n)) {
        code_.EmitOpY(8, n);
        if (opened)
            skipIf(RightParen, 4);
        const bool boolean = (n >= 39 && n <= 45) || n >= 67;
        return Item{boolean ? BoolType : IntType, 0};
    }
    if (!opened)
        error(9);

    Item result;
    if (n <= 16 || n == 19) {
        const Item x = expression(stops + SymbolSet{RightParen});
        const bool integer = x.type == IntType;
        const bool numeric = integer || x.type == RealType;
        const bool ordinal = integer || x.type == BoolType || x.type == CharType;
        bool allowed = false;
        bool toReal = false;
        int number = n;
        switch (n) {
        case 0:
        case 2: // ABS, SQR
            allowed = numeric;
            result.type = x.type;
            if (x.type == RealType)
                number = n + 1;
            break;
        case 4: // ODD
            allowed = integer;
            result.type = BoolType;
            break;
        case 5: // CHR
            allowed = integer;
            result.type = CharType;
            break;
        case 6: // ORD
            allowed = ordinal;
            result.type = IntType;
            break;
        case 7:
        case 8: // SUCC, PRED
            allowed = ordinal;
            result.type = x.type;
            break;
        case 9:
        case 10: // ROUND, TRUNC
            allowed = numeric;
            toReal = integer;
            result.type = IntType;
            break;
        case 19: // RANDOM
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
            if (toReal)
                code_.EmitOpY(26, 0);
            code_.EmitOpY(8, number);
        } else if (x.type != NoType) {
            error(48);
        }
    } else if (n == 21 || n == 46 || n == 47) { // DISTANCE, ANGLE_TO, SCAN
        const int count = n == 21 ? 4 : 2;
        for (int k = 1; k <= count; ++k) {
            const Item x = expression(stops + SymbolSet{RightParen, Comma});
            if (x.type != IntType)
                code_.EmitOpY(8, kRound);
            if (k < count)
                skipIf(Comma, 39);
        }
        code_.EmitOpY(8, n);
        result.type = IntType;
    } else { // EOF, EOLN: the robot language has no files
        error(0);
        result.type = BoolType;
    }
    skipIf(RightParen, 4);
    return result;
}

void Compilation::operation(Item& x, const Item& y, TypeCode operands, int op, int n) {
    if (x.type == operands && y.type == operands) {
        code_.EmitOp(op);
        return;
    }
    if (x.type != NoType && y.type != NoType)
        error(n);
    x.type = NoType;
}

TypeCode Compilation::resultType(TypeCode a, TypeCode b) {
    if (a > RealType || b > RealType) {
        error(33);
        return NoType;
    }
    if (a == NoType || b == NoType)
        return NoType;
    if (a == IntType && b == IntType)
        return IntType;
    if (a == IntType) {
        code_.EmitOpY(26, 1);
    } else if (b == IntType) {
        code_.EmitOpY(26, 0);
    }
    return RealType;
}

} // namespace compiler
