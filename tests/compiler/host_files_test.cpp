// Host files found the way DOS matches names, in one scratch directory holding files, a
// directory and a dangling link.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "compiler/host_files.h"

namespace compiler {
namespace {

namespace fs = std::filesystem;

class FindHostFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("host-files-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "robots.cv"); // a directory
        for (const char* name : {"hunter.cv", "Sniper.CV", "SNIPER.cv", "Q77.CV", "@HOME.CV"}) {
            std::ofstream(dir_ / name) << "program";
        }
        fs::create_symlink(dir_ / "nowhere", dir_ / "ghost.cv");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The name found, or "-" for none.
    std::string found(std::string_view name, HostEntry kind) const {
        const auto path = findHostFile(dir_, name, kind);
        return path ? path->filename().string() : "-";
    }

    fs::path dir_;
};

TEST_F(FindHostFile, MatchesNamesInAnyLetterCase) {
    struct Case {
        std::string_view name;
        HostEntry kind;
        std::string_view expected;
    };
    const Case cases[] = {
        {"HUNTER.CV", HostEntry::RegularFile, "hunter.cv"},
        {"Hunter.Cv", HostEntry::Any, "hunter.cv"},
        {"Q77.CV", HostEntry::RegularFile, "Q77.CV"},
        // Two spellings: the exact one, else the first in sorted order.
        {"SNIPER.cv", HostEntry::RegularFile, "SNIPER.cv"},
        {"sniper.cv", HostEntry::RegularFile, "SNIPER.cv"},
        {"RONIN.CV", HostEntry::Any, "-"},
        {"HUNTER", HostEntry::Any, "-"},
        {"HUNTER.CV2", HostEntry::Any, "-"},
        // Only the letters a to z fold: '@' and '`' differ by the same bit as 'A' and 'a'.
        {"`HOME.CV", HostEntry::Any, "-"},
        {"@home.cv", HostEntry::Any, "@HOME.CV"},
        // A directory or a dangling link is an entry, but not a regular file.
        {"ROBOTS.CV", HostEntry::Any, "robots.cv"},
        {"robots.cv", HostEntry::RegularFile, "-"},
        {"GHOST.CV", HostEntry::Any, "ghost.cv"},
        {"GHOST.CV", HostEntry::RegularFile, "-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(found(c.name, c.kind), c.expected) << c.name;
    }
}

TEST_F(FindHostFile, AnEmptyDirectoryIsTheCurrentOne) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    const auto path = findHostFile("", "HUNTER.CV");
    fs::current_path(before);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, fs::path(".") / "hunter.cv");
}

TEST_F(FindHostFile, AMissingDirectoryHoldsNothing) {
    EXPECT_EQ(findHostFile(dir_ / "missing", "HUNTER.CV"), std::nullopt);
}

} // namespace
} // namespace compiler
