/*
 * Runs the built runner demo as a child process through a shell pipe and checks what reaches the
 * pipe and the exit status. Piped output has plain LF line ends and the status is the program's
 * exit code, while a machine fault is printed after the run with status 255.
 */
#include <cstdio>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace {

struct DemoRun {
    std::string output;
    int status;
};

// Runs the demo with standard output into a pipe, as in "hopout /? | more".
DemoRun runDemo(const std::string& arguments) {
    // Standard input is /dev/null and standard error joins the pipe, so the fault message is read
    // as output.
    const std::string command = std::string(CV_RUNNER_DEMO) + " " + arguments + " </dev/null 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    DemoRun run{{}, -1};
    char buffer[256];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    // -1 when the demo did not exit normally.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(RunInTerminal, StandardOutputCanBePipedAndTheExitCodeIsThePrograms) {
    const DemoRun run = runDemo("4 second third");
    EXPECT_EQ(run.output, "4\nsecond\nthird\n");
    EXPECT_EQ(run.status, 4);
}

TEST(RunInTerminal, AMachineFaultIsReportedAfterTheRun) {
    const DemoRun run = runDemo("fault");
    EXPECT_EQ(run.output, "DEMO.EXE: machine fault: no code at 9000:0000 (bytes 00 00 00 00)\n");
    EXPECT_EQ(run.status, 255);
}

} // namespace
