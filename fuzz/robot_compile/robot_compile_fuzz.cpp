// Fuzzes the robot compiler over the robot text: any bytes must compile to an orderly end, with
// results that agree with the errors reported.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "compiler/compiler.h"
#include "compiler/memory_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compiler::MemoryCompileIo io(std::string(reinterpret_cast<const char*>(data), size));
    int number = -1;
    int line = 1;
    int column = 1;
    const compiler::CompileOutcome outcome =
        compiler::CompileRobotProgram(io, "ROBOT.CV", number, line, column);

    const bool completed = outcome.status == compiler::CompileStatus::Completed ||
                           outcome.status == compiler::CompileStatus::TableFull;
    if (!completed || number < -1 || number > 60)
        std::abort();
    if (io.errors.empty() != (number == -1))
        std::abort();
    if (!io.errors.empty() && !(io.errors.front() == compiler::ReportedError{number, line, column}))
        std::abort();
    if ((outcome.status == compiler::CompileStatus::TableFull) != !outcome.fullTable.empty())
        std::abort();
    return 0;
}
