/*
 * Runs the compiler over a robot text held in memory and answers questions about the result.
 * compile builds a CompileRun around a MemoryCompileIo, makes a Compilation on that io and runs it
 * as ROBOT.CV, so reported errors and screen text end up in run->io. ident and body then read the
 * finished tables and code.
 */
#include "tests/compiler/compile_helpers.h"

#include <ostream>
#include <stdexcept>

namespace compiler::testing {

std::unique_ptr<CompileRun> compile(std::string robotText) {
    auto run = std::make_unique<CompileRun>(std::move(robotText));
    run->compilation = std::make_unique<Compilation>(run->io);
    run->outcome =
        run->compilation->run("ROBOT.CV", run->errorNumber, run->errorLine, run->errorColumn);
    return run;
}

// Declarations start on the text's second line and statements follow a line holding BEGIN; an
// empty argument just leaves its line empty.
std::string robot(std::string_view declarations, std::string_view statements) {
    return "PROCEDURE R;\n" + std::string(declarations) + "\nBEGIN\n" + std::string(statements) +
           "\nEND;\n";
}

std::vector<int> CompileRun::errorNumbers() const {
    std::vector<int> numbers;
    for (const ReportedError& e : io.errors)
        numbers.push_back(e.number);
    return numbers;
}

const IdentEntry& CompileRun::ident(std::string_view name) const {
    const Tables& t = tables();
    // Walks from identTop down to index 96, so entries at 95 and below are never matched, and a
    // later declaration of a repeated name is found before an earlier one.
    for (int i = t.identTop; i > 95; --i) {
        if (t.IdentTable[static_cast<std::size_t>(i)].name == makeName(name))
            return t.IdentTable[static_cast<std::size_t>(i)];
    }
    throw std::runtime_error("no identifier " + std::string(name));
}

std::vector<Instruction> CompileRun::body(std::string_view routine) const {
    const auto all = code();
    std::vector<Instruction> result;
    for (auto i = static_cast<std::size_t>(ident(routine).address); i < all.size(); ++i) {
        if (all[i].op == Operation::ExitProcedure || all[i].op == Operation::ExitFunction) {
            break;
        }
        result.push_back(all[i]);
    }
    return result;
}

} // namespace compiler::testing

namespace compiler {

void PrintTo(const Instruction& i, std::ostream* os) {
    *os << "{" << static_cast<int>(i.op) << ", " << int(i.x) << ", " << i.y << "}";
}

void PrintTo(const ReportedError& e, std::ostream* os) {
    *os << "{error " << e.number << " at " << e.line << ":" << e.column << "}";
}

} // namespace compiler
