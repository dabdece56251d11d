/*
 * Tests canonicalPath, which turns a DOS name into a full upper-case path on a drive or refuses it
 * with a DosError. It also tests the eleven-character form used to match names against search
 * patterns. Each test walks a table of cases, with SCOPED_TRACE naming the row that fails.
 */
#include <gtest/gtest.h>

#include "platform/dos/path.h"

namespace platform::dos {
namespace {

// The table defines how DOS names become canonical. Current drive C:, current directory
// C:\GAMES\ROBOTS, current directory of A: is its root.
TEST(CanonicalPath, Table) {
    // A row with canonical text expects success with exactly that text; a row with nullptr expects
    // exactly its error.
    struct Case {
        const char* name;
        const char* canonical; // or nullptr when the name is refused
        DosError error = DosError::None;
    };
    // The rows show the rules: ".." above the root stays at the root (four steps up from
    // C:\GAMES\ROBOTS still give C:\X), names are cut to 8.3 ("verylongname.text" gives
    // VERYLONG.TEX) and a trailing dot is dropped. A second or leading dot, a space, a wildcard or
    // one of + ; | refuses the name. The last row has only legal 8-character components, so its
    // refusal comes from the total length.
    const Case cases[] = {
        {"hunter.cv", "C:\\GAMES\\ROBOTS\\HUNTER.CV"},
        {"HUNTER.CV", "C:\\GAMES\\ROBOTS\\HUNTER.CV"},
        {"\\hunter.cv", "C:\\HUNTER.CV"},
        {"/hunter.cv", "C:\\HUNTER.CV"},
        {"c:/games//robots/./q77.cv", "C:\\GAMES\\ROBOTS\\Q77.CV"},
        {"..\\x", "C:\\GAMES\\X"},
        {"..\\..\\..\\..\\x", "C:\\X"},
        {"\\..\\..\\autoexec.bat", "C:\\AUTOEXEC.BAT"},
        {"sub\\..\\..\\y.txt", "C:\\GAMES\\Y.TXT"},
        {"a:readme", "A:\\README"},
        {"C:", "C:\\GAMES\\ROBOTS"},
        {"c:\\", "C:\\"},
        {"\\", "C:\\"},
        {"..", "C:\\GAMES"},
        {"verylongname.text", "C:\\GAMES\\ROBOTS\\VERYLONG.TEX"},
        {"trailing.", "C:\\GAMES\\ROBOTS\\TRAILING"},
        {"cv-shell.exe", "C:\\GAMES\\ROBOTS\\CV-SHELL.EXE"},
        {"!hopout1.swp", "C:\\GAMES\\ROBOTS\\!HOPOUT1.SWP"},
        {"$~{}@^.#'%", "C:\\GAMES\\ROBOTS\\$~{}@^.#'%"},
        {"\x82t\xE9.txt", "C:\\GAMES\\ROBOTS\\\x82T\xE9.TXT"},
        {"", nullptr, DosError::PathNotFound},
        {"a.b.c", nullptr, DosError::PathNotFound},
        {".profile", nullptr, DosError::PathNotFound},
        {"two words", nullptr, DosError::PathNotFound},
        {"what?.txt", nullptr, DosError::PathNotFound},
        {"star*", nullptr, DosError::PathNotFound},
        {"a+b", nullptr, DosError::PathNotFound},
        {"semi;colon", nullptr, DosError::PathNotFound},
        {"bad|pipe\\x", nullptr, DosError::PathNotFound},
        {"1:\\x", nullptr, DosError::InvalidDrive},
        {"\\aaaaaaaa\\bbbbbbbb\\cccccccc\\dddddddd\\eeeeeeee\\ffffffff\\gggggggg\\hhhhhhhh\\iiiiiii"
         "i",
         nullptr, DosError::PathNotFound},
    };
    Canonical how;
    how.currentDrive = 'C';
    // Gives a drive's current directory as its components; any drive but C: is at its root, which
    // is why "a:readme" becomes A:\README.
    how.currentDirectory = [](char drive) {
        return drive == 'C' ? std::vector<std::string>{"GAMES", "ROBOTS"}
                            : std::vector<std::string>{};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is a variant holding either the DosPath or the DosError.
        const auto result = canonicalPath(c.name, how);
        if (c.canonical != nullptr) {
            ASSERT_TRUE(std::holds_alternative<DosPath>(result));
            EXPECT_EQ(std::get<DosPath>(result).text(), c.canonical);
        } else {
            ASSERT_TRUE(std::holds_alternative<DosError>(result));
            EXPECT_EQ(std::get<DosError>(result), c.error);
        }
    }
}

TEST(CanonicalPath, WildcardsOnlyInTheLastComponentOfASearch) {
    Canonical how;
    // Wildcards are refused unless the caller asks for a search, and even then only in the last
    // component, so "rob?ts" as a directory fails.
    how.wildcards = true;
    const auto pattern = canonicalPath("\\robots\\*.cv", how);
    ASSERT_TRUE(std::holds_alternative<DosPath>(pattern));
    // No drive was set on this Canonical and the result still starts with C:.
    EXPECT_EQ(std::get<DosPath>(pattern).text(), "C:\\ROBOTS\\*.CV");
    EXPECT_TRUE(std::holds_alternative<DosError>(canonicalPath("\\rob?ts\\x.cv", how)));
}

TEST(ElevenCharacterForm, PatternsAndMatching) {
    struct Case {
        const char* pattern;
        const char* eleven;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.CV", "????????CV ", "HUNTER.CV", true},    {"*.CV", "????????CV ", "HUNTER.CFG", false},
        {"*.*", "???????????", "README", true},        {"*", "????????   ", "README", true},
        {"*", "????????   ", "README.TXT", false},     {"H*.C?", "H???????C? ", "HUNTER.CV", true},
        {"H*.C?", "H???????C? ", "HUNTER.CFG", false}, {"R?N*", "R?N?????   ", "RONIN2", true},
        {"RONIN", "RONIN      ", "RONIN2", false},     {"A.B", "A       B  ", "A.B", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(elevenCharacterForm(c.pattern), c.eleven);
        EXPECT_EQ(matchesPattern(elevenCharacterForm(c.name), c.eleven), c.matches);
    }
}

} // namespace
} // namespace platform::dos
