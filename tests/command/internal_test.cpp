// The internal commands: what they print and what they do to the files.

#include "tests/command/command_support.h"

namespace platform::command::testing {
namespace {

// DIR's free-space line is checked against these numbers: from 1,000,000 free bytes the tests
// expect 999936, which is 1953 × 512.
host::HarnessOptions fixedDisk() {
    host::HarnessOptions o;
    o.dos.drives[0].freeBytes = 1'000'000;
    o.dos.drives[0].totalBytes = 2'000'000;
    return o;
}

// Each test gets a fresh computer with that disk, but the runs within one test share its files and
// its current directory.
class Internal : public CommandTest {
  protected:
    Internal() : CommandTest(fixedDisk()) {}

    // Runs the lines as a batch file with echo off; returns what they printed.
    std::string run(const std::vector<std::string>& lines) {
        // With echo off only what the commands print comes back, not the prompt and command lines
        // that runC's output also holds.
        std::vector<std::string> all{"@ECHO OFF"};
        all.insert(all.end(), lines.begin(), lines.end());
        writeBatch("RUN.BAT", all);
        // The harness's output keeps growing across runs, so only what follows this mark belongs
        // to this batch.
        const std::size_t before = pc.output().size();
        pc.start("COMMAND.COM", "/C RUN");
        EXPECT_TRUE(pc.ended());
        return pc.output().substr(before);
    }
};

// DIR's lines with the date and time columns (from the host files' times) made comparable.
std::string withoutStamps(std::string text) {
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline gets npos, clamped here to the text's end; start then
        // passes the size and the loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = std::string_view(text).substr(start, end - start);
        // A dated entry is told by its layout. In "HUNTER   CV         12 mm-dd-yy  hh:mmx" the
        // date starts at column 23 with dashes at 25 and 28, and the time's colon is at 35, so
        // columns 23 to 38 (16 of them) are replaced. The count and free-space lines fail the test
        // and stay as they are.
        if (line.size() >= 39 && line[25] == '-' && line[28] == '-' && line[35] == ':') {
            text.replace(start + 23, 16, "mm-dd-yy  hh:mmx");
        }
        start = end + 1;
    }
    return text;
}

TEST_F(Internal, DirListsTheDirectory) {
    pc.writeFile("HUNTER.CV", "0123456789ab");
    pc.writeFile("README.TXT", std::string(100, 'r'));
    pc.writeFile("BATTLE/Q77.CV", "q");
    // The count of 3 takes in the BATTLE directory, while the 112 bytes are only 12 + 100 from the
    // two files; Q77.CV inside BATTLE counts for nothing.
    const std::string out = withoutStamps(runC("DIR"));
    EXPECT_EQ(out, "\n"
                   " Volume in drive C has no label\n"
                   " Directory of C:\\\n"
                   "\n"
                   "BATTLE       <DIR>     mm-dd-yy  hh:mmx\n"
                   "HUNTER   CV         12 mm-dd-yy  hh:mmx\n"
                   "README   TXT       100 mm-dd-yy  hh:mmx\n"
                   "        3 file(s)        112 bytes\n"
                   "                      999936 bytes free\n");
}

TEST_F(Internal, DirWithPatternsAndSwitches) {
    pc.writeFile("HUNTER.CV", "0123456789ab");
    pc.writeFile("SNIPER.CV", "s");
    pc.writeFile("NOTES.TXT", "n");
    pc.writeFile("BATTLE/Q77.CV", "q");
    struct Case {
        const char* command;
        std::string expected;
    };
    // A name without an extension matches HUNTER.CV, and a directory name lists what is inside it,
    // with or without a trailing backslash. /W gives each name with its dot, set in columns; its
    // 13 bytes are 12 + 1.
    const Case cases[] = {
        {"DIR *.CV /B", "HUNTER.CV\nSNIPER.CV\n"},
        {"DIR HUNTER /B", "HUNTER.CV\n"},
        {"DIR BATTLE /B", "Q77.CV\n"},
        {"DIR BATTLE\\ /B", "Q77.CV\n"},
        {"DIR *.XYZ /B", "File not found\n"},
        {"DIR /X", "Invalid switch - /X\n"},
        {"DIR Q: /B", "Invalid drive\n"},
        {"DIR *.CV /W", "\n Volume in drive C has no label\n Directory of C:\\\n\n"
                        "HUNTER.CV       SNIPER.CV\n"
                        "        2 file(s)         13 bytes\n"
                        "                      999936 bytes free\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run({c.command}), c.expected) << c.command;
    }
    const std::string inBattle = run({"CD BATTLE", "DIR"});
    EXPECT_NE(inBattle.find(" Directory of C:\\BATTLE\n"), std::string::npos) << inBattle;
}

TEST_F(Internal, DotNamesAndRootsNameDirectories) {
    pc.writeFile("TOP.CV", "t");
    pc.writeFile("SUB/A.TXT", "alpha");
    pc.writeFile("SUB/DEEP/D.CV", "d");
    struct Case {
        std::vector<std::string> lines; // run in C:\SUB
        std::string expected;
    };
    // RUN.BAT shows in every listing of the root because run writes it there. "DIR C:" lists C's
    // current directory, C:\SUB, not its root.
    const Case cases[] = {
        {{"DIR .. /B"}, "RUN.BAT\nSUB\nTOP.CV\n"},
        {{"DIR . /B"}, "A.TXT\nDEEP\n"},
        {{"DIR C: /B"}, "A.TXT\nDEEP\n"},
        {{"DIR \\ /B"}, "RUN.BAT\nSUB\nTOP.CV\n"},
        {{"DIR C:\\ /B"}, "RUN.BAT\nSUB\nTOP.CV\n"},
        {{"CD DEEP", "DIR .. /B", "CD .."}, "A.TXT\nDEEP\n"},
        {{"CD DEEP", "DIR ..\\.. /B", "CD .."}, "RUN.BAT\nSUB\nTOP.CV\n"},
        {{"COPY A.TXT ..", "DIR ..\\*.TXT /B"}, "        1 file(s) copied\nA.TXT\n"},
        {{"COPY A.TXT C:\\", "DIR ..\\*.TXT /B"}, "        1 file(s) copied\nA.TXT\n"},
        {{"COPY DEEP\\D.CV .", "DIR *.CV /B"}, "        1 file(s) copied\nD.CV\n"},
        {{"CD DEEP", "COPY .. .", "DIR /B", "CD .."}, "        1 file(s) copied\nA.TXT\nD.CV\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines{"CD SUB"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        // The current directory outlasts a run, so each case ends back at the root and the next
        // one starts from C:\SUB again.
        lines.push_back("CD \\");
        EXPECT_EQ(run(lines), c.expected) << c.lines.front();
        // Removing what the COPY cases made keeps the later listings as written; removing a file
        // that is not there only returns false.
        for (const char* copy : {"A.TXT", "SUB/D.CV", "SUB/DEEP/A.TXT"}) {
            std::filesystem::remove(pc.driveC() / copy);
        }
    }
    // The long listing shows the dot entries with their names in the name column.
    const std::string out = withoutStamps(run({"CD SUB", "DIR", "CD \\"}));
    EXPECT_NE(out.find("\n.            <DIR>     mm-dd-yy  hh:mmx\n"
                       "..           <DIR>     mm-dd-yy  hh:mmx\n"
                       "A        TXT         5 mm-dd-yy  hh:mmx\n"),
              std::string::npos)
        << out;
}

TEST_F(Internal, DirectoryCommands) {
    struct Case {
        std::vector<std::string> lines;
        std::string expected;
    };
    // The cases run in order on one computer. GAMES from the first case is why the second cannot
    // make it and the third can enter it; the first RD removes it, so the second RD fails. CD with
    // no name, or with only a drive, prints the current directory.
    const Case cases[] = {
        {{"MD GAMES", "CD GAMES", "CD", "CD ..", "CD"}, "C:\\GAMES\nC:\\\n"},
        {{"MD GAMES"}, "Unable to create directory\n"},
        {{"CD\\GAMES", "CD.."}, ""},
        {{"CD NOWHERE"}, "Invalid directory\n"},
        {{"CD C:"}, "C:\\\n"},
        {{"RD GAMES", "CD GAMES"}, "Invalid directory\n"},
        {{"RD GAMES"}, "Invalid path, not directory,\nor directory not empty\n"},
        {{"MD"}, "Required parameter missing\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.lines), c.expected) << c.lines.front();
    }
}

TEST_F(Internal, FileCommands) {
    pc.writeFile("A.TXT", "alpha\r\n");
    pc.writeFile("B.TXT", "beta\r\n");
    EXPECT_EQ(run({"TYPE A.TXT"}), "alpha\n");
    EXPECT_EQ(run({"TYPE NONE.TXT"}), "File not found - NONE.TXT\n");

    EXPECT_EQ(run({"COPY A.TXT C.TXT"}), "        1 file(s) copied\n");
    EXPECT_EQ(pc.readFile("C.TXT"), "alpha\r\n");
    // The joined sources make one target, so this counts as one file.
    EXPECT_EQ(run({"COPY A.TXT+B.TXT AB.TXT"}), "        1 file(s) copied\n");
    EXPECT_EQ(pc.readFile("AB.TXT"), "alpha\r\nbeta\r\n");
    // The four are A, B, C and AB, all made above.
    EXPECT_EQ(run({"MD SAVE", "COPY *.TXT SAVE"}), "        4 file(s) copied\n");
    EXPECT_EQ(pc.readFile("SAVE/B.TXT"), "beta\r\n");
    EXPECT_EQ(run({"COPY A.TXT A.TXT"}),
              "File cannot be copied onto itself\n        0 file(s) copied\n");
    EXPECT_EQ(run({"COPY NONE.TXT X.TXT"}),
              "File not found - NONE.TXT\n        0 file(s) copied\n");

    EXPECT_EQ(run({"REN C.TXT D.TXT"}), "");
    EXPECT_TRUE(pc.fileExists("D.TXT"));
    EXPECT_FALSE(pc.fileExists("C.TXT"));
    // REN fails here because A.TXT already exists.
    EXPECT_EQ(run({"REN D.TXT A.TXT"}), "Duplicate file name or file not found\n");
    EXPECT_EQ(run({"CD SAVE", "REN *.TXT *.BAK", "DIR /B", "CD \\"}),
              "A.BAK\nAB.BAK\nB.BAK\nC.BAK\n");

    EXPECT_EQ(run({"DEL D.TXT"}), "");
    EXPECT_FALSE(pc.fileExists("D.TXT"));
    EXPECT_EQ(run({"DEL D.TXT"}), "File not found\n");
    // A*.BAK takes both A.BAK and AB.BAK, leaving B.BAK and C.BAK.
    EXPECT_EQ(run({"DEL SAVE\\A*.BAK", "DIR SAVE /B"}), "B.BAK\nC.BAK\n");
}

TEST_F(Internal, DeletingEverythingAsksFirst) {
    pc.writeFile("SAVE/A.TXT", "a");
    startInteractive();
    // A directory name alone means every file in it, which is why DEL asks first.
    pc.type("del save\r");
    EXPECT_EQ(pc.row(1).substr(0, 39), "All files in directory will be deleted!");
    EXPECT_EQ(pc.row(2).substr(0, 19), "Are you sure (Y/N)?");
    pc.type("n\r");
    EXPECT_TRUE(pc.fileExists("SAVE/A.TXT"));
    pc.type("del save\\*.*\ry\r");
    EXPECT_FALSE(pc.fileExists("SAVE/A.TXT"));
    // An answer from a pipe: the next command typed is a command again.
    pc.writeFile("SAVE/B.TXT", "b");
    // The Y comes through the pipe instead of the keyboard.
    pc.type("echo y| del save\r");
    EXPECT_FALSE(pc.fileExists("SAVE/B.TXT"));
    pc.type("exit\r");
    EXPECT_TRUE(pc.ended());
}

TEST_F(Internal, EnvironmentCommands) {
    struct Case {
        std::vector<std::string> lines;
        std::string expected;
    };
    // SET names match whatever their case, and an empty value removes the name, so %ROBOT% then
    // expands to nothing. PATH shows its value in upper case, and "PATH ;" clears it. BREAK with
    // no argument reports its state, which starts off.
    const Case cases[] = {
        {{"SET robot=Hunter", "ECHO %ROBOT%", "SET ROBOT=", "ECHO [%ROBOT%]"}, "Hunter\n[]\n"},
        {{"SET NOEQUALS"}, "Syntax error\n"},
        {{"PATH"}, "PATH=C:\\\n"},
        {{"PATH c:\\bin;c:\\", "PATH"}, "PATH=C:\\BIN;C:\\\n"},
        {{"PATH ;", "PATH"}, "No Path\n"},
        {{"VER"}, "\nDOS Version 5.00\n\n"},
        {{"VOL"}, "\n Volume in drive C has no label\n"},
        {{"VOL Q:"}, "Invalid drive\n"},
        {{"BREAK", "BREAK ON", "BREAK", "BREAK OFF"}, "BREAK is off\nBREAK is on\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.lines), c.expected) << c.lines.front();
    }
}

TEST_F(Internal, TheEnvironmentHasRoomButNotEndlessly) {
    // In the default 256 bytes, two entries of 102 characters fit beside COMSPEC and PATH but the
    // third does not; the batch goes on, and B is still set.
    const std::string out = run({"SET A=" + std::string(100, 'a'), "SET B=" + std::string(100, 'b'),
                                 "SET C=" + std::string(100, 'c'), "ECHO %B%"});
    EXPECT_EQ(out, "Out of environment space\n" + std::string(100, 'b') + "\n");
    pc.start("COMMAND.COM", "/E:1024 /C SET C=" + std::string(100, 'c'));
    // The output was empty before the first run, so out's length marks where this run's output
    // begins.
    EXPECT_EQ(pc.output().substr(out.size()), "") << "a larger environment when asked";
}

TEST_F(Internal, ClsClearsTheScreenInItsColours) {
    startInteractive();
    pc.type("echo one\recho two\r");
    // Another colour where the cursor will be when CLS runs: CLS clears in the colour it finds.
    pc.memory().write8(FarPtr{0xB800, static_cast<std::uint16_t>(5 * 160 + 1)}, 0x1E);
    pc.type("cls\r");
    EXPECT_EQ(pc.row(0).substr(0, 5), "C:\\> ");
    EXPECT_EQ(pc.row(1), std::string(80, ' '));
    EXPECT_EQ(pc.attribute(1, 0), 0x1E);
    EXPECT_EQ(pc.attribute(24, 79), 0x1E);
    pc.type("exit\r");
}

TEST_F(Internal, PromptCodes) {
    startInteractive();
    pc.type("prompt [$p $n $q$l$g$b$$]\r");
    EXPECT_EQ(pc.row(1).substr(0, 14), "[C:\\ C =<>|$] ");
    pc.type("exit\r");
}

} // namespace
} // namespace platform::command::testing
