#pragma once
// What the command processor's tests share: a computer with COMMAND.COM as the host runner
// registers it, small programs to run from it, and a host program to start.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/harness.h"
#include "tests/support/program_calls.h"

namespace platform::command::testing {

using platform::testing::call;
using platform::testing::print;

// Runs COMMAND.COM with a command tail on a fresh computer; lines of a DOS text file are
// joined with CR LF.
class CommandTest : public ::testing::Test {
  protected:
    explicit CommandTest(host::HarnessOptions options = {}) : pc(std::move(options)) {
        // ARGS.EXE shows its command tail; EXITn.EXE ends with exit code n.
        pc.install("ARGS.EXE", [](dos::Process& p) {
            print(p, "[" + p.commandTail() + "]\r\n");
            return 0;
        });
        for (int n : {0, 1, 2, 3}) {
            pc.install("EXIT" + std::to_string(n) + ".EXE", [n](dos::Process&) { return n; });
        }
    }

    static std::string dosText(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) {
            text += l + "\r\n";
        }
        return text;
    }
    void writeBatch(const std::filesystem::path& name, const std::vector<std::string>& lines) {
        pc.writeFile(name, dosText(lines));
    }
    // A host program that writes its arguments and working directory into a file beside it.
    void writeHostProgram(const std::filesystem::path& name, int exitCode) {
        const auto path = pc.driveC() / name;
        std::ofstream(path) << "#!/bin/sh\n"
                            << "echo \"$*\" > \"$(dirname \"$0\")/HOSTRAN.TXT\"\n"
                            << "pwd >> \"$(dirname \"$0\")/HOSTRAN.TXT\"\n"
                            << "exit " << exitCode << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // Starts the command processor at its prompt, its output on the screen.
    void startInteractive(std::string_view tail = "") {
        pc.echoOutputToScreen(true);
        pc.start("COMMAND.COM", tail);
        ASSERT_TRUE(pc.running()) << "the command processor waits at its prompt";
    }
    // Runs "COMMAND.COM /C command" to its end and returns what it wrote.
    std::string runC(std::string_view command) {
        const std::size_t before = pc.output().size();
        pc.start("COMMAND.COM", "/C " + std::string(command));
        EXPECT_TRUE(pc.ended()) << "the command processor waits for input";
        return pc.output().substr(before);
    }

    host::Harness pc;
};

} // namespace platform::command::testing
