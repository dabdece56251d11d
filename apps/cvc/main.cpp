// cvc: the robot compiler on the command line.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "apps/cvc/host_compile_io.h"
#include "compiler/compiler.h"

namespace {

// Exit statuses, as the help text lists them.
constexpr int kNoErrors = 0;
constexpr int kErrors = 1;
constexpr int kFailed = 2;

constexpr std::string_view kHelp =
    "Usage: cvc [--brief] ROBOT.CV\n"
    "\n"
    "Compiles the robot file ROBOT.CV inside the test program, as the shell's Test Compile\n"
    "does, and writes the listing LISTING.TXT into the current directory. The robot file's\n"
    "name is matched without regard to letter case.\n"
    "\n"
    "Without options cvc prints what the compile shows on the screen: every robot line,\n"
    "each error marked under its line with its message, and the list of error messages.\n"
    "\n"
    "  --brief   print instead one line per error, in the order reported:\n"
    "              ROBOT.CV:LINE:COLUMN: error NUMBER: MESSAGE\n"
    "            and for a compile stopped by a full compiler table:\n"
    "              ROBOT.CV: fatal: COMPILER TABLE for NAME is too SMALL\n"
    "  --help    show this text\n"
    "  --        take what follows as the robot file, even if it starts with \"-\"\n"
    "\n"
    "Exit status: 0 without errors, 1 with errors, 2 when a compiler table is full, the\n"
    "robot file cannot be read, or the listing or the output cannot be written.\n";

// Reports a command-line problem on standard error and returns the failure status, so callers can
// return it directly.
int usage(const char* problem) {
    std::fprintf(stderr, "cvc: %s\nTry 'cvc --help'.\n", problem);
    return kFailed;
}

// Whether everything printed reached standard output (a full disk or a closed pipe says no).
bool outputWritten() {
    // fflush pushes out what is still buffered and ferror catches an earlier failed write, so
    // either failure is seen here.
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return true;
    }
    std::fprintf(stderr, "cvc: cannot write the output: %s\n", std::strerror(errno));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    bool brief = false;
    // After "--", every argument, even "--help" or a second "--", is taken as the robot file.
    bool options = true; // until "--"
    const char* robot = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
            return outputWritten() ? kNoErrors : kFailed;
        } else if (options && arg == "--brief") {
            brief = true;
        } else if (options && arg.starts_with("-") && arg != "-") {
            return usage(("unknown option " + std::string(arg)).c_str());
        } else if (robot != nullptr) {
            return usage("give one robot file");
        } else {
            robot = argv[i];
        }
    }
    if (robot == nullptr)
        return usage("no robot file given");

    cvc::HostCompileIo io(robot, brief);
    // The code takes an errorNumber still at -1 after the compile as no error reported; the line
    // and column go with it.
    int errorNumber = -1;
    int errorLine = 1;
    int errorColumn = 1;
    const compiler::CompileOutcome outcome =
        compiler::CompileRobotProgram(io, robot, errorNumber, errorLine, errorColumn);

    // Any reported error sets status 1 first; the fatal outcomes below replace it with 2.
    int status = errorNumber >= 0 ? kErrors : kNoErrors;
    switch (outcome.status) {
    case compiler::CompileStatus::Completed:
        break;
    case compiler::CompileStatus::TableFull:
        // Without --brief no separate fatal line is printed; only the status shows the failure.
        if (brief)
            std::printf("%s: fatal: COMPILER TABLE for %.*s is too SMALL\n", robot,
                        static_cast<int>(outcome.fullTable.size()), outcome.fullTable.data());
        status = kFailed;
        break;
    case compiler::CompileStatus::RobotFileUnreadable:
        if (brief)
            std::printf("%s: fatal: cannot read the robot file\n", robot);
        status = kFailed;
        break;
    case compiler::CompileStatus::NoMemory:
        if (brief)
            std::printf("%s: fatal: not enough memory\n", robot);
        status = kFailed;
        break;
    }
    // The listing counts as failed if the compiler says it was not written, or if any buffered
    // write or the close failed.
    if (!outcome.listingWritten || !io.listingIntact()) {
        std::fprintf(stderr, "cvc: cannot write LISTING.TXT\n");
        status = kFailed;
    }
    // The buffered screen text must reach standard output before outputWritten checks it, or a
    // failure writing it would go unseen.
    io.finishScreen();
    if (!outputWritten()) {
        status = kFailed;
    }
    return status;
}
