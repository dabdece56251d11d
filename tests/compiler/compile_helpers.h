#pragma once
// Compiling small robot texts in memory and looking at what came out.

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compilation.h"
#include "compiler/memory_io.h"

namespace compiler::testing {

struct CompileRun {
    explicit CompileRun(std::string robotText) : io(std::move(robotText)) {}

    MemoryCompileIo io;
    std::unique_ptr<Compilation> compilation;
    CompileOutcome outcome;
    int errorNumber = -1;
    int errorLine = 1;
    int errorColumn = 1;

    const Tables& tables() const { return compilation->tables(); }
    std::span<const Instruction> code() const { return compilation->code().instructions(); }
    std::vector<int> errorNumbers() const;
    // The entry of a program identifier (declared at level 1 or deeper), searched from the top.
    const IdentEntry& ident(std::string_view name) const;
    // The code of a routine's body: from its address to its exit instruction, exclusive.
    std::vector<Instruction> body(std::string_view routine) const;
};

std::unique_ptr<CompileRun> compile(std::string robotText);

// A robot procedure R with the given declarations and statements.
std::string robot(std::string_view declarations, std::string_view statements);

// A robot text and the errors it must give, in the order reported.
struct ErrorCase {
    std::string_view name;
    std::string_view text;
    std::vector<int> errors;
};

// Names parameterised cases after their `name`.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

// Instructions as the tests write them.
constexpr Instruction op(int o) {
    return Instruction{static_cast<std::uint8_t>(o), 0, 0};
}
constexpr Instruction opY(int o, int y) {
    return Instruction{static_cast<std::uint8_t>(o), 0, static_cast<std::int16_t>(y)};
}
constexpr Instruction opXY(int o, int x, int y) {
    return Instruction{static_cast<std::uint8_t>(o), static_cast<std::uint8_t>(x),
                       static_cast<std::int16_t>(y)};
}

} // namespace compiler::testing

namespace compiler {
void PrintTo(const Instruction& i, std::ostream* os);
void PrintTo(const ReportedError& e, std::ostream* os);
} // namespace compiler
