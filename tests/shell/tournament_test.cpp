// Tournaments and the demo as the player sets them up: robots chosen for the slots through the
// file dialog, battle options from their submenus, Fight and Demo, and the launch batch file
// CMDLINE.BAT with the hot-key prompt. The file dialog answers what each test says.

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bios/keys.h"
#include "shell/tournament.h"
#include "tests/shell/shell_session.h"

namespace shell {
namespace {

using platform::bios::Key;
using platform::bios::modifier::kAlt;
using testing::ShellSession;

// BIOS scan codes for T, D and F10, pressed with kAlt below.
constexpr std::uint8_t kAltT = 0x14;
constexpr std::uint8_t kAltD = 0x20;
constexpr std::uint8_t kF10 = 0x44;

class TournamentTest : public ::testing::Test {
  public: // the steps of the cases below
    TournamentTest() {
        // Stands in for the file dialog: each call takes the next queued answer, and an empty
        // queue gives an empty name, which cancels.
        shell_.operations.SelectFileName = [this](Shell&, std::string& name, std::string_view) {
            name.clear();
            if (!answers_.empty()) {
                name = answers_.front();
                answers_.pop_front();
            }
        };
    }

    // Alt+T opens the Tournament menu and the keys work it from there.
    void tournament(std::string_view keys) {
        shell_.pc.press({kAltT, false, kAlt});
        shell_.pc.type(keys);
    }
    // Chooses a robot for slot n; an empty answer cancels the dialog.
    void robot(int n, std::string answer) {
        // Queued before the keys, because the dialog is answered while "s" and the slot number are
        // typed.
        answers_.push_back(std::move(answer));
        tournament("s" + std::to_string(n));
    }
    // The key picks the speed; '0' gives speed 10.
    void speed(char key) { tournament(std::string("os") + key); }
    // Home picks YES; the letter gives the count, as the cases show A as /M5, C as /M25 and E as
    // /M100.
    void match(char letter) { // Match Play YES, then the match count
        tournament("om");
        shell_.pc.press(Key::Home);
        shell_.pc.press(Key::Enter);
        shell_.pc.type(std::string(1, letter));
    }
    // End picks NO, the last choice.
    void singleGame() { // Match Play NO
        tournament("om");
        shell_.pc.press(Key::End);
        shell_.pc.press(Key::Enter);
    }
    void obstructions(char count) { tournament(std::string("oo") + count); }
    // "u" for unlimited and "l" for limited fuel.
    void fuel(bool unlimited) { tournament(unlimited ? "ouu" : "oul"); }
    // Fight; the prompt is closed again with Escape.
    void fight() {
        tournament("f");
        shell_.pc.press(Key::Escape);
    }
    std::string batch() const {
        // "(none)" marks a missing file, so it cannot be mistaken for an empty one.
        return shell_.pc.fileExists(kLaunchBatch) ? shell_.pc.readFile(kLaunchBatch) : "(none)";
    }

    ShellSession shell_;
    std::deque<std::string> answers_;
};

TEST_F(TournamentTest, CommandLines) {
    struct Case {
        const char* name;
        std::function<void(TournamentTest&)> setUp;
        const char* line;
    };
    // Slots 1 and 3 hold HUNTER and SNIPER, as in the examples (slot 2 filled, then emptied).
    const auto hunterAndSniper = [](TournamentTest& t) {
        t.robot(1, "HUNTER.CV");
        t.robot(2, "Q77.CV");
        t.robot(3, "SNIPER.CV");
        t.robot(2, "");
    };
    // Every name and switch is followed by a space except /U; speed 7 adds no switch, and match
    // play forces /S10 whatever speed was chosen.
    const Case cases[] = {
        {"default options", hunterAndSniper, "CORVATEK HUNTER SNIPER "},
        {"speed 3, 2 obstructions, unlimited fuel",
         [&](TournamentTest& t) {
             hunterAndSniper(t);
             t.speed('3');
             t.obstructions('2');
             t.fuel(true);
         },
         "CORVATEK HUNTER SNIPER /S3 /O2 /U"},
        {"speed 4 with a 25-battle match",
         [&](TournamentTest& t) {
             hunterAndSniper(t);
             t.speed('4');
             t.match('C');
         },
         "CORVATEK HUNTER SNIPER /S10 /M25 "},
        {"match play with speed 1 still runs at 10",
         [](TournamentTest& t) {
             t.robot(1, "HUNTER.CV");
             t.speed('1');
             t.match('A');
         },
         "CORVATEK HUNTER /S10 /M5 "},
        {"Match Play NO after a match count",
         [](TournamentTest& t) {
             t.robot(1, "HUNTER.CV");
             t.match('E');
             t.singleGame();
         },
         "CORVATEK HUNTER "},
        {"speed 7 is no switch, speed 10 is",
         [](TournamentTest& t) {
             t.robot(1, "HUNTER.CV");
             t.speed('0');
         },
         "CORVATEK HUNTER /S10 "},
        {"one obstruction, fuel on and off again",
         [](TournamentTest& t) {
             t.robot(1, "HUNTER.CV");
             t.obstructions('1');
             t.fuel(true);
             t.fuel(false);
         },
         "CORVATEK HUNTER /O1 "},
        {"only slot 4, the others filled and emptied",
         [](TournamentTest& t) {
             t.robot(1, "A.CV");
             t.robot(2, "B.CV");
             t.robot(3, "C.CV");
             t.robot(4, "RONIN.CV");
             t.robot(1, "");
             t.robot(2, "");
             t.robot(3, "");
         },
         "CORVATEK RONIN "},
        {"four robots and every switch",
         [](TournamentTest& t) {
             t.robot(1, "A.CV");
             t.robot(2, "B.CV");
             t.robot(3, "C.CV");
             t.robot(4, "D.CV");
             t.match('E');
             t.obstructions('5');
             t.fuel(true);
         },
         "CORVATEK A B C D /S10 /M100 /O5 /U"},
        {"names from other places, in any case, the same robot twice",
         [](TournamentTest& t) {
             // Only the base name counts, upper-cased and without drive, directory or extension;
             // duplicates stay.
             t.robot(1, "C:\\ROBOTS\\hunter.cv");
             t.robot(2, "A:scout.cv");
             t.robot(3, "C:\\ROBOTS\\HUNTER.CV");
             t.robot(4, "NOEXT");
         },
         "CORVATEK HUNTER SCOUT HUNTER NOEXT "},
    };
    // All cases share this fixture, so each restarts the shell, clears unused answers and deletes
    // the batch file so that none sees the last one's output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TournamentTest& t = *this;
        shell_.start();
        c.setUp(t);
        fight();
        // Each batch file ends with an EXIT line, CRLF throughout.
        EXPECT_EQ(batch(), std::string(c.line) + "\r\nEXIT\r\n");
        shell_.quit();
        answers_.clear();
        std::filesystem::remove(shell_.pc.driveC() / kLaunchBatch);
    }
}

TEST_F(TournamentTest, BattleOfTheExample) {
    // The golden comparison checks that this longer file is replaced, not partly overwritten.
    shell_.pc.writeFile(kLaunchBatch, "an older and longer batch file\r\nfrom the last battle\r\n");
    shell_.start();
    robot(1, "HUNTER.CV");
    robot(2, "SNIPER.CV");
    speed('3');
    fuel(true);
    tournament("f");
    std::ifstream in(std::filesystem::path(CV_SHELL_GOLDEN_DIR) / "CMDLINE.BAT", std::ios::binary);
    EXPECT_EQ(batch(), std::string(std::istreambuf_iterator<char>(in), {}))
        << "written before the prompt shows";
    EXPECT_EQ(shell_.text(11, 7, 66), kLaunchPrompt);
    // Alt+F10 leaves the prompt as it was.
    shell_.pc.press({kF10, false, kAlt}); // no pop-up shell here: the prompt stays
    EXPECT_EQ(shell_.text(11, 7, 66), kLaunchPrompt);
    shell_.pc.press(Key::Escape);
    // After Escape the prompt row holds character 176 where the prompt's text was.
    EXPECT_EQ(shell_.character(11, 40), 176);
    shell_.quit();
}

TEST_F(TournamentTest, FightWithoutRobotsWritesNothing) {
    shell_.start();
    robot(1, ""); // cancelled
    tournament("f");
    // The empty answer cancelled the only choice, so Fight refuses.
    EXPECT_EQ(shell_.text(11, 15, 51), "No robots have been selected for a tournament, yet!");
    shell_.pc.press(Key::Enter);
    EXPECT_EQ(batch(), "(none)");
    shell_.quit();
}

TEST_F(TournamentTest, BatchFileThatCannotBeWrittenStillPrompts) {
    // A directory in place of CMDLINE.BAT makes the write fail, yet the prompt still appears.
    std::filesystem::create_directory(shell_.pc.driveC() / kLaunchBatch);
    shell_.start();
    robot(1, "HUNTER.CV");
    tournament("f");
    EXPECT_EQ(shell_.text(11, 7, 66), kLaunchPrompt);
    shell_.pc.press(Key::Enter);
    shell_.quit();
}

// This test uses the real file dialog: names are typed without extension, and "robots" followed by
// Enter goes into the directory first.
TEST(TournamentDialogTest, RobotsChosenInTheFileDialog) {
    ShellSession shell;
    shell.pc.writeFile("HUNTER.CV", "");
    std::filesystem::create_directory(shell.pc.driveC() / "ROBOTS");
    shell.pc.writeFile("ROBOTS/SNIPER.CV", "");
    shell.start();
    const auto slot = [&](char n) {
        shell.pc.press({kAltT, false, kAlt});
        shell.pc.type(std::string("s") + n);
    };
    slot('1');
    EXPECT_EQ(shell.text(4, 31, 18), " Select File Name ");
    shell.pc.type("hunter\r");
    slot('2');
    shell.pc.type("robots\r"); // into the directory, then the robot there
    shell.pc.type("sniper\r");
    slot('3');
    shell.pc.press(Key::Escape); // cancelled: slot 3 stays empty
    shell.pc.press({kAltT, false, kAlt});
    shell.pc.type("s");
    EXPECT_EQ(shell.text(6, 23, 19), " ROBOT 1 -- HUNTER ");
    EXPECT_EQ(shell.text(7, 23, 19), " ROBOT 2 -- SNIPER ");
    // An empty slot reads NONE, padded to the same width.
    EXPECT_EQ(shell.text(8, 23, 19), " ROBOT 3 -- NONE   ");
    shell.pc.press({kAltT, false, kAlt});
    shell.pc.type("f");
    shell.pc.press(Key::Enter);
    EXPECT_EQ(shell.pc.readFile(kLaunchBatch), "CORVATEK HUNTER SNIPER \r\nEXIT\r\n");
    shell.quit();
}

// Demo takes the first three of HUNTER, Q77, RONIN, RONIN2 and SNIPER, in that order, found at the
// start; with fewer than three it is disabled.
TEST(DemoTest, TheFirstThreeDemoRobotsFound) {
    struct Case {
        std::vector<const char*> files;
        const char* line; // nullptr: Demo is disabled
    };
    const Case cases[] = {
        {{"HUNTER", "Q77", "RONIN", "RONIN2", "SNIPER"}, "CORVATEK HUNTER Q77 RONIN "},
        {{"Q77", "RONIN", "RONIN2", "SNIPER"}, "CORVATEK Q77 RONIN RONIN2 "},
        {{"HUNTER", "RONIN2", "SNIPER"}, "CORVATEK HUNTER RONIN2 SNIPER "},
        {{"HUNTER", "Q77", "SNIPER"}, "CORVATEK HUNTER Q77 SNIPER "},
        {{"RONIN2", "SNIPER"}, nullptr},
        {{"HUNTER", "Q77"}, nullptr},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        // A fresh session per case, so each starts with only its own files.
        ShellSession shell;
        std::string name;
        for (const char* robot : c.files) {
            shell.pc.writeFile(std::string(robot) + ".CV", "");
            name += std::string(robot) + " ";
        }
        SCOPED_TRACE(name);
        shell.start();
        // The third and last cases show this: RONIN is skipped although the file now exists.
        shell.pc.writeFile("RONIN.CV", ""); // added after the start: not noticed
        shell.pc.press({kAltD, false, kAlt});
        if (c.line != nullptr) {
            EXPECT_EQ(shell.text(11, 7, 66), kLaunchPrompt);
            shell.pc.press(Key::Escape);
            EXPECT_EQ(shell.pc.readFile(kLaunchBatch), std::string(c.line) + "\r\nEXIT\r\n");
        } else {
            EXPECT_FALSE(shell.pc.fileExists(kLaunchBatch));
            // No batch file, and Demo on the menu bar has a different attribute.
            EXPECT_EQ(shell.attr(2, 27), 0x17) << "Demo disabled on the bar";
        }
        shell.quit();
    }
}

} // namespace
} // namespace shell
