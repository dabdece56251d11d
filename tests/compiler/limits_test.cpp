// Every table reached exactly at its capacity, and one past it.

#include <gtest/gtest.h>

#include <functional>

#include "compiler/compiler.h"
#include "tests/compiler/compile_helpers.h"

namespace compiler::testing {
namespace {

// Joins count lines built by the callback for 1, 2, … count, ending each with "\n". For example,
// repeated(2, i -> "V" + i) gives "V1\nV2\n". A count of zero or less gives an empty string.
std::string repeated(int count, const std::function<std::string(int)>& line) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += line(i) + "\n";
    return text;
}

// Passing means the status is Completed and the screen never shows a table-overflow banner. Both
// checks are needed: a compile can complete while still printing a table message.
void expectCompletes(const CompileRun& run) {
    EXPECT_EQ(run.outcome.status, CompileStatus::Completed);
    EXPECT_EQ(run.io.screen.find("COMPILER TABLE"), std::string::npos);
}

// The table name is checked twice: in the outcome, and inside the screen message built from it.
// For example, table "REALS" must appear as "COMPILER TABLE for REALS is too SMALL".
void expectFull(const CompileRun& run, std::string_view table) {
    EXPECT_EQ(run.outcome.status, CompileStatus::TableFull);
    EXPECT_EQ(run.outcome.fullTable, table);
    EXPECT_NE(run.io.screen.find("COMPILER TABLE for " + std::string(table) + " is too SMALL"),
              std::string::npos);
}

// The robot may declare 290 identifiers: with the 96 standard ones, COMM and the 14 that the
// test program declares after the robot, the table's last entry, 400, is taken.
std::string identifiers(int count) {
    // The procedure name R takes one identifier entry itself, so only count - 1 variables V1… are
    // declared. That makes count robot identifiers in all.
    return "PROCEDURE R;\nVAR\n" +
           repeated(count - 1, [](int i) { return "V" + std::to_string(i) + " : INTEGER;"; }) +
           "BEGIN END;\n";
}

TEST(Limits, Identifiers) {
    const auto full = compile(identifiers(290));
    expectCompletes(*full);
    EXPECT_EQ(full->errorNumber, -1);
    // identTop reaching kIdentTop shows that 290 fills the table to its last entry, and the 291st
    // identifier is the first one refused.
    EXPECT_EQ(full->tables().identTop, kIdentTop);
    expectFull(*compile(identifiers(291)), "IDENTIFIER");
}

// Blocks: 1 for the standard identifiers, the main block, and 5 routines of the test program.
std::string procedures(int count) {
    // Each empty procedure P1…Pn takes one block entry and nothing else.
    return repeated(count,
                    [](int i) { return "PROCEDURE P" + std::to_string(i) + "; BEGIN END;"; });
}

TEST(Limits, Procedures) {
    const auto full = compile(procedures(33));
    expectCompletes(*full);
    // 33 robot procedures bring blockTop exactly to kBlockCount, and a 34th overflows it.
    EXPECT_EQ(full->tables().blockTop, kBlockCount);
    expectFull(*compile(procedures(34)), "PROCEDURES");
    // 31 procedures, plus R, plus two record types also overflow the block table. So each RECORD
    // type takes a block entry as a procedure does: 31 + 1 + 2 = 34, the same count as
    // procedures(34).
    expectFull(*compile(procedures(31) + "PROCEDURE R;\nTYPE T = RECORD A : INTEGER END;\n"
                                         "     U = RECORD B : INTEGER END;\nBEGIN END;"),
               "PROCEDURES");
}

std::string reals(int count, std::string_view more = "") {
    // Each constant Ci gets the distinct value i.5, so every one needs a new real entry. The
    // optional extra text goes before R's BEGIN. For example, reals(2) declares C1 = 1.5 and C2 =
    // 2.5.
    return "PROCEDURE R;\nCONST\n" +
           repeated(
               count,
               [](int i) { return "C" + std::to_string(i) + " = " + std::to_string(i) + ".5;"; }) +
           std::string(more) + "\nBEGIN END;\n";
}

TEST(Limits, Reals) {
    const auto full = compile(reals(39));
    expectCompletes(*full);
    EXPECT_EQ(full->tables().realTop, kRealCount);
    expectFull(*compile(reals(40)), "REALS");
    // Once the table is full, even a repeated value is reported as overflow, so the full check
    // does not wait for a lookup of existing values.
    expectFull(*compile(reals(39, "D = 1.5;")), "REALS"); // a value already stored
    // Below capacity, repeated values reuse their entries: D and E repeat 1.5 and 2.5, and realTop
    // stays at 38.
    const auto repeats = compile(reals(38, "D = 1.5; E = 2.5;"));
    expectCompletes(*repeats);
    EXPECT_EQ(repeats->tables().realTop, 38);
}

std::string arrays(int count) {
    // Each line declares a separate array type, so each takes its own array-table entry.
    return "PROCEDURE R;\nTYPE\n" +
           repeated(count,
                    [](int i) { return "A" + std::to_string(i) + " = ARRAY[1..2] OF INTEGER;"; }) +
           "BEGIN END;\n";
}

TEST(Limits, Arrays) {
    const auto full = compile(arrays(59)); // COMM is the first
    expectCompletes(*full);
    EXPECT_EQ(full->tables().arrayTop, kArrayCount);
    // With COMM already in the table, the 60th robot array is one past kArrayCount.
    expectFull(*compile(arrays(60)), "ARRAYS");
}

// Procedures nested `depth` deep inside R: R's block is at level 2.
std::string nested(int depth, std::string_view innermostDeclarations = "") {
    // For depth 2 the text reads PROCEDURE R, N1, N2, then the declarations, then three "BEGIN
    // END;" lines. The closing loop runs depth + 1 times to close N2, N1 and R, innermost first.
    std::string text = "PROCEDURE R;\n";
    for (int i = 1; i <= depth; ++i)
        text += "PROCEDURE N" + std::to_string(i) + ";\n";
    text += std::string(innermostDeclarations) + "\n";
    for (int i = 0; i <= depth; ++i)
        text += "BEGIN END;\n";
    return text;
}

TEST(Limits, Levels) {
    // Five procedures nested inside R still fit and a sixth overflows LEVELS.
    expectCompletes(*compile(nested(5)));
    expectFull(*compile(nested(6)), "LEVELS");
    // A record type in the innermost block uses one more level, so only depth 4 fits with it.
    expectCompletes(*compile(nested(4, "TYPE T = RECORD A : INTEGER END;")));
    expectFull(*compile(nested(5, "TYPE T = RECORD A : INTEGER END;")), "LEVELS");
}

TEST(Limits, Code) {
    const auto empty = compile("");
    // An empty robot shows how many instructions the template alone emits, and the sizes below are
    // measured from that.
    const int templateCode = empty->compilation->code().counter();
    // R's body of n one-instruction statements adds n + 1 instructions with its exit.
    const auto body = [](int n) {
        std::string text = "PROCEDURE R;\nBEGIN\n";
        for (int i = 0; i < n; ++i)
            text += i % 20 == 19 ? "XX_Init;\n" : "XX_Init; ";
        return text + "\nEND;\n";
    };
    // n statements plus R's exit add n + 1 instructions, so this n ends exactly at kCodeSize. For
    // example, if the template took 100 instructions in a 4000-cell table, fits would be 3899, and
    // 3899 + 1 + 100 = 4000.
    const int fits = kCodeSize - templateCode - 1;
    const auto full = compile(body(fits));
    expectCompletes(*full);
    EXPECT_EQ(full->compilation->code().counter(), kCodeSize);
    EXPECT_EQ(full->code().back(), halt()) << "the halt is the 4000th instruction";
    const auto over = compile(body(fits + 1));
    expectFull(*over, "CODE");
    // On overflow the counter stops at capacity rather than running past it.
    EXPECT_EQ(over->compilation->code().counter(), kCodeSize);
}

std::string caseLabels(int labels, std::string_view extraAlternatives = "") {
    // Labels 1…n each get an empty alternative. extraAlternatives is placed after them, before the
    // CASE's END.
    std::string text = "PROCEDURE R; VAR I : INTEGER;\nBEGIN\nCASE I OF\n";
    for (int i = 1; i <= labels; ++i)
        text += std::to_string(i) + ": ;\n";
    return text + std::string(extraAlternatives) + "END\nEND;\n";
}

TEST(Limits, CaseLabels) {
    expectCompletes(*compile(caseLabels(30)));
    // A 31st label is reported against CODE, not against a table of its own.
    expectFull(*compile(caseLabels(31)), "CODE");
}

TEST(Limits, CaseAlternativesWithRefusedLabelsStillHaveAtMostThirtyExits) {
    // The character label 'A' is refused with error 47 in an INTEGER case, yet it still takes an
    // exit slot. 29 + 1 fits, and with 'B' the 31st slot overflows.
    const auto thirty = compile(caseLabels(29, "'A': ;\n"));
    expectCompletes(*thirty);
    EXPECT_EQ(thirty->errorNumbers(), std::vector<int>{47});
    expectFull(*compile(caseLabels(29, "'A': ;\n'B': ;\n")), "CODE");
}

std::string strings(int characters, std::string_view then = "") {
    // Strings are not values of the robot language, but the scanner keeps them all the same.
    std::string text = "PROCEDURE R;\nBEGIN\n";
    while (characters > 0) {
        // Literals are cut into pieces of at most 200 characters, one per line, to stay under the
        // line cut. For example, strings(400) gives two 200-character literals.
        const int n = std::min(characters, 200);
        text += "'" + std::string(static_cast<std::size_t>(n), 'S') + "'\n";
        characters -= n;
    }
    return text + std::string(then) + "\nEND;\n";
}

TEST(Limits, Strings) {
    const auto full = compile(strings(400));
    expectCompletes(*full);
    // 400 stored characters bring stringTop exactly to kStringSize.
    EXPECT_EQ(full->tables().stringTop, kStringSize);
    // Even a one-character literal, which otherwise keeps no place, is refused once the table is
    // full.
    expectFull(*compile(strings(400, "'X'")), "STRINGS");
    // 398 characters plus the 3 of 'XYZ' make 401, one past capacity.
    expectFull(*compile(strings(398, "'XYZ'")), "STRINGS");
}

TEST(Limits, NestingIsBoundedWithoutExhaustingTheStack) {
    const auto nestedParentheses = [](int depth) {
        return "PROCEDURE R; VAR I : INTEGER;\nBEGIN\nI :=\n" +
               repeated(depth / 100 + 1,
                        [&](int line) {
                            return std::string(
                                static_cast<std::size_t>(std::min(100, depth - (line - 1) * 100)),
                                '(');
                        }) +
               "1\nEND;\n";
    };
    const auto moderate = compile(nestedParentheses(100));
    // Only the status is checked, because the parentheses are never closed and still produce
    // errors.
    EXPECT_EQ(moderate->outcome.status, CompileStatus::Completed);
    const auto deep = compile(nestedParentheses(100'000));
    // 100 000 open parentheses must stop at the LEVELS limit and not exhaust the call stack.
    expectFull(*deep, "LEVELS");

    std::string statements = "PROCEDURE R;\n";
    for (int i = 0; i < 50'000; ++i)
        statements += "BEGIN\n";
    // 50 000 unclosed BEGINs reach the same LEVELS limit through the statement path.
    expectFull(*compile(statements), "LEVELS");
}

TEST(Limits, GlobalStorage) {
    const auto exact = compile("G : ARRAY[1..475] OF INTEGER;");
    EXPECT_EQ(exact->errorNumber, -1);
    // The 475-element array brings block 2's variable size to exactly 500.
    EXPECT_EQ(exact->tables().BlockTable[2].varSize, 500);
    const auto over = compile("G : ARRAY[1..475] OF INTEGER; H : BOOLEAN;");
    // Storage overflow is a plain error, 49, not a TableFull outcome.
    EXPECT_EQ(over->errorNumbers(), std::vector<int>{49});
}

TEST(Limits, StorageTooLargeForSixteenBitsStillFailsTheCheck) {
    // 65 534 and 131 070 cells: a 16-bit count would wrap round below 500.
    for (std::string_view bounds : {"1..32767", "-32767..32767"}) {
        // The second case is 65 535 elements of two cells, 131 070 in all, which is wider still
        // than a 16-bit count.
        const auto run =
            compile("G : ARRAY[" + std::string(bounds) + "] OF ARRAY[1..2] OF INTEGER;");
        EXPECT_EQ(run->errorNumbers(), std::vector<int>{49}) << bounds;
    }
}

} // namespace
} // namespace compiler::testing
