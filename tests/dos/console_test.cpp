/*
 * Tests of the DOS console services, each run as a program that calls INT 21h through Caller, with
 * the registers set by a lambda and results read from the returned registers. Keys come from the
 * fixture's queue through the test INT 16h, and everything written to the console lands in
 * output.text, so each test checks both what the program read and what was echoed. Redirecting
 * handle 0 with 46h switches the input functions from the keyboard to a file. The last two tests
 * drive the host and screen output classes directly, outside any program.
 */
#include "tests/dos/dos_fixture.h"

namespace platform::dos {
namespace {

TEST_F(DosTest, ProgramOutputReachesTheConsole) {
    run([&](Process& p) {
        Caller dos(p);
        // Function 09h stops at the '$', so "ignored" never reaches the console.
        const FarPtr dollar = dos.put("Sign-on$ignored", 0x100);
        dos.call(0x0900, [&](Registers& r) {
            r.ds = dollar.segment;
            r.dx = dollar.offset;
        });
        dos.call(0x0200, [](Registers& r) { r.setDl('!'); });
        const FarPtr line = dos.put("\r\nline\r\n", 0x200);
        // Handles 1 and 2 both reach the console, which is why the line appears twice in the
        // expected text.
        for (const std::uint16_t handle : {1, 2}) {
            const Registers r = dos.call(0x4000, [&](Registers& c) {
                c.bx = handle;
                c.cx = 8;
                c.ds = line.segment;
                c.dx = line.offset;
            });
            EXPECT_EQ(r.ax, 8);
        }
        dos.call(0x0600, [](Registers& r) { r.setDl('\a'); });
        return 0;
    });
    EXPECT_EQ(output.text, "Sign-on!\r\nline\r\n\r\nline\r\n\a");
}

// Byte 0 of the buffer is its size (20) and byte 1 is 0, so there is no line before for F1 to
// recall and it adds nothing. Backspace erases the x on screen as "\b \b".
TEST_F(DosTest, LineInputEditsAndEchoes) {
    type("dirx");
    typeKey(0x08, 0x0E); // Backspace
    typeKey(0x00, 0x3B); // F1, with no line before to copy from
    type(" c:\r");
    std::string line;
    run([&](Process& p) {
        Caller dos(p);
        const FarPtr buffer = dos.buffer();
        p.machine().memory().write8(buffer, 20);
        p.machine().memory().write8(buffer + 1, 0);
        dos.call(0x0A00, [&](Registers& r) {
            r.ds = buffer.segment;
            r.dx = buffer.offset;
        });
        const std::uint8_t count = p.machine().memory().read8(buffer + 1);
        // Byte 1 counts the characters without the CR, so count + 1 takes the CR as well: 6 for
        // "dir c:", 7 bytes read.
        line = dos.text(buffer + 2, count + 1u);
        return 0;
    });
    EXPECT_EQ(line, "dir c:\r");
    EXPECT_EQ(output.text, "dirx\b \b c:\r");
}

// F1 and F3 recall the line the buffer held before, from where the typing has come to.
TEST_F(DosTest, LineInputRecallsTheLineBefore) {
    struct Case {
        const char* name;
        std::uint8_t size;
        std::string recall;
        std::vector<std::uint16_t> keys; // BIOS key codes: scan << 8 | character
        std::string line;
    };
    constexpr std::uint16_t kF1 = 0x3B00;
    constexpr std::uint16_t kF3 = 0x3D00;
    constexpr std::uint16_t kBackspace = 0x0E08;
    auto typed = [](std::string_view text) {
        std::vector<std::uint16_t> keys;
        for (const char c : text) {
            keys.push_back(static_cast<std::uint8_t>(c));
        }
        return keys;
    };
    auto plus = [](std::vector<std::uint16_t> a, const std::vector<std::uint16_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Trace of "F1 copies one": two F1s copy "di", X takes the place of the "r", and F3 copies the
    // rest from position 3, " c:", giving "diX c:". In the last case a size of 4 cannot hold the 6
    // recalled characters, so nothing is recalled.
    const Case cases[] = {
        {"F3 recalls all", 20, "dir c:", {kF3, '\r'}, "dir c:"},
        {"typing takes the place of recalled characters", 20,
         "dir c:", plus(typed("x"), {kF3, '\r'}), "xir c:"},
        {"F1 copies one", 20, "dir c:", plus({kF1, kF1}, plus(typed("X"), {kF3, '\r'})), "diX c:"},
        {"backspace goes back in the line before too",
         20,
         "dir c:",
         {kF3, kBackspace, kBackspace, kF1, '\r'},
         "dir c"},
        {"past the end of the line before, nothing", 20, "ab", {kF3, kF1, 'c', '\r'}, "abc"},
        {"nothing to recall", 20, "", {kF3, kF1, 'a', '\r'}, "a"},
        {"a line before that does not fit the buffer is none", 4, "dir c:", {kF3, '\r'}, ""},
    };
    for (const auto& c : cases) {
        // The queue is replaced for each case, so keys a case left unread never reach the next.
        keys.assign(c.keys.begin(), c.keys.end());
        std::string line;
        run([&](Process& p) {
            line = Caller(p).readLine(c.size, c.recall);
            return 0;
        });
        EXPECT_EQ(line, c.line) << c.name;
    }
}

// A size of 4 leaves room for 3 characters and the CR; each of d, e and f gets a bell instead of
// an echo, and byte 1 holds 3.
TEST_F(DosTest, LineInputStopsAtTheBufferSize) {
    type("abcdef\r");
    run([&](Process& p) {
        Caller dos(p);
        const FarPtr buffer = dos.buffer();
        p.machine().memory().write8(buffer, 4);
        dos.call(0x0A00, [&](Registers& r) {
            r.ds = buffer.segment;
            r.dx = buffer.offset;
        });
        EXPECT_EQ(p.machine().memory().read8(buffer + 1), 3);
        EXPECT_EQ(dos.text(buffer + 2, 4), "abc\r");
        return 0;
    });
    EXPECT_EQ(output.text, "abc\a\a\a\r");
}

// Only 01h echoes, so "a" is the whole output. F10 comes back from 07h as 0, then its scan code
// 44h on the next call. 06h with DL FFh does not wait: ZF is clear with a character and set when
// none is waiting, and 0Bh turns from FFh to 00h once the queue is empty.
TEST_F(DosTest, CharacterInputFunctions) {
    type("a");
    typeKey(0x00, 0x44); // F10
    type("b");
    run([&](Process& p) {
        Caller dos(p);
        EXPECT_EQ(dos.call(0x0100).al(), 'a'); // with echo
        EXPECT_EQ(dos.call(0x0700).al(), 0);   // an extended key: 0, then its scan code
        EXPECT_EQ(dos.call(0x0700).al(), 0x44);
        EXPECT_EQ(dos.call(0x0B00).al(), 0xFF);
        const Registers got = dos.call(0x0600, [](Registers& r) { r.setDl(0xFF); });
        EXPECT_FALSE(got.zero());
        EXPECT_EQ(got.al(), 'b');
        const Registers none = dos.call(0x0600, [](Registers& r) { r.setDl(0xFF); });
        EXPECT_TRUE(none.zero());
        EXPECT_EQ(dos.call(0x0B00).al(), 0x00);
        return 0;
    });
    EXPECT_EQ(output.text, "a");
}

// With handle 0 redirected, the console input functions read it, not the keyboard (the test
// keyboard has no keys: reading it would stop the machine).
TEST_F(DosTest, TheConsoleInputFunctionsReadARedirectedStandardInput) {
    writeHostFile("IN.TXT", "ab\r\nline two\nrest");
    run([&](Process& p) {
        Caller dos(p);
        dos.redirect(0, "IN.TXT", 0);
        struct Step {
            std::uint16_t ax;       // 0Ah: a line into a buffer of `expected` bytes
            std::uint16_t expected; // AL (or the line's length)
            const char* line = "";
        };
        const Step steps[] = {
            {0x0B00, 0xFF},           {0x0100, 'a'},    {0x0800, 'b'},
            {0x0A00, 10, ""}, // the CR LF after "ab"
            {0x0A00, 10, "line two"}, {0x0700, 'r'},    {0x06FF, 'e'},
            {0x0A00, 2, "s"},                         // what does not fit is passed over
            {0x0B00, 0x00},           {0x0800, 0x1A}, // at the end: Ctrl-Z
            {0x0100, 0x1A},           {0x0A00, 10, ""},
        };
        // Line steps go through readLine with the step's size; the others put AX's low byte into
        // DL, which gives 06h its FFh input request.
        for (const auto& s : steps) {
            if (s.ax == 0x0A00) {
                EXPECT_EQ(dos.readLine(static_cast<std::uint8_t>(s.expected)), s.line);
                continue;
            }
            const Registers r = dos.call(s.ax, [&](Registers& x) { x.setDl(s.ax & 0xFF); });
            EXPECT_EQ(r.al(), s.expected) << std::hex << s.ax;
            if (s.ax == 0x06FF) {
                EXPECT_FALSE(r.zero());
            }
        }
        // NUL gives nothing; the console itself is the keyboard again.
        dos.redirect(0, "NUL", 0);
        // Input from NUL is already at its end, so 08h gives Ctrl-Z at once.
        EXPECT_EQ(dos.call(0x0800).al(), 0x1A);
        dos.redirect(0, "CON", 0);
        type("k");
        EXPECT_EQ(dos.call(0x0800).al(), 'k');
        return 0;
    });
    // Only 01h and 0Ah echo: "a", the CR of the empty line, "line two" and "s" each with their CR,
    // 01h's Ctrl-Z, and the CR of the last empty line.
    EXPECT_EQ(output.text, "a\rline two\rs\r\x1A\r");
}

// 08h acts on Ctrl-C: it echoes "^C" with CR LF and ends the program before `after` is set,
// leaving 0100h as the return code.
TEST_F(DosTest, CtrlCAtTheConsoleEndsTheProgram) {
    typeKey(0x03, 0x2E);
    bool after = false;
    run([&](Process& p) {
        Caller(p).call(0x0800);
        after = true;
        return 0;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(output.text, "^C\r\n");
    EXPECT_EQ(dos().dataArea().returnCode(), 0x0100);
    // Function 07h takes Ctrl-C as a character.
    typeKey(0x03, 0x2E);
    run([&](Process& p) {
        EXPECT_EQ(Caller(p).call(0x0700).al(), 3);
        return 0;
    });
}

// Reading handle 0 gets a whole typed line with an LF added after its CR. The first read takes
// only the 3 bytes asked for, and the second gets just the LF that is left, so AX is 1 although CX
// asked for 10.
TEST_F(DosTest, ReadingTheConsoleHandleGivesALine) {
    type("hi\r");
    run([&](Process& p) {
        Caller dos(p);
        const FarPtr into = dos.buffer();
        const Registers first = dos.call(0x3F00, [&](Registers& r) {
            r.bx = 0;
            r.cx = 3;
            r.ds = into.segment;
            r.dx = into.offset;
        });
        EXPECT_EQ(first.ax, 3);
        EXPECT_EQ(dos.text(into, 3), "hi\r");
        const Registers rest = dos.call(0x3F00, [&](Registers& r) {
            r.bx = 0;
            r.cx = 10;
            r.ds = into.segment;
            r.dx = into.offset;
        });
        EXPECT_EQ(rest.ax, 1);
        EXPECT_EQ(dos.text(into, 1), "\n");
        return 0;
    });
    EXPECT_EQ(output.text, "hi\r\r\n");
}

// A CR LF becomes an LF even when it is split between writes ("one\r", then "\n"), while a CR with
// no LF after it stays. The inner scope destroys the object before the file is read back, and the
// CR that ends the last part still comes out.
TEST(ConsoleOutput, HostOutputTurnsLineEndsIntoHostOnes) {
    std::FILE* file = std::tmpfile();
    Machine machine;
    {
        HostConsoleOutput host(file);
        const std::string parts[] = {"one\r", "\ntwo\r\n", "bare\rcr\r"};
        for (const auto& part : parts) {
            host.write(machine,
                       std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()));
        }
    }
    std::rewind(file);
    char text[64] = {};
    // At most 63 bytes are read into the zeroed 64-byte array.
    const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(text, n), "one\ntwo\nbare\rcr\r");
}

TEST(ConsoleOutput, ScreenOutputGoesThroughTheFastConsoleInterrupt) {
    Machine machine;
    std::string teletype;
    // The stub records only teletype calls (AH 0Eh), so the test sees just the characters written
    // that way.
    machine.setVector(0x10, machine.addRomRoutine("test video", [&](Machine&, Registers& r) {
        if (r.ah() == 0x0E) {
            teletype.push_back(static_cast<char>(r.al()));
        }
    }));
    Dos dos(machine, DosConfig{});
    ScreenConsoleOutput screen;
    const std::string text = "A\r\n";
    Registers r;
    // The context runs the write with registers whose stack is the root PSP's, at
    // Dos::kRootStackTop.
    r.ss = dos.rootPsp();
    r.sp = Dos::kRootStackTop;
    Machine::Context context(machine, r);
    screen.write(machine, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), 3));
    EXPECT_EQ(teletype, "A\r\n");
}

} // namespace
} // namespace platform::dos
