/*
 * Declares what the compiler tests share. compile turns a robot text into a CompileRun, whose
 * tables, code, identifier lookup and routine bodies the tests inspect. The constexpr helpers
 * build the Instruction values those bodies are compared with. ErrorCase pairs a text with the
 * error numbers it must produce, for the parameterized error suites. The PrintTo overloads let
 * gtest show instructions and errors when a comparison fails.
 */
#pragma once
// Compiling small robot texts in memory and looking at what came out.

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compilation.h"
#include "compiler/memory_io.h"
#include "tests/support/case_name.h"

namespace compiler::testing {

// Owns the io and the Compilation that ran over it. tables(), code(), ident() and body() all go
// through compilation, so they need that pointer set, as compile() does before returning.
struct CompileRun {
    explicit CompileRun(std::string robotText) : io(std::move(robotText)) {}

    MemoryCompileIo io;
    // Null until compile() makes it.
    std::unique_ptr<Compilation> compilation;
    CompileOutcome outcome;
    // -1 means no error was reported; line and column start at 1.
    int errorNumber = -1;
    int errorLine = 1;
    int errorColumn = 1;

    const Tables& tables() const { return compilation->tables(); }
    // A std::span is a view, so the instructions it shows belong to the compilation and are usable
    // only while this run exists.
    std::span<const Instruction> code() const { return compilation->code().instructions(); }
    std::vector<int> errorNumbers() const;
    // The entry of a program identifier (declared at level 1 or deeper), searched from the top.
    const IdentEntry& ident(std::string_view name) const;
    // The code of a routine's body: from its address to its exit instruction, exclusive.
    std::vector<Instruction> body(std::string_view routine) const;
};

// Compiles the text under the name ROBOT.CV. A text with errors still returns a run, whose errors
// are in io.errors.
std::unique_ptr<CompileRun> compile(std::string robotText);

// A robot procedure R with the given declarations and statements.
std::string robot(std::string_view declarations, std::string_view statements);

// A robot text and the errors it must give, in the order reported.
struct ErrorCase {
    std::string_view name;
    std::string_view text;
    std::vector<int> errors;
};

using test_support::CaseName;

// Instructions as the tests write them, named after their operations.
constexpr Instruction instruction(Operation o, int x = 0, int y = 0) {
    // x is narrowed to uint8_t and y to int16_t, so values outside their ranges wrap: x = 300
    // becomes 44 and y = 40000 becomes -25536.
    return Instruction{o, static_cast<std::uint8_t>(x), static_cast<std::int16_t>(y)};
}
// Two-operand helpers put their first argument in x and their second in y, so loadAddress(2, 5)
// means level 2, offset 5.
constexpr Instruction loadAddress(int level, int offset) {
    return instruction(Operation::LoadAddress, level, offset);
}
constexpr Instruction loadValue(int level, int offset) {
    return instruction(Operation::LoadValue, level, offset);
}
constexpr Instruction loadIndirect(int level, int offset) {
    return instruction(Operation::LoadIndirect, level, offset);
}
// Unlike the load helpers, both operands here are levels: the callee's goes in x and the caller's
// in y.
constexpr Instruction updateDisplay(int calleeLevel, int callerLevel) {
    return instruction(Operation::UpdateDisplay, calleeLevel, callerLevel);
}
// This helper and every helper without parameters leave both operands 0.
constexpr Instruction cobegin() {
    return instruction(Operation::Cobegin);
}
constexpr Instruction coend() {
    return instruction(Operation::Coend);
}
// From here on, each one-operand helper puts its argument in y and leaves x at 0, so a jump
// target, table, size or value must fit in int16_t.
constexpr Instruction standardFunction(StdFunction f) {
    return instruction(Operation::StandardFunction, 0, number(f));
}
constexpr Instruction addOffset(int offset) {
    return instruction(Operation::AddOffset, 0, offset);
}
constexpr Instruction jump(int target) {
    return instruction(Operation::Jump, 0, target);
}
constexpr Instruction jumpIfFalse(int target) {
    return instruction(Operation::JumpIfFalse, 0, target);
}
constexpr Instruction caseSwitch(int table) {
    return instruction(Operation::CaseSwitch, 0, table);
}
constexpr Instruction caseEntry(int valueOrAddress) {
    return instruction(Operation::CaseEntry, 0, valueOrAddress);
}
constexpr Instruction forUpHead(int exit) {
    return instruction(Operation::ForUpHead, 0, exit);
}
constexpr Instruction forUpTail(int bodyStart) {
    return instruction(Operation::ForUpTail, 0, bodyStart);
}
constexpr Instruction forDownHead(int exit) {
    return instruction(Operation::ForDownHead, 0, exit);
}
constexpr Instruction forDownTail(int bodyStart) {
    return instruction(Operation::ForDownTail, 0, bodyStart);
}
constexpr Instruction markStack(int routineEntry) {
    return instruction(Operation::MarkStack, 0, routineEntry);
}
constexpr Instruction call(int paramSizeLessOne) {
    return instruction(Operation::Call, 0, paramSizeLessOne);
}
constexpr Instruction indexSingleCell(int array) {
    return instruction(Operation::IndexSingleCell, 0, array);
}
constexpr Instruction index(int array) {
    return instruction(Operation::Index, 0, array);
}
constexpr Instruction loadBlock(int size) {
    return instruction(Operation::LoadBlock, 0, size);
}
constexpr Instruction copyBlock(int size) {
    return instruction(Operation::CopyBlock, 0, size);
}
constexpr Instruction literal(int value) {
    return instruction(Operation::LoadLiteral, 0, value);
}
constexpr Instruction loadReal(int realNumber) {
    return instruction(Operation::LoadReal, 0, realNumber);
}
// Float: 0 converts the top entry, 1 the one below it.
constexpr Instruction toReal(int entry) {
    return instruction(Operation::Float, 0, entry);
}
constexpr Instruction xxInit() {
    return instruction(Operation::XxInit);
}
constexpr Instruction xxUpdate() {
    return instruction(Operation::XxUpdate);
}
constexpr Instruction drive() {
    return instruction(Operation::Drive);
}
constexpr Instruction cannon() {
    return instruction(Operation::Cannon);
}
constexpr Instruction xxFinal() {
    return instruction(Operation::XxFinal);
}
constexpr Instruction raiseShield() {
    return instruction(Operation::RaiseShield);
}
constexpr Instruction lowerShield() {
    return instruction(Operation::LowerShield);
}
constexpr Instruction raiseCloak() {
    return instruction(Operation::RaiseCloak);
}
constexpr Instruction lowerCloak() {
    return instruction(Operation::LowerCloak);
}
constexpr Instruction makeRepair() {
    return instruction(Operation::MakeRepair);
}
constexpr Instruction stopRepair() {
    return instruction(Operation::StopRepair);
}
constexpr Instruction placeBomb() {
    return instruction(Operation::PlaceBomb);
}
constexpr Instruction detonate() {
    return instruction(Operation::Detonate);
}
constexpr Instruction halt() {
    return instruction(Operation::Halt);
}
constexpr Instruction exitProcedure() {
    return instruction(Operation::ExitProcedure);
}
constexpr Instruction exitFunction() {
    return instruction(Operation::ExitFunction);
}
constexpr Instruction loadValueAtAddress() {
    return instruction(Operation::LoadValueAtAddress);
}
// The names logicalNot, logicalOr and logicalAnd are used because not, or and and are reserved
// alternative tokens in C++ and cannot name functions.
constexpr Instruction logicalNot() {
    return instruction(Operation::Not);
}
constexpr Instruction negate() {
    return instruction(Operation::Negate);
}
constexpr Instruction store() {
    return instruction(Operation::Store);
}
constexpr Instruction realEqual() {
    return instruction(Operation::RealEqual);
}
constexpr Instruction realNotEqual() {
    return instruction(Operation::RealNotEqual);
}
constexpr Instruction realLess() {
    return instruction(Operation::RealLess);
}
constexpr Instruction realLessEqual() {
    return instruction(Operation::RealLessEqual);
}
constexpr Instruction realGreater() {
    return instruction(Operation::RealGreater);
}
constexpr Instruction realGreaterEqual() {
    return instruction(Operation::RealGreaterEqual);
}
constexpr Instruction intEqual() {
    return instruction(Operation::IntEqual);
}
constexpr Instruction intNotEqual() {
    return instruction(Operation::IntNotEqual);
}
constexpr Instruction intLess() {
    return instruction(Operation::IntLess);
}
constexpr Instruction intLessEqual() {
    return instruction(Operation::IntLessEqual);
}
constexpr Instruction intGreater() {
    return instruction(Operation::IntGreater);
}
constexpr Instruction intGreaterEqual() {
    return instruction(Operation::IntGreaterEqual);
}
constexpr Instruction logicalOr() {
    return instruction(Operation::Or);
}
constexpr Instruction addIntegers() {
    return instruction(Operation::AddIntegers);
}
constexpr Instruction subtractIntegers() {
    return instruction(Operation::SubtractIntegers);
}
constexpr Instruction addReals() {
    return instruction(Operation::AddReals);
}
constexpr Instruction subtractReals() {
    return instruction(Operation::SubtractReals);
}
constexpr Instruction logicalAnd() {
    return instruction(Operation::And);
}
constexpr Instruction multiplyIntegers() {
    return instruction(Operation::MultiplyIntegers);
}
constexpr Instruction integerDivide() {
    return instruction(Operation::IntegerDivide);
}
constexpr Instruction modulo() {
    return instruction(Operation::Modulo);
}
constexpr Instruction multiplyReals() {
    return instruction(Operation::MultiplyReals);
}
constexpr Instruction divideReals() {
    return instruction(Operation::DivideReals);
}

} // namespace compiler::testing

namespace compiler {
// gtest finds PrintTo by argument-dependent lookup, so these are declared in namespace compiler
// rather than compiler::testing, where they would be missed.
void PrintTo(const Instruction& i, std::ostream* os);
void PrintTo(const ReportedError& e, std::ostream* os);
} // namespace compiler
