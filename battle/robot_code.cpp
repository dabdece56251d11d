// Compiling a robot for battle: the robot file's text inside a battle program of its own, and the
// compiler's code decoded into the machine's form.

#include <memory>
#include <new>
#include <string>

#include "battle/robot_code.h"
#include "battle/robot_machine.h"
#include "compiler/compilation.h"
#include "compiler/memory_io.h"

namespace battle {

namespace {

using compiler::Operation;

// The battle program: the test program's heading with COMM, the robot file's text, and a main
// body of its own. The main body does nothing: the machine calls the robot's procedure itself.
const std::array<std::string_view, 4> kBattleProgram{
    compiler::TestProgramTemplate[0],
    " ", // the robot file's place
    "BEGIN",
    "END.",
};

// The block table entry of the battle program's main block. The robot file's top-level
// declarations sit on its identifier chain, and its variable size gives the main frame's cell
// count.
constexpr int kMainBlock = 2;
// Cells in every frame's header. A procedure whose parameter size is exactly this has no
// parameters, and it is also the first cell after the main frame's header.
constexpr int kFrameHeader = 5;

// Changes only ASCII a to z, so "Tank1" becomes "TANK1". Other bytes pass through unchanged.
std::string upperCase(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

// The compiler writes DOS line ends; the battle program writes to a host terminal.
std::string hostLines(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (c != '\r') {
            s += c;
        }
    }
    return s;
}

// Maps a standard function number to the machine's form. Numbers 0 through Arctan are computed by
// the machine itself. Eof and Eoln become Invalid. Random, Distance, AngleTo and Scan go to the
// world with 1, 4, 2 and 2 arguments. Any other number up to HaveRepair goes to the world with
// none, and anything past HaveRepair is Invalid.
Op standardFunctionOp(int number, std::uint8_t& argumentCount) {
    using enum compiler::StdFunction;
    // Reset first, so every case other than the four that take arguments leaves the count at zero.
    argumentCount = 0;
    if (number >= 0 && number <= compiler::number(Arctan)) {
        return Op::StandardFunction;
    }
    switch (static_cast<compiler::StdFunction>(number)) {
    case Eof:
    case Eoln:
        return Op::Invalid;
    case Random:
        argumentCount = 1;
        return Op::WorldFunction;
    case Distance:
        argumentCount = 4;
        return Op::WorldFunction;
    case AngleTo:
    case Scan:
        argumentCount = 2;
        return Op::WorldFunction;
    default:
        return number > compiler::number(HaveRepair) ? Op::Invalid : Op::WorldFunction;
    }
}

// Decodes one compiler instruction. x and y are copied through unless a case replaces them.
// MarkStack, Index and LoadReal consult the compiler's tables, and a table reference outside its
// table becomes Op::Invalid, which the machine reports as a runtime fault when it reaches it.
Instr decode(const compiler::Instruction& in, const compiler::Tables& tables) {
    Instr out;
    out.x = in.x;
    out.y = in.y;
    // Sets only the operation and returns a copy, so fields written before the call (y, a, b) are
    // kept.
    const auto simple = [&](Op op) {
        out.op = op;
        return out;
    };
    switch (in.op) {
        using enum Operation;
    case LoadAddress:
        return simple(Op::LoadAddress);
    case LoadValue:
        return simple(Op::LoadValue);
    case LoadIndirect:
        return simple(Op::LoadIndirect);
    case UpdateDisplay:
        return simple(Op::UpdateDisplay);
    case Cobegin:
        return simple(Op::Cobegin);
    case Coend:
        return simple(Op::Coend);
    case StandardFunction:
        // The count lands in x, where the machine's world-call case reads it; y keeps the function
        // number.
        out.op = standardFunctionOp(in.y, out.x);
        return out;
    case AddOffset:
        return simple(Op::AddOffset);
    case Jump:
        return simple(Op::Jump);
    case JumpIfFalse:
        return simple(Op::JumpIfFalse);
    case CaseSwitch:
        return simple(Op::CaseSwitch);
    case CaseEntry:
        return simple(Op::CaseEntry);
    case ForUpHead:
        return simple(Op::ForUpHead);
    case ForUpTail:
        return simple(Op::ForUpTail);
    case ForDownHead:
        return simple(Op::ForDownHead);
    case ForDownTail:
        return simple(Op::ForDownTail);
    case MarkStack: {
        // y names the routine's identifier entry. Its block's variable size goes into a, which
        // MarkStack uses both to check for overflow and to record the frame's top offset. For
        // example, size 8 stores 7.
        if (in.y <= 0 || in.y > tables.identTop) {
            return simple(Op::Invalid);
        }
        const compiler::IdentEntry& routine = tables.IdentTable[static_cast<std::size_t>(in.y)];
        out.a = tables.BlockTable[static_cast<std::size_t>(routine.ref)].varSize;
        return simple(Op::MarkStack);
    }
    case Call:
        return simple(Op::Call);
    case IndexSingleCell:
    // Both forms become one Index. y is replaced by the array's low bound, so array[3..7] with
    // 2-cell elements gives y=3, a=7, b=2, and index 5 adds (5-3)*2 = 4.
    case Index: {
        if (in.y <= 0 || in.y > tables.arrayTop) {
            return simple(Op::Invalid);
        }
        const compiler::ArrayEntry& array = tables.ArrayTable[static_cast<std::size_t>(in.y)];
        out.y = array.low;
        out.a = array.high;
        out.b = array.elemSize;
        return simple(Op::Index);
    }
    case LoadBlock:
        return simple(Op::LoadBlock);
    case CopyBlock:
        return simple(Op::CopyBlock);
    case LoadLiteral:
        return simple(Op::LoadLiteral);
    case LoadReal:
        // Entry 0 of the real table is unused, so only 1 to realTop are valid.
        return in.y >= 1 && in.y <= tables.realTop ? simple(Op::LoadReal) : simple(Op::Invalid);
    case Float:
        return simple(Op::Float);
    case Halt:
        return simple(Op::Halt);
    case ExitProcedure:
        return simple(Op::ExitProcedure);
    case ExitFunction:
        return simple(Op::ExitFunction);
    case LoadValueAtAddress:
        return simple(Op::LoadValueAtAddress);
    case Not:
        return simple(Op::Not);
    case Negate:
        return simple(Op::Negate);
    case Store:
        return simple(Op::Store);
    case RealEqual:
    case IntEqual:
        return simple(Op::Equal);
    case RealNotEqual:
    case IntNotEqual:
        return simple(Op::NotEqual);
    case RealLess:
    case IntLess:
        return simple(Op::Less);
    case RealLessEqual:
    case IntLessEqual:
        return simple(Op::LessEqual);
    case RealGreater:
    case IntGreater:
        return simple(Op::Greater);
    case RealGreaterEqual:
    case IntGreaterEqual:
        return simple(Op::GreaterEqual);
    case Or:
        return simple(Op::Or);
    case AddIntegers:
        return simple(Op::AddIntegers);
    case SubtractIntegers:
        return simple(Op::SubtractIntegers);
    case AddReals:
        return simple(Op::AddReals);
    case SubtractReals:
        return simple(Op::SubtractReals);
    case And:
        return simple(Op::And);
    case MultiplyIntegers:
        return simple(Op::MultiplyIntegers);
    case IntegerDivide:
        return simple(Op::IntegerDivide);
    case Modulo:
        return simple(Op::Modulo);
    case MultiplyReals:
        return simple(Op::MultiplyReals);
    case DivideReals:
        return simple(Op::DivideReals);
    case XxInit:
    case XxUpdate:
    case XxFinal:
    case RaiseShield:
    case LowerShield:
    case RaiseCloak:
    case LowerCloak:
    case MakeRepair:
    case StopRepair:
    case PlaceBomb:
    case Detonate:
        // These world procedures take no arguments. y carries the compiler's operation number so
        // the world can tell them apart.
        out.x = 0;
        out.y = static_cast<int>(in.op);
        return simple(Op::WorldProcedure);
    case Drive:
    case Cannon:
        // Drive and Cannon each pop two arguments.
        out.x = 2;
        out.y = static_cast<int>(in.op);
        return simple(Op::WorldProcedure);
    }
    // Any operation value not listed above falls out of the switch and becomes Invalid.
    return simple(Op::Invalid);
}

// The robot is the last procedure without parameters declared at the top of the robot file.
int robotProcedure(const compiler::Tables& tables) {
    for (int e = tables.BlockTable[kMainBlock].lastIdent; e > 0;
         e = tables.IdentTable[static_cast<std::size_t>(e)].link) {
        const compiler::IdentEntry& entry = tables.IdentTable[static_cast<std::size_t>(e)];
        if (entry.kind == compiler::IdentKind::ProcedureKind &&
            tables.BlockTable[static_cast<std::size_t>(entry.ref)].paramSize == kFrameHeader) {
            return e;
        }
    }
    return 0;
}

// Returns COMM's address in the main frame. If no COMM is on the chain, it falls back to the first
// cell after the header.
int commOffset(const compiler::Tables& tables) {
    for (int e = tables.BlockTable[kMainBlock].lastIdent; e > 0;
         e = tables.IdentTable[static_cast<std::size_t>(e)].link) {
        const compiler::IdentEntry& entry = tables.IdentTable[static_cast<std::size_t>(e)];
        if (entry.name == compiler::makeName("COMM")) {
            return entry.address;
        }
    }
    return kFrameHeader;
}

// The real table is copied through realTop inclusive, and routines gets identTop+1 slots, so the
// machine indexes both by the compiler's own entry numbers. Only procedures and functions above
// level 0 are filled in; every other slot keeps a default Routine.
std::shared_ptr<RobotCode> decodeProgram(std::string name, const compiler::Compilation& c,
                                         int robot) {
    const compiler::Tables& tables = c.tables();
    auto code = std::make_shared<RobotCode>();
    code->name = std::move(name);
    for (const compiler::Instruction& in : c.code().instructions()) {
        code->code.push_back(decode(in, tables));
    }
    const auto lines = c.code().sourceLines();
    code->lines.assign(lines.begin(), lines.end());
    // The +1 makes the copy include entry realTop itself.
    code->reals.assign(tables.RealTable.begin(), tables.RealTable.begin() + tables.realTop + 1);
    code->routines.resize(static_cast<std::size_t>(tables.identTop) + 1);
    for (int e = 0; e <= tables.identTop; ++e) {
        const compiler::IdentEntry& entry = tables.IdentTable[static_cast<std::size_t>(e)];
        if ((entry.kind == compiler::IdentKind::ProcedureKind ||
             entry.kind == compiler::IdentKind::FunctionKind) &&
            entry.level > 0) {
            code->routines[static_cast<std::size_t>(e)] = Routine{
                entry.address, entry.level, entry.kind == compiler::IdentKind::ProcedureKind};
        }
    }
    // The machine places the robot procedure's frame directly after this many cells.
    code->globalCells = tables.BlockTable[kMainBlock].varSize;
    code->commOffset = commOffset(tables);
    code->robotRoutine = robot;
    // robot is nonzero here because CompileRobot refuses a zero before calling.
    const compiler::IdentEntry& entry = tables.IdentTable[static_cast<std::size_t>(robot)];
    code->robotFrameCells = tables.BlockTable[static_cast<std::size_t>(entry.ref)].varSize;
    return code;
}

} // namespace

// Compiles the robot's text inside kBattleProgram through an in-memory IO with the listing turned
// off. The compilation is allocated with nothrow, so a failed allocation returns a message instead
// of throwing. On any compile error, code stays null and only messages and ally are filled.
CompiledRobot CompileRobot(std::string_view name, std::string_view sourceText) {
    CompiledRobot result;
    const std::string upperName = upperCase(name);
    compiler::MemoryCompileIo io{std::string(sourceText)};
    io.listingWritable = false;
    const auto compilation = std::unique_ptr<compiler::Compilation>(
        new (std::nothrow) compiler::Compilation(io, kBattleProgram));
    if (!compilation) {
        result.messages = "Not enough memory to compile " + upperName + "\n";
        return result;
    }
    // -1 means no error. run sets it together with the line and column when compilation stops on
    // an error.
    int errorNumber = -1;
    int errorLine = 0;
    int errorColumn = 0;
    const compiler::CompileOutcome outcome =
        compilation->run(upperName + ".CV", errorNumber, errorLine, errorColumn);
    // The compiler's screen output is kept whether or not compilation succeeded.
    result.messages = hostLines(io.screen);
    // The ally is recorded even for a robot that fails to compile.
    result.ally = std::string(compilation->allyName());
    if (errorNumber >= 0 || outcome.status != compiler::CompileStatus::Completed) {
        return result;
    }
    // A clean compile still fails here when no parameterless procedure was declared.
    const int robot = robotProcedure(compilation->tables());
    if (robot == 0) {
        result.messages += upperName + ".CV declares no robot: a procedure without parameters\n";
        return result;
    }
    result.code = decodeProgram(upperName, *compilation, robot);
    return result;
}

} // namespace battle
