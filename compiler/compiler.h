#pragma once
// The robot compiler's entry. A robot source file holds the robot's declarations; the compiler
// checks it by compiling it inside a fixed test program, echoes every robot line to the screen
// and to "LISTING.TXT" with the errors marked under them, and returns the first error.

#include <string_view>

#include "compiler/compile_io.h"

namespace compiler {

enum class CompileStatus {
    Completed,           // the compile ran to its end (with or without errors)
    TableFull,           // a compiler table was full: the compile stopped there
    RobotFileUnreadable, // the robot file could not be opened or read to its end
    NoMemory,            // the compiler's tables could not be allocated
};

struct CompileOutcome {
    CompileStatus status = CompileStatus::Completed;
    std::string_view fullTable; // for TableFull: the table's name, as in the stop message
    bool listingWritten = true; // false when the listing file could not be created
};

// Compiles the robot file `robotFileName` (opened through `io` under exactly that name).
// `errorNumber` is set to -1 at the start; after the call it holds the number of the first error
// (0 to 60), and `errorLine` and `errorColumn` its place in the robot file. The caller presets
// `errorLine` and `errorColumn`; they are left alone when no error is reported. A table that is
// full stops the compile with the results recorded so far; the outcome tells the caller so.
CompileOutcome CompileRobotProgram(CompileIo& io, std::string_view robotFileName, int& errorNumber,
                                   int& errorLine, int& errorColumn);

// The message of error `number` (0 to 60), exactly as the compiler prints it; empty for any other
// number.
std::string_view ErrorMessage(int number);

} // namespace compiler
