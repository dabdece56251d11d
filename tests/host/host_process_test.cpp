#include "platform/host/host_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace platform::host {
namespace {

// A host program gets a process group of its own, which the runner reports while it runs (to
// pass on a signal that ends us) and clears once it has ended.
TEST(HostProcess, RunsTheProgramInAProcessGroupOfItsOwn) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("cv-group-" + std::to_string(::getpid()));
    std::vector<pid_t> reported;
    const int exitCode = runHostProgramInGroup(
        {"/bin/sh", {"-c", "cut -d' ' -f1,5 /proc/$$/stat > " + out.string() + "; exit 4"}, {}},
        [&](pid_t group) { reported.push_back(group); });
    EXPECT_EQ(exitCode, 4);
    std::string pid;
    std::string group;
    std::ifstream(out) >> pid >> group;
    std::filesystem::remove(out);
    EXPECT_EQ(group, pid) << "the program leads its own group";
    EXPECT_NE(std::stoi(group), ::getpgrp());
    EXPECT_EQ(reported, (std::vector<pid_t>{std::stoi(pid), 0}));
}

} // namespace
} // namespace platform::host
