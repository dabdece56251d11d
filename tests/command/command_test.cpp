// The command processor as a person and as other programs use it: /C with the launch batch
// file, the prompt, EXIT back to the caller, programs found along PATH, redirection.

#include <chrono>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_client/client.h"
#include "tests/command/command_support.h"

namespace platform::command::testing {
namespace {

using bios::Key;

TEST_F(CommandTest, TheLaunchBatchFileRunsTheHostProgramAndEnds) {
    // The launch batch file as the shell writes it, run as the pop-up runs it.
    writeHostProgram("CORVATEK", 0);
    writeBatch("CMDLINE.BAT", {"CORVATEK HUNTER SNIPER /S3 /U", "EXIT"});
    const std::string out = runC("CMDLINE");
    EXPECT_EQ(pc.exitCode(), 0);
    EXPECT_EQ(out, "\nC:\\>CORVATEK HUNTER SNIPER /S3 /U\n\nC:\\>EXIT\n");
    const std::string ran = pc.readFile("HOSTRAN.TXT");
    EXPECT_EQ(ran.substr(0, ran.find('\n')), "HUNTER SNIPER /S3 /U");
    EXPECT_EQ(ran.substr(ran.find('\n') + 1),
              std::filesystem::canonical(pc.driveC()).string() + "\n")
        << "it runs in the host directory of the current directory";
}

TEST_F(CommandTest, AHostProgramsExitCodeIsTheErrorLevel) {
    writeHostProgram("BATTLE", 3);
    writeBatch("RUN.BAT", {"@ECHO OFF", "BATTLE", "IF ERRORLEVEL 3 ECHO three"});
    EXPECT_EQ(runC("RUN"), "three\n");
}

TEST_F(CommandTest, SlashCRunsOneCommandAndEnds) {
    EXPECT_EQ(runC("ECHO hello"), "hello\n");
    EXPECT_EQ(runC("EXIT3"), "");
    EXPECT_EQ(pc.exitCode(), 3) << "the exit code is the last program's";
}

// Whoever started "COMMAND /C" may put its own screen back the moment it ends (the pop-up
// does): an error shown on the screen stays there a while first.
TEST_F(CommandTest, ASingleCommandThatShowedAnErrorHoldsItBeforeItEnds) {
    struct Case {
        const char* command;
        bool held;
    };
    for (const Case& c : {Case{"NOSUCH", true}, Case{"ECHO fine", false}}) {
        const auto before = pc.machine().clock().now();
        runC(c.command);
        const auto took = pc.machine().clock().now() - before;
        EXPECT_EQ(took >= std::chrono::seconds(5), c.held) << c.command;
        EXPECT_LT(took, std::chrono::seconds(6)) << c.command;
    }
}

// The tool set's own battle program lives outside the drive, registered by name: it runs where
// no program of the name is found in the current directory or along PATH.
TEST_F(CommandTest, AHostProgramRegisteredByNameComesAfterTheDrivesOwn) {
    const std::filesystem::path outside =
        std::filesystem::temp_directory_path() / ("cv-outside-" + std::to_string(::getpid()));
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "corvatek") << "#!/bin/sh\necho \"ours $*\" > OURS.TXT\n";
    std::filesystem::permissions(outside / "corvatek", std::filesystem::perms::owner_all);
    pc.dos().programs().addHost("CORVATEK", outside / "corvatek");
    std::filesystem::create_directories(pc.driveC() / "ROBOTS");

    runC("CORVATEK HUNTER");
    EXPECT_EQ(pc.readFile("OURS.TXT"), "ours HUNTER\n");
    runC("CD ROBOTS");
    runC("CORVATEK SNIPER");
    EXPECT_EQ(pc.readFile("ROBOTS/OURS.TXT"), "ours SNIPER\n") << "from any directory";
    runC("CD \\");
    writeHostProgram("CORVATEK", 0);
    runC("CORVATEK USERS");
    EXPECT_EQ(pc.readFile("HOSTRAN.TXT").substr(0, 6), "USERS\n") << "the user's own comes first";
    EXPECT_EQ(runC("CORVATEK.EXE"), "Bad command or file name\n") << "by its name alone";
    std::filesystem::remove_all(outside);
}

TEST_F(CommandTest, TheRootEnvironmentNamesTheCommandProcessor) {
    const std::string out = runC("SET");
    EXPECT_NE(out.find("COMSPEC=C:\\COMMAND.COM\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PATH=C:\\\n"), std::string::npos) << out;
}

TEST_F(CommandTest, AnInteractiveSession) {
    startInteractive();
    EXPECT_EQ(pc.row(0).substr(0, 5), "C:\\> ");
    pc.type("echo Hello there\r");
    EXPECT_EQ(pc.row(0).substr(0, 20), "C:\\>echo Hello there");
    EXPECT_EQ(pc.row(1).substr(0, 12), "Hello there ");
    EXPECT_EQ(pc.row(2).substr(0, 5), "C:\\> ");
    pc.type("md games\rcd games\r");
    EXPECT_EQ(pc.row(4).substr(0, 10), "C:\\GAMES> ");
    pc.type("nosuch\r");
    EXPECT_EQ(pc.row(5).substr(0, 24), "Bad command or file name");
    pc.type("prompt $n$g\r");
    EXPECT_EQ(pc.row(7).substr(0, 3), "C> ");
    pc.type("exit\r");
    ASSERT_TRUE(pc.ended());
    EXPECT_EQ(pc.exitCode(), 0);
}

TEST_F(CommandTest, F3AtThePromptRecallsTheCommandBefore) {
    startInteractive();
    pc.type("echo again\r");
    pc.press(bios::KeyPress{platform::scan::kF1 + 2}); // F3
    pc.type("\r");
    EXPECT_EQ(pc.row(2).substr(0, 14), "C:\\>echo again");
    EXPECT_EQ(pc.row(3).substr(0, 6), "again ");
    pc.type("exit\r");
    ASSERT_TRUE(pc.ended());
}

TEST_F(CommandTest, ThePermanentShellRunsAutoexecAndStays) {
    writeBatch("AUTOEXEC.BAT", {"@ECHO OFF", "PROMPT $N$G", "ECHO started"});
    startInteractive("/P");
    EXPECT_EQ(pc.row(0).substr(0, 7), "started");
    EXPECT_EQ(pc.row(1).substr(0, 3), "C> ") << "echo is on again at the prompt";
    pc.type("exit\r");
    EXPECT_TRUE(pc.running()) << "EXIT does not end the permanent shell";
    EXPECT_EQ(pc.row(2).substr(0, 3), "C> ");
}

TEST_F(CommandTest, CtrlCAtThePromptGivesANewPrompt) {
    startInteractive();
    pc.type("dir half typed");
    pc.type("\x03");
    EXPECT_EQ(pc.row(0).substr(0, 20), "C:\\>dir half typed^C");
    EXPECT_EQ(pc.row(1).substr(0, 5), "C:\\> ");
    pc.type("echo still here\r");
    EXPECT_EQ(pc.row(2).substr(0, 10), "still here");
    pc.type("exit\r");
    EXPECT_TRUE(pc.ended());
}

TEST_F(CommandTest, ExitReturnsToTheCallerWithItsMemoryIntact) {
    // A program that gives back most of its memory, fills what it keeps, and starts the
    // command processor named by COMSPEC, as the pop-up does.
    bool intact = false;
    dos::Program caller;
    caller.imageParagraphs = 0x0300;
    caller.entry = [&](dos::Process& p) {
        const dos_client::Client dos(p.machine(), {FarPtr{p.imageSegment(), 0}, 0x0400});
        dos.resizeBlock(p.psp(), 0x0310);
        Memory& m = p.machine().memory();
        // Below the program's stack, which is the last 4 KiB of its image.
        const Linear mine = FarPtr{p.imageSegment(), 0x0800}.linear();
        for (std::uint32_t i = 0; i < 0x1000; ++i) {
            m.write8(mine + i, static_cast<std::uint8_t>(i * 13));
        }
        auto largest = [&] {
            return call(p, 0x21, 0x4800, [](Registers& r) { r.bx = 0xFFFF; }).bx;
        };
        const std::uint16_t largestBefore = largest();
        const auto ran = dos.exec(p.environmentVariable("COMSPEC"), "");
        const std::uint16_t largestAfter = largest();
        bool same = true;
        for (std::uint32_t i = 0; i < 0x1000; ++i) {
            same = same && m.read8(mine + i) == static_cast<std::uint8_t>(i * 13);
        }
        intact = ran && same && largestAfter == largestBefore && dos.currentPsp() == p.psp();
        return 0;
    };
    pc.install("CALLER.EXE", caller);
    pc.start("CALLER.EXE");
    ASSERT_TRUE(pc.running()) << "the command processor's prompt";
    pc.type("dir\rset X=1\rcopy con NEW.TXT\rsome text\r\x1A\r");
    pc.type("exit\r");
    ASSERT_TRUE(pc.ended());
    EXPECT_TRUE(intact);
    EXPECT_EQ(pc.readFile("NEW.TXT"), "some text\r\n");
}

TEST_F(CommandTest, TheCommandProcessorIsItsOwnParent) {
    // How a resident program tells the command processor from the programs it runs.
    std::uint16_t psp = 0;
    std::uint16_t parent = 0;
    pc.install("LOOK.EXE", [&](dos::Process& p) {
        Memory& m = p.machine().memory();
        psp = dos::Psp(m, p.psp()).parent();
        parent = dos::Psp(m, psp).parent();
        return 0;
    });
    runC("LOOK");
    EXPECT_NE(psp, 0);
    EXPECT_EQ(parent, psp) << "the parent of the command processor's PSP is itself";
}

TEST_F(CommandTest, ProgramsAreFoundInTheOrderComExeBatAlongPath) {
    auto says = [this](const std::string& name, const std::string& text) {
        pc.install(name, [text](dos::Process& p) {
            print(p, text + "\r\n");
            return 0;
        });
    };
    says("ONE.COM", "one.com");
    says("ONE.EXE", "one.exe");
    says("TWO.EXE", "two.exe");
    writeBatch("TWO.BAT", {"@ECHO two.bat"});
    writeBatch("BIN/THREE.BAT", {"@ECHO three.bat in bin"});
    writeBatch("FOUR.BAT", {"@ECHO four.bat here"});
    writeBatch("BIN/FOUR.BAT", {"@ECHO four.bat in bin"});
    says("FIVE.COM", "five.com");
    writeBatch("FIVE.BAT", {"@ECHO five.bat"});
    writeBatch("RUN.BAT", {"@ECHO OFF", "PATH C:\\BIN;C:\\", "ONE", "TWO", "CALL THREE",
                           "CALL FOUR", "CALL FIVE.BAT", "CALL BIN\\FOUR", "PATH ;", "THREE"});
    EXPECT_EQ(runC("RUN"), "one.com\ntwo.exe\nthree.bat in bin\nfour.bat here\nfive.bat\n"
                           "four.bat in bin\nBad command or file name\n");
}

// The first file of a name is the one run, as DOS would: a data file with a program's
// extension stops the search, and a registered program is found in the directory looked at.
TEST_F(CommandTest, TheFirstFileOfANameIsTheProgramEvenWhenItIsNone) {
    pc.writeFile("DATA.COM", "not a program");
    pc.install("DATA.EXE", [](dos::Process& p) {
        print(p, "data.exe\r\n");
        return 0;
    });
    std::filesystem::create_directories(pc.driveC() / "EMPTY");
    EXPECT_EQ(runC("DATA"), "Bad command or file name\n");
    EXPECT_EQ(runC("DATA.EXE"), "data.exe\n");
    EXPECT_EQ(runC("EMPTY\\DATA"), "data.exe\n") << "in any directory that exists";
    EXPECT_EQ(runC("NOSUCH\\DATA"), "Bad command or file name\n");
}

TEST_F(CommandTest, RedirectionAndPipes) {
    pc.install("UPPER.EXE", [](dos::Process& p) {
        const dos_client::Client dos(p.machine(), {FarPtr{p.imageSegment(), 0}, 0x0200});
        while (true) {
            const auto data = dos.read(0, 512);
            if (!data || data.value.empty()) {
                break;
            }
            std::string upper = data.value;
            for (char& c : upper) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            dos.write(1, upper);
        }
        return 0;
    });
    pc.writeFile("IN.TXT", "abc\r\ndef\r\n");
    writeBatch("RUN.BAT", {"@ECHO OFF", "ECHO first>OUT.TXT", "ECHO second >> OUT.TXT",
                           "UPPER < IN.TXT > UP.TXT", "TYPE IN.TXT | UPPER",
                           "ECHO piped|UPPER|UPPER", "ECHO gone > NUL"});
    EXPECT_EQ(runC("RUN"), "ABC\nDEF\nPIPED\n");
    EXPECT_EQ(pc.readFile("OUT.TXT"), "first\r\nsecond \r\n");
    EXPECT_EQ(pc.readFile("UP.TXT"), "ABC\r\nDEF\r\n");
    EXPECT_FALSE(pc.fileExists("%PIPE1.$$$"));
    EXPECT_FALSE(pc.fileExists("%PIPE2.$$$"));
}

TEST_F(CommandTest, HostProgramsAreRedirectedAndPipedToo) {
    // SHOW READ reads a line and says what it got; SHOW words says them.
    const auto show = pc.driveC() / "SHOW";
    std::ofstream(show) << "#!/bin/sh\n"
                        << "if [ \"$1\" = READ ]; then read line; echo \"got $line\"; "
                        << "else echo \"$*\"; fi\n";
    std::filesystem::permissions(show, std::filesystem::perms::owner_all);
    pc.writeFile("A.TXT", "alpha\n");
    struct Case {
        std::vector<std::string> lines;
        std::string out; // what OUT.TXT holds afterwards
    };
    const Case cases[] = {
        {{"SHOW hello > OUT.TXT"}, "hello\n"},
        {{"SHOW one > OUT.TXT", "SHOW two >> OUT.TXT", "ECHO three>>OUT.TXT"},
         "one\ntwo\nthree\r\n"},
        {{"SHOW READ < A.TXT > OUT.TXT"}, "got alpha\n"},
        {{"ECHO piped| SHOW READ > OUT.TXT"}, "got piped\r\n"},
        {{"SHOW hosted | SHOW READ > OUT.TXT"}, "got hosted\n"},
        {{"TYPE A.TXT | SHOW READ | SHOW READ > OUT.TXT"}, "got got alpha\n"},
        {{"SHOW nothing > NUL", "ECHO only>OUT.TXT"}, "only\r\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines{"@ECHO OFF"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        writeBatch("RUN.BAT", lines);
        EXPECT_EQ(runC("RUN"), "") << c.lines.front();
        EXPECT_EQ(pc.readFile("OUT.TXT"), c.out) << c.lines.front();
    }
}

TEST_F(CommandTest, DateAndTimeAreShownAndAsked) {
    startInteractive();
    pc.type("date\r");
    EXPECT_EQ(pc.row(1).substr(0, 30), "Current date is Wed 06-15-1994");
    EXPECT_EQ(pc.row(2).substr(0, 27), "Enter new date (mm-dd-yy): ");
    pc.type("13-45-94\r");
    EXPECT_EQ(pc.row(3).substr(0, 12), "Invalid date");
    pc.type("7-4-95\r");
    pc.type("time\r");
    EXPECT_EQ(pc.row(6).substr(0, 28), "Current time is  9:00:00.00a");
    pc.type("\rdate\r\r");
    EXPECT_EQ(pc.row(9).substr(0, 30), "Current date is Tue 07-04-1995");
    pc.type("exit\r");
}

// Each key past the end of the command line rings the bell; the bell holds nothing up, so a
// long paste goes on and what follows the overflow (here Enter) is read at once.
TEST_F(CommandTest, KeysPastAFullCommandLineBeepWithoutStallingTheTyping) {
    int bells = 0;
    pc.computer().hardware().timer().onSpeakerChange(
        [&](const bios::SpeakerState& s) { bells += s.on; });
    startInteractive();
    const auto before = pc.machine().clock().now();
    const std::string echoed(122, 'x'); // "ECHO " and these fill the 127 places
    pc.type("ECHO " + echoed + "zzzzzzzzzz\r");
    EXPECT_EQ(bells, 10);
    EXPECT_LT(pc.machine().clock().now() - before, std::chrono::milliseconds(250))
        << "no bell held the typing up";
    // The command took two rows; ECHO's 122 characters take the next two.
    EXPECT_EQ(pc.row(2), std::string(80, 'x')) << pc.screenText();
    EXPECT_EQ(pc.row(3).substr(0, 43), std::string(42, 'x') + " ") << pc.screenText();
    pc.type("exit\r");
    EXPECT_TRUE(pc.ended());
}

// A program inside the machine cannot make host code: what it writes loses the execute bits,
// so the file it wrote over the battle program is no program any more.
TEST_F(CommandTest, AFileWrittenAtThePromptDoesNotRunOnTheHost) {
    writeHostProgram("CORVATEK", 0);
    startInteractive();
    pc.type("COPY CON CORVATEK\r");
    pc.type("#!/bin/sh\r");
    pc.type("echo escaped > ESCAPED.TXT\r");
    pc.type("\x1a\r");
    pc.type("CORVATEK\r");
    EXPECT_TRUE(pc.shows("Bad command or file name")) << pc.screenText();
    pc.type("exit\r");
    ASSERT_TRUE(pc.ended());
    EXPECT_FALSE(pc.fileExists("ESCAPED.TXT"));
    EXPECT_FALSE(pc.fileExists("HOSTRAN.TXT"));
    EXPECT_NE(pc.readFile("CORVATEK").find("escaped"), std::string::npos)
        << "the file was written, only not as a program";
}

// TYPE of a FIFO must not wait for a writer that never comes.
TEST_F(CommandTest, AFifoIsNoFileOfTheDrive) {
    ASSERT_EQ(::mkfifo((pc.driveC() / "FIFO.TXT").c_str(), 0644), 0);
    EXPECT_EQ(runC("TYPE FIFO.TXT"), "File not found - FIFO.TXT\n");
    EXPECT_EQ(runC("DIR /B"), "File not found\n");
}

host::HarnessOptions withDriveANotReady() {
    host::HarnessOptions options;
    dos::DriveConfig a;
    a.letter = 'A';
    a.floppy = true;
    a.ready = false;
    options.dos.drives.push_back(a);
    return options;
}

class CriticalError : public CommandTest {
  protected:
    CriticalError() : CommandTest(withDriveANotReady()) {}
};

TEST_F(CriticalError, ADriveThatIsNotReadyAsksWhatToDo) {
    startInteractive();
    pc.type("dir a:\r");
    EXPECT_EQ(pc.row(2).substr(0, 25), "Not ready reading drive A");
    EXPECT_EQ(pc.row(3).substr(0, 20), "Abort, Retry, Fail? ");
    pc.type("r");
    EXPECT_EQ(pc.row(3).substr(0, 21), "Abort, Retry, Fail?R ");
    EXPECT_EQ(pc.row(5).substr(0, 25), "Not ready reading drive A") << "asked again after Retry";
    pc.type("a");
    EXPECT_EQ(pc.row(6).substr(0, 21), "Abort, Retry, Fail?A ");
    EXPECT_EQ(pc.row(7).substr(0, 5), "C:\\> ")
        << "Abort ends the command, not the command processor";
    pc.type("exit\r");
    EXPECT_TRUE(pc.ended());
}

} // namespace
} // namespace platform::command::testing
