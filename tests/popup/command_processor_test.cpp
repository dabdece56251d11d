// The pop-up with the machine's own command processor (COMSPEC is C:\COMMAND.COM): the launch
// batch starts a registered program and a host program, the interactive prompt until EXIT, and
// the refusal at the command processor's own prompt.

#include <memory>
#include <vector>

#include "tests/popup/popup_fixture.h"

namespace popup::testing {
namespace {

// The battle program's arguments as the host program runner got them.
struct HostRuns {
    // Each entry is the host program's file name followed by its arguments, separated by spaces,
    // e.g. "CORVATEK HUNTER SNIPER /S3 /U".
    std::vector<std::string> runs;
};

// Before every test this fixture sets COMSPEC to C:\COMMAND.COM, installs BATTLE.EXE, records host
// program runs, and makes hopout go resident with /D.
class CommandProcessorTest : public PopupTest {
  protected:
    CommandProcessorTest()
        : PopupTest(Options([](auto& o) {
              // PATH lets the command processor find BATTLE and FRONT on C:, and PROMPT=$P$G gives
              // the "C:\>" prompt that one test reads.
              o.dos.environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "PROMPT=$P$G"};
          })) {
        // BATTLE.EXE prints its command tail in brackets, leading space included, so " ON" shows
        // as "battle[ ON]".
        pc().install("BATTLE.EXE", {[](Process& p) {
                                        print(p, "battle[" + p.commandTail() + "]\r\n");
                                        return 0;
                                    },
                                    0x0100, 0x0800, 0, 0x0400});
        // hostRuns_ already exists here because default member initialisers run before the
        // constructor body. The lambda keeps its own copy of the shared_ptr, so the runner stored
        // in DOS and the fixture read the same list.
        auto runs = hostRuns_;
        pc().dos().setHostProgramRunner([runs](const platform::dos::HostProgram& program) {
            std::string line = program.path.filename().string();
            for (const auto& a : program.arguments) {
                line += " " + a;
            }
            runs->runs.push_back(line);
            return 0;
        });
        // Goes resident last, after the program and the runner are set up.
        hopout(" /D");
    }

    std::shared_ptr<HostRuns> hostRuns_ = std::make_shared<HostRuns>();
};

TEST_F(CommandProcessorTest, TheLaunchBatchStartsAProgramAndTheHostBattleProgram) {
    pc().writeFile("CMDLINE.BAT", "@ECHO OFF\r\nBATTLE HUNTER SNIPER /S3 /U\r\n"
                                  "CORVATEK HUNTER SNIPER /S3 /U\r\nEXIT\r\n");
    // An executable file named CORVATEK on drive C is the host program the batch's CORVATEK line
    // reaches. The runner above records the call and returns 0 without executing the script.
    pc().writeFile("CORVATEK", "#!/bin/sh\n");
    std::filesystem::permissions(pc().driveC() / "CORVATEK", std::filesystem::perms::owner_all);
    pc().start("FRONT.EXE");
    const std::string screen = pc().screenText();
    const auto m = mark();
    popUp();
    EXPECT_NE(since(m).find("battle[ HUNTER SNIPER /S3 /U]\n"), std::string::npos) << since(m);
    EXPECT_EQ(hostRuns_->runs, std::vector<std::string>{"CORVATEK HUNTER SNIPER /S3 /U"});
    ASSERT_TRUE(pc().running());
    // After the batch's EXIT, the foreground program's screen is back unchanged and the program
    // still waits for its key.
    EXPECT_EQ(pc().screenText(), screen);
    pc().type("q");
    EXPECT_EQ(pc().exitCode(), 'q');
    EXPECT_NE(since(m).find("got q, memory intact\n"), std::string::npos);
}

TEST_F(CommandProcessorTest, WithoutTheBatchThePersonWorksAtThePromptUntilExit) {
    pc().echoOutputToScreen(true);
    pc().start("FRONT.EXE");
    const std::string screen = pc().screenText();
    popUp();
    // Without CMDLINE.BAT the pop-up gives an interactive prompt, with the banner on row 0 and the
    // prompt on row 1.
    EXPECT_EQ(pc().row(0).substr(0, 34), "Type EXIT to return to application");
    EXPECT_EQ(pc().row(1).substr(0, 4), "C:\\>");
    pc().type("BATTLE ON\r");
    EXPECT_TRUE(pc().shows("battle[ ON]"));
    pc().type("exit\r");
    EXPECT_EQ(pc().screenText(), screen);
    pc().type("q");
    EXPECT_EQ(pc().exitCode(), 'q');
}

TEST_F(CommandProcessorTest, AtTheCommandProcessorsPromptTheHotKeyOnlyBeepsButWorksInAProgram) {
    pc().writeFile("CMDLINE.BAT", "@BATTLE FROM BATCH\r\n");
    // At the command processor's own prompt the hot key does not pop up; it only sounds BEL (07h).
    pc().start("COMMAND.COM");
    ASSERT_TRUE(pc().running());
    const auto m = mark();
    popUp();
    EXPECT_EQ(since(m).find("battle["), std::string::npos);
    EXPECT_NE(since(m).find('\x07'), std::string::npos);
    // Inside FRONT, which waits for a key, the same hot key runs the batch.
    pc().type("FRONT\r");
    const auto n = mark();
    popUp();
    EXPECT_EQ(since(n), "battle[ FROM BATCH]\n");
    pc().type("q");
    EXPECT_NE(since(n).find("got q, memory intact\n"), std::string::npos);
    pc().type("EXIT\r");
    EXPECT_EQ(pc().exitCode(), 'q'); // the error level of the last program
}

// A program named CMDLINE.COM runs in place of CMDLINE.BAT.
TEST_F(CommandProcessorTest, AProgramNamedCmdlineRunsInsteadOfTheBatch) {
    pc().writeFile("CMDLINE.BAT", "@BATTLE FROM BATCH\r\n");
    pc().install("CMDLINE.COM", {[](Process& p) {
                                     print(p, "the program CMDLINE.COM\r\n");
                                     return 0;
                                 },
                                 0x0100, 0x0800, 0, 0x0400});
    pc().start("FRONT.EXE");
    const auto m = mark();
    popUp();
    // Only the program's line appears; nothing of the batch runs.
    EXPECT_EQ(since(m), "the program CMDLINE.COM\n");
    pc().type("q");
}

} // namespace
} // namespace popup::testing
