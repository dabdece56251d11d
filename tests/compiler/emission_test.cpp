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
    code.EmitOp(35);
    code.EmitOpY(11, 0);
    code.EmitOpXY(0, 3, -7);
    code.fixUp(1);
    EXPECT_THAT(code.instructions(), ElementsAre(op(35), opY(11, 3), opXY(0, 3, -7)));
}

TEST(CodeTable, StoresTheLastInstructionAndStopsAtTheNext) {
    MemoryCompileIo io("");
    Report report(io);
    report.openListing("LISTING.TXT");
    CodeTable code(report);
    for (int i = 0; i < kCodeSize; ++i)
        code.EmitOpY(24, i);
    EXPECT_EQ(code.counter(), kCodeSize);
    EXPECT_EQ(code.instructions().back(), opY(24, kCodeSize - 1));
    EXPECT_THROW(code.EmitOp(31), CompileStop);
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
    EXPECT_EQ(run->code()[static_cast<std::size_t>(inner) + 1], op(32));
    // Line 2 is read to find the symbol after Inner's ";", before Inner's exit is emitted.
    EXPECT_NE(run->io.listing.find("   2      1  BEGIN Inner END;\r\n"), std::string::npos)
        << run->io.listing;
}

} // namespace
} // namespace compiler::testing
