#pragma once
// A robot's code as the robot machine runs it: the compiler's instructions decoded once into a
// compact form (the world's functions told from the machine's own, index bounds and frame sizes
// taken into the instruction), with the real constants, the routines that calls enter, and the
// robot source line of every instruction.

#include <cstdint>
#include <string>
#include <vector>

namespace battle {

// The machine's operations. Most are the compiler's, one for one; the standard functions and
// procedures that the world answers become WorldFunction and WorldProcedure.
enum class Op : std::uint8_t {
    LoadAddress,   // x level, y offset
    LoadValue,     // x level, y offset
    LoadIndirect,  // x level, y offset
    UpdateDisplay, // x callee's level, y caller's level
    Cobegin,
    Coend,
    AddOffset,   // y offset
    Jump,        // y target
    JumpIfFalse, // y target
    CaseSwitch,  // y first case entry
    CaseEntry,   // y label value, then y alternative address
    ForUpHead,   // y exit
    ForUpTail,   // y body start
    ForDownHead, // y exit
    ForDownTail, // y body start
    MarkStack,   // y routine (identifier entry), a frame size in cells
    Call,        // y cells from the frame base to the last argument
    Index,       // y low bound, a high bound, b element size
    LoadBlock,   // y size
    CopyBlock,   // y size
    LoadLiteral, // y value
    LoadReal,    // y real table number
    Float,       // nothing to do: integers and reals are both held as reals
    Halt,
    ExitProcedure,
    ExitFunction,
    LoadValueAtAddress,
    Not,
    Negate,
    Store,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Or,
    AddIntegers,
    SubtractIntegers,
    AddReals,
    SubtractReals,
    And,
    MultiplyIntegers,
    IntegerDivide,
    Modulo,
    MultiplyReals,
    DivideReals,
    StandardFunction, // y the function (compiler::StdFunction), one the machine computes
    WorldFunction,    // y function number, x argument count
    WorldProcedure,   // y operation number, x argument count
    Invalid,          // an operation the compiler never emits for a correct program
};

struct Instr {
    Op op = Op::Invalid;
    std::uint8_t x = 0;
    std::int32_t y = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
};

// A declared procedure or function, as a call enters it.
struct Routine {
    std::int32_t entry = 0; // code address of its body
    std::int32_t level = 0; // level of its name; its body runs one level deeper
    bool isProcedure = false;
};

struct RobotCode {
    std::string name; // the robot's name, upper case, as runtime errors give it
    std::vector<Instr> code;
    std::vector<std::int32_t> lines;  // robot source line of each instruction
    std::vector<double> reals;        // the real table, entry 0 unused
    std::vector<Routine> routines;    // by identifier entry number
    std::int32_t globalCells = 0;     // the main frame: header, COMM and the robot's globals
    std::int32_t commOffset = 0;      // the first cell of COMM in the main frame
    std::int32_t robotRoutine = 0;    // the identifier entry of the robot's procedure
    std::int32_t robotFrameCells = 0; // the robot procedure's frame
};

} // namespace battle
