// A player's first start, as the README says, in a real terminal: scripts/start.sh with a
// directory of the player's puts the starter kit there and runs the tool set, which opens on the
// title picture, shows its help on F1 and the credits under File > About, and has Demo enabled.
// A directory that already holds files of the kit gets nothing added.

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/pane_test.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::Pane;

// Whether the pane shows block elements (U+2580 to U+259F), the way a picture is drawn in it.
bool showsPicture(const std::string& screen) {
    for (std::size_t at = screen.find("\xE2\x96");
         at != std::string::npos && at + 2 < screen.size(); at = screen.find("\xE2\x96", at + 1)) {
        const auto third = static_cast<unsigned char>(screen[at + 2]);
        if (third >= 0x80 && third <= 0x9F) {
            return true;
        }
    }
    return false;
}

class FirstStart : public test_support::PaneTest {
  protected:
    void start(const std::string& dir) {
        pane_->typeLine(
            "CV_BUILD_DIR='" CV_BUILD_DIR "' bash '" CV_SOURCE_DIR "/scripts/start.sh' " + dir);
    }
    fs::path play() const { return fs::path(pane_->dir()) / "play"; }
    // Escape, and the wait until `text` has gone, so that the next key does not follow it
    // closely enough to be read as an Alt key.
    void escapeFrom(const std::string& text) {
        pane_->keys({"Escape"});
        ASSERT_TRUE(Pane::waitFor([&] { return screen().find(text) == std::string::npos; }))
            << screen();
    }
    void quit() {
        pane_->keys({"q"});
        ASSERT_TRUE(pane_->waitForFormat("#{alternate_on}", "0")) << screen();
    }
};

TEST_F(FirstStart, PutsTheKitInAndOpensOnThePictureWithHelpCreditsAndDemo) {
    start("play");
    ASSERT_TRUE(Pane::waitFor([&] { return showsPicture(screen()); }, 300s)) << screen();
    pane_->keys({"Space"});
    ASSERT_TRUE(waitForText(" Corvatek Program Shell ")) << screen();
    for (const char* name : {"HUNTER.CV", "Q77.CFG", "RONIN2.CV", "SNIPER.CFG", "CV-SHELL.HLP",
                             "EDITOR.HLP", "CREDITS.HLP", "ORDER.FRM", "CORVATEK.PCX"}) {
        EXPECT_TRUE(fs::exists(play() / name)) << name;
    }

    pane_->keys({"F1"});
    ASSERT_TRUE(waitForText("CORVATEK PROGRAM SHELL -- HELP")) << screen();
    escapeFrom("CORVATEK PROGRAM SHELL -- HELP");
    pane_->keys({"f", "b", "c"}); // File > About > Credits
    ASSERT_TRUE(waitForText("CORVATEK -- CREDITS")) << screen();
    EXPECT_TRUE(waitForText("the Corvatek tools team")) << screen();
    escapeFrom("CORVATEK -- CREDITS");
    escapeFrom("Print Order Form"); // the File menu, with About under it

    pane_->keys({"d"}); // Demo
    ASSERT_TRUE(waitForText("Press <Alt><F10> to execute CORVATEK")) << screen();
    EXPECT_EQ(test_support::readFile((play() / "CMDLINE.BAT").string()),
              "CORVATEK HUNTER Q77 RONIN \r\nEXIT\r\n");

    // Alt+F10 runs the tool set's own battle program on the demo robots; q ends the battle and
    // the shell is back with its prompt.
    escapeFrom("Press <Alt><F10>");
    pane_->keys({"d"});
    ASSERT_TRUE(waitForText("Press <Alt><F10> to execute CORVATEK")) << screen();
    pane_->keys({"M-F10"});
    ASSERT_TRUE(waitForText("1 HUNTER")) << screen();
    EXPECT_TRUE(waitForText("3 RONIN")) << screen();
    EXPECT_TRUE(waitForText("Cycle")) << screen();
    pane_->keys({"q"});
    ASSERT_TRUE(waitForText(" Corvatek Program Shell ")) << screen();
    EXPECT_TRUE(waitForText("Press <Alt><F10> to execute CORVATEK")) << screen();
    escapeFrom("Press <Alt><F10>");
    quit();
}

TEST_F(FirstStart, ADirectoryWithFilesOfTheKitGetsNothingAdded) {
    fs::create_directories(play());
    writeFile("play/hunter.cv", "{ my own hunter }\r\n");
    start("play");
    ASSERT_TRUE(waitForText(" Corvatek Program Shell ")) << screen();
    quit();
    EXPECT_EQ(test_support::readFile((play() / "hunter.cv").string()), "{ my own hunter }\r\n");
    EXPECT_FALSE(fs::exists(play() / "CORVATEK.PCX"));
    EXPECT_FALSE(fs::exists(play() / "Q77.CV"));
}

} // namespace
