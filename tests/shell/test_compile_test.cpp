// Test Compile as a person uses it: the compile window with what the compiler writes, the
// listing on drive C:, the success line only for a compile that really succeeded, and the
// editor opened at the first error with its message.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bios/keys.h"
#include "tests/shell/shell_session.h"

namespace shell {
namespace {

using platform::bios::Key;
using testing::ShellSession;

// A robot with no errors and CRLF line ends; a successful compile echoes its six lines into the
// compile window, and the directory test also uses it to tell two files named GOOD.CV apart.
constexpr const char* kGoodRobot = "PROCEDURE Good;\r\n"
                                   "VAR Angle : INTEGER;\r\n"
                                   "BEGIN\r\n"
                                   "  Angle := Scan(0, 10);\r\n"
                                   "  Drive(Angle, 50)\r\n"
                                   "END;\r\n";

// Its first error: a missing semicolon, found at the BEGIN of line 4, column 6.
constexpr const char* kBrokenRobot = "PROCEDURE Broken;\r\n"
                                     "VAR Angle : INTEGER;\r\n"
                                     "    Ready : BOOLEAN\r\n"
                                     "BEGIN\r\n"
                                     "  Angle := 1\r\n"
                                     "END;\r\n";

// The compile window's item area: columns 4 to 76, rows 7 to 21.
class TestCompileTest : public ::testing::Test {
  protected:
    // Reads all 15 rows, 73 cells each from column 4, and trims trailing spaces; on a blank row
    // find_last_not_of returns npos, npos + 1 wraps to 0, and the row becomes "".
    std::vector<std::string> windowRows() const {
        std::vector<std::string> rows;
        for (int row = 7; row <= 21; ++row) {
            std::string s = shell_.text(row, 4, 73);
            rows.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
        }
        return rows;
    }
    // The rows of the window down to the last one with text.
    std::vector<std::string> windowText() const {
        std::vector<std::string> rows = windowRows();
        // Only trailing blank rows go, so back() is the last line written; an all-blank window
        // gives an empty vector, which callers guard with ASSERT.
        while (!rows.empty() && rows.back().empty()) {
            rows.pop_back();
        }
        return rows;
    }
    // The frame's top-left corner is the same 0xDA that starts the title row checked in the first
    // test.
    bool windowOpen() const { return shell_.character(6, 3) == 0xDA; }
    // Judged only by the attribute byte at row 2, column 1.
    bool editorOpen() const { return shell_.attr(2, 1) == 0x3F; }
    // The keys go to the menu bar, so each test that starts in the editor presses Escape first.
    void testCompile() { shell_.pc.type("et"); }

    // Each test starts this session itself and quits it at the end.
    ShellSession shell_;
};

TEST_F(TestCompileTest, ACorrectRobotCompilesSuccessfully) {
    shell_.pc.writeFile("GOOD.CV", kGoodRobot);
    shell_.start("good.cv");
    shell_.pc.press(Key::Escape);
    testCompile();
    ASSERT_TRUE(windowOpen());
    // 23 rules + 27 title characters + 23 rules + two corners = 75 cells from column 3, so the
    // title sits centred.
    EXPECT_EQ(shell_.text(6, 3, 75), "\xDA" + std::string(23, '\xC4') +
                                         " Compiling/Testing GOOD.CV " + std::string(23, '\xC4') +
                                         "\xBF");
    EXPECT_EQ(shell_.attr(6, 31), 0x70) << "the title";
    EXPECT_EQ(shell_.attr(10, 10), 0x70) << "the dialog colours";
    EXPECT_EQ(shell_.attr(22, 79), 0x08) << "a drop shadow";
    // The compiler echoes the source, then three blank rows, then the success line.
    const std::vector<std::string> expected = {
        "PROCEDURE Good;",
        "VAR Angle : INTEGER;",
        "BEGIN",
        "  Angle := Scan(0, 10);",
        "  Drive(Angle, 50)",
        "END;",
        "",
        "",
        "",
        "Compiled successfully -- No errors!",
    };
    EXPECT_EQ(windowText(), expected);
    // Index 10 is the row after the success line at index 9; windowText drops trailing blanks, so
    // only windowRows can show this row.
    EXPECT_EQ(windowRows()[10], "") << "an empty line after the success line";
    ASSERT_TRUE(shell_.pc.fileExists("LISTING.TXT"));
    // The listing puts two number columns in front of each source line.
    EXPECT_EQ(shell_.pc.readFile("LISTING.TXT").substr(0, 25), "   0      0  PROCEDURE Go");

    shell_.pc.type("x"); // any key closes the window
    EXPECT_FALSE(windowOpen());
    EXPECT_FALSE(editorOpen()) << "no error, no editor";
    // The menu bar shows again.
    EXPECT_EQ(shell_.text(2, 3, 4), "File");
    shell_.quit();
}

TEST_F(TestCompileTest, AnErrorOpensTheEditorThereWithTheMessage) {
    shell_.pc.writeFile("BROKEN.CV", kBrokenRobot);
    shell_.start("broken.cv");
    shell_.pc.press(Key::Escape);
    testCompile();
    const std::vector<std::string> rows = windowText();
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[3], "BEGIN");
    // A marker row under BEGIN with the error number 14, which the last row pairs with the
    // message.
    EXPECT_EQ(rows[4], "[**>             ^14");
    EXPECT_EQ(rows[5], "EXPECTED A SEMICOLON \";\" 4 6");
    EXPECT_EQ(rows.back(), "14  EXPECTED A SEMICOLON \";\"");
    for (const std::string& row : rows) {
        EXPECT_NE(row, "Compiled successfully -- No errors!");
    }
    // The listing gets an error summary in place of a success.
    EXPECT_NE(shell_.pc.readFile("LISTING.TXT").find(" ERROR MESSAGE(S)"), std::string::npos);

    // Enter closes the window and opens the editor on the first error.
    shell_.pc.press(Key::Enter);
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(shell_.text(11, 28, 24), "EXPECTED A SEMICOLON \";\"") << "in a message box";
    // The status line gives the position the window reported as "4 6".
    EXPECT_EQ(shell_.text(2, 16, 20), "Line: 4     Col: 6  ");
    shell_.pc.press(Key::Enter); // Ok
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(shell_.pc.cursor().row, 2 + 3);
    // cursor() reports column 5 for the status line's Col: 6, so the two count from different
    // bases.
    EXPECT_EQ(shell_.pc.cursor().column, 5);

    // Corrected and saved: the next compile succeeds.
    shell_.pc.press(Key::Up);
    shell_.pc.press(Key::End);
    shell_.pc.type(";");
    shell_.pc.press(Key::Escape);
    EXPECT_EQ(shell_.pc.readFile("BROKEN.CV").substr(41, 22), "    Ready : BOOLEAN;\r\n");
    testCompile();
    EXPECT_EQ(windowText().back(), "Compiled successfully -- No errors!");
    shell_.pc.type(" ");
    EXPECT_FALSE(editorOpen());
    shell_.quit();
}

// Forty real constants, C1 = 1.5 up to C40 = 40.5, lead to the fatal case below.
TEST_F(TestCompileTest, ACompileThatDidNotRunThroughIsNoSuccess) {
    std::string reals = "PROCEDURE R;\r\nCONST\r\n";
    for (int i = 1; i <= 40; ++i) {
        reals += "C" + std::to_string(i) + " = " + std::to_string(i) + ".5;\r\n";
    }
    reals += "BEGIN END;\r\n";
    shell_.pc.writeFile("REALS.CV", reals);
    struct Case {
        const char* name;
        const char* keys; // from the menu, before Test Compile
        const char* shown;
    };
    // Both cases run in one session and in this order: the first with no file loaded (NONAME.CV),
    // the second after f, o, the name and Enter open REALS.CV and Escape returns to the menu.
    const Case cases[] = {
        {"no robot file", "", "Cannot open robot file NONAME.CV"},
        {"a full table", "foreals\r\x1B", " FATAL termination of Corvatek"},
    };
    shell_.start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell_.pc.type(c.keys);
        testCompile();
        ASSERT_TRUE(windowOpen());
        const std::vector<std::string> rows = windowText();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back(), c.shown);
        // Neither failure opens the editor, unlike a compile error.
        shell_.pc.type(" ");
        EXPECT_FALSE(windowOpen());
        EXPECT_FALSE(editorOpen());
    }
    shell_.quit();
}

// GOOD.CV here holds the broken robot, so a success proves ROBOTS\GOOD.CV was compiled.
TEST_F(TestCompileTest, TheRobotIsCompiledWhereItIsAndTheListingIsWrittenHere) {
    std::filesystem::create_directory(shell_.pc.driveC() / "ROBOTS");
    shell_.pc.writeFile("ROBOTS/GOOD.CV", kGoodRobot);
    shell_.pc.writeFile("GOOD.CV", kBrokenRobot); // the same name, another robot
    shell_.start();
    shell_.pc.type("foROBOTS\\GOOD.CV\r");
    shell_.pc.press(Key::Escape);
    testCompile();
    // The title gives the full path.
    EXPECT_EQ(shell_.text(6, 22, 37), " Compiling/Testing C:\\ROBOTS\\GOOD.CV ");
    EXPECT_EQ(windowText().back(), "Compiled successfully -- No errors!");
    shell_.pc.type(" ");
    EXPECT_TRUE(shell_.pc.fileExists("LISTING.TXT"));
    // The listing goes to C:, not beside the robot.
    EXPECT_FALSE(shell_.pc.fileExists("ROBOTS/LISTING.TXT"));
    shell_.quit();
}

// A directory named LISTING.TXT makes the listing impossible to write.
TEST_F(TestCompileTest, AListingThatCannotBeWrittenIsSaid) {
    std::filesystem::create_directory(shell_.pc.driveC() / "LISTING.TXT");
    shell_.pc.writeFile("GOOD.CV", kGoodRobot);
    shell_.start("GOOD.CV");
    shell_.pc.press(Key::Escape);
    testCompile();
    const std::vector<std::string> text = windowText();
    ASSERT_GE(text.size(), 3u);
    // The compile still counts as a success; the failure is said two rows below.
    EXPECT_EQ(text[text.size() - 3], "Compiled successfully -- No errors!");
    EXPECT_EQ(text.back(), "LISTING.TXT could not be written.");
    shell_.pc.type(" ");
    shell_.quit();
}

// 3 header lines + 30 assignments + 2 closing lines = 35 source lines, more than the 15 rows.
TEST_F(TestCompileTest, LongOutputScrollsInTheWindow) {
    std::string robot = "PROCEDURE Long;\r\nVAR A : INTEGER;\r\nBEGIN\r\n";
    for (int i = 1; i <= 30; ++i) {
        robot += "  A := " + std::to_string(i) + ";\r\n";
    }
    robot += "  A := 0\r\nEND;\r\n";
    shell_.pc.writeFile("LONG.CV", robot);
    shell_.start("long.cv");
    shell_.pc.press(Key::Escape);
    testCompile();
    const std::vector<std::string> rows = windowRows();
    EXPECT_EQ(rows[0], "  A := 24;");
    EXPECT_EQ(rows[12], "Compiled successfully -- No errors!");
    EXPECT_EQ(rows[13], "");
    EXPECT_EQ(rows[14], "") << "where the cursor waits";
    shell_.pc.type(" ");
    shell_.quit();
}

} // namespace
} // namespace shell
