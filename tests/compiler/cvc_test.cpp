// cvc used as a person would: the built program run in a scratch directory.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so CR LF pairs survive; a file that cannot be opened gives
// an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// cvc's screen output is compared with a golden screen file only after every carriage return is
// dropped from the golden text. Brief output and listings are compared byte for byte.
std::string withoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

std::string golden(std::string_view name) {
    // CV_GOLDEN_DIR, like CV_CVC_PATH below, is supplied to the build as a macro.
    return readFile(fs::path(CV_GOLDEN_DIR) / name);
}

struct CommandResult {
    // Stays -1 when cvc did not exit normally, for instance when a signal killed it.
    int status = -1;
    std::string out;
    std::string err;
};

class Cvc : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs and different tests in separate
        // directories. The remove_all clears anything that an earlier crashed run left behind.
        dir_ = fs::temp_directory_path() /
               ("cvc-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // `output`: where standard output goes.
    CommandResult cvc(std::string_view arguments, std::string_view output = "out.txt") const {
        // A cvc that hangs fails (status 124) instead of stopping the suite.
        const std::string command = "cd '" + dir_.string() + "' && timeout 60 '" CV_CVC_PATH "' " +
                                    std::string(arguments) + " >" + std::string(output) +
                                    " 2>err.txt </dev/null";
        // The shell's cd makes every relative name, LISTING.TXT included, resolve inside dir_.
        // Standard input comes from /dev/null so cvc can never wait on the terminal. std::system
        // returns a wait status, which WIFEXITED and WEXITSTATUS decode.
        const int raw = std::system(command.c_str());
        CommandResult run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // When output names another file, such as /dev/full, out.txt is never written and out
        // stays empty. Both files are removed so that the next cvc call in the same test cannot
        // read stale text.
        run.out = readFile(dir_ / "out.txt");
        run.err = readFile(dir_ / "err.txt");
        fs::remove(dir_ / "out.txt");
        fs::remove(dir_ / "err.txt");
        return run;
    }

    fs::path dir_;
};

// The file is written as good.cv but named GOOD.CV on the command line, so success shows that the
// name is matched regardless of letter case.
TEST_F(Cvc, CompilesACorrectRobotFoundWhateverTheLetterCase) {
    writeFile(dir_ / "good.cv", golden("GOOD.CV"));
    const CommandResult run = cvc("GOOD.CV");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, withoutCarriageReturns(golden("GOOD.SCR")));
    EXPECT_EQ(readFile(dir_ / "LISTING.TXT"), golden("GOOD.TXT"));
}

TEST_F(Cvc, PrintsTheScreenOutputOfARobotWithErrors) {
    writeFile(dir_ / "ERRORS.CV", golden("ERRORS.CV"));
    const CommandResult run = cvc("errors.cv");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, withoutCarriageReturns(golden("ERRORS.SCR")));
    EXPECT_EQ(readFile(dir_ / "LISTING.TXT"), golden("ERRORS.TXT"));
}

TEST_F(Cvc, BriefPrintsOneLinePerErrorInTheOrderReported) {
    writeFile(dir_ / "ERRORS.CV", golden("ERRORS.CV"));
    const CommandResult run = cvc("--brief ERRORS.CV");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, golden("ERRORS.BRF"));
    EXPECT_EQ(readFile(dir_ / "LISTING.TXT"), golden("ERRORS.TXT")) << "the listing all the same";
}

TEST_F(Cvc, BriefNamesTheFullTableAndExitsWithTwo) {
    writeFile(dir_ / "FATAL.CV", golden("FATAL.CV"));
    const CommandResult run = cvc("--brief FATAL.CV");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, golden("FATAL.BRF"));
    EXPECT_EQ(readFile(dir_ / "LISTING.TXT"), golden("FATAL.TXT"));
    // Without --brief, the full table also ends in status 2.
    EXPECT_EQ(cvc("FATAL.CV").status, 2);
}

TEST_F(Cvc, AMissingRobotFileIsReportedWithExitTwo) {
    const CommandResult run = cvc("MISSING.CV");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "Cannot open robot file MISSING.CV\n");
    const CommandResult brief = cvc("--brief MISSING.CV");
    EXPECT_EQ(brief.status, 2);
    EXPECT_EQ(brief.out, "MISSING.CV: fatal: cannot read the robot file\n");
    fs::create_directory(dir_ / "DIR.CV");
    EXPECT_EQ(cvc("DIR.CV").status, 2) << "a directory is no robot file";
}

// An existing listing spelled in lower case is overwritten in place, and no second, upper-case
// listing appears.
TEST_F(Cvc, ReplacesAnExistingListingUnderItsOwnSpelling) {
    writeFile(dir_ / "listing.txt", "old");
    writeFile(dir_ / "GOOD.CV", golden("GOOD.CV"));
    EXPECT_EQ(cvc("GOOD.CV").status, 0);
    EXPECT_EQ(readFile(dir_ / "listing.txt"), golden("GOOD.TXT"));
    EXPECT_FALSE(fs::exists(dir_ / "LISTING.TXT"));
}

TEST_F(Cvc, AnUnwritableListingIsReported) {
    fs::create_directory(dir_ / "LISTING.TXT");
    writeFile(dir_ / "GOOD.CV", golden("GOOD.CV"));
    const CommandResult run = cvc("--brief GOOD.CV");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "cvc: cannot write LISTING.TXT\n");
}

TEST_F(Cvc, AFifoInPlaceOfAFileIsRefusedWithoutWaiting) {
    struct Case {
        const char* fifo;
        const char* robot;
        const char* error;
    };
    // A fifo opened for reading or writing blocks until its other end opens. A cvc that did not
    // refuse it would hang until timeout and exit with 124 rather than 2. A fifo robot file writes
    // nothing to standard error, while a fifo listing gives the same message as a directory.
    for (const Case& c : {Case{"FIFO.CV", "FIFO.CV", ""},
                          Case{"LISTING.TXT", "GOOD.CV", "cvc: cannot write LISTING.TXT\n"}}) {
        SCOPED_TRACE(c.fifo);
        // The directory is rebuilt for each case so that the first case's fifo cannot affect the
        // second.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        writeFile(dir_ / "GOOD.CV", golden("GOOD.CV"));
        ASSERT_EQ(::mkfifo((dir_ / c.fifo).c_str(), 0644), 0);
        const CommandResult run = cvc(std::string("--brief ") + c.robot);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.error);
    }
}

TEST_F(Cvc, ExplainsItselfAndRefusesWrongUse) {
    const CommandResult help = cvc("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: cvc [--brief] ROBOT.CV"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
    EXPECT_EQ(cvc("").status, 2);
    EXPECT_EQ(cvc("--fast X.CV").status, 2);
    EXPECT_EQ(cvc("A.CV B.CV").status, 2);
    EXPECT_NE(cvc("").err.find("cvc --help"), std::string::npos);
}

TEST_F(Cvc, AfterTwoDashesANameMayStartWithADash) {
    writeFile(dir_ / "-GOOD.CV", golden("GOOD.CV"));
    EXPECT_EQ(cvc("-- -GOOD.CV").status, 0);
    // After --, even --brief is a file name; no such file exists, hence status 2.
    EXPECT_EQ(cvc("-- --brief").status, 2) << "no robot file of that name";
}

TEST_F(Cvc, OutputThatCannotBeWrittenIsAFailure) {
    // Every write to /dev/full fails for lack of space, which makes it an output that cannot be
    // written. Even --help must then exit with status 2.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    writeFile(dir_ / "GOOD.CV", golden("GOOD.CV"));
    const CommandResult run = cvc("GOOD.CV", "/dev/full");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cvc: cannot write the output"), std::string::npos) << run.err;
    EXPECT_EQ(cvc("--help", "/dev/full").status, 2);
}

} // namespace
