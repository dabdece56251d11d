// The message box as the player meets it: Fight with no robot chosen shows one.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/bios/keys.h"
#include "shell/message_box.h"
#include "tests/shell/shell_session.h"

namespace shell {
namespace {

using platform::bios::Key;
using testing::ShellSession;

// The 51-character text Fight shows when no robot is selected.
constexpr std::string_view kNoRobots = "No robots have been selected for a tournament, yet!";
// Fill character of the desktop; finding it where the box stood shows the box is gone.
constexpr std::uint8_t kDesktop = 176;

TEST(MessageBoxTest, ShowsTheTextCentredAboveOkAndClosesEveryWay) {
    ShellSession shell;
    shell.start();
    struct Case {
        const char* how;
        std::function<void()> close;
    };
    // Each case reopens the same box and closes it one way; the clicks land at row 13, column 40,
    // inside the eight Ok cells from column 36, and at row 9, column 13, the middle of the
    // three-cell close box from column 12.
    const Case cases[] = {
        {"Enter", [&] { shell.pc.press(Key::Enter); }},
        {"Escape", [&] { shell.pc.press(Key::Escape); }},
        {"hot key", [&] { shell.pc.type("o"); }},
        {"Alt hot key",
         [&] {
             // The key is given as a raw code with Alt held and no character.
             shell.pc.press({0x18, false, platform::bios::modifier::kAlt});
         }},
        {"click on Ok", [&] { shell.click(13, 40); }},
        {"click on the close box", [&] { shell.click(9, 13); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        shell.pc.type("tf"); // Tournament, Fight
        // 51 characters: item area from column 11 to 69, rows 10 to 14, border around it.
        EXPECT_EQ(shell.character(9, 10), 0xC9);
        EXPECT_EQ(shell.character(15, 70), 0xBC);
        EXPECT_EQ(shell.text(11, 15, 51), kNoRobots);
        // The item area is 59 cells wide, so the 51-character text is centred with (59 − 51) / 2 =
        // 4 blanks before it.
        EXPECT_EQ(shell.text(11, 11, 4), "    ");
        EXPECT_EQ(shell.text(13, 36, 8), "   Ok   ");
        EXPECT_EQ(shell.attr(13, 36), 0x2F) << "the button Enter presses";
        EXPECT_EQ(shell.attr(13, 39), 0x2E) << "its hot key";
        EXPECT_EQ(shell.text(9, 12, 3), "[\xFE]");
        EXPECT_EQ(shell.attr(9, 13), 0x7A);
        EXPECT_EQ(shell.attr(16, 40), 0x08) << "drop shadow";
        c.close();
        EXPECT_EQ(shell.text(11, 15, 3), std::string(3, static_cast<char>(kDesktop)))
            << "the box is gone";
        EXPECT_TRUE(shell.pc.running());
        // Moves the pointer to row 23, column 79, away from the cells the next case reads.
        shell.pc.moveMouse(23, 79);
    }
    shell.quit();
}

TEST(MessageBoxTest, LongestMessageFitsTheScreen) {
    // The prompt after a launch, 66 characters: item area from column 4 to 76.
    ShellSession shell;
    const std::string prompt = "Press <Alt><F10> to execute CORVATEK, or ESC to return to CV-SHELL";
    // Marking the tournament ready lets Fight go on to WriteLaunchBatch, which here shows the
    // prompt instead.
    shell.operations.BuildTournamentCommand = [&](Shell& s) { s.state.TournamentReady = true; };
    shell.operations.WriteLaunchBatch = [&](Shell& s, std::string_view) {
        ShowMessageBox(s, prompt);
    };
    shell.start();
    shell.pc.type("tf");
    EXPECT_EQ(shell.character(9, 3), 0xC9);
    EXPECT_EQ(shell.character(9, 77), 0xBB);
    EXPECT_EQ(shell.text(11, 7, 66), prompt) << "(73 - 66) / 2 + 1 = column 4 of the box";
    EXPECT_EQ(shell.text(13, 36, 8), "   Ok   ") << "(76 - 4) / 2 - 3 = column 33 of the box";
    shell.pc.press(Key::Escape);
    shell.quit();
}

TEST(MessageBoxTest, BoxThatCannotBeCreatedEndsTheProgram) {
    ShellSession shell;
    // The heap is used up right before the real ShowMessageBox; unlike the calculator, this ends
    // the program with exit code 1 and a printed error.
    shell.operations.ShowMessageBox = [](Shell& s, std::string_view text) {
        ShellSession::useUpHeap(s);
        ShowMessageBox(s, text);
    };
    shell.start();
    shell.pc.type("tf");
    // ASSERT because the exit code and output only matter once the program has ended; no quit
    // follows.
    ASSERT_TRUE(shell.pc.ended());
    EXPECT_EQ(shell.pc.exitCode(), 1);
    EXPECT_EQ(shell.pc.output(), "Error initializing DialogBox: 8\n");
}

} // namespace
} // namespace shell
