// Statements: assignments, calls, the robot's standard procedures, compound and concurrent
// blocks, IF, CASE, WHILE, REPEAT and FOR, with their jumps completed as their targets become
// known.

#include <array>

#include "compiler/compilation.h"

namespace compiler {

using enum Symbol;
using enum TypeCode;
using enum IdentKind;
using enum Error;
using enum Operation;

// NoType is let through, so an expression that has already failed type checking does not cause a
// second error here.
void Compilation::requireBoolean(const Item& item) {
    if (item.type != BoolType && item.type != NoType) {
        error(ExpectedBooleanExpression);
    }
}

// Chooses the form of statement from its first symbol. When the current symbol starts no
// statement, nothing is compiled, which is the empty statement. Every path ends by checking the
// current symbol against stops.
void Compilation::statement(SymbolSet stops) {
    const NestingGuard guard(*this);
    switch (sym()) {
    case Ident: {
        const int i = FindIdent(scanner_.ident);
        NextSymbol();
        // FindIdent gives 0 for a name it does not find, and then no code is emitted for the
        // statement.
        if (i == 0) {
            break;
        }
        const IdentEntry e = entry(i);
        switch (e.kind) {
        case ConstantKind:
        case TypeKind:
            error(ExpectedVariableOrProcedure);
            break;
        case VariableKind:
            assignment(stops, e, e.level, e.address);
            break;
        case ProcedureKind:
            // Level 0 procedures are the standard ones, whose address holds their number, and they
            // are compiled inline instead of called.
            if (e.level != 0) {
                call(stops, i);
            } else {
                standardProcedure(stops, e.address);
            }
            break;
        case FunctionKind:
            // The result is cell 0 of the function's frame, one level below its name.
            if (e.ref == tables_.LevelDisplay[static_cast<std::size_t>(level_)]) {
                assignment(stops, e, e.level + 1, 0);
            } else {
                error(ExpectedVariableOrProcedure);
            }
            break;
        }
        break;
    }
    case BeginSym:
        // COBEGIN is scanned as BeginSym, so only the identifier text tells it apart from BEGIN;
        // COEND likewise passes as the END that compoundStatement expects.
        if (scanner_.ident == makeName("COBEGIN")) {
            code_.setSourceLine(symbolLine_); // emitted before its keyword is passed
            code_.EmitOp(Cobegin);
            compoundStatement(stops);
            code_.EmitOp(Coend);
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
    // Reports ExpectedSemicolon when the symbol after the statement is not one of stops.
    CheckSymbol(stops, {}, ExpectedSemicolon);
}

// Pushes the target's address, applies any index or field selectors to it, compiles the right-hand
// side, then stores. Simple types are stored as one cell. Arrays and records are copied as a block
// whose size comes from their table entry, and they need the same ref, not just the same type
// code.
void Compilation::assignment(SymbolSet stops, const IdentEntry& target, int level, int address) {
    Item x{target.type, target.ref};
    // When isValue is false the cell's content, rather than the cell itself, is taken as the
    // target's address.
    code_.EmitOpXY(target.isValue ? LoadAddress : LoadValue, level, address);
    if (selectorStartSymbols.contains(sym())) {
        selector(stops + SymbolSet{Becomes, Equal}, x);
    }
    // The selector's stops include Equal so that a '=' written for ':=' is still reached and taken
    // in its place here.
    skipIfOrStandIn(Becomes, {Equal}, ExpectedBecomes);
    const Item y = expression(stops);
    if (x.type == y.type) {
        if (isSimple(x.type)) {
            code_.EmitOp(Store);
        } else if (x.ref != y.ref) {
            error(AssignmentTypesDiffer);
        } else if (x.type == ArrayType) {
            code_.EmitOpY(CopyBlock, arrayOf(x.ref).size);
        } else {
            code_.EmitOpY(CopyBlock, blockOf(x.ref).varSize);
        }
    } else if (x.type == RealType && y.type == IntType) {
        // Converts the integer on top of the stack before the store, so r := 3 stores 3.0 into a
        // real r.
        code_.EmitOpY(Float, kTopEntry);
        code_.EmitOp(Store);
    } else if (x.type != NoType && y.type != NoType) {
        error(AssignmentTypesDiffer);
    }
}

void Compilation::compoundStatement(SymbolSet stops) {
    const SymbolSet inner = SymbolSet{Semicolon, EndSym} + stops;
    NextSymbol();
    statement(inner);
    // A missing semicolon before a keyword that starts a statement is reported, and the statement
    // is still compiled.
    while (sym() == Semicolon || statementStartSymbols.contains(sym())) {
        skipIf(Semicolon, ExpectedSemicolon);
        statement(inner);
    }
    skipIf(EndSym, ExpectedEnd);
}

// The JumpIfFalse target is left open and filled in by fixUp once the end of the THEN part, or of
// the ELSE part, is known. With code at 10 and a THEN part from 11 to 14, the Jump over ELSE is at
// 15, so the false branch is fixed to 16.
void Compilation::ifStatement(SymbolSet stops) {
    NextSymbol();
    requireBoolean(expression(stops + SymbolSet{ThenSym, DoSym}));
    const int toElse = code_.counter();
    code_.EmitOp(JumpIfFalse);
    skipIfOrStandIn(ThenSym, {DoSym}, ExpectedThen);
    statement(stops + SymbolSet{ElseSym});
    if (sym() == ElseSym) {
        NextSymbol();
        const int pastElse = code_.counter();
        // This Jump must be emitted before toElse is fixed, so that the false branch lands after
        // it and not on it.
        code_.EmitOp(Jump);
        code_.fixUp(toElse);
        statement(stops);
        code_.fixUp(pastElse);
    } else {
        code_.fixUp(toElse);
    }
}

// CaseSwitch jumps to a table placed after all the alternatives, and each alternative ends with a
// Jump past that table. Labels whose type differs from the selector are not recorded. A duplicate
// label is still recorded and is reported as MultipleDefinition.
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
    if (!isOrdinal(selectorItem.type)) {
        error(BadCaseType);
    }
    const int switchAt = code_.counter();
    code_.EmitOp(CaseSwitch);
    skipIf(OfSym, ExpectedOf);

    // Every label of one alternative records the same address, because no code is emitted between
    // its labels.
    const auto caseLabel = [&] {
        const ConstantValue c = constant(stops + SymbolSet{Comma, Colon});
        if (c.type != selectorItem.type) {
            error(CaseLabelType);
            return;
        }
        // A label beyond the thirtieth is reported as a full Code table.
        if (labelCount == kCaseLabelCount) {
            report_.FatalTableOverflow(TableId::Code);
        }
        labels[static_cast<std::size_t>(labelCount++)] = Label{c.value, code_.counter()};
        for (int k = 0; k < labelCount - 1; ++k) {
            if (labels[static_cast<std::size_t>(k)].value == c.value) {
                error(MultipleDefinition);
                break;
            }
        }
    };
    const auto alternative = [&] {
        // An alternative that starts with no constant is compiled as nothing, so a semicolon
        // before END is allowed.
        if (!constStartSymbols.contains(sym())) {
            return;
        }
        caseLabel();
        while (sym() == Comma) {
            NextSymbol();
            caseLabel();
        }
        skipIf(Colon, ExpectedColon);
        statement(SymbolSet{Semicolon, EndSym} + stops);
        // Alternatives whose labels were all refused hold no label but still need an exit.
        if (exitCount == kCaseLabelCount) {
            report_.FatalTableOverflow(TableId::Code);
        }
        exits[static_cast<std::size_t>(exitCount++)] = code_.counter();
        code_.EmitOp(Jump);
    };

    alternative();
    while (sym() == Semicolon) {
        NextSymbol();
        alternative();
    }
    // The table holds each label's value followed by its code address, and a Jump with operand 0
    // closes it.
    code_.fixUp(switchAt);
    for (int k = 0; k < labelCount; ++k) {
        code_.EmitOpY(CaseEntry, labels[static_cast<std::size_t>(k)].value);
        code_.EmitOpY(CaseEntry, labels[static_cast<std::size_t>(k)].address);
    }
    code_.EmitOpY(Jump, 0);
    // The exits are fixed only here, so each alternative jumps past the label table as well as
    // past the other alternatives.
    for (int k = 0; k < exitCount; ++k) {
        code_.fixUp(exits[static_cast<std::size_t>(k)]);
    }
    skipIf(EndSym, ExpectedEnd);
}

// The condition is compiled at loopStart and evaluated again on each pass; JumpIfFalse leaves the
// loop, and the trailing Jump returns to the test.
void Compilation::whileStatement(SymbolSet stops) {
    NextSymbol();
    const int loopStart = code_.counter();
    requireBoolean(expression(stops + SymbolSet{DoSym}));
    const int exit = code_.counter();
    code_.EmitOp(JumpIfFalse);
    skipIf(DoSym, ExpectedDo);
    statement(stops);
    code_.EmitOpY(Jump, loopStart);
    code_.fixUp(exit);
}

// The body comes first, and JumpIfFalse goes back to loopStart, so the loop repeats while the
// condition is false. Without UNTIL, no jump back is emitted and the body runs once.
void Compilation::repeatStatement(SymbolSet stops) {
    const SymbolSet inner = SymbolSet{Semicolon, UntilSym} + stops;
    const int loopStart = code_.counter();
    NextSymbol();
    statement(inner);
    while (sym() == Semicolon || statementStartSymbols.contains(sym())) {
        skipIf(Semicolon, ExpectedSemicolon);
        statement(inner);
    }
    if (sym() == UntilSym) {
        NextSymbol();
        requireBoolean(expression(stops));
        code_.EmitOpY(JumpIfFalse, loopStart);
    } else {
        error(ExpectedUntil);
    }
}

// Pushes the control variable's address, then the start and limit values, then emits the loop
// head. The head's target is fixed to just past the tail, and the tail jumps back to the first
// body instruction. Both bounds must have exactly the control variable's type.
void Compilation::forStatement(SymbolSet stops) {
    NextSymbol();
    // IntType stays in force when the control variable is missing or unknown, so the bounds are
    // still checked against something.
    TypeCode controlType = IntType;
    if (sym() == Ident) {
        const int i = FindIdent(scanner_.ident);
        NextSymbol();
        if (i != 0) {
            const IdentEntry e = entry(i);
            if (e.kind == VariableKind) {
                controlType = e.type;
                if (!e.isValue) {
                    error(ExpectedVariable);
                } else {
                    code_.EmitOpXY(LoadAddress, e.level, e.address);
                }
                if (!isOrdinal(controlType)) {
                    error(WrongControlType);
                }
            } else {
                error(ExpectedVariable);
            }
        }
    } else {
        SkipUntil(SymbolSet{Becomes, ToSym, DowntoSym, DoSym} + stops, ExpectedIdentifier);
    }

    if (sym() == Becomes) {
        NextSymbol();
        if (expression(SymbolSet{ToSym, DowntoSym, DoSym} + stops).type != controlType) {
            error(UnmatchedTypes);
        }
    } else {
        SkipUntil(SymbolSet{ToSym, DowntoSym, DoSym} + stops, ExpectedBecomes);
    }

    // ForUpHead is also used when TO and DOWNTO are both missing.
    Operation head = ForUpHead;
    if (sym() == ToSym || sym() == DowntoSym) {
        if (sym() == DowntoSym) {
            head = ForDownHead;
        }
        NextSymbol();
        if (expression(SymbolSet{DoSym} + stops).type != controlType) {
            error(UnmatchedTypes);
        }
    } else {
        SkipUntil(SymbolSet{DoSym} + stops, ExpectedToOrDownto);
    }

    const int headAt = code_.counter();
    code_.EmitOp(head);
    skipIf(DoSym, ExpectedDo);
    const int bodyStart = code_.counter();
    statement(stops);
    code_.EmitOpY(head == ForUpHead ? ForUpTail : ForDownTail, bodyStart);
    code_.fixUp(headAt);
}

// n is the procedure number stored as the entry's address. Numbers 1 to 7 are refused. Other
// operations outside XxInit to Detonate emit nothing. DRIVE and CANNON take two arguments, and
// ROUND is applied to an argument that is not an integer, so DRIVE(90, 2.6) drives with 3.
void Compilation::standardProcedure(SymbolSet stops, int n) {
    if (n >= 1 && n <= 7) { // READ ... CLRSCR have no meaning for a robot
        error(UndefinedIdentifier);
        return;
    }
    const Operation op = robotProcedureOperation(n);
    if (op != Drive && op != Cannon) {
        if (op >= XxInit && op <= Detonate) {
            code_.EmitOp(op);
        }
        return;
    }
    // DRIVE and CANNON: two integer arguments, rounded when they are not integers.
    if (sym() != LeftParen) {
        error(ExpectedLeftParen);
        return;
    }
    NextSymbol();
    const auto argument = [&] {
        if (expression(stops + SymbolSet{RightParen, Comma}).type != IntType) {
            code_.EmitOpY(StandardFunction, number(StdFunction::Round));
        }
    };
    argument();
    // A missing comma is reported as the wrong number of parameters, and the second argument is
    // still compiled.
    skipIf(Comma, ParameterCountDiffers);
    argument();
    code_.EmitOp(op);
    skipIf(RightParen, ExpectedRightParen);
}

} // namespace compiler
