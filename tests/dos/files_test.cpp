#include <sys/stat.h>
#include <sys/xattr.h>

#include "tests/dos/dos_fixture.h"

namespace platform::dos {
namespace {

namespace fs = std::filesystem;

// The result of a call: the carry flag and AX.
struct Outcome {
    bool failed;
    std::uint16_t ax;
    bool operator==(const Outcome&) const = default;
};
Outcome outcome(const Registers& r) {
    return {r.carry(), r.ax};
}

TEST_F(DosTest, CreateWriteSeekReadClose) {
    run([&](Process& p) {
        Caller dos(p);
        Memory& m = p.machine().memory();
        const Registers created = dos.withName(0x3C00, "robot.cv", [](Registers& r) { r.cx = 0; });
        EXPECT_FALSE(created.carry());
        const std::uint16_t handle = created.ax;
        EXPECT_GE(handle, 5); // 0 to 4 are the standard handles
        const FarPtr text = dos.put("PROGRAM Hunter;\r\n", 0x800);
        const Registers wrote = dos.call(0x4000, [&](Registers& r) {
            r.bx = handle;
            r.cx = 17;
            r.ds = text.segment;
            r.dx = text.offset;
        });
        EXPECT_EQ(wrote.ax, 17);
        const Registers end = dos.call(0x4202, [&](Registers& r) {
            r.bx = handle;
            r.cx = 0xFFFF;
            r.dx = 0xFFFE; // -2 from the end
        });
        EXPECT_EQ(end.ax, 15);
        EXPECT_EQ(end.dx, 0);
        const FarPtr into = dos.buffer();
        const Registers read = dos.call(0x3F00, [&](Registers& r) {
            r.bx = handle;
            r.cx = 100;
            r.ds = into.segment;
            r.dx = into.offset;
        });
        EXPECT_EQ(read.ax, 2);
        EXPECT_EQ(dos.text(into, 2), "\r\n");
        EXPECT_FALSE(dos.call(0x3E00, [&](Registers& r) { r.bx = handle; }).carry());
        EXPECT_EQ(dos.call(0x3E00, [&](Registers& r) { r.bx = handle; }).ax, 6);
        (void)m;
        return 0;
    });
    // New files take the DOS name on the host.
    EXPECT_EQ(readHostFile("ROBOT.CV"), "PROGRAM Hunter;\r\n");
}

TEST_F(DosTest, HostNamesMatchWhateverTheirCase) {
    writeHostFile("Robots/hunter.cv", "lower");
    writeHostFile("Robots/Sniper.CV", "mixed");
    run([&](Process& p) {
        Caller dos(p);
        for (const char* name :
             {"ROBOTS\\HUNTER.CV", "robots/sniper.cv", "c:\\Robots\\SNIPER.cv"}) {
            SCOPED_TRACE(name);
            const Registers r = dos.withName(0x3D00, name);
            EXPECT_FALSE(r.carry());
            dos.call(0x3E00, [&](Registers& c) { c.bx = r.ax; });
        }
        // Rewriting an existing file keeps its host name.
        const Registers r =
            dos.withName(0x3C00, "robots\\hunter.cv", [](Registers& c) { c.cx = 0; });
        dos.call(0x3E00, [&](Registers& c) { c.bx = r.ax; });
        return 0;
    });
    EXPECT_TRUE(fs::exists(directory.path() / "Robots/hunter.cv"));
    EXPECT_FALSE(fs::exists(directory.path() / "Robots/HUNTER.CV"));
    EXPECT_EQ(readHostFile("Robots/hunter.cv"), "");
}

TEST_F(DosTest, NamesThatDifferOnlyInCaseAreOneEntry) {
    writeHostFile("readme.txt", "lower");
    writeHostFile("README.TXT", "upper");
    writeHostFile("Readme.Txt", "mixed");
    run([&](Process& p) {
        Caller dos(p);
        std::vector<std::string> names;
        Registers r = dos.withName(0x4E00, "*.*");
        while (!r.carry()) {
            names.push_back(FindData(p.machine().memory(), FarPtr{p.psp(), 0x80}).name());
            r = dos.call(0x4F00);
        }
        EXPECT_EQ(names, std::vector<std::string>{"README.TXT"});
        // Which of them a program means cannot be known: none is opened.
        EXPECT_EQ(outcome(dos.withName(0x3D00, "readme.txt")).ax, 5);
        return 0;
    });
}

TEST_F(DosTest, OpenRefusals) {
    writeHostFile("README.TXT", "x");
    fs::create_directory(directory.path() / "SUB");
    struct Case {
        const char* name;
        std::uint16_t ax; // open mode
        Outcome expected;
    };
    const Case cases[] = {
        {"MISSING.TXT", 0x3D00, {true, 2}}, {"NODIR\\README.TXT", 0x3D00, {true, 3}},
        {"SUB", 0x3D00, {true, 5}},         {"README.TXT", 0x3D03, {true, 12}},
        {"BAD+NAME", 0x3D00, {true, 3}},    {"Q:\\README.TXT", 0x3D00, {true, 15}},
    };
    run([&](Process& p) {
        Caller dos(p);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const Outcome got = outcome(dos.withName(c.ax, c.name));
            EXPECT_EQ(got.failed, c.expected.failed);
            EXPECT_EQ(got.ax, c.expected.ax);
        }
        return 0;
    });
}

TEST_F(DosTest, AttributesAreKeptAndEnforced) {
    writeHostFile("LOCKED.TXT", "keep");
    run([&](Process& p) {
        Caller dos(p);
        EXPECT_EQ(dos.withName(0x4300, "locked.txt").cx, attribute::kArchive);
        EXPECT_FALSE(
            dos.withName(0x4301, "locked.txt",
                         [](Registers& r) { r.cx = attribute::kReadOnly | attribute::kHidden; })
                .carry());
        EXPECT_EQ(dos.withName(0x4300, "locked.txt").cx, attribute::kReadOnly | attribute::kHidden);
        EXPECT_EQ(outcome(dos.withName(0x3D01, "locked.txt")).ax, 5);
        EXPECT_EQ(outcome(dos.withName(0x3C00, "locked.txt", [](Registers& r) { r.cx = 0; })).ax,
                  5);
        EXPECT_EQ(outcome(dos.withName(0x4100, "locked.txt")).ax, 5);
        EXPECT_FALSE(dos.withName(0x3D00, "locked.txt").carry()); // reading is fine
        EXPECT_EQ(outcome(dos.withName(0x4301, "locked.txt",
                                       [](Registers& r) { r.cx = attribute::kDirectory; }))
                      .ax,
                  5);
        return 0;
    });
    EXPECT_EQ(readHostFile("LOCKED.TXT"), "keep");
    // Where the host keeps extended attributes, a new session sees them too.
    char value[16] = {};
    if (::getxattr((directory.path() / "LOCKED.TXT").c_str(), "user.DOSATTRIB", value,
                   sizeof value) > 0) {
        EXPECT_STREQ(value, "0x3");
        Machine other;
        Dos again(other, config());
        Registers r;
        r.ss = again.rootPsp();
        r.sp = Dos::kRootStackTop;
        writeAsciiz(other.memory(), FarPtr{0x5000, 0}, "LOCKED.TXT");
        r.ds = 0x5000;
        r.dx = 0;
        r.ax = 0x4300;
        other.interrupt(0x21, r);
        EXPECT_EQ(r.cx, attribute::kReadOnly | attribute::kHidden);
    }
}

TEST_F(DosTest, DotNamesHaveTheAttributesOfTheDirectoryTheyLeadTo) {
    writeHostFile("ROBOTS/ARENA/X.CV", "x");
    run([&](Process& p) {
        Caller dos(p);
        EXPECT_FALSE(dos.withName(0x3B00, "ROBOTS\\ARENA").carry());
        struct Case {
            const char* name;
            bool failed;
            std::uint16_t ax; // the attributes, or the error
        };
        const Case cases[] = {
            {".", false, attribute::kDirectory},
            {"..", false, attribute::kDirectory},
            {"..\\ARENA\\.", false, attribute::kDirectory},
            {"..\\..", true, 2}, // the root has none
            {"\\", true, 2},
            {"C:\\ROBOTS\\..", true, 2},
            {"..\\NONE\\X.CV", true, 3},
        };
        for (const auto& c : cases) {
            const auto got = outcome(dos.withName(0x4300, c.name));
            EXPECT_EQ(got.failed, c.failed) << c.name;
            EXPECT_EQ(got.ax, c.ax) << c.name;
        }
        return 0;
    });
}

TEST_F(DosTest, FindFirstAndNextListSortedMatchingEntries) {
    writeHostFile("sniper.cv", "12345");
    writeHostFile("HUNTER.CV", "1");
    writeHostFile("q77.cv", "");
    writeHostFile("notes.txt", "");
    writeHostFile("CMakeLists.txt", ""); // not an 8.3 name: not on the drive
    writeHostFile("SECRET.CV", "");
    fs::create_directory(directory.path() / "DEMO.CV");
    fs::create_directory(directory.path() / "SUB");
    run([&](Process& p) {
        Caller dos(p);
        EXPECT_FALSE(
            dos.withName(0x4301, "SECRET.CV", [](Registers& r) { r.cx = attribute::kHidden; })
                .carry());
        auto list = [&](const char* pattern, std::uint16_t attributes) {
            std::vector<std::string> names;
            const FarPtr dta = dos.buffer(0x2000);
            dos.call(0x1A00, [&](Registers& r) {
                r.ds = dta.segment;
                r.dx = dta.offset;
            });
            Registers r = dos.withName(0x4E00, pattern, [&](Registers& c) { c.cx = attributes; });
            while (!r.carry()) {
                FindData found(p.machine().memory(), dta);
                names.push_back(found.name() + ":" + std::to_string(found.fileSize()) + ":" +
                                std::to_string(found.attributes()));
                r = dos.call(0x4F00);
            }
            EXPECT_EQ(r.ax, 18);
            return names;
        };
        EXPECT_EQ(list("*.CV", 0),
                  (std::vector<std::string>{"HUNTER.CV:1:32", "Q77.CV:0:32", "SNIPER.CV:5:32"}));
        EXPECT_EQ(list("*.cv", attribute::kHidden | attribute::kDirectory),
                  (std::vector<std::string>{"DEMO.CV:0:16", "HUNTER.CV:1:32", "Q77.CV:0:32",
                                            "SECRET.CV:0:2", "SNIPER.CV:5:32"}));
        EXPECT_EQ(list("*.*", 0).size(), 4u);
        EXPECT_EQ(list("SUB\\*.*", attribute::kDirectory),
                  (std::vector<std::string>{".:0:16", "..:0:16"}));
        EXPECT_EQ(list("*.BAS", 0), std::vector<std::string>{});
        EXPECT_EQ(outcome(dos.withName(0x4E00, "NODIR\\*.*")).ax, 3);
        return 0;
    });
}

TEST_F(DosTest, DirectoriesRenameAndDelete) {
    writeHostFile("HUNTER.CV", "v2");
    writeHostFile("HUNTER.BAK", "v1");
    run([&](Process& p) {
        Caller dos(p);
        EXPECT_FALSE(dos.withName(0x3900, "robots").carry());
        EXPECT_EQ(outcome(dos.withName(0x3900, "robots")).ax, 5);
        EXPECT_FALSE(dos.withName(0x3B00, "robots").carry());
        const FarPtr cwd = dos.buffer(0x2000);
        dos.call(0x4700, [&](Registers& r) {
            r.setDl(0);
            r.ds = cwd.segment;
            r.si = cwd.offset;
        });
        EXPECT_EQ(readAsciiz(p.machine().memory(), cwd), "ROBOTS");
        EXPECT_EQ(outcome(dos.withName(0x3A00, "\\robots")).ax, 16); // the current directory
        EXPECT_FALSE(dos.withName(0x3B00, "..").carry());
        // Rename: moves into a directory; an existing name is never replaced.
        auto rename = [&](const char* from, const char* to) {
            const FarPtr target = dos.put(to, 0x400);
            return outcome(dos.withName(0x5600, from, [&](Registers& r) {
                r.es = target.segment;
                r.di = target.offset;
            }));
        };
        EXPECT_FALSE(rename("hunter.cv", "robots\\scout.cv").failed);
        EXPECT_EQ(rename("hunter.bak", "robots\\scout.cv").ax, 5);
        EXPECT_EQ(rename("missing.cv", "x.cv").ax, 2);
        EXPECT_EQ(rename("hunter.bak", "a:\\x.cv").ax, 17);
        EXPECT_FALSE(rename("hunter.bak", "hunter.cv").failed);
        EXPECT_EQ(outcome(dos.withName(0x3A00, "robots")).ax, 5); // not empty
        EXPECT_FALSE(dos.withName(0x4100, "robots\\scout.cv").carry());
        EXPECT_FALSE(dos.withName(0x3A00, "robots").carry());
        EXPECT_EQ(outcome(dos.withName(0x4100, "robots\\scout.cv")).ax, 3);
        return 0;
    });
    EXPECT_EQ(readHostFile("HUNTER.CV"), "v1");
    EXPECT_FALSE(fs::exists(directory.path() / "HUNTER.BAK"));
    EXPECT_FALSE(fs::exists(directory.path() / "ROBOTS"));
}

TEST_F(DosTest, TheDriveRootIsASandbox) {
    TemporaryDirectory outside;
    std::ofstream(outside.path() / "SECRET.TXT") << "secret";
    fs::create_directory(directory.path() / "INSIDE");
    writeHostFile("INSIDE/REAL.TXT", "real");
    fs::create_directory_symlink(outside.path(), directory.path() / "ESCAPE");
    fs::create_symlink(outside.path() / "SECRET.TXT", directory.path() / "LINK.TXT");
    fs::create_symlink(directory.path() / "INSIDE/REAL.TXT", directory.path() / "ALIAS.TXT");
    fs::create_symlink(outside.path() / "MADE.TXT", directory.path() / "DANGLE.TXT");
    run([&](Process& p) {
        Caller dos(p);
        struct Case {
            const char* name;
            bool opens;
        };
        const Case cases[] = {
            {"ALIAS.TXT", true},
            {"INSIDE\\..\\INSIDE\\REAL.TXT", true},
            {"..\\..\\..\\INSIDE\\REAL.TXT", true},
            {"ESCAPE\\SECRET.TXT", false},
            {"LINK.TXT", false},
            {"..\\SECRET.TXT", false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(!dos.withName(0x3D00, c.name).carry(), c.opens);
        }
        EXPECT_TRUE(dos.withName(0x3B00, "ESCAPE").carry());
        EXPECT_EQ(outcome(dos.withName(0x3C00, "DANGLE.TXT", [](Registers& r) { r.cx = 0; })).ax,
                  5);
        EXPECT_TRUE(dos.withName(0x3900, "DANGLE.TXT").carry());
        EXPECT_TRUE(
            dos.withName(0x3C00, "ESCAPE\\NEW.TXT", [](Registers& r) { r.cx = 0; }).carry());
        // Links that leave the drive are not listed.
        std::vector<std::string> names;
        Registers r = dos.withName(0x4E00, "*.*", [](Registers& c) { c.cx = 0x10; });
        while (!r.carry()) {
            names.push_back(FindData(p.machine().memory(), FarPtr{p.psp(), 0x80}).name());
            r = dos.call(0x4F00);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"ALIAS.TXT", "INSIDE"}));
        return 0;
    });
    EXPECT_FALSE(fs::exists(outside.path() / "NEW.TXT"));
    EXPECT_FALSE(fs::exists(outside.path() / "MADE.TXT"));
}

// A FIFO (or any other special file) is not a file of the drive: every call that names it
// fails as for a file that is not there to use, and none waits for the other end.
TEST_F(DosTest, OnlyFilesAndDirectoriesAreOnTheDrive) {
    ASSERT_EQ(::mkfifo((directory.path() / "FIFO.TXT").c_str(), 0644), 0);
    run([&](Process& p) {
        Caller dos(p);
        for (const std::uint16_t ax : {0x3D00, 0x3D01, 0x3D02, 0x3C00, 0x5B00, 0x4300}) {
            SCOPED_TRACE(ax);
            EXPECT_EQ(outcome(dos.withName(ax, "FIFO.TXT", [](Registers& r) { r.cx = 0; })),
                      (Outcome{true, 5}));
        }
        EXPECT_TRUE(dos.withName(0x4E00, "*.*", [](Registers& c) { c.cx = 0x10; }).carry());
        return 0;
    });
    EXPECT_TRUE(fs::is_fifo(directory.path() / "FIFO.TXT"));
}

// What a program inside the machine writes is data, never a host program: opening a file for
// writing takes its execute permission away, reading leaves it.
TEST_F(DosTest, WritingAFileTakesAwayItsExecutePermission) {
    struct Case {
        std::uint16_t ax;
        bool keepsExecute;
    };
    const Case cases[] = {{0x3D00, true}, {0x3D01, false}, {0x3D02, false}, {0x3C00, false}};
    for (const Case& c : cases) {
        writeHostFile("PROGRAM", "#!/bin/sh\n");
        fs::permissions(directory.path() / "PROGRAM",
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        run([&](Process& p) {
            Caller dos(p);
            const Registers r = dos.withName(c.ax, "PROGRAM", [](Registers& x) { x.cx = 0; });
            EXPECT_FALSE(r.carry());
            dos.call(0x3E00, [&](Registers& x) { x.bx = r.ax; });
            return 0;
        });
        const fs::perms perms = fs::status(directory.path() / "PROGRAM").permissions();
        const fs::perms execute =
            fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
        EXPECT_EQ((perms & execute) == execute, c.keepsExecute) << std::hex << c.ax;
        EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
    }
}

TEST_F(DosTest, DeviceNamesAreDevicesInEveryDirectory) {
    fs::create_directory(directory.path() / "SUB");
    run([&](Process& p) {
        Caller dos(p);
        for (const char* name :
             {"NUL", "nul.txt", "SUB\\NUL", "C:\\SUB\\CON.DAT", "prn", "LPT2.X"}) {
            SCOPED_TRACE(name);
            const Registers r = dos.withName(0x3D02, name);
            EXPECT_FALSE(r.carry());
            const Registers info = dos.call(0x4400, [&](Registers& c) { c.bx = r.ax; });
            EXPECT_NE(info.dx & device_info::kDevice, 0);
            dos.call(0x3E00, [&](Registers& c) { c.bx = r.ax; });
        }
        // "NUL" only in a directory that exists.
        EXPECT_EQ(outcome(dos.withName(0x3D00, "NODIR\\NUL")).ax, 3);
        // Printer output goes to its host file.
        const Registers prn = dos.withName(0x3D01, "PRN");
        const FarPtr text = dos.put("LINE\r\n", 0x800);
        dos.call(0x4000, [&](Registers& r) {
            r.bx = prn.ax;
            r.cx = 6;
            r.ds = text.segment;
            r.dx = text.offset;
        });
        // A disk file is not a device; IOCTL says which drive.
        const Registers file = dos.withName(0x3C00, "DATA.BIN", [](Registers& r) { r.cx = 0; });
        EXPECT_EQ(dos.call(0x4400, [&](Registers& c) { c.bx = file.ax; }).dx, 0x0042);
        return 0;
    });
    EXPECT_EQ(readHostFile("printer-lpt1.txt"), "LINE\r\n");
    EXPECT_FALSE(fs::exists(directory.path() / "NUL"));
    EXPECT_FALSE(fs::exists(directory.path() / "SUB" / "CON.DAT"));
}

TEST_F(DosTest, HandlesAreDuplicatedAndInheritedUnlessPrivate) {
    writeHostFile("A.TXT", "abcdef");
    dos().programs().add("CHILD.EXE", Program{[&](Process& p) {
                             Caller dos(p);
                             const FarPtr into = dos.buffer();
                             // Handle 5 is inherited; handle 6 was opened as private.
                             const Registers r = dos.call(0x3F00, [&](Registers& c) {
                                 c.bx = 5;
                                 c.cx = 2;
                                 c.ds = into.segment;
                                 c.dx = into.offset;
                             });
                             EXPECT_EQ(r.ax, 2);
                             EXPECT_EQ(dos.text(into, 2), "cd");
                             EXPECT_EQ(outcome(dos.call(0x3F00,
                                                        [&](Registers& c) {
                                                            c.bx = 6;
                                                            c.cx = 1;
                                                        }))
                                           .ax,
                                       6);
                             return 0;
                         }});
    run([&](Process& p) {
        Caller dos(p);
        dos.keepOnlyWhatIsNeeded();
        const std::uint16_t shared = dos.withName(0x3D00, "A.TXT").ax;
        const std::uint16_t own = dos.withName(0x3D80, "A.TXT").ax;
        EXPECT_EQ(shared, 5);
        EXPECT_EQ(own, 6);
        const Registers dup = dos.call(0x4500, [&](Registers& r) { r.bx = shared; });
        EXPECT_EQ(dup.ax, 7);
        // The duplicate shares the position.
        dos.call(0x4200, [&](Registers& r) {
            r.bx = dup.ax;
            r.cx = 0;
            r.dx = 2;
        });
        const FarPtr name = dos.put("CHILD.EXE", 0x100);
        const FarPtr block{p.imageSegment(), 0x200};
        p.machine().memory().fill(block.linear(), 14, 0);
        EXPECT_FALSE(dos.call(0x4B00,
                              [&](Registers& r) {
                                  r.ds = name.segment;
                                  r.dx = name.offset;
                                  r.es = block.segment;
                                  r.bx = block.offset;
                              })
                         .carry());
        // The child moved the shared position; its end closed only its own handles.
        const Registers where = dos.call(0x4201, [&](Registers& r) {
            r.bx = shared;
            r.cx = 0;
            r.dx = 0;
        });
        EXPECT_EQ(where.ax, 4);
        // Force-duplicating onto standard output redirects it.
        dos.call(0x4600, [&](Registers& r) {
            r.bx = own;
            r.cx = 1;
        });
        EXPECT_EQ(dos.call(0x4400, [&](Registers& r) { r.bx = 1; }).dx & device_info::kDevice, 0);
        return 0;
    });
}

TEST_F(DosTest, FullDiskCutsWritesShort) {
    adjust = [](DosConfig& c) { c.drives[0].freeBytes = 10; };
    run([&](Process& p) {
        Caller dos(p);
        const Registers space = dos.call(0x3600, [](Registers& r) { r.setDl(3); });
        EXPECT_EQ(std::uint32_t{space.ax} * space.bx * space.cx, 0u); // less than a cluster
        const std::uint16_t h = dos.withName(0x3C00, "BIG.DAT", [](Registers& r) { r.cx = 0; }).ax;
        const FarPtr data = dos.put("0123456789ABCDEF", 0x800);
        const Registers wrote = dos.call(0x4000, [&](Registers& r) {
            r.bx = h;
            r.cx = 16;
            r.ds = data.segment;
            r.dx = data.offset;
        });
        EXPECT_FALSE(wrote.carry());
        EXPECT_EQ(wrote.ax, 10);
        EXPECT_EQ(dos.call(0x4000,
                           [&](Registers& r) {
                               r.bx = h;
                               r.cx = 1;
                               r.ds = data.segment;
                               r.dx = data.offset;
                           })
                      .ax,
                  0);
        return 0;
    });
    EXPECT_EQ(readHostFile("BIG.DAT"), "0123456789");
}

TEST_F(DosTest, FreeSpaceInClusters) {
    adjust = [](DosConfig& c) {
        c.drives[0].freeBytes = 3 * 512 * 1024;
        c.drives[0].totalBytes = 100 * 1024 * 1024;
    };
    run([&](Process& p) {
        Caller dos(p);
        const Registers r = dos.call(0x3600, [](Registers& c) { c.setDl(0); });
        EXPECT_EQ(std::uint32_t{r.ax} * r.bx * r.cx, 3u * 512 * 1024);
        EXPECT_EQ(r.cx, 512);
        EXPECT_EQ(dos.call(0x3600, [](Registers& c) { c.setDl(9); }).ax, 0xFFFF);
        return 0;
    });
}

TEST_F(DosTest, NotReadyDriveRaisesACriticalError) {
    adjust = [this](DosConfig& c) {
        DriveConfig a;
        a.letter = 'A';
        a.root = directory.path();
        a.floppy = true;
        a.ready = false;
        c.drives.push_back(a);
    };
    std::vector<std::string> calls;
    std::uint8_t answer = 3;
    dos();
    machine.setVector(0x24, machine.addRomRoutine(
                                "test critical error",
                                [&](Machine& m, Registers& r) {
                                    calls.push_back("AH=" + std::to_string(r.ah()) +
                                                    " AL=" + std::to_string(r.al()) +
                                                    " DI=" + std::to_string(r.di) + " flag=" +
                                                    std::to_string(m.memory().read8(FarPtr{
                                                        Dos::kSegment, Dos::kDataAreaOffset})));
                                    if (answer == 1) {
                                        dos().drive('A')->config().ready = true;
                                    }
                                    r.setAl(answer);
                                },
                                Return::Iret));
    run([&](Process& p) {
        Caller dos(p);
        // Fail: the call fails with error 83.
        const Outcome failed = outcome(dos.withName(0x3D00, "A:\\X.TXT"));
        EXPECT_TRUE(failed.failed);
        EXPECT_EQ(failed.ax, 83);
        EXPECT_EQ(p.machine().memory().read8(FarPtr{Dos::kSegment, Dos::kDataAreaOffset}), 0);
        // Retry after the disk went in: the call goes on.
        answer = 1;
        EXPECT_EQ(outcome(dos.withName(0x3D00, "A:\\X.TXT")).ax, 2);
        // A floppy: removable, 1.44 MB parameters.
        EXPECT_EQ(dos.call(0x4408, [](Registers& r) { r.setBl(1); }).ax, 0);
        const Registers dpb = dos.call(0x3200, [](Registers& r) { r.setDl(1); });
        EXPECT_EQ(dpb.al(), 0);
        EXPECT_EQ(DriveParameterBlock(p.machine().memory(), FarPtr{dpb.ds, dpb.bx}).media(), 0xF0);
        return 0;
    });
    EXPECT_EQ(calls,
              (std::vector<std::string>{"AH=30 AL=0 DI=2 flag=1", "AH=30 AL=0 DI=2 flag=1"}));
    // Abort ends the program.
    dos().drive('A')->config().ready = false;
    answer = 2;
    bool after = false;
    run([&](Process& p) {
        Caller(p).withName(0x3D00, "A:\\X.TXT");
        after = true;
        return 0;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(dos().dataArea().returnCode() >> 8, 2);
}

} // namespace
} // namespace platform::dos

namespace platform::dos {
namespace {

TEST_F(DosTest, ParseFileNameIntoAnFcb) {
    struct Case {
        const char* text;
        std::uint8_t options;
        std::uint8_t result;    // AL
        const char* fcbName;    // the 11 bytes after the drive byte
        std::uint8_t drive;     // the drive byte
        std::uint16_t consumed; // how far SI moved
    };
    const Case cases[] = {
        {"CMDLINE.BAT rest", 0x01, 0, "CMDLINE BAT", 0, 11},
        {" /C CMDLINE", 0x01, 0, "           ", 0, 1}, // a switch ends the name
        {"c:*.cv", 0x00, 1, "????????CV ", 3, 6},
        {"a?c", 0x00, 1, "A?C        ", 0, 3},
        {"q:x", 0x00, 0xFF, "X          ", 17, 3},
    };
    run([&](Process& p) {
        Caller dos(p);
        Memory& m = p.machine().memory();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            const FarPtr text = dos.put(c.text, 0x100);
            const FarPtr fcb = dos.buffer(0x200);
            m.fill(fcb.linear(), 16, 0);
            const Registers r =
                dos.call(static_cast<std::uint16_t>(0x2900 | c.options), [&](Registers& x) {
                    x.ds = text.segment;
                    x.si = text.offset;
                    x.es = fcb.segment;
                    x.di = fcb.offset;
                });
            EXPECT_EQ(r.al(), c.result);
            EXPECT_EQ(m.read8(fcb), c.drive);
            EXPECT_EQ(dos.text(fcb + 1, 11), c.fcbName);
            EXPECT_EQ(r.si - text.offset, c.consumed);
        }
        return 0;
    });
}

TEST_F(DosTest, DrivesNamesAndFileTimes) {
    writeHostFile("SUB/OLD.TXT", "x");
    run([&](Process& p) {
        Caller dos(p);
        EXPECT_EQ(dos.call(0x1900).al(), 2); // C:
        EXPECT_EQ(dos.call(0x0E00, [](Registers& r) { r.setDl(2); }).al(), 26);
        // The canonical name of a relative name, in the current directory.
        EXPECT_FALSE(dos.withName(0x3B00, "sub").carry());
        const FarPtr into = dos.buffer(0x300);
        const FarPtr from = dos.put("..\\sub\\old.txt", 0x100);
        EXPECT_FALSE(dos.call(0x6000,
                              [&](Registers& r) {
                                  r.ds = from.segment;
                                  r.si = from.offset;
                                  r.es = into.segment;
                                  r.di = into.offset;
                              })
                         .carry());
        EXPECT_EQ(readAsciiz(p.machine().memory(), into), "C:\\SUB\\OLD.TXT");
        // Create-new refuses an existing file.
        EXPECT_EQ(outcome(dos.withName(0x5B00, "old.txt", [](Registers& r) { r.cx = 0; })).ax, 80);
        // A file's date and time, set and read back; input status at the end of the file.
        const std::uint16_t h = dos.withName(0x3D02, "old.txt").ax;
        const std::uint16_t time = (10 << 11) | (30 << 5) | 5;
        const std::uint16_t date = ((1994 - 1980) << 9) | (6 << 5) | 15;
        EXPECT_FALSE(dos.call(0x5701,
                              [&](Registers& r) {
                                  r.bx = h;
                                  r.cx = time;
                                  r.dx = date;
                              })
                         .carry());
        dos.call(0x3E00, [&](Registers& r) { r.bx = h; });
        const std::uint16_t again = dos.withName(0x3D00, "old.txt").ax;
        const Registers stamp = dos.call(0x5700, [&](Registers& r) { r.bx = again; });
        EXPECT_EQ(stamp.cx, time);
        EXPECT_EQ(stamp.dx, date);
        EXPECT_EQ(dos.call(0x4406, [&](Registers& r) { r.bx = again; }).al(), 0xFF);
        dos.call(0x4202, [&](Registers& r) {
            r.bx = again;
            r.cx = 0;
            r.dx = 0;
        });
        EXPECT_EQ(dos.call(0x4406, [&](Registers& r) { r.bx = again; }).al(), 0x00);
        return 0;
    });
}

} // namespace
} // namespace platform::dos
