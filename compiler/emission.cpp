#include "compiler/emission.h"

#include "compiler/report.h"

namespace compiler {

void CodeTable::EmitOp(Operation op) {
    EmitOpXY(op, 0, 0);
}

void CodeTable::EmitOpY(Operation op, long y) {
    EmitOpXY(op, 0, y);
}

void CodeTable::EmitOpXY(Operation op, int x, long y) {
    if (counter_ == kCodeSize) {
        report_.FatalTableOverflow(TableId::Code);
    }
    // Operands wider than the instruction's fields (sizes of huge declarations) are cut to them;
    // the code is never run, and the storage check sees the full sizes.
    table_[counter_] = Instruction{op, static_cast<std::uint8_t>(x), static_cast<std::int16_t>(y)};
    lines_[counter_] = sourceLine_;
    ++counter_;
}

void CodeTable::fixUp(int at) {
    table_[at].y = static_cast<std::int16_t>(counter_);
}

} // namespace compiler
