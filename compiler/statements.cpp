// Statements: assignments, calls, the robot's standard procedures, compound and concurrent
// blocks, IF, CASE, WHILE, REPEAT and FOR, with their jumps completed as their targets become
// known.

#include <array>

#include "compiler/compilation.h"

namespace compiler {

using enum Symbol;
using enum TypeCode;
using enum IdentKind;

void Compilation::requireBoolean(const Item& item) {
    if (item.type != BoolType && item.type != NoType)
        error(17);
}

void Compilation::statement(SymbolSet stops) {
    const NestingGuard guard(*this);
    switch (sym()) {
    case Ident: {
        const int i = FindIdent(scanner_.ident);
        NextSymbol();
        if (i == 0)
            break;
        const IdentEntry e = entry(i);
        switch (e.kind) {
        case ConstantKind:
        case TypeKind:
            error(45);
            break;
        case VariableKind:
            assignment(stops, e, e.level, e.address);
            break;
        case ProcedureKind:
            if (e.level != 0)
                call(stops, i);
            else
                standardProcedure(stops, e.address);
            break;
        case FunctionKind:
            // The result is cell 0 of the function's frame, one level below its name.
            if (e.ref == tables_.levelDisplay[static_cast<std::size_t>(level_)])
                assignment(stops, e, e.level + 1, 0);
            else
                error(45);
            break;
        }
        break;
    }
    case BeginSym:
        if (scanner_.ident == makeName("COBEGIN")) {
            code_.EmitOp(4);
            compoundStatement(stops);
            code_.EmitOp(5);
        } else {
            compoundStatement(stops);
        }
        break;
    case IfSym:
        ifStatement(stops);
        break;
    case CaseSym:
        caseStatement(stops);
        break;
    case WhileSym:
        whileStatement(stops);
        break;
    case RepeatSym:
        repeatStatement(stops);
        break;
    case ForSym:
        forStatement(stops);
        break;
    default: // the empty statement
        break;
    }
    CheckSymbol(stops, {}, 14);
}

void Compilation::assignment(SymbolSet stops, const IdentEntry& target, int level, int address) {
    Item x{target.type, target.ref};
    code_.EmitOpXY(target.isValue ? 0 : 1, level, address);
    if (selectorStartSymbols.contains(sym()))
        selector(stops + SymbolSet{Becomes, Equal}, x);
    skipIfOrStandIn(Becomes, {Equal}, 51);
    const Item y = expression(stops);
    if (x.type == y.type) {
        if (isSimple(x.type))
            code_.EmitOp(38);
        else if (x.ref != y.ref)
            error(46);
        else if (x.type == ArrayType)
            code_.EmitOpY(23, arrayOf(x.ref).size);
        else
            code_.EmitOpY(23, blockOf(x.ref).varSize);
    } else if (x.type == RealType && y.type == IntType) {
        code_.EmitOpY(26, 0);
        code_.EmitOp(38);
    } else if (x.type != NoType && y.type != NoType) {
        error(46);
    }
}

void Compilation::compoundStatement(SymbolSet stops) {
    const SymbolSet inner = SymbolSet{Semicolon, EndSym} + stops;
    NextSymbol();
    statement(inner);
    while (sym() == Semicolon || statementStartSymbols.contains(sym())) {
        skipIf(Semicolon, 14);
        statement(inner);
    }
    skipIf(EndSym, 57);
}

void Compilation::ifStatement(SymbolSet stops) {
    NextSymbol();
    requireBoolean(expression(stops + SymbolSet{ThenSym, DoSym}));
    const int toElse = code_.counter();
    code_.EmitOp(11);
    skipIfOrStandIn(ThenSym, {DoSym}, 52);
    statement(stops + SymbolSet{ElseSym});
    if (sym() == ElseSym) {
        NextSymbol();
        const int pastElse = code_.counter();
        code_.EmitOp(10);
        code_.fixUp(toElse);
        statement(stops);
        code_.fixUp(pastElse);
    } else {
        code_.fixUp(toElse);
    }
}

void Compilation::caseStatement(SymbolSet stops) {
    struct Label {
        std::int32_t value;
        int address;
    };
    std::array<Label, kCaseLabelCount> labels{};
    int labelCount = 0;
    std::array<int, kCaseLabelCount> exits{};
    int exitCount = 0;

    NextSymbol();
    const Item selectorItem = expression(stops + SymbolSet{OfSym, Comma, Colon});
    if (!isOrdinal(selectorItem.type))
        error(23);
    const int switchAt = code_.counter();
    code_.EmitOp(12);
    skipIf(OfSym, 8);

    const auto caseLabel = [&] {
        const ConstantValue c = constant(stops + SymbolSet{Comma, Colon});
        if (c.type != selectorItem.type) {
            error(47);
            return;
        }
        if (labelCount == kCaseLabelCount)
            report_.FatalTableOverflow(TableId::Code);
        labels[static_cast<std::size_t>(labelCount++)] = Label{c.value, code_.counter()};
        for (int k = 0; k < labelCount - 1; ++k) {
            if (labels[static_cast<std::size_t>(k)].value == c.value) {
                error(1);
                break;
            }
        }
    };
    const auto alternative = [&] {
        if (!constStartSymbols.contains(sym()))
            return;
        caseLabel();
        while (sym() == Comma) {
            NextSymbol();
            caseLabel();
        }
        skipIf(Colon, 5);
        statement(SymbolSet{Semicolon, EndSym} + stops);
        // Alternatives whose labels were all refused hold no label but still need an exit.
        if (exitCount == kCaseLabelCount)
            report_.FatalTableOverflow(TableId::Code);
        exits[static_cast<std::size_t>(exitCount++)] = code_.counter();
        code_.EmitOp(10);
    };

    alternative();
    while (sym() == Semicolon) {
        NextSymbol();
        alternative();
    }
    code_.fixUp(switchAt);
    for (int k = 0; k < labelCount; ++k) {
        code_.EmitOpY(13, labels[static_cast<std::size_t>(k)].value);
        code_.EmitOpY(13, labels[static_cast<std::size_t>(k)].address);
    }
    code_.EmitOpY(10, 0);
    for (int k = 0; k < exitCount; ++k)
        code_.fixUp(exits[static_cast<std::size_t>(k)]);
    skipIf(EndSym, 57);
}

void Compilation::whileStatement(SymbolSet stops) {
    NextSymbol();
    const int loopStart = code_.counter();
    requireBoolean(expression(stops + SymbolSet{DoSym}));
    const int exit = code_.counter();
    code_.EmitOp(11);
    skipIf(DoSym, 54);
    statement(stops);
    code_.EmitOpY(10, loopStart);
    code_.fixUp(exit);
}

void Compilation::repeatStatement(SymbolSet stops) {
    const SymbolSet inner = SymbolSet{Semicolon, UntilSym} + stops;
    const int loopStart = code_.counter();
    NextSymbol();
    statement(inner);
    while (sym() == Semicolon || statementStartSymbols.contains(sym())) {
        skipIf(Semicolon, 14);
        statement(inner);
    }
    if (sym() == UntilSym) {
        NextSymbol();
        requireBoolean(expression(stops));
        code_.EmitOpY(11, loopStart);
    } else {
        error(53);
    }
}

void Compilation::forStatement(SymbolSet stops) {
    NextSymbol();
    TypeCode controlType = IntType;
    if (sym() == Ident) {
        const int i = FindIdent(scanner_.ident);
        NextSymbol();
        if (i != 0) {
            const IdentEntry e = entry(i);
            if (e.kind == VariableKind) {
                controlType = e.type;
                if (!e.isValue)
                    error(37);
                else
                    code_.EmitOpXY(0, e.level, e.address);
                if (!isOrdinal(controlType))
                    error(18);
            } else {
                error(37);
            }
        }
    } else {
        SkipUntil(SymbolSet{Becomes, ToSym, DowntoSym, DoSym} + stops, 2);
    }

    if (sym() == Becomes) {
        NextSymbol();
        if (expression(SymbolSet{ToSym, DowntoSym, DoSym} + stops).type != controlType)
            error(19);
    } else {
        SkipUntil(SymbolSet{ToSym, DowntoSym, DoSym} + stops, 51);
    }

    int head = 14; // up; 16 down; the tail is one more
    if (sym() == ToSym || sym() == DowntoSym) {
        if (sym() == DowntoSym)
            head = 16;
        NextSymbol();
        if (expression(SymbolSet{DoSym} + stops).type != controlType)
            error(19);
    } else {
        SkipUntil(SymbolSet{DoSym} + stops, 55);
    }

    const int headAt = code_.counter();
    code_.EmitOp(head);
    skipIf(DoSym, 54);
    const int bodyStart = code_.counter();
    statement(stops);
    code_.EmitOpY(head + 1, bodyStart);
    code_.fixUp(headAt);
}

void Compilation::standardProcedure(SymbolSet stops, int n) {
    if (n >= 1 && n <= 7) { // READ ... CLRSCR have no meaning for a robot
        error(0);
        return;
    }
    const int op = n + 57;
    if (n != 10 && n != 11) {
        if (n >= 8 && n <= 20)
            code_.EmitOp(op);
        return;
    }
    // DRIVE and CANNON: two integer arguments, rounded when they are not integers.
    if (sym() != LeftParen) {
        error(9);
        return;
    }
    NextSymbol();
    const auto argument = [&] {
        if (expression(stops + SymbolSet{RightParen, Comma}).type != IntType)
            code_.EmitOpY(8, 9);
    };
    argument();
    skipIf(Comma, 39);
    argument();
    code_.EmitOp(op);
    skipIf(RightParen, 4);
}

} // namespace compiler
