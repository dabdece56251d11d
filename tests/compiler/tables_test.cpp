// The compiler's vocabulary: keywords, messages and the standard identifiers.

#include <gtest/gtest.h>

#include <algorithm>

#include "compiler/compiler.h"
#include "tests/compiler/compile_helpers.h"

namespace compiler::testing {
namespace {

// The comparison orders keywords by name alone, so the check fails on any neighbouring pair that
// is out of order, while two equal names side by side still pass.
TEST(KeywordTable, IsInAscendingOrderForItsBinarySearch) {
    EXPECT_TRUE(std::is_sorted(keywordTable.begin(), keywordTable.end(),
                               [](const Keyword& a, const Keyword& b) { return a.name < b.name; }));
}

TEST(MessageTable, HoldsSixtyOneTextsOfAtMostFortyCharacters) {
    // Every index from 0 to kMessageCount - 1 is checked, and the index is streamed into the
    // failure so it names the long message; trailing spaces count toward the 40.
    for (int n = 0; n < kMessageCount; ++n)
        EXPECT_LE(ErrorMessage(n).size(), 40u) << n;
    EXPECT_EQ(ErrorMessage(17), "EXPECTED BOOLEAN EXPRESSION ");
    EXPECT_EQ(ErrorMessage(40), "INVALID \"TeamAlly\" NAME FORMAT");
    EXPECT_EQ(ErrorMessage(59), "\"INPUT\"  IS REQUIRED IN PROGRAM HEADING");
    EXPECT_EQ(ErrorMessage(60), "CONTROL CHARACTER PRESENT IN SOURCE ");
    // Indices outside the table, below 0 or at 61, give an empty text instead of failing.
    EXPECT_EQ(ErrorMessage(-1), "");
    EXPECT_EQ(ErrorMessage(61), "");
}

// Compiling an empty source fills the tables with only the standard identifiers and the program's
// own entry at 95.
TEST(StandardIdentifiers, AreEnteredInOrderAndLinkedAsOneChain) {
    const auto run = compile("");
    const Tables& t = run->tables();
    const auto& e = t.IdentTable;
    EXPECT_EQ(e[1].name, makeName("FALSE"));
    EXPECT_EQ(e[2].kind, IdentKind::ConstantKind);
    EXPECT_EQ(e[2].address, 1);
    EXPECT_EQ(e[6].name, makeName("INTEGER"));
    EXPECT_EQ(e[6].kind, IdentKind::TypeKind);
    EXPECT_EQ(e[6].address, 1);
    EXPECT_EQ(e[7].name, makeName("ABS"));
    EXPECT_EQ(e[7].address, 0);
    EXPECT_EQ(e[8].address, 2) << "the real variant 1 of ABS has no entry";
    EXPECT_EQ(e[35].name, makeName("OBSTRUCTIO"));
    EXPECT_EQ(e[73].name, makeName("HAVECLOAK"));
    EXPECT_EQ(e[73].type, TypeCode::BoolType);
    EXPECT_EQ(e[75].name, makeName("READ"));
    EXPECT_EQ(e[75].kind, IdentKind::ProcedureKind);
    EXPECT_EQ(e[94].name, makeName("DETONATE"));
    EXPECT_EQ(e[94].address, 20);
    EXPECT_EQ(e[95].name, makeName(""));
    EXPECT_EQ(e[95].ref, 2) << "the test program's own entry owns the main block";
    // Entries 1 to 95 each link to the one before and all sit at level 0, so block 1's lastIdent
    // of 95 starts a single chain that ends at 0.
    for (int i = 1; i <= 95; ++i) {
        EXPECT_EQ(e[static_cast<std::size_t>(i)].link, i - 1);
        EXPECT_EQ(e[static_cast<std::size_t>(i)].level, 0);
    }
    EXPECT_EQ(t.BlockTable[1].lastIdent, 95);
}

} // namespace
} // namespace compiler::testing
