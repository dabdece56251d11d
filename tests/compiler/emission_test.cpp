// The code table: the fields of emitted instructions, forward jumps, the full table, and the
// order of routines in the code.

#include <gtest/gtest.h>

#include "compiler/emission.h"
#include "compiler/report.h"
#include "tests/compiler/compile_helpers.h"

namespace compiler::testing {
namespace {

using ::testing::ElementsAre;

TEST(CodeTable, EmitsInOrderAndCompletesForwardJumps) {
    MemoryCompileIo io("");
    Report report(io);
    CodeTable code(report);
    code.EmitOp(Operation::Not);
    code.EmitOpY(Operation::JumpIfFalse, 0);
    code.EmitOpXY(Operation::LoadAddress, 3, -7);
    code.fixUp(1);
    EXPECT_THAT(code.instructions(), ElementsAre(logicalNot(), jumpIfFalse(3), loadAddress(3, -7)));
}

TEST(CodeTable, StoresTheLastInstructionAndStopsAtTheNext) {
    MemoryCompileIo io("");
    Report report(io);
    report.openListing("LISTING.TXT");
    CodeTable code(report);
    for (int i = 0; i < kCodeSize; ++i)
        code.EmitOpY(Operation::LoadLiteral, i);
    EXPECT_EQ(code.counter(), kCodeSize);
    EXPECT_EQ(code.instructions().back(), literal(kCodeSize - 1));
    EXPECT_THROW(code.EmitOp(Operation::Halt), CompileStop);
    EXPECT_EQ(code.counter(), kCodeSize);
    EXPECT_EQ(io.listing, "\r\nCOMPILER TABLE for CODE is too SMALL\r\n\r\n\r\n"
                          " FATAL termination of Corvatek\r\n");
}

TEST(RoutineAddresses, FollowTheRoutinesDeclaredInsideThem) {
    const auto run = compile("PROCEDURE R;\n"
                             "  PROCEDURE Inner; BEGIN XX_Update END;\n"
                             "BEGIN Inner END;\n");
    ASSERT_EQ(run->errorNumber, -1) << run->io.screen;
    const int inner = run->ident("INNER").address;
    const int r = run->ident("R").address;
    EXPECT_EQ(r, inner + 2) << "Inner's body and exit come first";
    EXPECT_EQ(run->code()[static_cast<std::size_t>(inner) + 1], exitProcedure());
    // Line 2 is read to find the symbol after Inner's ";", before Inner's exit is emitted.
    EXPECT_NE(run->io.listing.find("   2      1  BEGIN Inner END;\r\n"), std::string::npos)
        << run->io.listing;
}

// An instruction belongs to the line of the last symbol read before it: the end of its construct,
// even when the next symbol is already on the following line.
TEST(CodeTable, RemembersTheRobotLineOfEachInstruction) {
    const auto run = compile("PROCEDURE R;\nVAR I : INTEGER;\nBEGIN\n I := 1;\n IF I > 0\n"
                             "  THEN I := 2\nEND;\n");
    ASSERT_EQ(run->errorNumber, -1) << run->io.screen;
    const auto body = static_cast<std::size_t>(run->ident("R").address);
    const auto lines = run->compilation->code().sourceLines();
    ASSERT_EQ(lines.size(), run->code().size());
    EXPECT_THAT(lines.subspan(body, 11), ElementsAre(4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7))
        << "I := 1; I > 0 and its jump; I := 2; the exit at END";
}

} // namespace
} // namespace compiler::testing
