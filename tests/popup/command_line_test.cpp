// build/bin/hopout on the command line: its messages on standard output, piped, with its exit
// code; a run that goes resident leaves nothing on the disk when the PC ends.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/tmux_pane.h"

namespace {

// Output of one run, with stderr merged into stdout, and the status reported by run; status stays
// -1 until run sets it.
struct Outcome {
    std::string output;
    int status;
};

// Runs the hopout binary through sh -c, where $0 is the directory to cd into and "$@" is the
// binary plus its arguments. Standard input comes from /dev/null so nothing can wait for typed
// input, and 2>&1 puts error messages into the captured text.
Outcome hopout(const std::vector<std::string>& arguments, const std::filesystem::path& directory) {
    std::vector<std::string> argv{"sh", "-c", "cd \"$0\" && exec \"$@\" </dev/null 2>&1",
                                  directory.string(), CV_HOPOUT};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Outcome run{{}, -1};
    run.output = test_support::run(argv, &run.status);
    return run;
}

class HopoutCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the template must be a writable
        // array.
        char name[] = "/tmp/hopout-command-XXXXXX";
        directory_ = mkdtemp(name);
    }
    // Removes the directory and whatever a run left in it.
    void TearDown() override { std::filesystem::remove_all(directory_); }
    std::filesystem::path directory_;
};

TEST_F(HopoutCommandTest, HelpCanBePiped) {
    const Outcome run = hopout({"/?"}, directory_);
    EXPECT_EQ(run.output.substr(0, 44), "HOPOUT, by Zentaro Software, Version 1.03\n\nC");
    EXPECT_NE(run.output.find("\n  /X         use XMS memory for swap\n"), std::string::npos);
    // The help ends with the /? line: 44 characters plus its newline.
    EXPECT_EQ(run.output.substr(run.output.size() - 45),
              "  /?         show these command line options\n");
    EXPECT_EQ(run.status, 0);
}

TEST_F(HopoutCommandTest, AnUnknownOptionIsNamed) {
    const Outcome run = hopout({"/q"}, directory_);
    EXPECT_EQ(run.output, "HOPOUT, by Zentaro Software, Version 1.03\n/Q\n");
    EXPECT_EQ(run.status, 0);
}

TEST_F(HopoutCommandTest, GoingResidentLeavesNoSwapFilesWhenThePcEnds) {
    const Outcome run = hopout({"/D"}, directory_);
    EXPECT_EQ(run.output, "HOPOUT, by Zentaro Software, Version 1.03\n"
                          "Going resident, <Alt><F10> to pop to DOS...\n");
    EXPECT_EQ(run.status, 0);
    // The swap files made while resident must be gone once the emulated PC ends, leaving the
    // directory empty.
    EXPECT_TRUE(std::filesystem::is_empty(directory_));
}

} // namespace
