#pragma once
// The code table: the instructions of the stack machine that the compiler emits, in order.

#include <array>
#include <cstdint>
#include <span>

#include "compiler/tables.h"

namespace compiler {

class Report;

struct Instruction {
    std::uint8_t op = 0;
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
    void EmitOp(int op);
    void EmitOpY(int op, long y);
    void EmitOpXY(int op, int x, long y);
    // Completes the forward jump at `at`: its target becomes the code counter.
    void fixUp(int at);

  private:
    Report& report_;
    std::array<Instruction, kCodeSize> table_{};
    int counter_ = 0;
};

} // namespace compiler
