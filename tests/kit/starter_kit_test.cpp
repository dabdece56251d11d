// Putting the starter kit into a player's directory: everything goes into an empty one, and a
// file the player has, in any letter case, is kept as it is.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/starter_kit.h"
#include "tests/support/tmux_pane.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    return test_support::readFile(path.string());
}

class StarterKitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("kit-copy-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        kit_ = root_ / "share" / "corvatek" / "kit";
        play_ = root_ / "play";
        fs::remove_all(root_);
        fs::create_directories(kit_);
        std::ofstream(kit_ / "HUNTER.CV", std::ios::binary) << "PROCEDURE Hunter;\r\n";
        std::ofstream(kit_ / "HUNTER.CFG", std::ios::binary) << "Radar := 3;\r\n";
        std::ofstream(kit_ / "CORVATEK.PCX", std::ios::binary) << std::string("\x0A\x05\x01", 3);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    fs::path kit_;
    fs::path play_;
};

TEST_F(StarterKitTest, AnEmptyDirectoryGetsEveryFile) {
    const CopyResult result = CopyStarterKit(kit_, play_);
    EXPECT_FALSE(result.error.has_value());
    EXPECT_EQ(result.copied, (std::vector<std::string>{"CORVATEK.PCX", "HUNTER.CFG", "HUNTER.CV"}));
    EXPECT_TRUE(result.kept.empty());
    for (const char* name : {"CORVATEK.PCX", "HUNTER.CFG", "HUNTER.CV"}) {
        EXPECT_EQ(readFile(play_ / name), readFile(kit_ / name)) << name;
    }
}

TEST_F(StarterKitTest, ThePlayersFilesAreKeptInAnyLetterCase) {
    fs::create_directories(play_);
    std::ofstream(play_ / "hunter.cv") << "my own hunter";
    std::ofstream(play_ / "HUNTER.CFG") << "my own options";
    const CopyResult result = CopyStarterKit(kit_, play_);
    EXPECT_FALSE(result.error.has_value());
    EXPECT_EQ(result.copied, std::vector<std::string>{"CORVATEK.PCX"});
    EXPECT_EQ(result.kept, (std::vector<std::string>{"HUNTER.CFG", "hunter.cv"}));
    EXPECT_EQ(readFile(play_ / "hunter.cv"), "my own hunter");
    EXPECT_EQ(readFile(play_ / "HUNTER.CFG"), "my own options");
    EXPECT_FALSE(fs::exists(play_ / "HUNTER.CV")) << "a second name for the same DOS file";
}

TEST_F(StarterKitTest, TheInitOptionSaysWhatItDidAndWhatWentWrong) {
    struct Case {
        std::vector<std::string> args;
        fs::path kit;
        int exitCode;
        std::string out, err;
    };
    fs::create_directories(play_);
    std::ofstream(play_ / "HUNTER.CV") << "mine";
    const std::vector<Case> cases = {
        {{play_.string()},
         kit_,
         0,
         "  put  CORVATEK.PCX\n  put  HUNTER.CFG\n  kept HUNTER.CV (already there)\n"
         "The starter kit is in " +
             play_.string() + " (2 files put, 1 kept).\n",
         ""},
        {{play_.string()},
         root_ / "nowhere",
         1,
         "",
         "corvatek-tools: the starter kit is not at " + (root_ / "nowhere").string() + "\n"},
        {{"a", "b"}, kit_, 2, "", "usage: corvatek-tools --init [DIR]\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(InitCommand(c.kit, c.args, out, err), c.exitCode);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
    }
}

TEST(StarterKit, LiesBesideTheProgramsBinDirectory) {
    EXPECT_EQ(KitDirectoryFor("/usr/local/bin/corvatek-tools"),
              fs::path("/usr/local/share/corvatek/kit"));
}

} // namespace
} // namespace kit
