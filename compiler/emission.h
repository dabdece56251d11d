#pragma once
// The code table: the instructions of the stack machine that the compiler emits, in order.

#include <array>
#include <cstdint>
#include <span>

#include "compiler/tables.h"

namespace compiler {

class Report;

// The operations of the stack machine, numbered as emitted. The robot procedures' operations are
// their procedure number plus 57.
enum class Operation : std::uint8_t {
    LoadAddress = 0,   // x level, y cell offset
    LoadValue = 1,     // x level, y cell offset
    LoadIndirect = 2,  // x level, y cell offset of a VAR parameter
    UpdateDisplay = 3, // x callee's level, y caller's level
    Cobegin = 4,
    Coend = 5,
    StandardFunction = 8, // y function number (StdFunction)
    AddOffset = 9,        // y field offset
    Jump = 10,            // y target
    JumpIfFalse = 11,     // y target
    CaseSwitch = 12,      // y address of the case table
    CaseEntry = 13,       // y label value or alternative address
    ForUpHead = 14,       // y exit address
    ForUpTail = 15,       // y body start
    ForDownHead = 16,     // y exit address
    ForDownTail = 17,     // y body start
    MarkStack = 18,       // y callee's identifier entry
    Call = 19,            // y callee block's paramSize - 1
    IndexSingleCell = 20, // y array number (element size 1)
    Index = 21,           // y array number
    LoadBlock = 22,       // y size in cells
    CopyBlock = 23,       // y size in cells
    LoadLiteral = 24,     // y value
    LoadReal = 25,        // y RealTable number
    Float = 26,           // y kTopEntry or kEntryBelowTop
    Halt = 31,
    ExitProcedure = 32,
    ExitFunction = 33,
    LoadValueAtAddress = 34,
    Not = 35,
    Negate = 36,
    Store = 38,
    RealEqual = 39,
    RealNotEqual = 40,
    RealLess = 41,
    RealLessEqual = 42,
    RealGreater = 43,
    RealGreaterEqual = 44,
    IntEqual = 45,
    IntNotEqual = 46,
    IntLess = 47,
    IntLessEqual = 48,
    IntGreater = 49,
    IntGreaterEqual = 50,
    Or = 51,
    AddIntegers = 52,
    SubtractIntegers = 53,
    AddReals = 54,
    SubtractReals = 55,
    And = 56,
    MultiplyIntegers = 57,
    IntegerDivide = 58,
    Modulo = 59,
    MultiplyReals = 60,
    DivideReals = 61,
    XxInit = 65,
    XxUpdate = 66,
    Drive = 67,
    Cannon = 68,
    XxFinal = 69,
    RaiseShield = 70,
    LowerShield = 71,
    RaiseCloak = 72,
    LowerCloak = 73,
    MakeRepair = 74,
    StopRepair = 75,
    PlaceBomb = 76,
    Detonate = 77,
};
// Float's operand: the stack entry it makes a real.
inline constexpr int kTopEntry = 0;
inline constexpr int kEntryBelowTop = 1;

inline constexpr int kRobotProcedureOffset = 57;
constexpr Operation robotProcedureOperation(int procedureNumber) {
    return static_cast<Operation>(procedureNumber + kRobotProcedureOffset);
}

struct Instruction {
    Operation op = Operation::LoadAddress;
    std::uint8_t x = 0;
    std::int16_t y = 0;
    bool operator==(const Instruction&) const = default;
};

class CodeTable {
  public:
    explicit CodeTable(Report& report) : report_(report) {}

    // The number of the next instruction: the code address of whatever is emitted next.
    int counter() const { return counter_; }
    std::span<const Instruction> instructions() const {
        return {table_.data(), std::size_t(counter_)};
    }

    // Each stops the compile with "CODE" when 4000 instructions are stored.
    void EmitOp(Operation op);
    void EmitOpY(Operation op, long y);
    void EmitOpXY(Operation op, int x, long y);
    // Completes the forward jump at `at`: its target becomes the code counter.
    void fixUp(int at);

    // The robot source line that instructions emitted from now on come from.
    void setSourceLine(int line) { sourceLine_ = line; }
    // The robot source line of each instruction, by code address.
    std::span<const std::int32_t> sourceLines() const {
        return {lines_.data(), std::size_t(counter_)};
    }

  private:
    Report& report_;
    std::array<Instruction, kCodeSize> table_{};
    int counter_ = 0;
    std::array<std::int32_t, kCodeSize> lines_{};
    std::int32_t sourceLine_ = 0;
};

} // namespace compiler
