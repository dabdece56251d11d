/*
 * Checks a harness that runs programs written as C++ callbacks on an emulated DOS machine. Each
 * test installs programs by name, starts one, then drives it from outside with keys, mouse clicks
 * and clock steps, and reads its standard output, screen, cursor and exit code. The tests expect
 * start, press, type and click to return once the program has ended or is waiting again, so each
 * check sees the state at that point. Further cases cover machine faults, a program still waiting
 * when the harness is destroyed, resident programs that hook interrupts and outlive their run,
 * Ctrl-Break, and the Ctrl-C check during console output.
 */
#include <gtest/gtest.h>

#include "platform/host/harness.h"
#include "tests/support/program_calls.h"

namespace platform::host {
namespace {

using namespace std::chrono_literals;
using bios::Key;
namespace modifier = bios::modifier;

using platform::testing::call;
using platform::testing::print;
using platform::testing::show;

// Reads one key through the BIOS keyboard interrupt and returns the whole AX; the tests take the
// scan code from the high byte and the character from the low byte.
std::uint16_t readKey(dos::Process& p) {
    return call(p, 0x16, 0x1000).ax;
}

TEST(Harness, StandardOutputAndExitCode) {
    Harness pc;
    pc.install("HELLO.EXE", [](dos::Process& p) {
        // The command tail " there" reaches the program as the single argument "there", without
        // its leading blank.
        print(p, "Hello,\r\nworld " + p.arguments().at(0) + "\r\n");
        return 3;
    });
    pc.start("HELLO.EXE", " there");
    ASSERT_TRUE(pc.ended());
    // output() turns each CR LF into LF, while rawOutput() keeps the bytes exactly as the program
    // wrote them.
    EXPECT_EQ(pc.output(), "Hello,\nworld there\n");
    EXPECT_EQ(pc.rawOutput(), "Hello,\r\nworld there\r\n");
    EXPECT_EQ(pc.exitCode(), 3);
}

TEST(Harness, ReadsTheScreenAndTypesKeys) {
    Harness pc;
    pc.install("MENU.EXE", [](dos::Process& p) {
        // Row 0 from column 0 with attribute 70h; the block character DBh below goes to the last
        // cell of a 25-by-80 screen.
        show(p, 0, 0, " File  Edit ", 0x70);
        show(p, 24, 79, "\xDB", 0x1E);
        const std::uint16_t first = readKey(p);
        show(p, 2, 4, "got it", 0x07);
        const std::uint16_t second = readKey(p);
        return (first >> 8) == 0x44 && (second & 0xFF) == 'q' ? 0 : 1;
    });
    pc.start("MENU.EXE");
    // The program is blocked in its first readKey, so the checks below see only what it drew
    // before that.
    ASSERT_TRUE(pc.running());
    EXPECT_EQ(pc.row(0).substr(0, 12), " File  Edit ");
    EXPECT_EQ(pc.text(0, 1, 4), "File");
    EXPECT_EQ(pc.attribute(0, 1), 0x70);
    // text() returns UTF-8, so code DBh comes back as the code page 437 full block glyph.
    EXPECT_EQ(pc.text(24, 79, 1), "█");
    EXPECT_EQ(pc.attribute(24, 79), 0x1E);
    // "got it" is drawn only after the first key, so it is not on the screen yet.
    EXPECT_FALSE(pc.shows("got it"));
    // F10 lets the program run on to its second readKey, so "got it" is drawn by the time press
    // returns.
    pc.press(Key::F10);
    // rectangle takes top, left, bottom and right, all inclusive: row 2, columns 4 to 9 are the
    // six characters of "got it".
    EXPECT_EQ(pc.rectangle(2, 4, 2, 9), std::vector<std::string>{"got it"});
    // The second key ends the program; F10 gave scan code 44h and this key gave 'q', so it returns
    // 0.
    pc.type("q");
    EXPECT_EQ(pc.exitCode(), 0);
}

TEST(Harness, KeysWithShiftStates) {
    Harness pc;
    pc.install("KEYS.EXE", [](dos::Process& p) {
        std::string seen;
        // Each key word is printed as four hex digits; traced through the presses below, Alt-F10
        // gives 7100, Shift-F1 5400, 'A' 1E41 and Ctrl-Left 73E0.
        for (int i = 0; i < 4; ++i) {
            const std::uint16_t key = readKey(p);
            char text[8];
            std::snprintf(text, sizeof text, "%04X ", key);
            seen += text;
        }
        print(p, seen);
        return 0;
    });
    pc.start("KEYS.EXE");
    pc.press(Key::F10, modifier::kAlt);
    pc.press(Key::F1, modifier::kShift);
    pc.type("A");
    pc.press(Key::Left, modifier::kCtrl);
    EXPECT_EQ(pc.output(), "7100 5400 1E41 73E0 ");
}

TEST(Harness, LineInputThroughDos) {
    Harness pc;
    pc.install("ASK.EXE", [](dos::Process& p) {
        Memory& m = p.machine().memory();
        // The buffered-input block sits at offset 100h of the program's image: byte 0 holds the
        // room (40), DOS puts the count read in byte 1 and the characters from byte 2 on.
        const FarPtr buffer{p.imageSegment(), 0x100};
        m.write8(buffer, 40);
        // INT 21h function 0Ah reads an edited line into the block at DS:DX and returns after
        // Enter.
        call(p, 0x21, 0x0A00, [&](Registers& r) {
            r.ds = buffer.segment;
            r.dx = buffer.offset;
        });
        std::string line;
        // The count in byte 1 leaves out the closing CR, so the line comes out as "robot" alone.
        for (int i = 0; i < m.read8(buffer + 1); ++i) {
            line.push_back(static_cast<char>(m.read8(buffer + static_cast<std::uint16_t>(2 + i))));
        }
        print(p, "\r\n[" + line + "]\r\n");
        return 0;
    });
    pc.start("ASK.EXE");
    // Backspace rubs out the first 't' and a second 't' replaces it, so the line read is "robot".
    pc.type("robot\bt\r");
    // The echo is "robot", BS SP BS for the rub-out, the new 't' and a lone CR for Enter; the
    // program's own CR LF follows, and output() folds only that pair into LF, leaving the echoed
    // CR in front of it.
    EXPECT_EQ(pc.output(), "robot\b \bt\r\n[robot]\n");
    EXPECT_EQ(pc.exitCode(), 0);
}

TEST(Harness, WaitsForTimeTakeNoTimeAndTheClockMovesOnRequest) {
    Harness pc;
    pc.install("CLOCK.EXE", [](dos::Process& p) {
        // A ten-second delay (INT 15h function 86h), then the tick count, twice.
        call(p, 0x15, 0x8600, [](Registers& r) {
            // CX:DX is the wait in microseconds: 0098h:9680h is 989680h, ten million, so ten
            // seconds.
            r.cx = 0x0098;
            r.dx = 0x9680;
        });
        // INT 1Ah function 0 returns the low word of the tick count in DX; after ten seconds at
        // about 18.2 ticks a second it should be at least 182.
        const std::uint16_t before = call(p, 0x1A, 0x0000).dx;
        readKey(p);
        const std::uint16_t after = call(p, 0x1A, 0x0000).dx;
        // The second reading is taken after advance(1s) below, which should add about 18 ticks
        // while the program waits for the key.
        return before >= 182 && after - before >= 18 ? 0 : 1;
    });
    const auto started = std::chrono::steady_clock::now();
    pc.start("CLOCK.EXE");
    // The ten-second wait passes in emulated time only, so start comes back well within five real
    // seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // Moves the emulated clock on by one second while the program is blocked in readKey.
    pc.advance(1s);
    ASSERT_TRUE(pc.running());
    pc.press(Key::Enter);
    EXPECT_EQ(pc.exitCode(), 0);
}

TEST(Harness, MouseClicks) {
    Harness pc;
    pc.install("CLICK.EXE", [](dos::Process& p) {
        // Resets the mouse driver before polling it.
        call(p, 0x33, 0x0000);
        // Poll the mouse; give the time away while nothing happens.
        while ((call(p, 0x33, 0x0003).bx & 1) == 0) {
            // The test expects start to return while the program is still in this loop, after this
            // idle call.
            call(p, 0x2F, 0x1680);
        }
        const Registers where = call(p, 0x33, 0x0003);
        // The position divides by 8 into cells: click(5, 10) is row 5, column 10, returned as 5 *
        // 16 + 10 = 90.
        return where.dx / 8 * 16 + where.cx / 8; // row and column
    });
    pc.start("CLICK.EXE");
    ASSERT_TRUE(pc.running());
    pc.click(5, 10);
    EXPECT_EQ(pc.exitCode(), 5 * 16 + 10);
}

TEST(Harness, AMachineFaultFailsWithItsMessage) {
    Harness pc;
    pc.install("CRASH.EXE", [](dos::Process& p) {
        readKey(p);
        // Points vector 60h at 9000:0000, where no routine was placed, so calling it faults.
        p.machine().setVector(0x60, FarPtr{0x9000, 0x0000});
        call(p, 0x60, 0);
        return 0;
    });
    pc.start("CRASH.EXE");
    try {
        // The fault happens while the key press runs the program, and press reports it by throwing
        // runtime_error with the machine's message.
        pc.press(Key::Enter);
        FAIL() << "no fault";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("machine fault: no code at 9000:0000"),
                  std::string::npos);
    }
    // The run result keeps the Fault outcome after the exception has been caught.
    EXPECT_EQ(pc.result().outcome, RunResult::Outcome::Fault);
}

TEST(Harness, AProgramStillWaitingIsStoppedAtTheEnd) {
    bool unwound = false;
    {
        Harness pc;
        pc.install("WAIT.EXE", [&](dos::Process& p) {
            // Its destructor runs only if the program's stack is unwound, which is how the test
            // sees the waiting program being stopped.
            struct Guard {
                bool& flag;
                ~Guard() { flag = true; }
            } guard{unwound};
            readKey(p);
            return 0;
        });
        pc.start("WAIT.EXE");
        EXPECT_TRUE(pc.running());
        // exitCode throws logic_error while the program has not ended.
        EXPECT_THROW(pc.exitCode(), std::logic_error);
    }
    // Leaving the block destroyed the harness, which stopped the program still blocked in readKey.
    EXPECT_TRUE(unwound);
}

TEST(Harness, ProgramsRunOneAfterAnotherAndFilesStay) {
    Harness pc;
    // Files written before a program starts live on the emulated drive and stay there across runs.
    pc.writeFile("ROBOTS/HUNTER.CV", "PROGRAM Hunter;");
    pc.install("TSR.COM", [](dos::Process& p) {
        Machine& m = p.machine();
        // The hook's stub goes at the start of this program's image, which stays in memory because
        // the program ends resident below.
        const FarPtr hook{p.imageSegment(), 0};
        const FarPtr previous = m.vector(0x16);
        // The routine answers AX = F0F0h with 0F0Fh, so a later program can see the hook is
        // installed, and passes every other call on to the previous INT 16h handler.
        m.placeStub(hook, m.addRoutine(
                              "resident keyboard hook",
                              [previous](Machine& mm, Registers& r) {
                                  if (r.ax == 0xF0F0) {
                                      r.ax = 0x0F0F;
                                      return;
                                  }
                                  mm.jumpFar(previous, r);
                              },
                              Return::IretResultFlags, 0, p.psp()));
        m.setVector(0x16, hook);
        // Function 31h keeps 20h paragraphs resident and ends the program with AL, 0 here, as its
        // exit code; the test expects 0, not the 1 returned below.
        call(p, 0x21, 0x3100, [](Registers& r) { r.dx = 0x20; });
        return 1;
    });
    pc.install("ASKER.EXE", [](dos::Process& p) {
        Memory& m = p.machine().memory();
        const FarPtr name{p.imageSegment(), 0};
        // Lower case and a backslash still name ROBOTS/HUNTER.CV, as the open below must succeed
        // for the program to return 0.
        dos::writeAsciiz(m, name, "robots\\hunter.cv");
        const Registers open = call(p, 0x21, 0x3D00, [&](Registers& r) {
            r.ds = name.segment;
            r.dx = name.offset;
        });
        // Only the hook left by TSR.COM answers F0F0h, so this shows that it is still installed.
        const bool resident = call(p, 0x16, 0xF0F0).ax == 0x0F0F;
        return !open.carry() && resident ? 0 : 1;
    });
    pc.start("TSR.COM");
    EXPECT_EQ(pc.exitCode(), 0);
    pc.start("ASKER.EXE");
    EXPECT_EQ(pc.exitCode(), 0);
    // The file is unchanged after both runs.
    EXPECT_EQ(pc.readFile("ROBOTS/HUNTER.CV"), "PROGRAM Hunter;");
}

// The shape of a pop-up: a resident program sees its hot key in INT 09h and, when DOS waits for
// the keyboard (INT 28h), runs another program through EXEC on top of the waiting one.
TEST(Harness, AResidentProgramPopsUpFromDosIdleAndRunsAProgram) {
    Harness pc;
    // Shared by both hooks: the keyboard hook sets it and the idle hook clears it, and the
    // shared_ptr lives as long as any routine holding a copy.
    auto request = std::make_shared<bool>(false);
    pc.install("POPPER.COM", [request](dos::Process& p) {
        Machine& m = p.machine();
        const std::uint16_t psp = p.psp();
        // Layout in the resident image: keyboard stub at 0, idle stub at 8, the program name at
        // 10h and the 14-byte EXEC parameter block at 20h, cleared below.
        const FarPtr keyboardHook{p.imageSegment(), 0x00};
        const FarPtr idleHook{p.imageSegment(), 0x08};
        const FarPtr name{p.imageSegment(), 0x10};
        const FarPtr block{p.imageSegment(), 0x20};
        dos::writeAsciiz(m.memory(), name, "C:\\SHELL.COM");
        m.memory().fill(block.linear(), 14, 0);
        const FarPtr previousKeyboard = m.vector(0x09);
        const FarPtr previousIdle = m.vector(0x28);
        m.placeStub(keyboardHook, m.addRoutine(
                                      "hot key",
                                      [=](Machine& mm, Registers& r) {
                                          // Reads the scan code from keyboard port 60h and the
                                          // BIOS shift flags at 0:417h, keeping the low four bits,
                                          // the Shift, Ctrl and Alt states.
                                          const std::uint8_t scan = mm.ports().in8(0x60);
                                          const std::uint8_t shift =
                                              mm.memory().read8(0x417) & 0x0F;
                                          // Alt-F10 with no other shift key is the hot key: the
                                          // hook records the request and acknowledges the
                                          // interrupt at port 20h itself, so the key never reaches
                                          // the previous handler or the program.
                                          if (scan == 0x44 && shift == modifier::kAlt) {
                                              *request = true;
                                              mm.ports().out8(0x20, 0x20);
                                              return;
                                          }
                                          mm.jumpFar(previousKeyboard, r);
                                      },
                                      Return::Iret, 0, psp));
        m.placeStub(idleHook, m.addRoutine(
                                  "pop up",
                                  [=](Machine& mm, Registers& r) {
                                      // This runs at DOS idle, which comes while FRONT.EXE waits
                                      // in its character read.
                                      if (*request) {
                                          *request = false;
                                          // Saves the current PSP (function 51h), makes this
                                          // program's PSP current (50h), runs the shell with EXEC
                                          // (4B00h), then makes the interrupted PSP current again,
                                          // so DOS treats the front program as the running one
                                          // afterwards.
                                          Registers x = r;
                                          x.ax = 0x5100;
                                          mm.interrupt(0x21, x);
                                          const std::uint16_t interrupted = x.bx;
                                          x.ax = 0x5000;
                                          x.bx = psp;
                                          mm.interrupt(0x21, x);
                                          x.ax = 0x4B00;
                                          x.ds = name.segment;
                                          x.dx = name.offset;
                                          x.es = block.segment;
                                          x.bx = block.offset;
                                          mm.interrupt(0x21, x);
                                          x.ax = 0x5000;
                                          x.bx = interrupted;
                                          mm.interrupt(0x21, x);
                                      }
                                      // Chains to the previous idle handler whether or not it
                                      // popped up.
                                      mm.jumpFar(previousIdle, r);
                                  },
                                  Return::Iret, 0, psp));
        m.setVector(0x09, keyboardHook);
        m.setVector(0x28, idleHook);
        call(p, 0x21, 0x3100, [](Registers& r) { r.dx = 0x20; });
        return 1;
    });
    pc.install("SHELL.COM", [](dos::Process& p) {
        print(p, "in the shell\r\n");
        readKey(p);
        return 0;
    });
    pc.install("FRONT.EXE", [](dos::Process& p) {
        // Shrinks FRONT.EXE's memory block to 1100h paragraphs, freeing memory above it for the
        // shell that EXEC loads.
        call(p, 0x21, 0x4A00, [&](Registers& r) {
            r.es = p.psp();
            r.bx = 0x1100;
        });
        // Function 08h waits for one character without echo; its AL becomes the exit code, so
        // typing 'x' makes the exit code 'x'.
        return call(p, 0x21, 0x0800).al();
    });
    pc.start("POPPER.COM");
    ASSERT_EQ(pc.exitCode(), 0);
    pc.start("FRONT.EXE");
    // The hot key arrives while FRONT.EXE waits, so the idle hook runs the shell on top of it
    // before press returns.
    pc.press(Key::F10, modifier::kAlt);
    EXPECT_EQ(pc.output(), "in the shell\n");
    ASSERT_TRUE(pc.running());
    pc.press(Key::Enter); // ends the shell; the front program still waits
    ASSERT_TRUE(pc.running());
    pc.type("x");
    EXPECT_EQ(pc.exitCode(), 'x');
}

TEST(Harness, StandardOutputOnTheScreen) {
    Harness pc;
    // Also sends standard output to the text screen, where it moves the cursor.
    pc.echoOutputToScreen(true);
    pc.install("ECHO.EXE", [](dos::Process& p) {
        print(p, "C:\\>dir\r\n");
        readKey(p);
        return 0;
    });
    pc.start("ECHO.EXE");
    EXPECT_EQ(pc.row(0).substr(0, 7), "C:\\>dir");
    // After "C:\>dir" and CR LF the cursor stands at the start of row 1.
    EXPECT_EQ(pc.cursor().row, 1);
    EXPECT_EQ(pc.cursor().column, 0);
}

} // namespace
} // namespace platform::host

namespace platform::host {
namespace {

// Ctrl-Break reaches DOS through INT 1Bh: with checking on, the next DOS call ends the program.
TEST(Harness, CtrlBreakEndsAProgramWhenCheckingIsOn) {
    Harness pc;
    pc.install("BUSY.EXE", [](dos::Process& p) {
        // Function 33h with AL = 1 sets break checking from DL, here on.
        call(p, 0x21, 0x3301, [](Registers& r) { r.setDl(1); });
        while (true) {
            call(p, 0x21, 0x2A00); // any DOS call
            call(p, 0x2F, 0x1680); // nothing to do meanwhile
        }
        return 0;
    });
    pc.start("BUSY.EXE");
    ASSERT_TRUE(pc.running());
    // Scroll Lock with Ctrl is Ctrl-Break; with checking on, the next DOS call in the loop prints
    // ^C and ends the program.
    pc.press(bios::KeyPress{platform::scan::kScrollLock, true, modifier::kCtrl});
    ASSERT_TRUE(pc.ended());
    EXPECT_EQ(pc.output(), "^C\n");
    // The high byte, 1, gives how the program ended and the low byte its code, 0.
    EXPECT_EQ(pc.dos().dataArea().returnCode(), 0x0100); // ended by Ctrl-C
}

TEST(Harness, CtrlBreakIsIgnoredWithCheckingOffUntilConsoleInput) {
    Harness pc;
    pc.install("CALM.EXE", [](dos::Process& p) {
        // The Ctrl-Break press comes while this call gives the time away.
        call(p, 0x2F, 0x1680);
        call(p, 0x21, 0x2A00); // checking is off: nothing happens here
        print(p, "still here\r\n");
        // Console input prints ^C and ends the program even with checking off.
        call(p, 0x21, 0x0100); // console input acts on it
        return 0;
    });
    pc.start("CALM.EXE");
    pc.press(bios::KeyPress{platform::scan::kScrollLock, true, modifier::kCtrl});
    ASSERT_TRUE(pc.ended());
    EXPECT_EQ(pc.output(), "still here\n^C\n");
}

// Output to the console looks for a Ctrl-C typed meanwhile, as DOS does unless the console is
// in raw mode: a long TYPE stops there.
TEST(Harness, ConsoleOutputActsOnACtrlCWaitingToBeRead) {
    struct Case {
        const char* name;
        const char* typed;
        bool raw;
        bool stopped;
        std::string lastLine;
    };
    // In each case the key is typed while the program is idle between "one" and the dots; stopped
    // says whether it ended before printing "two".
    const Case cases[] = {
        {"Ctrl-C ends the program during its output", "\x03", false, true, "^C\n"},
        {"another key stays for the program", "x", false, false, "x\n"},
        {"in raw mode Ctrl-C is a key like any other", "\x03", true, false, "\x03\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness pc;
        pc.install("LONG.EXE", [raw = c.raw](dos::Process& p) {
            if (raw) {
                // IOCTL 4400h reads the device word of handle 1 into DX; 4401h writes back its low
                // byte with bit 20h set, putting standard output into raw mode.
                const std::uint16_t info = call(p, 0x21, 0x4400, [](Registers& r) { r.bx = 1; }).dx;
                call(p, 0x21, 0x4401, [&](Registers& r) {
                    r.bx = 1;
                    r.dx = static_cast<std::uint16_t>((info & 0xFF) | 0x20);
                });
            }
            print(p, "one\r\n");
            call(p, 0x2F, 0x1680); // the key comes meanwhile
            for (int i = 0; i < 8; ++i) {
                print(p, ".");
            }
            print(p, "\r\ntwo\r\n");
            // Reached only when the program was not stopped: it reads the typed key back, 'x', or
            // 03h in raw mode.
            print(p, std::string(1, static_cast<char>(readKey(p) & 0xFF)) + "\r\n");
            return 0;
        });
        pc.start("LONG.EXE");
        ASSERT_TRUE(pc.running());
        pc.type(c.typed);
        ASSERT_TRUE(pc.ended());
        const std::string output = pc.output();
        EXPECT_TRUE(output.starts_with("one\n")) << output;
        EXPECT_TRUE(output.ends_with(c.lastLine)) << output;
        // "two" is missing only when Ctrl-C ended the program during the dots.
        EXPECT_EQ(output.find("two") == std::string::npos, c.stopped) << output;
        EXPECT_EQ(pc.dos().dataArea().returnCode(), c.stopped ? 0x0100 : 0) << "ended by Ctrl-C";
    }
}

} // namespace
} // namespace platform::host
