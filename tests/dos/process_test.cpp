/*
 * Runs programs under the DOS emulation through the DosTest fixture and checks the process side:
 * the state a program starts with, the ways it ends, EXEC of registered and host programs, memory
 * blocks, resident programs, InDOS and the list of lists. Each test hands run a lambda that acts
 * as the program, issues INT 21h calls through Caller with AH in the high byte of the value
 * passed, and returns its exit code. Checks after run look at what DOS left behind in the
 * machine's memory once the program is gone.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "tests/dos/dos_fixture.h"

namespace platform::dos {
namespace {

TEST_F(DosTest, ProgramStartsWithItsPspEnvironmentAndRegisters) {
    std::uint16_t pspSeen = 0;
    // run returns the program's exit code; its second argument is the command tail.
    const int code = run(
        [&](Process& p) {
            Memory& m = p.machine().memory();
            const Registers& r = p.registers();
            pspSeen = p.psp();
            // On entry DS and ES both hold the PSP segment.
            EXPECT_EQ(r.ds, p.psp());
            EXPECT_EQ(r.es, p.psp());
            // The stack is inside the program's own block.
            const Psp psp(m, p.psp());
            // The stack segment lies above the PSP and the stack top below the block end the PSP
            // records, so the stack is inside the program's memory.
            EXPECT_GT(r.ss, p.psp());
            EXPECT_LE(FarPtr(r.ss, r.sp).linear(), FarPtr(psp.topOfMemory(), 0).linear());
            EXPECT_EQ(psp.parent(), dos().rootPsp());
            // A block's MCB is the paragraph just before it, so the PSP's MCB is at PSP minus 1
            // and names the program without its extension.
            EXPECT_EQ(Mcb(m, static_cast<std::uint16_t>(p.psp() - 1)).owner(), p.psp());
            EXPECT_EQ(Mcb(m, static_cast<std::uint16_t>(p.psp() - 1)).name(), "TEST");
            EXPECT_EQ(p.commandTail(), " hunter.cv /x");
            EXPECT_EQ(p.arguments(), (std::vector<std::string>{"hunter.cv", "/x"}));
            EXPECT_EQ(p.environmentVariable("COMSPEC"), "C:\\COMMAND.COM");
            // After the strings: a count of 1 and the program's own name.
            const std::uint16_t env = psp.environment();
            EXPECT_EQ(Mcb(m, static_cast<std::uint16_t>(env - 1)).owner(), p.psp());
            const std::string strings = environmentStrings(m, env);
            // Skips the strings and one more byte to reach the count word.
            const FarPtr after{env, static_cast<std::uint16_t>(strings.size() + 1)};
            EXPECT_EQ(m.read16(after), 1);
            EXPECT_EQ(readAsciiz(m, after + 2), "C:\\TEST.EXE");
            // Current PSP and DTA.
            Caller dos(p);
            // Functions 62h and 51h both report the current PSP in BX.
            EXPECT_EQ(dos.call(0x6200).bx, p.psp());
            EXPECT_EQ(dos.call(0x5100).bx, p.psp());
            const Registers dta = dos.call(0x2F00);
            // The default DTA is at offset 80h of the PSP, where the command tail also sits.
            EXPECT_EQ((FarPtr{dta.es, dta.bx}), (FarPtr{p.psp(), 0x80}));
            return 7;
        },
        " hunter.cv /x");
    EXPECT_EQ(code, 7);
    // Everything the program had is free again.
    EXPECT_EQ(Mcb(machine.memory(), static_cast<std::uint16_t>(pspSeen - 1)).owner(), Mcb::kFree);
    EXPECT_EQ(dos().currentPsp(), dos().rootPsp());
}

TEST_F(DosTest, EveryWayToEndGivesTheExitCodeAndType) {
    struct Case {
        const char* name;
        std::function<void(Caller&)> end;
        std::uint16_t returnCode; // type in the high byte
    };
    // AL carries the exit code: 4C2Ah ends with 2Ah and type 0, 00h with 0, and 3103h keeps 20h
    // paragraphs resident with code 3 and type 3, hence 0303h.
    const Case cases[] = {
        {"function 4Ch", [](Caller& c) { c.call(0x4C2A); }, 0x002A},
        {"function 00h", [](Caller& c) { c.call(0x0000); }, 0x0000},
        {"keep resident", [](Caller& c) { c.call(0x3103, [](Registers& r) { r.dx = 0x20; }); },
         0x0303},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool after = false;
        // Each pass adds END.EXE again with this row's way to end.
        dos().programs().add("END.EXE", Program{[&](Process& p) {
                                 Caller caller(p);
                                 c.end(caller);
                                 after = true; // never reached: the end does not return
                                 return 99;
                             }});
        // run gives either the exit code byte or a DosError.
        ASSERT_TRUE(std::holds_alternative<std::uint8_t>(dos().run("END.EXE", "")));
        EXPECT_FALSE(after);
        // 4Dh reads the code once.
        Registers r;
        // Calling INT 21h from the host needs a stack, so the registers use the root PSP's segment
        // and its stack top.
        r.ss = dos().rootPsp();
        r.sp = Dos::kRootStackTop;
        r.ax = 0x4D00;
        machine.interrupt(0x21, r);
        EXPECT_EQ(r.ax, c.returnCode);
    }
}

TEST_F(DosTest, NestedProgramsEndBackIntoTheirParent) {
    std::vector<std::string> events;
    dos().programs().add("CHILD.EXE", Program{[&](Process& p) {
                             events.push_back("child " + p.commandTail());
                             Caller(p).call(0x4C05);
                             return 0;
                         }});
    const int code = run([&](Process& p) {
        Caller dos(p);
        // A program starts holding all free memory, so without shrinking the parent's block the
        // child would find no room to load.
        dos.keepOnlyWhatIsNeeded();
        const FarPtr name = dos.put("C:\\CHILD.EXE", 0x100);
        // Command tail in DOS form: a length byte of 4, the four characters " abc", then a
        // carriage return; the child sees " abc", hence the two spaces in "child  abc".
        const FarPtr tail = dos.put("\x04 abc\r", 0x200);
        const FarPtr block{p.imageSegment(), 0x300};
        // The 14-byte EXEC parameter block is cleared, then its far pointer at offset 2 is set to
        // the tail.
        p.machine().memory().fill(block.linear(), 14, 0);
        p.machine().memory().writeFar(block + 2, tail);
        const Registers parentBefore = p.registers();
        const Registers r = dos.call(0x4B00, [&](Registers& r) {
            r.ds = name.segment;
            r.dx = name.offset;
            r.es = block.segment;
            r.bx = block.offset;
        });
        EXPECT_FALSE(r.carry());
        // EXEC returns with the parent's SS:SP as they were before the call.
        EXPECT_EQ(r.sssp(), parentBefore.sssp());
        EXPECT_EQ(dos.call(0x6200).bx, p.psp());
        // 4Dh gives the child's return code: 5 from its 4C05h, with type 0.
        events.push_back("parent got " + std::to_string(dos.call(0x4D00).ax));
        return 1;
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"child  abc", "parent got 5"}));
}

TEST_F(DosTest, ExecFailures) {
    struct Case {
        const char* name;
        DosError error;
    };
    const Case cases[] = {
        {"NOPE.EXE", DosError::FileNotFound},
        {"C:\\NODIR\\TEST2.EXE", DosError::PathNotFound},
        {"", DosError::PathNotFound},
        {"Q:\\TEST2.EXE", DosError::InvalidDrive},
    };
    // Only TEST2.EXE is registered; each row fails at a different step: unknown file, missing
    // directory, empty name, unknown drive.
    dos().programs().add("TEST2.EXE", Program{[](Process&) { return 0; }});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = dos().run(c.name, "");
        ASSERT_TRUE(std::holds_alternative<DosError>(result));
        EXPECT_EQ(std::get<DosError>(result), c.error);
    }
    // A registered program is found in any existing directory.
    std::filesystem::create_directory(directory.path() / "bin");
    // A lower-case name in a directory just made on the host still finds the registered program.
    EXPECT_TRUE(std::holds_alternative<std::uint8_t>(dos().run("c:\\bin\\test2.exe", "")));
    // Not enough memory for the image: nothing stays allocated.
    dos().programs().add("BIG.EXE", Program{[](Process&) { return 0; }, 0xA000});
    const std::uint16_t largest = dos().arena().largestFree();
    const auto big = dos().run("BIG.EXE", "");
    ASSERT_TRUE(std::holds_alternative<DosError>(big));
    EXPECT_EQ(std::get<DosError>(big), DosError::NotEnoughMemory);
    // An unchanged largest free block shows the failed load gave back whatever it had taken.
    EXPECT_EQ(dos().arena().largestFree(), largest);
}

TEST_F(DosTest, MemoryBlocksAndTheirEnd) {
    std::uint16_t allocated = 0;
    run([&](Process& p) {
        Caller dos(p);
        // The program holds all memory: it gives back what it does not use first.
        EXPECT_TRUE(dos.call(0x4800, [](Registers& r) { r.bx = 0x100; }).carry());
        // 4Ah resizes the block at ES, here the PSP's, to BX = 1100h paragraphs, freeing the rest
        // for the allocation after.
        const Registers shrink = dos.call(0x4A00, [&](Registers& r) {
            r.es = p.psp();
            r.bx = 0x1100;
        });
        EXPECT_FALSE(shrink.carry());
        // 48h returns the new block's segment in AX, and its MCB at AX minus 1 names the program
        // as owner.
        const Registers a = dos.call(0x4800, [](Registers& r) { r.bx = 0x100; });
        EXPECT_FALSE(a.carry());
        allocated = a.ax;
        EXPECT_EQ(Mcb(p.machine().memory(), static_cast<std::uint16_t>(a.ax - 1)).owner(), p.psp());
        // FFFFh paragraphs cannot be met: the call fails with error 8 and BX gives the largest
        // free block, here above 1000h.
        const Registers tooMuch = dos.call(0x4800, [](Registers& r) { r.bx = 0xFFFF; });
        EXPECT_TRUE(tooMuch.carry());
        EXPECT_EQ(tooMuch.ax, 8);
        EXPECT_GT(tooMuch.bx, 0x1000);
        // 1234h is not the start of a block, so freeing it fails with error 9.
        const Registers badFree = dos.call(0x4900, [](Registers& r) { r.es = 0x1234; });
        EXPECT_TRUE(badFree.carry());
        EXPECT_EQ(badFree.ax, 9);
        return 0; // the block is left for DOS to free
    });
    // Blocks a program leaves allocated are freed when it ends.
    EXPECT_EQ(Mcb(machine.memory(), static_cast<std::uint16_t>(allocated - 1)).owner(), Mcb::kFree);
}

TEST_F(DosTest, ResidentProgramKeepsItsMemoryAndRoutines) {
    std::uint16_t residentPsp = 0;
    FarPtr handler;
    int calls = 0;
    run(
        [&](Process& p) {
            residentPsp = p.psp();
            Machine& m = p.machine();
            // The hook's stub sits in the program's own image at offset 10h, and addRoutine
            // records the PSP as the routine's owner.
            handler = FarPtr{p.imageSegment(), 0x10};
            m.placeStub(handler, m.addRoutine(
                                     "resident hook", [&](Machine&, Registers&) { ++calls; },
                                     Return::Iret, 0, p.psp()));
            // 25h with AL = 60h points vector 60h at DS:DX.
            Caller(p).call(0x2560, [&](Registers& r) {
                r.ds = handler.segment;
                r.dx = handler.offset;
            });
            // 31h keeps DX = 40h paragraphs resident, so the block shrinks to 40h but stays owned
            // by the program.
            Caller(p).call(0x3100, [](Registers& r) { r.dx = 0x40; });
            return 0;
        },
        "", "TSR.COM");
    Mcb block(machine.memory(), static_cast<std::uint16_t>(residentPsp - 1));
    EXPECT_EQ(block.owner(), residentPsp);
    EXPECT_EQ(block.size(), 0x40);
    Registers r;
    r.ss = dos().rootPsp();
    r.sp = Dos::kRootStackTop;
    // The vector still leads to the stub after the program has ended, so the hook runs once.
    machine.interrupt(0x60, r);
    EXPECT_EQ(calls, 1);
    // The next program loads above it; freeing the resident block ends its routines.
    run([&](Process& p) {
        // The resident block stays allocated below, so the next PSP lies above it.
        EXPECT_GT(p.psp(), residentPsp);
        Caller dos(p);
        // One program may free another's block by giving its PSP segment.
        EXPECT_FALSE(dos.call(0x4900, [&](Registers& r) { r.es = residentPsp; }).carry());
        return 0;
    });
    // With its block freed the routine is gone, and reaching the stub through vector 60h throws.
    EXPECT_THROW(machine.interrupt(0x60, r), MachineFault);
}

TEST_F(DosTest, RoutinesOfAnEndedProgramAreGone) {
    FarPtr handler;
    run([&](Process& p) {
        Machine& m = p.machine();
        handler = FarPtr{p.imageSegment(), 0x10};
        m.placeStub(handler, m.addRoutine(
                                 "hook", [](Machine&, Registers&) {}, Return::Iret, 0, p.psp()));
        m.setVector(0x60, handler);
        return 0;
    });
    Registers r;
    r.ss = dos().rootPsp();
    r.sp = Dos::kRootStackTop;
    // The vector was set straight on the machine and still leads to the stub, whose routine went
    // with the program, so the call throws.
    EXPECT_THROW(machine.interrupt(0x60, r), MachineFault);
}

TEST_F(DosTest, InDosIsRaisedInsideDosAndLoweredOnEveryWayOut) {
    const FarPtr inDos = dos().dataArea().inDosAddress();
    Memory& m = machine.memory();
    std::vector<int> seen;
    // A resident idle hook watches InDOS while DOS waits for a key; the key comes later.
    machine.setVector(
        0x28, machine.addRomRoutine(
                  "idle watcher",
                  [&](Machine& mm, Registers&) { seen.push_back(mm.memory().read8(inDos)); },
                  Return::Iret));
    struct Typist : IdleHandler {
        DosTest& test;
        explicit Typist(DosTest& t) : test(t) {}
        // Each time the machine goes idle a key is queued, so the waiting 08h call gets a key and
        // returns.
        void idle(Machine&, Registers&, const Wait&) override { test.keys.push_back('x'); }
    } typist(*this);
    machine.setIdleHandler(&typist);
    dos().programs().add("CHILD.EXE", Program{[&](Process& p) {
                             // Recorded after EXEC has started the child, when InDOS must already
                             // be back to 0.
                             seen.push_back(m.read8(inDos)); // outside DOS while running
                             Caller(p).call(0x4C00);
                             return 0;
                         }});
    run([&](Process& p) {
        Caller dos(p);
        dos.keepOnlyWhatIsNeeded();
        EXPECT_EQ(m.read8(inDos), 0);
        const Registers where = dos.call(0x3400);
        // 34h gives the address of the InDOS byte in ES:BX.
        EXPECT_EQ((FarPtr{where.es, where.bx}), inDos);
        dos.call(0x0800); // waits: the idle hook sees InDOS = 1
        dos.call(0x5000, [&](Registers& r) { r.bx = p.psp(); });
        EXPECT_EQ(m.read8(inDos), 0);
        const FarPtr name = dos.put("CHILD.EXE", 0x100);
        const FarPtr block{p.imageSegment(), 0x200};
        m.fill(block.linear(), 14, 0);
        dos.call(0x4B00, [&](Registers& r) {
            r.ds = name.segment;
            r.dx = name.offset;
            r.es = block.segment;
            r.bx = block.offset;
        });
        // InDOS is lowered again after EXEC returns, and after a call that fails with carry set.
        EXPECT_EQ(m.read8(inDos), 0);
        EXPECT_TRUE(dos.withName(0x3D00, "MISSING.TXT").carry());
        EXPECT_EQ(m.read8(inDos), 0);
        return 0;
    });
    // 1 from the idle hook during 08h, then 0 from the child; nothing else was recorded.
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
    EXPECT_EQ(m.read8(inDos), 0);
}

TEST_F(DosTest, ListOfListsAndCriticalErrorFlag) {
    run([&](Process& p) {
        Caller dos(p);
        Memory& m = p.machine().memory();
        const Registers lol = dos.call(0x5200);
        // The first MCB segment is the word just before the address 52h returns in ES:BX.
        const std::uint16_t firstMcb =
            m.read16(FarPtr{lol.es, static_cast<std::uint16_t>(lol.bx - 2)});
        // Walking the chain from the first MCB reaches this program's block and ends in 'Z'.
        bool found = false;
        std::uint16_t segment = firstMcb;
        // The bound of 100 steps stops a broken chain from looping forever; a valid chain ends at
        // the block marked last.
        for (int i = 0; i < 100; ++i) {
            Mcb mcb(m, segment);
            EXPECT_TRUE(mcb.valid());
            if (!mcb.valid()) {
                break;
            }
            // block() is the segment after the MCB, which for this program's block equals its PSP.
            found = found || mcb.block() == p.psp();
            if (mcb.last()) {
                break;
            }
            segment = mcb.next();
        }
        EXPECT_TRUE(found);
        // DOS 5: the critical-error flag is the byte before InDOS.
        const Registers inDos = dos.call(0x3400);
        EXPECT_EQ(dos.call(0x3000).al(), 5);
        // With version 5 reported, the critical-error flag sits at the start of the DOS data area,
        // one byte before InDOS, matching offsets 0 and 1 of DosDataArea.
        EXPECT_EQ((FarPtr{inDos.es, static_cast<std::uint16_t>(inDos.bx - 1)}),
                  (FarPtr{Dos::kSegment, Dos::kDataAreaOffset}));
        return 0;
    });
}

TEST_F(DosTest, EndingAProgramThatNothingRunsIsAFault) {
    // A resident program that makes its own PSP current and ends has nowhere to return to.
    std::uint16_t residentPsp = 0;
    run([&](Process& p) {
        residentPsp = p.psp();
        // 31h keeps 20h paragraphs and leaves that PSP behind with no program running under it.
        Caller(p).call(0x3100, [](Registers& r) { r.dx = 0x20; });
        return 0;
    });
    run([&](Process& p) {
        Caller dos(p);
        // Makes the resident PSP current, so 4Ch would end a program that nothing is running, and
        // it throws instead.
        dos.call(0x5000, [&](Registers& r) { r.bx = residentPsp; });
        EXPECT_THROW(dos.call(0x4C00), MachineFault);
        // The program's own PSP is made current again so that its own end returns normally.
        dos.call(0x5000, [&](Registers& r) { r.bx = p.psp(); });
        return 0;
    });
}

TEST_F(DosTest, VectorsDateTimeAndVersion) {
    run([&](Process& p) {
        Caller dos(p);
        dos.call(0x2561, [](Registers& r) {
            r.ds = 0x1234;
            r.dx = 0x5678;
        });
        const Registers v = dos.call(0x3561);
        EXPECT_EQ((FarPtr{v.es, v.bx}), (FarPtr{0x1234, 0x5678}));
        // 2Ah gives the date from the machine's clock: year in CX, month in DH, day in DL, day of
        // the week in AL.
        const Registers date = dos.call(0x2A00);
        EXPECT_EQ(date.cx, 1994);
        EXPECT_EQ(date.dh(), 6);
        EXPECT_EQ(date.dl(), 15);
        EXPECT_EQ(date.al(), 3); // a Wednesday
        // 2Ch returns hours in CH, minutes in CL and seconds in DH; after the 90 seconds added
        // they read 9:31:30.
        p.machine().clock().advance(std::chrono::seconds(90));
        const Registers time = dos.call(0x2C00);
        EXPECT_EQ(time.ch(), 9);
        EXPECT_EQ(time.cl(), 31);
        EXPECT_EQ(time.dh(), 30);
        const Registers version = dos.call(0x3000);
        EXPECT_EQ(version.al(), 5);
        EXPECT_EQ(version.ah(), 0);
        // Ctrl-Break checking state.
        dos.call(0x3301, [](Registers& r) { r.setDl(1); });
        EXPECT_EQ(dos.call(0x3300).dl(), 1);
        return 0;
    });
}

} // namespace
} // namespace platform::dos

namespace platform::dos {
namespace {

// EXEC of a name that is no registered program but an executable host file on the drive.
TEST_F(DosTest, HostProgramsRunWithTheirArgumentsInTheCurrentDirectory) {
    // The script writes its arguments to ARGS.TXT in the directory it runs in and ends with status
    // 7.
    writeHostFile("ROBOTS/BATTLE", "#!/bin/sh\necho \"$@\" > ARGS.TXT\nexit 7\n");
    // The owner may run the file; PLAIN.TXT below is not given this.
    std::filesystem::permissions(directory.path() / "ROBOTS/BATTLE",
                                 std::filesystem::perms::owner_all);
    writeHostFile("ROBOTS/PLAIN.TXT", "not a program");
    run([&](Process& p) {
        Caller dos(p);
        dos.keepOnlyWhatIsNeeded();
        // The current directory becomes ROBOTS, which is where exec finds "battle" and where the
        // script writes ARGS.TXT.
        EXPECT_FALSE(dos.withName(0x3B00, "ROBOTS").carry());
        // The tail is split at spaces, so the double space still gives two arguments and echo
        // prints "HUNTER SNIPER".
        EXPECT_FALSE(dos.exec("battle", " HUNTER  SNIPER").carry());
        // The script's exit status 7 comes back as the return code.
        EXPECT_EQ(dos.call(0x4D00).ax, 7);
        // A file that is not a program gives error 2, as a missing file would.
        EXPECT_EQ(dos.exec("PLAIN.TXT").ax, 2);
        return 0;
    });
    EXPECT_EQ(readHostFile("ROBOTS/ARGS.TXT"), "HUNTER SNIPER\n");
}

// Handles 0, 1 and 2 that lead to files give the host program those files, from where the DOS
// files stand; afterwards the DOS files go on from where the program stopped.
TEST_F(DosTest, HostProgramsReadAndWriteWhereTheStandardHandlesLead) {
    // The script reads one line from handle 0, writes it and the rest of its input to handle 1,
    // records where its handle 2 leads into ERR.TXT, then writes to handle 2.
    writeHostFile("FILTER", "#!/bin/sh\nread first\necho \"got $first\"\ncat\n"
                            "readlink /proc/self/fd/2 > ERR.TXT\necho oops >&2\n");
    std::filesystem::permissions(directory.path() / "FILTER", std::filesystem::perms::owner_all);
    writeHostFile("IN.TXT", "skip\nline one\nline two\n");
    writeHostFile("OUT.TXT", "kept ");
    run([&](Process& p) {
        Caller dos(p);
        dos.keepOnlyWhatIsNeeded();
        auto seek = [&](std::uint16_t handle, std::uint8_t origin, std::uint16_t offset) {
            const Registers r =
                dos.call(static_cast<std::uint16_t>(0x4200 | origin), [&](Registers& x) {
                    x.bx = handle;
                    x.cx = 0;
                    x.dx = offset;
                });
            // 42h returns the new position in DX:AX.
            return static_cast<std::uint32_t>(r.dx << 16 | r.ax);
        };
        dos.redirect(0, "IN.TXT", 0);
        // Four letters and a newline are 5 bytes, so the program starts reading at "line one".
        seek(0, 0, 5); // past "skip"
        dos.redirect(1, "OUT.TXT", 1);
        seek(1, 2, 0); // appending
        dos.redirect(2, "NUL", 2);
        EXPECT_FALSE(dos.exec("FILTER").carry());
        // The input is 23 bytes (5 + 9 + 9), so the DOS handle now stands at its end.
        EXPECT_EQ(seek(0, 1, 0), 23u) << "the program read the rest";
        // The 5 bytes of "kept " plus 13 of "got line one\n" and 9 of "line two\n" make 27.
        EXPECT_EQ(seek(1, 1, 0), 27u) << "the program wrote after what was there";
        EXPECT_EQ(dos.write(1, "!").ax, 1);
        return 0;
    });
    EXPECT_EQ(readHostFile("OUT.TXT"), "kept got line one\nline two\n!");
    // Handle 2 redirected to NUL reaches the program as /dev/null, so its "oops" appears nowhere.
    EXPECT_EQ(readHostFile("ERR.TXT"), "/dev/null\n");
    EXPECT_EQ(output.text, "") << "nothing went to the console";
}

TEST_F(DosTest, AFrontEndCanTakeOverHostPrograms) {
    writeHostFile("BATTLE", "#!/bin/sh\nexit 1\n");
    std::filesystem::permissions(directory.path() / "BATTLE", std::filesystem::perms::owner_all);
    std::vector<std::string> seen;
    // The runner takes the place of starting the host program: it gets the path and arguments, and
    // its return value becomes the exit code, so the script's exit 1 never shows.
    dos().setHostProgramRunner([&](const HostProgram& program) {
        seen.push_back(program.path.filename().string());
        for (const auto& a : program.arguments) {
            seen.push_back(a);
        }
        return 3;
    });
    run([&](Process& p) {
        Caller dos(p);
        dos.keepOnlyWhatIsNeeded();
        EXPECT_FALSE(dos.exec("C:\\BATTLE").carry());
        EXPECT_EQ(dos.call(0x4D00).al(), 3);
        return 0;
    });
    // Only the file name is recorded, since exec passed no arguments.
    EXPECT_EQ(seen, std::vector<std::string>{"BATTLE"});
}

} // namespace
} // namespace platform::dos
