// Batch files as the command processor runs them: a table of small batch files and what they
// print.

#include "tests/command/command_support.h"

namespace platform::command::testing {
namespace {

// One table row: the batch file's lines, the parameters after its name, and the exact output
// expected, with line ends written as \n.
struct BatchCase {
    const char* name;
    std::vector<std::string> lines;
    std::string parameters;
    std::string expected;
};

// Every case of a test runs on the same fixture, so output keeps growing and each run is measured
// from the size it had before.
class Batches : public CommandTest {
  protected:
    // Runs BATCH.BAT through "COMMAND.COM /C BATCH parameters"; returns what it printed.
    std::string runBatch(const BatchCase& c) {
        // BATCH.BAT is rewritten for each case, replacing the previous case's lines.
        writeBatch("BATCH.BAT", c.lines);
        const std::size_t before = pc.output().size();
        // The space before the parameters is added only when there are some, so an empty string
        // gives "/C BATCH".
        pc.start("COMMAND.COM", "/C BATCH" + (c.parameters.empty() ? "" : " " + c.parameters));
        // With /C the command processor must have ended once the batch is done; if it is still
        // running, it is waiting for input and the case fails.
        EXPECT_TRUE(pc.ended()) << c.name << ": the command processor waits for input";
        return pc.output().substr(before);
    }
};

TEST_F(Batches, WhatEachBatchFilePrints) {
    // SUB.BAT is written once, for the CALL case and for the case that names it without CALL.
    writeBatch("SUB.BAT", {"@ECHO sub %1"});
    // With echo on, each command is shown after a blank line and the prompt C:\>, while @ECHO OFF
    // leaves only the commands' own output. The expected strings also fix details: %0 is BATCH,
    // commas and semicolons split parameters, %% gives one percent sign while a lone trailing %
    // vanishes, GOTO compares only eight letters of a label regardless of case, and IF EXIST with
    // NUL holds only where the directory exists.
    const BatchCase cases[] = {
        {"echo on shows each command after the prompt", {"ECHO hi"}, "", "\nC:\\>ECHO hi\nhi\n"},
        {"echo off", {"@ECHO OFF", "ECHO one", "ECHO.", "ECHO two"}, "", "one\n\ntwo\n"},
        {"echo state", {"@ECHO OFF", "ECHO", "ECHO ON", "@ECHO"}, "", "ECHO is off\nECHO is on\n"},
        {"@ hides one line", {"ECHO ON", "@ECHO quiet"}, "", "\nC:\\>ECHO ON\nquiet\n"},
        {"labels are not shown", {":top", "ECHO x"}, "", "\nC:\\>ECHO x\nx\n"},
        {"parameters", {"@ECHO OFF", "ECHO %0 %1 %2 [%3]"}, "a b", "BATCH a b []\n"},
        {"parameters split at delimiters", {"@ECHO OFF", "ECHO %1-%2-%3"}, "a,b;c", "a-b-c\n"},
        {"shift", {"@ECHO OFF", "ECHO %1", "SHIFT", "ECHO %1 %0"}, "x y", "x\ny x\n"},
        {"rem", {"@ECHO OFF", "REM nothing to see", "ECHO done"}, "", "done\n"},
        {"goto",
         {"@ECHO OFF", "GOTO skip", "ECHO not shown", ":skip", "ECHO shown"},
         "",
         "shown\n"},
        {"goto ignores case and takes eight characters",
         {"@ECHO OFF", "goto LongLabelName", "ECHO not shown", ":LONGLABEL", "ECHO shown"},
         "",
         "shown\n"},
        {"goto backwards",
         {"@ECHO OFF", "SET N=", ":again", "ECHO pass%N%", "IF \"%N%\"==\"x\" GOTO end", "SET N=x",
          "GOTO again", ":end"},
         "",
         "pass\npassx\n"},
        {"a missing label ends the batch",
         {"@ECHO OFF", "GOTO nowhere", "ECHO after"},
         "",
         "Label not found\n"},
        {"if ==", {"@ECHO OFF", "IF %1==yes ECHO yes", "IF NOT %1==yes ECHO no"}, "yes", "yes\n"},
        {"if == with nothing", {"@ECHO OFF", "IF \"%1\"==\"\" ECHO empty"}, "", "empty\n"},
        {"if == is case-sensitive",
         {"@ECHO OFF", "IF a==A ECHO same", "IF NOT a==A ECHO differ"},
         "",
         "differ\n"},
        {"if exist",
         {"@ECHO OFF", "IF EXIST BATCH.BAT ECHO here", "IF NOT EXIST NONE.TXT ECHO none",
          "IF EXIST *.BAT ECHO some"},
         "",
         "here\nnone\nsome\n"},
        {"if exist with a device: the directory must exist",
         {"@ECHO OFF", "MD SUBDIR", "IF EXIST NUL ECHO nul", "IF EXIST SUBDIR\\NUL ECHO subdir",
          "IF EXIST CON ECHO con", "IF EXIST C:\\SUBDIR\\NUL.TXT ECHO nul.txt",
          "IF NOT EXIST NOWHERE\\NUL ECHO nowhere", "IF EXIST BATCH.BAT\\NUL ECHO batch",
          "RD SUBDIR"},
         "",
         "nul\nsubdir\ncon\nnul.txt\nnowhere\n"},
        {"if errorlevel is at least",
         {"@ECHO OFF", "EXIT2", "IF ERRORLEVEL 3 ECHO three", "IF ERRORLEVEL 2 ECHO two",
          "IF NOT ERRORLEVEL 1 ECHO zero", "EXIT0", "IF NOT ERRORLEVEL 1 ECHO zero now"},
         "",
         "two\nzero now\n"},
        {"if without a command", {"@ECHO OFF", "IF x==x"}, "", "Syntax error\n"},
        {"if without ==", {"@ECHO OFF", "IF foo ECHO x"}, "", "Syntax error\n"},
        {"call comes back", {"@ECHO OFF", "CALL SUB x", "ECHO back"}, "", "sub x\nback\n"},
        {"a batch file named without call does not",
         {"@ECHO OFF", "SUB y", "ECHO never"},
         "",
         "sub y\n"},
        {"environment variables",
         {"@ECHO OFF", "SET GREETING=hi there", "ECHO %GREETING%!"},
         "",
         "hi there!\n"},
        {"percent signs", {"@ECHO OFF", "ECHO 100%% sure%"}, "", "100% sure\n"},
        {"for", {"@ECHO OFF", "FOR %%F IN (a b,c) DO ECHO [%%F]"}, "", "[a]\n[b]\n[c]\n"},
        {"for over files",
         {"@ECHO OFF", "FOR %%F IN (*.BAT) DO ECHO %%F"},
         "",
         "BATCH.BAT\nSUB.BAT\n"},
        {"programs get the rest of the line", {"@ECHO OFF", "ARGS one  two"}, "", "[ one  two]\n"},
        {"an unknown command", {"@ECHO OFF", "NOSUCH"}, "", "Bad command or file name\n"},
        {"exit ends everything", {"@ECHO OFF", "ECHO a", "EXIT", "ECHO b"}, "", "a\n"},
        {"nesting three deep",
         {"@ECHO OFF", "ECHO @ECHO inner %%1>INNER.BAT", "ECHO @CALL INNER mid>MID.BAT", "CALL MID",
          "ECHO outer"},
         "",
         "inner mid\nouter\n"},
    };
    // The cases run one after another on the same machine, each through runBatch.
    for (const auto& c : cases) {
        EXPECT_EQ(runBatch(c), c.expected) << c.name;
    }
}

TEST_F(Batches, TheLastLineNeedsNoLineEnd) {
    // The file is written directly rather than through the helper so its last line can lack CR LF.
    pc.writeFile("LAST.BAT", "@ECHO OFF\r\nECHO last");
    EXPECT_EQ(runC("LAST"), "last\n");
}

TEST_F(Batches, EndOfFileCharacterEndsTheBatch) {
    // The literal is split after \x1A because the hex escape would otherwise absorb the E and C
    // that follow; the byte 1Ah ends the batch before "ECHO after".
    pc.writeFile("STOP.BAT", "@ECHO OFF\r\nECHO before\r\n\x1A"
                             "ECHO after\r\n");
    EXPECT_EQ(runC("STOP"), "before\n");
}

TEST_F(Batches, TheFileIsReadAgainForEveryLine) {
    // A batch file that adds a line to itself: DOS reads the next line from the file as it is.
    writeBatch("SELF.BAT", {"@ECHO OFF", "ECHO ECHO added>>SELF.BAT"});
    EXPECT_EQ(runC("SELF"), "added\n");
}

TEST_F(Batches, AMissingBatchFileEndsTheRun) {
    // The batch deletes itself, so reading its next line fails with "Batch file missing".
    writeBatch("GONE.BAT", {"@ECHO OFF", "DEL GONE.BAT", "ECHO after"});
    EXPECT_EQ(runC("GONE"), "Batch file missing\n");
}

TEST_F(Batches, PauseWaitsForAKey) {
    writeBatch("WAIT.BAT", {"@ECHO OFF", "PAUSE", "ECHO on we go"});
    pc.start("COMMAND.COM", "/C WAIT");
    ASSERT_TRUE(pc.running());
    // The prompt has no line end while the key is awaited; the line end follows once a key is
    // typed.
    EXPECT_EQ(pc.output(), "Press any key to continue . . .");
    pc.type("x");
    ASSERT_TRUE(pc.ended());
    EXPECT_EQ(pc.output(), "Press any key to continue . . .\non we go\n");
}

TEST_F(Batches, CtrlCAsksWhetherToEndTheBatch) {
    struct Case {
        const char* answer;
        std::string rest;
    };
    // Answering y ends the batch with nothing more printed; n lets it go on to its ECHO.
    for (const Case& c : {Case{"y", ""}, Case{"n", "on we go\n"}}) {
        writeBatch("WAIT.BAT", {"@ECHO OFF", "PAUSE", "ECHO on we go"});
        const std::size_t before = pc.output().size();
        pc.start("COMMAND.COM", "/C WAIT");
        // Ctrl-C at the PAUSE is shown as ^C and leads to the question instead of counting as the
        // key PAUSE waits for.
        pc.type("\x03");
        ASSERT_TRUE(pc.running());
        EXPECT_EQ(pc.output().substr(before),
                  "Press any key to continue . . .^C\nTerminate batch job (Y/N)?");
        pc.type(c.answer);
        ASSERT_TRUE(pc.ended()) << c.answer;
        // The answer is echoed in upper case, followed by a line end.
        EXPECT_EQ(pc.output().substr(before),
                  "Press any key to continue . . .^C\n"
                  "Terminate batch job (Y/N)?" +
                      std::string(1, static_cast<char>(std::toupper(*c.answer))) + "\n" + c.rest)
            << c.answer;
    }
}

TEST_F(Batches, CtrlBreakAsksToo) {
    writeBatch("WAIT.BAT", {"@ECHO OFF", "PAUSE", "ECHO on we go"});
    pc.start("COMMAND.COM", "/C WAIT");
    // Ctrl with Scroll Lock is the Ctrl-Break key, which gets the same ^C and question.
    pc.press(bios::KeyPress{platform::scan::kScrollLock, false, bios::modifier::kCtrl});
    ASSERT_TRUE(pc.running());
    EXPECT_EQ(pc.output(), "Press any key to continue . . .^C\nTerminate batch job (Y/N)?");
    pc.type("y");
    EXPECT_TRUE(pc.ended());
}

TEST_F(Batches, CtrlCInAProgramOfABatchEndsTheProgramAndAsks) {
    pc.install("WAITKEY.EXE", [](dos::Process& p) {
        call(p, 0x21, 0x0100); // read a key with echo: Ctrl-C ends the program here
        print(p, "not reached\r\n");
        return 0;
    });
    writeBatch("RUN.BAT", {"@ECHO OFF", "WAITKEY", "ECHO after"});
    pc.start("COMMAND.COM", "/C RUN");
    pc.type("\x03");
    EXPECT_EQ(pc.output(), "^C\nTerminate batch job (Y/N)?");
    // Answering n ends only the interrupted program; the batch goes on with "ECHO after".
    pc.type("n");
    ASSERT_TRUE(pc.ended());
    EXPECT_EQ(pc.output(), "^C\nTerminate batch job (Y/N)?N\nafter\n");
}

TEST_F(Batches, TheQuestionWhetherToEndTheBatchIsAskedAtTheConsole) {
    pc.install("WAITBRK.EXE", [](dos::Process& p) {
        call(p, 0x16, 0x0000); // a key at the BIOS: Ctrl-Break comes in meanwhile
        call(p, 0x21, 0x0B00); // DOS acts on it here
        print(p, "goes on\r\n");
        return 0;
    });
    pc.writeFile("Y.IN", "y\r\n");
    // WAITBRK's standard input comes from Y.IN, which holds the answer y.
    writeBatch("RUN.BAT", {"@ECHO OFF", "WAITBRK < Y.IN", "ECHO after"});
    pc.start("COMMAND.COM", "/C RUN");
    pc.press(bios::KeyPress{platform::scan::kScrollLock, false, bios::modifier::kCtrl});
    ASSERT_TRUE(pc.running()) << "the answer is not taken from Y.IN";
    EXPECT_EQ(pc.output(), "^C\nTerminate batch job (Y/N)?");
    // The n typed at the console is the answer taken, so the batch goes on instead of ending as
    // the y in Y.IN would make it.
    pc.type("n");
    ASSERT_TRUE(pc.ended());
    EXPECT_EQ(pc.output(), "^C\nTerminate batch job (Y/N)?N\nafter\n");
}

TEST_F(Batches, AnswersAreReadFromStandardInput) {
    pc.writeFile("Y.IN", "y\r\n");
    pc.writeFile("N.IN", "n\r\n");
    pc.writeFile("EMPTY.IN", "");
    struct Case {
        std::vector<std::string> lines;
        std::string expected;
        bool deleted; // SAVE\A.TXT
    };
    // Deleting all files of a directory asks this question and reads the answer from standard
    // input, which the cases redirect from a file or a pipe.
    const std::string sure = "All files in directory will be deleted!\nAre you sure (Y/N)?";
    // The answer is echoed as read, with its CR LF, and an empty file gives no answer and deletes
    // nothing; DEL SAVE, naming the directory, asks just as SAVE\*.* does, and PAUSE with
    // redirected input goes on without waiting for a key.
    const Case cases[] = {
        {{"DEL SAVE\\*.* < Y.IN"}, sure + "y\r\n", true},
        {{"ECHO Y| DEL SAVE\\*.*"}, sure + "Y\r\n", true},
        {{"DEL SAVE < N.IN"}, sure + "n\r\n", false},
        {{"DEL SAVE < EMPTY.IN"}, sure + "\r\n", false},
        {{"PAUSE < N.IN", "ECHO next"}, "Press any key to continue . . .\nnext\n", false},
        {{"PAUSE < EMPTY.IN", "ECHO next"}, "Press any key to continue . . .\nnext\n", false},
    };
    for (const auto& c : cases) {
        // SAVE/A.TXT is recreated for each case, so each one can be checked for whether it deleted
        // the file.
        pc.writeFile("SAVE/A.TXT", "a");
        std::vector<std::string> lines{"@ECHO OFF"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        writeBatch("RUN.BAT", lines);
        EXPECT_EQ(runC("RUN"), c.expected) << c.lines.front();
        EXPECT_EQ(!pc.fileExists("SAVE/A.TXT"), c.deleted) << c.lines.front();
    }
}

TEST_F(Batches, ACommandProcessorReadsItsCommandsFromStandardInputToTheEnd) {
    pc.writeFile("CMDS.TXT", "ECHO from the file\r\nSET FROM=file\r\n");
    // CMDS.TXT is fed to a second command processor as its standard input; it runs each line and
    // ends when the file runs out.
    const std::string out = runC("COMMAND < CMDS.TXT");
    EXPECT_NE(out.find("from the file\n"), std::string::npos) << out;
    EXPECT_TRUE(pc.ended()) << "the end of the file ends it";
}

} // namespace
} // namespace platform::command::testing
