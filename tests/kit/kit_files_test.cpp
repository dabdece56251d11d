// The starter kit as it is shipped (the assembled kit directory of the build): the demo robots
// compile with cvc and in Test Compile, their option files are what the shell itself writes,
// the text files fit the viewer and the printer, and the title picture shows in cv-shell as it
// was drawn.

#include <sys/wait.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/title/title_picture.h"
#include "platform/bios/keys.h"
#include "platform/host/graphics_image.h"
#include "platform/host/harness.h"
#include "shell/options.h"
#include "shell/shell.h"
#include "tests/shell/shell_session.h"
#include "tests/support/tmux_pane.h"

namespace kit {
namespace {

namespace fs = std::filesystem;
using platform::bios::Key;

constexpr std::array<const char*, 5> kDemoRobots = {"HUNTER", "Q77", "RONIN", "RONIN2", "SNIPER"};

std::string kitFile(const std::string& name) {
    return test_support::readFile((fs::path(CV_KIT_DIR) / name).string());
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        out.push_back(line);
    }
    return out;
}

std::string upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

class DemoRobot : public ::testing::TestWithParam<const char*> {
  protected:
    std::string name() const { return GetParam(); }
};

TEST_P(DemoRobot, CompilesWithCvc) {
    const fs::path dir = fs::temp_directory_path() / ("kit-cvc-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / (name() + ".CV"), std::ios::binary) << kitFile(name() + ".CV");
    const std::string command =
        "cd '" + dir.string() + "' && '" CV_CVC_PATH "' " + name() + ".CV >out.txt 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    std::ifstream out(dir / "out.txt");
    const std::string output{std::istreambuf_iterator<char>(out), {}};
    fs::remove_all(dir);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << output;
    EXPECT_EQ(output.find("ERROR MESSAGE"), std::string::npos) << output;
}

TEST_P(DemoRobot, CompilesInTestCompile) {
    shell::testing::ShellSession session;
    session.pc.writeFile(name() + ".CV", kitFile(name() + ".CV"));
    session.start(name() + ".CV");
    session.pc.press(Key::Escape); // out of the editor, which the robot opened in
    session.pc.type("et");         // Edit > Test Compile
    EXPECT_TRUE(session.pc.shows("Compiled successfully -- No errors!"));
    session.pc.type(" ");
    session.quit();
}

// The nine lines of the option file, each with the points the shell offers for that option; the
// file must be byte for byte what Save .CFG Options writes for those points.
TEST_P(DemoRobot, OptionFileIsWhatSaveWrites) {
    const std::array<std::set<int>, shell::kOptionCount> allowed = {{
        {0, 1, 2, 3, 4, 5}, // Radar
        {0, 1, 2, 3, 4, 5}, // Fuel
        {0, 1, 2, 3, 4},    // Engine
        {0, 1, 2},          // Armor
        {0, 1, 2},          // Warheads
        {0, 1, 2, 3, 4, 5}, // Bombs
        {0, 2},             // Shielding
        {0, 5},             // Cloaking
        {0, 2},             // Repairing
    }};
    const std::string file = kitFile(name() + ".CFG");
    const std::vector<std::string> rows = lines(file);
    ASSERT_EQ(rows.size(), shell::kOptionCount) << file;
    shell::OptionPoints points;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto at = rows[i].find(":= ");
        ASSERT_NE(at, std::string::npos) << rows[i];
        points.points[i] = static_cast<std::int16_t>(std::stoi(rows[i].substr(at + 3)));
        EXPECT_EQ(allowed[i].count(points.points[i]), 1u) << rows[i];
    }
    EXPECT_EQ(shell::TotalOptionPoints(points), 10);
    EXPECT_EQ(file, shell::OptionFileText(points));
}

// A line that holds the ally keyword is left out of the compile whatever else it holds, so a
// comment that mentions it would silently drop code: only the pair's ally lines may.
TEST_P(DemoRobot, OnlyThePairNamesAnAlly) {
    std::vector<std::string> allyLines;
    for (const std::string& line : lines(kitFile(name() + ".CV"))) {
        if (upper(line).find("TEAMALLY") != std::string::npos) {
            allyLines.push_back(line);
        }
    }
    if (name() == "RONIN") {
        EXPECT_EQ(allyLines, std::vector<std::string>{"TeamAlly \"RONIN2\""});
    } else if (name() == "RONIN2") {
        EXPECT_EQ(allyLines, std::vector<std::string>{"TeamAlly \"RONIN\""});
    } else {
        EXPECT_TRUE(allyLines.empty()) << allyLines.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Kit, DemoRobot, ::testing::ValuesIn(kDemoRobots),
                         [](const auto& info) { return std::string(info.param); });

TEST(DemoRobots, EachBuysItsOwnOptions) {
    std::set<std::string> files;
    for (const char* robot : kDemoRobots) {
        EXPECT_TRUE(files.insert(kitFile(std::string(robot) + ".CFG")).second)
            << robot << " has the options of another robot";
    }
}

// The viewer holds 16384 bytes and shows `width` columns without scrolling sideways; the printer
// takes 255 characters of a line and stops at a Ctrl-Z. All are DOS text files.
TEST(TextFiles, FitTheViewerAndThePrinter) {
    struct Case {
        const char* name;
        std::size_t width;
        std::size_t maxLines;
    };
    const Case cases[] = {
        {"CV-SHELL.HLP", 68, 10000}, // 70 wide, inside its border
        {"CREDITS.HLP", 68, 10000},
        {"EDITOR.HLP", 78, 10000},
        {"ORDER.FRM", 80, 66}, // one printed page of 80 columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = kitFile(c.name);
        ASSERT_FALSE(text.empty());
        EXPECT_LE(text.size(), 16384u);
        const std::vector<std::string> rows = lines(text);
        EXPECT_LE(rows.size(), c.maxLines);
        std::size_t crlf = 0;
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            crlf += text.compare(i, 2, "\r\n") == 0 ? 1 : 0;
        }
        EXPECT_EQ(crlf, rows.size()) << "every line ends with CR LF";
        for (const std::string& row : rows) {
            EXPECT_LE(row.size(), c.width) << row;
            for (const char ch : row) {
                EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "in: " << row;
            }
        }
    }
}

TEST(TitlePicture, ShowsInTheShellAsDrawn) {
    platform::host::Harness pc;
    pc.writeFile("CORVATEK.PCX", kitFile("CORVATEK.PCX"));
    pc.install(shell::kProgramName, shell::CvShellProgram());
    pc.start(shell::kProgramName);

    const platform::host::IndexedImage drawn = TitleImage();
    platform::host::IndexedImage shown;
    ASSERT_TRUE(platform::host::readGraphics(pc.computer().bios().graphicsScreen(), shown));
    EXPECT_EQ(pc.computer().bios().graphicsScreen().mode(), 0x12);
    ASSERT_EQ(shown.width, kTitleWidth);
    ASSERT_EQ(shown.height, kTitleHeight);
    EXPECT_TRUE(shown.pixels == drawn.pixels);
    for (int i = 0; i < 16; ++i) {
        const auto a = shown.palette[static_cast<std::size_t>(i)];
        const auto b = drawn.palette[static_cast<std::size_t>(i)];
        EXPECT_TRUE(a == b) << "colour " << i << ": shown " << int(a.red) << "," << int(a.green)
                            << "," << int(a.blue);
    }
    pc.press(Key::Escape);
    EXPECT_TRUE(pc.shows("Corvatek Program Shell"));
}

} // namespace
} // namespace kit
