// The robot machine: a stack machine over one array of cells, with a display of frame bases per
// process. Every cell is a double: integers (kept within -32767..32767), Booleans (0 and 1),
// characters (their codes), reals and addresses all fit one exactly, so integer and real values
// need no tag and the compiler's integer-to-real conversion costs nothing.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "battle/robot_code.h"
#include "battle/robot_machine.h"
#include "compiler/tables.h"

namespace battle {

namespace {

// Integer results beyond ±32767 fail as arithmetic overflow; see outOfIntegerRange.
constexpr double kMaxInteger = 32767;
// Memory layout: slot 0 owns cells 0 to 8191, and slot k≥1 owns 8192+(k-1)*2048 onward for 2048
// cells. Slot 3, for example, spans 12288 to 14335.
constexpr int kMainCells = 8192;  // the robot's own process: globals and its calls
constexpr int kChildCells = 2048; // each process a concurrent block starts
// Slot 0 is the robot's own process, which leaves at most seven concurrent ones.
constexpr int kProcessSlots = 8;
// Applies only while more than one process is live; a lone process gets the whole remaining
// budget.
constexpr long kQuantum = 16; // instructions a process runs before the next one's turn
constexpr int kLevels = 9;    // display entries: levels 0 to 7, and one past for a body
constexpr int kFrameHeader = 5;
// -1 is never a code address. A frame whose return address holds it ends its process on exit
// instead of returning.
constexpr double kEndOfProcess = -1; // the return address of a process's first frame

// InvalidState is also the default for a malformed instruction, a bad routine number or an address
// outside memory, because turn jumps to its failure path without setting another reason.
enum class Failure {
    IndexOutOfRange,
    DivisionByZero,
    StackOverflow,
    CaseWithoutLabel,
    ArithmeticOverflow,
    ArgumentOutOfRange,
    TooManyProcesses,
    NestedConcurrentBlock,
    InvalidState,
};

// InvalidState, like any other unlisted value, reaches the final generic text.
std::string_view failureText(Failure f) {
    switch (f) {
    case Failure::IndexOutOfRange:
        return "index out of range";
    case Failure::DivisionByZero:
        return "division by zero";
    case Failure::StackOverflow:
        return "stack overflow";
    case Failure::CaseWithoutLabel:
        return "case value without a label";
    case Failure::ArithmeticOverflow:
        return "arithmetic overflow";
    case Failure::ArgumentOutOfRange:
        return "argument out of range";
    case Failure::TooManyProcesses:
        return "too many processes";
    case Failure::NestedConcurrentBlock:
        return "concurrent block inside a concurrent block";
    case Failure::InvalidState:
        break;
    }
    return "invalid machine state";
}

// The range is symmetric, so -32768 already counts as overflow.
bool outOfIntegerRange(double v) {
    return v > kMaxInteger || v < -kMaxInteger;
}

int segmentBase(int slot) {
    return slot == 0 ? 0 : kMainCells + (slot - 1) * kChildCells;
}

int segmentEnd(int slot) {
    return slot == 0 ? kMainCells : segmentBase(slot) + kChildCells;
}

// A process's registers are saved here between turns. children counts its live spawned processes,
// and end() clears waiting when the last of them ends.
struct Process {
    int pc = 0;
    int t = -1; // the top cell of its stack
    int b = 0;  // the base of the frame being run
    std::array<int, kLevels> display{};
    int parent = -1;
    int children = 0;
    int cobeginFrame = -1; // the frame whose calls start processes, while in a concurrent block
    bool live = false;
    bool waiting = false; // at the end of a concurrent block, for its processes
};

} // namespace

// The machine's whole state sits behind one pointer, so moving a RobotMachine moves only that
// pointer. world and comm are references and must outlive the machine.
struct RobotMachine::State {
    State(std::shared_ptr<const RobotCode> c, int r, RobotWorld& w, CommCells& m)
        : code(std::move(c)), robot(r), world(w), comm(m) {}

    std::shared_ptr<const RobotCode> code;
    int robot;
    RobotWorld& world;
    CommCells& comm;
    std::vector<double> memory;
    std::array<Process, kProcessSlots> processes{};
    int current = 0;
    int liveCount = 0;
    // Kept positive; run pays it off before running anything new.
    long debt = 0; // instructions a world call took beyond the last share
    bool finished = false;
    std::optional<RuntimeError> fault;

    bool stopped() const { return finished || fault.has_value(); }
    void start();
    void fail(Failure f, int pc);
    int nextRunnable() const;
    long turn(int slot, long slice);
    std::optional<Failure> spawn(int parentSlot, int frame, int top, const Routine& routine);
    void end(int slot);
};

void RobotMachine::State::fail(Failure f, int pc) {
    const int line = pc >= 0 && pc < static_cast<int>(code->lines.size())
                         ? code->lines[static_cast<std::size_t>(pc)]
                         : 0;
    fault = RuntimeError{line, code->name + " line " + std::to_string(line) + ": " +
                                   std::string(failureText(f))};
}

// Lays out the main process. The globals come first from cell 0, then the robot procedure's frame.
// Its header gets return address and caller base kEndOfProcess, static link 0 and its routine
// number. With 20 global cells and a 12-cell frame, the frame spans 20 to 31 and t starts at 31.
void RobotMachine::State::start() {
    memory.assign(kMainCells, 0.0);
    if (code->robotRoutine <= 0 || code->robotRoutine >= static_cast<int>(code->routines.size())) {
        fail(Failure::InvalidState, 0);
        return;
    }
    const Routine& robotRoutine = code->routines[static_cast<std::size_t>(code->robotRoutine)];
    // The main frame holds COMM and the globals; the robot's frame follows it, called from
    // nowhere: its return ends the robot.
    const int frame = code->globalCells;
    // Using >= keeps at least one cell above the frame free for the stack.
    if (frame + code->robotFrameCells >= kMainCells) {
        fail(Failure::StackOverflow, robotRoutine.entry);
        return;
    }
    Process& p = processes[0];
    p.live = true;
    // Display entry 1 points at the main frame at cell 0; the procedure's body level points at its
    // own frame.
    p.display[1] = 0;
    p.display[static_cast<std::size_t>(robotRoutine.level) + 1] = frame;
    memory[static_cast<std::size_t>(frame) + 1] = kEndOfProcess;
    memory[static_cast<std::size_t>(frame) + 2] = 0;
    memory[static_cast<std::size_t>(frame) + 3] = kEndOfProcess;
    memory[static_cast<std::size_t>(frame) + 4] = code->robotRoutine;
    p.b = frame;
    p.t = frame + code->robotFrameCells - 1;
    p.pc = robotRoutine.entry;
    liveCount = 1;
}

// Searches round-robin from current, including current itself. Returns -1 when every live process
// is waiting at a Coend.
int RobotMachine::State::nextRunnable() const {
    for (int k = 0; k < kProcessSlots; ++k) {
        const int slot = (current + k) % kProcessSlots;
        const Process& p = processes[static_cast<std::size_t>(slot)];
        if (p.live && !p.waiting) {
            return slot;
        }
    }
    return -1;
}

// Starts a process in the lowest free slot from 1. The frame MarkStack built on the parent's stack
// is moved into the child's segment. The caller then drops that frame from the parent's stack.
std::optional<Failure> RobotMachine::State::spawn(int parentSlot, int frame, int top,
                                                  const Routine& routine) {
    int slot = 1;
    while (slot < kProcessSlots && processes[static_cast<std::size_t>(slot)].live) {
        ++slot;
    }
    if (slot == kProcessSlots) {
        return Failure::TooManyProcesses;
    }
    // MarkStack stored the size minus one at frame+3, so a 10-cell routine gives 9 + 1 = 10.
    const int frameCells = static_cast<int>(memory[static_cast<std::size_t>(frame) + 3]) + 1;
    if (frameCells >= kChildCells) {
        return Failure::StackOverflow;
    }
    // Memory grows to cover the highest slot used and never shrinks. This resize can move memory,
    // which is why turn suspends right after a spawn and run re-takes its COMM pointer after its
    // turns.
    if (memory.size() < static_cast<std::size_t>(segmentEnd(slot))) {
        memory.resize(static_cast<std::size_t>(segmentEnd(slot)), 0.0);
    }
    Process& parent = processes[static_cast<std::size_t>(parentSlot)];
    Process& child = processes[static_cast<std::size_t>(slot)];
    double* s = memory.data();
    const int base = segmentBase(slot);
    // The header and arguments move to the new process's stack; its locals start at zero.
    std::copy(s + frame, s + top + 1, s + base);
    std::fill(s + base + (top - frame + 1), s + base + frameCells, 0.0);
    // Return address and caller base are both kEndOfProcess, so the child's exit ends the child
    // rather than returning into the parent's code.
    s[base + 1] = kEndOfProcess;
    // The static link is the parent's frame at the routine's declaring level, as Call would set
    // it.
    s[base + 2] = parent.display[static_cast<std::size_t>(routine.level)];
    s[base + 3] = kEndOfProcess;
    child = Process{};
    child.display = parent.display;
    child.display[static_cast<std::size_t>(routine.level) + 1] = base;
    child.b = base;
    child.t = base + frameCells - 1;
    child.pc = routine.entry;
    child.parent = parentSlot;
    child.live = true;
    ++parent.children;
    ++liveCount;
    return std::nullopt;
}

// Ending slot 0 finishes the whole robot even if children are still live. A child's end releases
// its waiting parent when it is the last child.
void RobotMachine::State::end(int slot) {
    Process& p = processes[static_cast<std::size_t>(slot)];
    p.live = false;
    --liveCount;
    if (slot == 0) {
        finished = true;
        return;
    }
    Process& parent = processes[static_cast<std::size_t>(p.parent)];
    if (--parent.children == 0) {
        parent.waiting = false;
    }
}

// Runs one process for up to `slice` instructions (world calls count their cost) and returns the
// instructions it used; the turn ends early when the process waits, starts another, ends or
// fails. This is the machine's inner loop: the process's registers live in locals meanwhile.
long RobotMachine::State::turn(int slot, long slice) {
    // Registers are copied into locals and written back only on suspension. Ended and failed
    // processes need no write-back.
    Process& p = processes[static_cast<std::size_t>(slot)];
    const Instr* const program = code->code.data();
    const Routine* const routines = code->routines.data();
    const double* const reals = code->reals.data();
    const int routineCount = static_cast<int>(code->routines.size());
    double* const s = memory.data();
    const auto memorySize = static_cast<unsigned>(memory.size());
    // The stack's top may not pass this cell. Each push compares t with it first, so a full
    // segment becomes StackOverflow.
    const int limit = segmentEnd(slot) - 1; // the last cell the stack may use
    int* const display = p.display.data();
    int pc = p.pc;
    int t = p.t;
    int b = p.b;
    // Holds the address of the current instruction, since pc is already advanced, so a fault
    // reports that instruction's line.
    int at = pc;
    long left = slice;
    Failure failure = Failure::InvalidState;
    std::array<int, 4> args{};

    // Unsigned sums avoid wrap on large cell counts. The check bounds the whole memory, not the
    // process's own segment.
    const auto validAddress = [memorySize](int address, int cells) {
        return address >= 0 &&
               static_cast<unsigned>(address) + static_cast<unsigned>(cells) <= memorySize;
    };

    for (;;) {
        at = pc;
        const Instr& in = program[pc++];
        switch (in.op) {
        case Op::LoadAddress:
            if (t >= limit) {
                failure = Failure::StackOverflow;
                goto failed;
            }
            s[++t] = display[in.x] + in.y;
            break;
        case Op::LoadValue:
            if (t >= limit) {
                failure = Failure::StackOverflow;
                goto failed;
            }
            s[t + 1] = s[display[in.x] + in.y];
            ++t;
            break;
        case Op::LoadIndirect: {
            if (t >= limit) {
                failure = Failure::StackOverflow;
                goto failed;
            }
            // The cell holds an address, as for a variable parameter, and the value is loaded from
            // that address.
            const int address = static_cast<int>(s[display[in.x] + in.y]);
            if (!validAddress(address, 1)) {
                goto failed;
            }
            s[++t] = s[address];
            break;
        }
        case Op::UpdateDisplay: {
            // After a call of a routine declared further out, the levels between it and the
            // caller point at the caller's own chain again.
            int level = in.y;
            int frame = b;
            // Walks static links (cell +2) from the current frame, writing entries y down to x+1.
            // For y=3 and x=1, display[3]=b and display[2]=s[b+2]. The do-while writes at least
            // one entry even when y ≤ x.
            do {
                display[level] = frame;
                --level;
                frame = static_cast<int>(s[frame + 2]);
            } while (level > in.x);
            break;
        }
        case Op::Cobegin:
            if (p.cobeginFrame >= 0) {
                failure = Failure::NestedConcurrentBlock;
                goto failed;
            }
            // Only calls made directly from this frame start processes. Calls from deeper frames
            // inside the block run as ordinary calls.
            p.cobeginFrame = b;
            break;
        case Op::Coend:
            p.cobeginFrame = -1;
            // The process waits for its children. The --left counts the Coend itself because the
            // jump skips the common decrement, and pc already points past Coend for when it
            // resumes.
            if (p.children > 0) {
                p.waiting = true;
                --left;
                goto suspended;
            }
            break;
        case Op::AddOffset:
            s[t] += in.y;
            break;
        case Op::Jump:
            pc = in.y;
            break;
        case Op::JumpIfFalse:
            // Zero is false; the condition is popped either way.
            if (s[t] == 0) {
                pc = in.y;
            }
            --t;
            break;
        // Entries come in pairs: a CaseEntry holding the label, then an instruction whose y is the
        // target. Value 3 against pairs (1,L1),(3,L3) jumps to L3. Reaching a non-CaseEntry means
        // no label matched.
        case Op::CaseSwitch: {
            const double value = s[t--];
            int entry = in.y;
            for (;;) {
                if (program[entry].op != Op::CaseEntry) {
                    failure = Failure::CaseWithoutLabel;
                    goto failed;
                }
                if (program[entry].y == value) {
                    pc = program[entry + 1].y;
                    break;
                }
                entry += 2;
            }
            break;
        }
        case Op::ForUpHead:
            // The control variable's address, the start and the end value stay on the stack.
            if (s[t - 1] <= s[t]) {
                s[static_cast<int>(s[t - 2])] = s[t - 1];
            } else {
                t -= 3;
                pc = in.y;
            }
            break;
        // Loop 1 to 3 runs the body with 1, 2 and 3. At 3, next is 4, the three cells are popped,
        // and the control variable keeps 3.
        case Op::ForUpTail: {
            const int control = static_cast<int>(s[t - 2]);
            const double next = s[control] + 1;
            if (next <= s[t]) {
                s[control] = next;
                pc = in.y;
            } else {
                t -= 3;
            }
            break;
        }
        case Op::ForDownHead:
            if (s[t - 1] >= s[t]) {
                s[static_cast<int>(s[t - 2])] = s[t - 1];
            } else {
                t -= 3;
                pc = in.y;
            }
            break;
        case Op::ForDownTail: {
            const int control = static_cast<int>(s[t - 2]);
            const double next = s[control] - 1;
            if (next >= s[t]) {
                s[control] = next;
                pc = in.y;
            } else {
                t -= 3;
            }
            break;
        }
        case Op::MarkStack:
            // Checks the full frame fits before reserving only the header. Frame+3 gets the top
            // offset and frame+4 the routine's identifier entry.
            if (t + in.a >= limit) {
                failure = Failure::StackOverflow;
                goto failed;
            }
            t += kFrameHeader;
            s[t - 1] = in.a - 1;
            s[t] = in.y;
            break;
        case Op::Call: {
            // y counts the cells from the frame base to the last argument, which locates the frame
            // MarkStack began.
            const int frame = t - in.y;
            const int r = static_cast<int>(s[frame + 4]);
            if (r <= 0 || r >= routineCount) {
                goto failed;
            }
            const Routine& routine = routines[r];
            // Only procedures become processes; a function called inside the block runs as a
            // normal call.
            if (p.cobeginFrame == b && routine.isProcedure) {
                // A procedure called by a concurrent block runs as a process of its own.
                if (const auto refused = spawn(slot, frame, t, routine)) {
                    failure = *refused;
                    goto failed;
                }
                // The parent's stack drops the frame that moved to the child. The turn ends so the
                // scheduler can run the new process.
                t = frame - 1;
                --left;
                goto suspended;
            }
            // Must be read before frame+3 is overwritten with the caller's base below. The cells
            // from t+1 to top, the locals above the arguments, are then zeroed.
            const int top = static_cast<int>(s[frame + 3]) + frame;
            display[routine.level + 1] = frame;
            s[frame + 1] = pc;
            s[frame + 2] = display[routine.level];
            s[frame + 3] = b;
            std::fill(s + t + 1, s + top + 1, 0.0);
            b = frame;
            t = top;
            pc = routine.entry;
            break;
        }
        case Op::Index: {
            const double index = s[t];
            // Bounds are inclusive; the index is popped and its offset added to the address
            // beneath it.
            if (index < in.y || index > in.a) {
                failure = Failure::IndexOutOfRange;
                goto failed;
            }
            --t;
            s[t] += (index - in.y) * in.b;
            break;
        }
        case Op::LoadBlock: {
            // Pops an address and pushes the y cells found there.
            const int from = static_cast<int>(s[t]);
            --t;
            if (t + in.y >= limit) {
                failure = Failure::StackOverflow;
                goto failed;
            }
            if (!validAddress(from, in.y)) {
                goto failed;
            }
            std::copy(s + from, s + from + in.y, s + t + 1);
            t += in.y;
            break;
        }
        case Op::CopyBlock: {
            // Destination lies under the source address, and both are popped.
            const int to = static_cast<int>(s[t - 1]);
            const int from = static_cast<int>(s[t]);
            if (!validAddress(to, in.y) || !validAddress(from, in.y)) {
                goto failed;
            }
            std::copy(s + from, s + from + in.y, s + to);
            t -= 2;
            break;
        }
        case Op::LoadLiteral:
            if (t >= limit) {
                failure = Failure::StackOverflow;
                goto failed;
            }
            s[++t] = in.y;
            break;
        case Op::LoadReal:
            if (t >= limit) {
                failure = Failure::StackOverflow;
                goto failed;
            }
            s[++t] = reals[in.y];
            break;
        case Op::Float:
            break;
        // Ends the current process; in slot 0 that finishes the robot.
        case Op::Halt:
            --left;
            goto ended;
        case Op::ExitProcedure:
        case Op::ExitFunction: {
            const double back = s[b + 1];
            // A function's result stays in cell b, the frame's first cell, which becomes the
            // caller's top.
            t = in.op == Op::ExitProcedure ? b - 1 : b; // a function leaves its result
            const int caller = static_cast<int>(s[b + 3]);
            // The robot's own procedure and every spawned process return here, ending their
            // process.
            if (back == kEndOfProcess) {
                --left;
                goto ended;
            }
            pc = static_cast<int>(back);
            b = caller;
            break;
        }
        case Op::LoadValueAtAddress: {
            const int address = static_cast<int>(s[t]);
            if (!validAddress(address, 1)) {
                goto failed;
            }
            s[t] = s[address];
            break;
        }
        case Op::Not:
            s[t] = s[t] == 0 ? 1 : 0;
            break;
        case Op::Negate:
            s[t] = -s[t];
            break;
        // The address lies under the value, and both are popped.
        case Op::Store: {
            const int address = static_cast<int>(s[t - 1]);
            if (!validAddress(address, 1)) {
                goto failed;
            }
            s[address] = s[t];
            t -= 2;
            break;
        }
        // Integers, reals and character codes are all doubles, so one comparison serves them all;
        // results are 1 or 0.
        case Op::Equal:
            --t;
            s[t] = s[t] == s[t + 1] ? 1 : 0;
            break;
        case Op::NotEqual:
            --t;
            s[t] = s[t] != s[t + 1] ? 1 : 0;
            break;
        case Op::Less:
            --t;
            s[t] = s[t] < s[t + 1] ? 1 : 0;
            break;
        case Op::LessEqual:
            --t;
            s[t] = s[t] <= s[t + 1] ? 1 : 0;
            break;
        case Op::Greater:
            --t;
            s[t] = s[t] > s[t + 1] ? 1 : 0;
            break;
        case Op::GreaterEqual:
            --t;
            s[t] = s[t] >= s[t + 1] ? 1 : 0;
            break;
        // Any nonzero operand counts as true.
        case Op::Or:
            --t;
            s[t] = s[t] != 0 || s[t + 1] != 0 ? 1 : 0;
            break;
        case Op::And:
            --t;
            s[t] = s[t] != 0 && s[t + 1] != 0 ? 1 : 0;
            break;
        case Op::AddIntegers:
        case Op::SubtractIntegers:
        case Op::MultiplyIntegers: {
            --t;
            // Computed exactly in double, since even 32767² fits, then range-checked, so 200*200 =
            // 40000 fails.
            const double r = in.op == Op::AddIntegers        ? s[t] + s[t + 1]
                             : in.op == Op::SubtractIntegers ? s[t] - s[t + 1]
                                                             : s[t] * s[t + 1];
            if (outOfIntegerRange(r)) {
                failure = Failure::ArithmeticOverflow;
                goto failed;
            }
            s[t] = r;
            break;
        }
        case Op::IntegerDivide:
        case Op::Modulo: {
            --t;
            const int divisor = static_cast<int>(s[t + 1]);
            if (divisor == 0) {
                failure = Failure::DivisionByZero;
                goto failed;
            }
            const int dividend = static_cast<int>(s[t]);
            // C++ truncates toward zero: -7 div 2 is -3 and -7 mod 2 is -1.
            s[t] = in.op == Op::IntegerDivide ? dividend / divisor : dividend % divisor;
            break;
        }
        case Op::AddReals:
        case Op::SubtractReals:
        case Op::MultiplyReals: {
            --t;
            const double r = in.op == Op::AddReals        ? s[t] + s[t + 1]
                             : in.op == Op::SubtractReals ? s[t] - s[t + 1]
                                                          : s[t] * s[t + 1];
            // Real operations fail only when the result is infinite or NaN.
            if (!std::isfinite(r)) {
                failure = Failure::ArithmeticOverflow;
                goto failed;
            }
            s[t] = r;
            break;
        }
        case Op::DivideReals: {
            --t;
            // An exact zero divisor is reported as division by zero before any overflow check.
            if (s[t + 1] == 0) {
                failure = Failure::DivisionByZero;
                goto failed;
            }
            const double r = s[t] / s[t + 1];
            if (!std::isfinite(r)) {
                failure = Failure::ArithmeticOverflow;
                goto failed;
            }
            s[t] = r;
            break;
        }
        case Op::StandardFunction: {
            using enum compiler::StdFunction;
            const auto f = static_cast<compiler::StdFunction>(in.y);
            switch (f) {
            case Abs:
            case AbsReal:
                s[t] = std::fabs(s[t]);
                break;
            case Sqr:
            case SqrReal: {
                const double r = s[t] * s[t];
                if (f == Sqr ? outOfIntegerRange(r) : !std::isfinite(r)) {
                    failure = Failure::ArithmeticOverflow;
                    goto failed;
                }
                s[t] = r;
                break;
            }
            case Odd:
                // -3 % 2 is -1, which is nonzero, so negative odd values count as odd too.
                s[t] = static_cast<int>(s[t]) % 2 != 0 ? 1 : 0;
                break;
            case Chr:
                // Characters are held as their codes, so Chr only checks the range and Ord does
                // nothing.
                if (s[t] < 0 || s[t] > 255) {
                    failure = Failure::ArgumentOutOfRange;
                    goto failed;
                }
                break;
            case Ord:
                break;
            case Succ:
            case Pred: {
                const double r = s[t] + (f == Succ ? 1 : -1);
                if (outOfIntegerRange(r)) {
                    failure = Failure::ArithmeticOverflow;
                    goto failed;
                }
                s[t] = r;
                break;
            }
            case Round:
            case Trunc: {
                // std::round rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
                const double r = f == Round ? std::round(s[t]) : std::trunc(s[t]);
                if (outOfIntegerRange(r)) {
                    failure = Failure::ArithmeticOverflow;
                    goto failed;
                }
                s[t] = r;
                break;
            }
            case Sin:
                s[t] = std::sin(s[t]);
                break;
            case Cos:
                s[t] = std::cos(s[t]);
                break;
            case Arctan:
                s[t] = std::atan(s[t]);
                break;
            case Exp: {
                const double r = std::exp(s[t]);
                if (!std::isfinite(r)) {
                    failure = Failure::ArithmeticOverflow;
                    goto failed;
                }
                s[t] = r;
                break;
            }
            case Ln:
                if (s[t] <= 0) {
                    failure = Failure::ArgumentOutOfRange;
                    goto failed;
                }
                s[t] = std::log(s[t]);
                break;
            case Sqrt:
                if (s[t] < 0) {
                    failure = Failure::ArgumentOutOfRange;
                    goto failed;
                }
                s[t] = std::sqrt(s[t]);
                break;
            // Any function number not handled here fails as an invalid state.
            default:
                goto failed;
            }
            break;
        }
        case Op::WorldFunction:
        case Op::WorldProcedure: {
            const int count = in.x;
            // Arguments are truncated to int in push order, the first argument being the deepest.
            for (int k = 0; k < count; ++k) {
                args[static_cast<std::size_t>(k)] = static_cast<int>(s[t - count + 1 + k]);
            }
            t -= count;
            const std::span<const int> given(args.data(), static_cast<std::size_t>(count));
            WorldAnswer answer;
            if (in.op == Op::WorldFunction) {
                // Checked after the arguments are popped, since the answer reuses their space.
                if (t >= limit) {
                    failure = Failure::StackOverflow;
                    goto failed;
                }
                answer = world.function(robot, in.y, given);
                s[++t] = answer.value;
            } else {
                answer = world.procedure(robot, in.y, given);
            }
            // The loop's own decrement charges one, and this charges the rest. A cost of 5 takes 4
            // here; left may go negative, and run records that as debt.
            left -= std::max(answer.cost, 1) - 1;
            break;
        }
        case Op::CaseEntry:
        case Op::Invalid:
            goto failed;
        }
        // Every instruction costs one; the process suspends when its slice is spent.
        if (--left <= 0) {
            goto suspended;
        }
    }
suspended:
    p.pc = pc;
    p.t = t;
    p.b = b;
    // The count may exceed the slice after a costly world call.
    return slice - left;

ended:
    end(slot);
    return slice - left;

failed:
    fail(failure, at);
    // +1 charges the failing instruction, whose decrement the jump skipped.
    return slice - left + 1;
}

RobotMachine::RobotMachine(std::shared_ptr<const RobotCode> code, int robot, RobotWorld& world,
                           CommCells& comm)
    : state_(std::make_unique<State>(std::move(code), robot, world, comm)) {
    // Without code the machine is finished at once, with no fault.
    if (!state_->code) {
        state_->finished = true;
        return;
    }
    state_->start();
}

RobotMachine::~RobotMachine() = default;
RobotMachine::RobotMachine(RobotMachine&&) noexcept = default;
RobotMachine& RobotMachine::operator=(RobotMachine&&) noexcept = default;

// Runs up to budget instructions and returns how many were charged. With debt 10 and budget 4, it
// runs nothing, returns 4 and leaves debt 6. With debt 3 and budget 10, it runs 7.
long RobotMachine::run(long budget) {
    State& st = *state_;
    if (budget <= 0 || st.stopped()) {
        return 0;
    }
    // A world call that cost more than was left of a share is paid from the next.
    if (st.debt >= budget) {
        st.debt -= budget;
        return budget;
    }
    long left = budget - st.debt;
    st.debt = 0;

    // Shared COMM is copied in before running and copied back after, truncated to int32. A robot
    // therefore sees other robots' writes at each run call.
    double* comm = st.memory.data() + st.code->commOffset;
    std::copy(st.comm.begin(), st.comm.end(), comm);
    while (left > 0 && !st.stopped()) {
        const int slot = st.nextRunnable();
        if (slot < 0) {
            // Every live process is waiting, so none can proceed.
            st.fail(Failure::InvalidState, st.processes[0].pc);
            break;
        }
        const bool shared = st.liveCount > 1;
        // With several live processes, each turn gets at most 16 instructions, and current moves
        // past the slot just run.
        left -= st.turn(slot, shared ? std::min(left, kQuantum) : left);
        st.current = shared ? (slot + 1) % kProcessSlots : slot;
    }
    // Re-taken because a spawn during the turns may have moved memory.
    comm = st.memory.data() + st.code->commOffset;
    for (std::size_t i = 0; i < st.comm.size(); ++i) {
        st.comm[i] = static_cast<std::int32_t>(comm[i]);
    }
    // An overrun becomes debt, so the returned count never exceeds budget.
    if (left < 0) {
        st.debt = -left;
        left = 0;
    }
    return budget - left;
}

bool RobotMachine::finished() const {
    return state_->finished;
}

const std::optional<RuntimeError>& RobotMachine::fault() const {
    return state_->fault;
}

} // namespace battle
