// Host names that differ only in case share one DOS name: DOS cannot tell which entry a program
// means, so every function refuses the name and both entries stay as they are.

#include <map>

#include "tests/dos/dos_fixture.h"

namespace platform::dos {
namespace {

namespace fs = std::filesystem;

class NameClash : public DosTest {
  public:
    NameClash() {
        writeHostFile("HUNTER.CV", "UPPER\r\n");
        writeHostFile("hunter.cv", "lower\r\n");
        writeHostFile("ROBOTS/A.CV", "upper a");
        writeHostFile("Robots/A.CV", "mixed a");
        fs::create_directory(directory.path() / "DEMO");
        writeHostFile("demo", "a file beside the directory");
        writeHostFile("sniper.cv", "lone");
        writeHostFile("arena/scout.cv", "lone in a lone directory");
    }

    // Every host entry below the root with its content ("/" for a directory).
    std::map<std::string, std::string> hostTree() {
        std::map<std::string, std::string> tree;
        for (const auto& e : fs::recursive_directory_iterator(directory.path())) {
            const std::string name = fs::relative(e.path(), directory.path()).string();
            tree[name] = e.is_directory() ? "/" : readHostFile(name);
        }
        return tree;
    }

    // The names find first and next give for `pattern`, directories included.
    static std::vector<std::string> listed(Process& p, std::string_view pattern) {
        Caller dos(p);
        std::vector<std::string> names;
        Registers r = dos.withName(0x4E00, pattern, [](Registers& c) { c.cx = 0x10; });
        while (!r.carry()) {
            names.push_back(FindData(p.machine().memory(), FarPtr{p.psp(), 0x80}).name());
            r = dos.call(0x4F00);
        }
        return names;
    }
};

TEST_F(NameClash, EveryFunctionRefusesAnAmbiguousNameAndLonelyNamesStillWork) {
    struct Case {
        const char* what;
        std::uint16_t ax;
        const char* name;
        std::uint16_t cx = 0;
        const char* renameTo = nullptr;
        std::uint16_t error = 5; // 0: the call succeeds
    };
    const Case cases[] = {
        {"open for reading", 0x3D00, "HUNTER.CV"},
        {"open in the host's other spelling", 0x3D00, "hunter.cv"},
        {"open for writing", 0x3D01, "HUNTER.CV"},
        {"open for both", 0x3D02, "HUNTER.CV"},
        {"create over it", 0x3C00, "HUNTER.CV"},
        {"create a new file by its name", 0x5B00, "HUNTER.CV"},
        {"delete", 0x4100, "HUNTER.CV"},
        {"get attributes", 0x4300, "HUNTER.CV"},
        {"set attributes", 0x4301, "HUNTER.CV", attribute::kReadOnly},
        {"rename from it", 0x5600, "HUNTER.CV", 0, "HUNTER.BAK"},
        {"rename onto it", 0x5600, "SNIPER.CV", 0, "HUNTER.CV"},
        {"find first by its own name", 0x4E00, "HUNTER.CV", 0, nullptr, 0},
        {"open through a directory", 0x3D00, "ROBOTS\\A.CV"},
        {"create in a directory", 0x3C00, "ROBOTS\\NEW.CV"},
        {"delete in a directory", 0x4100, "robots\\a.cv"},
        {"rename into a directory", 0x5600, "SNIPER.CV", 0, "ROBOTS\\SNIPER.CV"},
        {"find first in a directory", 0x4E00, "ROBOTS\\*.*"},
        {"change into a directory", 0x3B00, "ROBOTS"},
        {"make a directory", 0x3900, "ROBOTS"},
        {"make a directory inside", 0x3900, "ROBOTS\\NEW"},
        {"remove a directory", 0x3A00, "ROBOTS"},
        {"open a file that clashes with a directory", 0x3D00, "DEMO"},
        {"remove a directory that clashes with a file", 0x3A00, "DEMO"},
        {"change into a directory that clashes with a file", 0x3B00, "DEMO"},
        {"open a lone lower-case name", 0x3D02, "SNIPER.CV", 0, nullptr, 0},
        {"attributes of a lone lower-case name", 0x4300, "sniper.cv", 0, nullptr, 0},
        {"open through a lone lower-case directory", 0x3D00, "ARENA\\SCOUT.CV", 0, nullptr, 0},
        {"find first in a lone lower-case directory", 0x4E00, "arena\\*.CV", 0, nullptr, 0},
    };
    const auto before = hostTree();
    run([&](Process& p) {
        Caller dos(p);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const FarPtr to = dos.put(c.renameTo != nullptr ? c.renameTo : "", 0x400);
            const Registers r = dos.withName(c.ax, c.name, [&](Registers& set) {
                set.cx = c.cx;
                set.es = to.segment;
                set.di = to.offset;
            });
            EXPECT_EQ(r.carry(), c.error != 0);
            if (c.error != 0) {
                EXPECT_EQ(r.ax, c.error);
            }
        }
        return 0;
    });
    EXPECT_EQ(hostTree(), before);
}

TEST_F(NameClash, FindListsAnAmbiguousNameOnce) {
    run([&](Process& p) {
        EXPECT_EQ(listed(p, "*.*"),
                  (std::vector<std::string>{"ARENA", "DEMO", "HUNTER.CV", "ROBOTS", "SNIPER.CV"}));
        EXPECT_EQ(listed(p, "HUNTER.CV"), std::vector<std::string>{"HUNTER.CV"});
        // The entry spelt as DOS spells it gives the details.
        Caller dos(p);
        EXPECT_FALSE(dos.withName(0x4E00, "DEMO", [](Registers& r) { r.cx = 0x10; }).carry());
        EXPECT_EQ(FindData(p.machine().memory(), FarPtr{p.psp(), 0x80}).attributes(),
                  attribute::kDirectory);
        return 0;
    });
}

// A shell saving HUNTER.CV keeps the old text as HUNTER.BAK, then writes HUNTER.CV anew. With
// hunter.cv beside it, the rename used to take HUNTER.CV and the create then truncated
// hunter.cv: now each step fails and neither file is touched.
TEST_F(NameClash, SavingOverAnAmbiguousNameLosesNeitherFile) {
    run([&](Process& p) {
        Caller dos(p);
        EXPECT_EQ(dos.withName(0x3D00, "HUNTER.CV").ax, 5);
        const FarPtr backup = dos.put("HUNTER.BAK", 0x400);
        EXPECT_EQ(dos.withName(0x5600, "HUNTER.CV",
                               [&](Registers& r) {
                                   r.es = backup.segment;
                                   r.di = backup.offset;
                               })
                      .ax,
                  5);
        const Registers created = dos.withName(0x3C00, "HUNTER.CV", [](Registers& r) { r.cx = 0; });
        EXPECT_TRUE(created.carry());
        EXPECT_EQ(created.ax, 5);
        return 0;
    });
    EXPECT_EQ(readHostFile("HUNTER.CV"), "UPPER\r\n");
    EXPECT_EQ(readHostFile("hunter.cv"), "lower\r\n");
    EXPECT_FALSE(fs::exists(directory.path() / "HUNTER.BAK"));
}

// A link that leads out of the drive is not on it, so it makes no name ambiguous: the name is
// the file inside, and nothing is written through the link.
TEST_F(NameClash, ALinkLeadingOutClashesWithNothing) {
    TemporaryDirectory outside;
    std::ofstream(outside.path() / "SECRET.CV") << "secret";
    fs::create_symlink(outside.path() / "SECRET.CV", directory.path() / "SECRET.CV");
    writeHostFile("secret.cv", "inside");
    run([&](Process& p) {
        Caller dos(p);
        const Registers created = dos.withName(0x3C00, "SECRET.CV", [](Registers& r) { r.cx = 0; });
        EXPECT_FALSE(created.carry());
        dos.call(0x3E00, [&](Registers& r) { r.bx = created.ax; });
        return 0;
    });
    EXPECT_EQ(readHostFile("secret.cv"), "");
    std::ifstream in(outside.path() / "SECRET.CV");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "secret");
}

} // namespace
} // namespace platform::dos
