// cv-shell run as a person uses it: started on a PC with DOS, driven with keys and the mouse,
// read off the screen. The operations of the parts that are not in this test (editor, dialogs,
// viewers) are recorded instead of run, and the file dialog answers what the test says.

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bios/keys.h"
#include "platform/host/harness.h"
#include "shell/shell.h"

namespace shell {
namespace {

using platform::bios::Key;
using platform::host::Harness;
using platform::host::HarnessOptions;

constexpr std::uint8_t kCheckMark = 0xFB;
constexpr std::uint8_t kEnabledItem = 0x1F;
constexpr std::uint8_t kDisabledItem = 0x17;

HarnessOptions withMachine(platform::MachineConfig machine) {
    HarnessOptions options;
    options.machine = machine;
    return options;
}

class ShellTest : public ::testing::Test {
  protected:
    explicit ShellTest(HarnessOptions options = {}) : pc_(options) {}

    // Starts the shell with the recording operations and the command tail.
    void start(std::string_view tail = "") {
        Operations ops = DefaultOperations();
        ops.EditRobotFile = [this](Shell&, const std::string& name, std::int16_t error,
                                   std::uint16_t line, std::uint16_t column) {
            calls_.push_back("EditRobotFile " + name + " " + std::to_string(error) + " " +
                             std::to_string(line) + " " + std::to_string(column));
        };
        ops.SelectFileName = [this](Shell&, std::string& name, std::string_view mask) {
            calls_.push_back("SelectFileName " + std::string(mask));
            name.clear();
            if (!answers_.empty()) {
                name = answers_.front();
                answers_.pop_front();
            }
        };
        ops.TestCompile = [this](Shell& shell) {
            calls_.push_back("TestCompile " + shell.state.CurrentFile());
        };
        ops.renameRobotFile = [this](Shell&) {
            calls_.push_back("renameRobotFile");
            return renames_;
        };
        ops.ViewTextFile = [this](Shell&, std::string_view name, int rows, int width) {
            calls_.push_back("ViewTextFile " + std::string(name) + " " + std::to_string(rows) +
                             " " + std::to_string(width));
        };
        ops.ShowMessageBox = [this](Shell&, std::string_view text) {
            calls_.push_back("ShowMessageBox " + std::string(text));
        };
        ops.WriteLaunchBatch = [this](Shell&, std::string_view line) {
            calls_.push_back("WriteLaunchBatch " + std::string(line));
        };
        ops.ShowPicture = [this](Shell&, std::string_view name, std::chrono::seconds time) {
            calls_.push_back("ShowPicture " + std::string(name) + " " +
                             std::to_string(time.count()));
        };
        pc_.install(kProgramName, CvShellProgram(ops));
        pc_.start(kProgramName, tail);
    }

    // Screen rows and columns are counted from 1 here, as the menu's are.
    std::uint8_t attr(int row, int col) const { return pc_.attribute(row - 1, col - 1); }
    std::uint8_t character(int row, int col) const { return pc_.character(row - 1, col - 1); }
    std::string text(int row, int col, int width) const {
        std::string s;
        for (int c = col; c < col + width; ++c) {
            s += static_cast<char>(character(row, c));
        }
        return s;
    }
    std::string helpLine() const {
        std::string s = text(25, 1, 80);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    // The file commands as the File frame shows them, with the highlight kept off them.
    void expectFileCommands(bool enabled) {
        pc_.type("f");
        pc_.press(Key::Home);             // on New: the highlight is off the file commands
        for (const int row : {6, 7, 8}) { // Close, Save As, Print, past their hot keys
            EXPECT_EQ(attr(row, 5), enabled ? kEnabledItem : kDisabledItem) << "row " << row;
        }
        pc_.press(Key::Escape);
        pc_.type("e"); // the highlight starts on Edit Robot only when it can be chosen
        EXPECT_EQ(attr(4, 11), enabled ? 0x70 : kDisabledItem) << "Edit Robot";
        pc_.press(Key::Escape);
    }
    void quit() {
        pc_.type("q");
        ASSERT_TRUE(pc_.ended());
        EXPECT_EQ(pc_.exitCode(), 0);
    }
    // The attribute of the cell that shows the mouse cursor (character 4), or 0.
    std::uint8_t mouseCursorAttr() const {
        for (int row = 1; row <= 25; ++row) {
            for (int col = 1; col <= 80; ++col) {
                if (character(row, col) == 4) {
                    return attr(row, col);
                }
            }
        }
        return 0;
    }
    std::string lastCall() const { return calls_.empty() ? "" : calls_.back(); }

    Harness pc_;
    std::vector<std::string> calls_;
    std::deque<std::string> answers_; // what the file dialog returns, one per use
    bool renames_ = true;
};

TEST_F(ShellTest, StartsWithTheMenuAndNoFileOpen) {
    start();
    EXPECT_EQ(text(1, 55, 26), " Corvatek Program Shell \xCD\xB8");
    EXPECT_EQ(attr(1, 55), 0x1B);
    EXPECT_EQ(text(2, 3, 4), "File");
    EXPECT_EQ(text(2, 61, 15), "Hit F1 for Help");
    EXPECT_EQ(character(10, 40), 176) << "the desktop";
    EXPECT_EQ(attr(10, 40), 0x07);
    EXPECT_EQ(helpLine(), "Various operations on Robot files (Load, Save, Print, etc.)");
    EXPECT_EQ(attr(25, 1), 0x1E);
    EXPECT_EQ(mouseCursorAttr(), 0x4F);
    EXPECT_TRUE(calls_.empty()) << calls_.front();
    expectFileCommands(false);
    pc_.type("et");
    EXPECT_EQ(lastCall(), "TestCompile NONAME.CV");
    quit();
}

TEST_F(ShellTest, CommandLineRobotOpensInTheEditorUnderItsUpperCaseName) {
    pc_.writeFile("HUNTER.CV", "PROGRAM Hunter;\r\nBEGIN\r\nEND.\r\n");
    start("hunter.cv");
    EXPECT_EQ(calls_, std::vector<std::string>{"EditRobotFile HUNTER.CV -1 1 1"});
    expectFileCommands(true);
    quit();
}

TEST_F(ShellTest, CommandLineNameThatIsNoFileIsIgnored) {
    std::filesystem::create_directory(pc_.driveC() / "ROBOTS");
    for (const char* tail : {"missing.cv", "robots"}) {
        SCOPED_TRACE(tail);
        calls_.clear();
        start(tail);
        EXPECT_TRUE(calls_.empty());
        expectFileCommands(false);
        pc_.type("et");
        EXPECT_EQ(lastCall(), "TestCompile NONAME.CV");
        quit();
    }
}

TEST_F(ShellTest, FileCommandsFollowNewOpenCloseAndSaveAs) {
    pc_.writeFile("HUNTER.CV", "");
    start();
    struct Step {
        const char* keys;   // typed on the bar
        const char* answer; // what the file dialog returns, if it is used
        bool renames;
        bool enabledAfter;
        const char* call; // the last operation called
    };
    const Step steps[] = {
        {"fn", nullptr, true, true, "EditRobotFile NONAME.CV -1 1 1"},
        {"fc", nullptr, true, false, "EditRobotFile NONAME.CV -1 1 1"},
        {"fo", "", true, false, "SelectFileName *.CV"},
        {"fo", "C:\\hunter.cv", true, true, "EditRobotFile C:\\hunter.cv -1 1 1"},
        {"fo", "", true, true, "SelectFileName *.CV"}, // cancelled: they stay enabled
        {"fs", nullptr, false, true, "renameRobotFile"},
        {"fs", nullptr, true, false, "renameRobotFile"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys + std::string(" ") + (step.answer ? step.answer : "-"));
        if (step.answer != nullptr) {
            answers_.push_back(step.answer);
        }
        renames_ = step.renames;
        pc_.type(step.keys);
        EXPECT_EQ(lastCall(), step.call);
        expectFileCommands(step.enabledAfter);
    }
    quit();
}

TEST_F(ShellTest, RobotSlotsOpenOneAfterAnother) {
    start();
    pc_.type("ts"); // Tournament, Select Robots
    EXPECT_EQ(text(6, 23, 16), " ROBOT 1 -- NONE");
    EXPECT_EQ(text(7, 23, 16), " ROBOT 2 -- NONE");
    EXPECT_EQ(attr(7, 24), kDisabledItem);
    pc_.type("2");
    EXPECT_TRUE(calls_.empty()) << "slot 2 cannot be chosen yet";

    pc_.type("1"); // cancelled: slot 1 stays empty and slot 2 closed
    EXPECT_EQ(lastCall(), "SelectFileName *.CV");
    pc_.type("s");
    EXPECT_EQ(attr(7, 24), kDisabledItem);

    answers_ = {"C:\\ROBOTS\\hunter.cv", "sniper.cv"};
    pc_.type("1s");
    EXPECT_EQ(text(6, 23, 19), " ROBOT 1 -- HUNTER ");
    EXPECT_EQ(attr(7, 24), kEnabledItem);
    pc_.type("2s");
    EXPECT_EQ(text(7, 23, 19), " ROBOT 2 -- SNIPER ");
    EXPECT_EQ(attr(8, 24), kEnabledItem) << "slot 3 opened";
    EXPECT_EQ(attr(9, 24), kDisabledItem);
    pc_.press(Key::Escape);
    pc_.press(Key::Escape);
    quit();
}

TEST_F(ShellTest, OptionSubmenusCheckTheirDefaultsAtStart) {
    start();
    struct Case {
        const char* name;
        const char* keys; // typed on the bar to open the frame
        int x1, y1, rows;
        int checkedRow; // counted from 1 in the frame
    };
    const Case cases[] = {
        {"Radar", "ec\r", 28, 9, 6, 3},          {"Fuel", "ecf", 28, 10, 6, 3},
        {"Engine", "ece", 28, 11, 5, 3},         {"Armor", "eca", 28, 12, 3, 2},
        {"Warheads", "ecw", 28, 13, 3, 2},       {"Bombs", "ecb", 28, 14, 6, 1},
        {"Shielding", "ecs\r", 28, 15, 2, 2},    {"Cloaking", "ecc", 28, 16, 2, 1},
        {"Repairing", "ecr\r", 28, 17, 2, 1},    {"Speed", "tos", 30, 9, 10, 7},
        {"Match Play", "tom", 30, 10, 2, 2},     {"Obstructions", "too", 30, 11, 6, 1},
        {"Unlimited Fuel", "tou", 30, 12, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pc_.type(c.keys);
        for (int row = 1; row <= c.rows; ++row) {
            EXPECT_EQ(character(c.y1 + row - 1, c.x1) == kCheckMark, row == c.checkedRow)
                << "row " << row;
        }
        for (int i = 0; i < 3; ++i) {
            pc_.press(Key::Escape);
        }
    }
    quit();
}

TEST_F(ShellTest, OptionChoicesMoveTheCheckMarkAndCloseKeepsItOnTheValue) {
    start();
    pc_.type("tos9"); // Speed 9
    pc_.type("s");    // Battle Options is still open: Speed again
    EXPECT_EQ(character(17, 30), kCheckMark);
    EXPECT_NE(character(15, 30), kCheckMark);
    pc_.press(Key::Escape);
    pc_.press(Key::Escape);
    pc_.press(Key::Escape);
    pc_.type("fnfc"); // New, then Close: speed 9 is still in force, and checked
    pc_.type("tos");
    EXPECT_EQ(character(17, 30), kCheckMark);
    EXPECT_NE(character(15, 30), kCheckMark);
    for (int i = 0; i < 3; ++i) {
        pc_.press(Key::Escape);
    }
    quit();
}

// A choice that makes an item current in a frame below other open frames redraws that frame,
// and the frames above it stay whole: the screen is the one that opening the same frames afresh
// shows, before and after the top one is closed.
TEST_F(ShellTest, ChoicesDeepInTheMenuLeaveTheFramesAboveWhole) {
    start();
    struct Case {
        const char* name;
        const char* choice;      // typed on the bar
        std::string_view reopen; // typed on the bar to open the frames left open again
    };
    const Case cases[] = {
        {"Tournament, Battle Options, Speed, 3", "tos3", "to"},
        {"Edit, Edit Configuration, Radar, 5 points", "ec\r5", "ec"},
        {"Tournament, Battle Options, Match Play, YES, 10 battles", "tomm\rb", "tom"},
    };
    const auto screen = [this] {
        std::vector<std::string> rows;
        for (int row = 1; row <= 25; ++row) {
            std::string cells;
            for (int col = 1; col <= 80; ++col) {
                cells += static_cast<char>(character(row, col));
                cells += static_cast<char>(attr(row, col));
            }
            rows.push_back(cells);
        }
        return rows;
    };
    const auto expectSame = [](const std::vector<std::string>& got,
                               const std::vector<std::string>& want) {
        for (std::size_t row = 0; row < want.size(); ++row) {
            EXPECT_EQ(got[row], want[row]) << "row " << row + 1;
        }
    };
    const auto close = [this](std::size_t frames) {
        for (std::size_t i = 0; i < frames; ++i) {
            pc_.press(Key::Escape);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pc_.type(c.choice);
        const auto chosen = screen();
        close(1);
        const auto topClosed = screen();
        close(c.reopen.size() - 1);

        pc_.type(std::string(c.reopen));
        expectSame(chosen, screen());
        close(c.reopen.size());
        pc_.type(std::string(c.reopen.substr(0, c.reopen.size() - 1)));
        {
            SCOPED_TRACE("the top frame closed");
            expectSame(topClosed, screen());
        }
        close(c.reopen.size() - 1);
    }
    quit();
}

TEST_F(ShellTest, EscapeOnTheBarQuitsOnlyWithQuitHighlighted) {
    start();
    pc_.press(Key::Escape);
    EXPECT_TRUE(pc_.running()) << "File highlighted";
    for (int i = 0; i < 4; ++i) {
        pc_.press(Key::Right); // Edit, Tournament, (Demo is disabled) Calculator, Quit
    }
    EXPECT_EQ(helpLine(), "Quit the Corvatek Program Shell and return to DOS");
    pc_.press(Key::Escape);
    ASSERT_TRUE(pc_.ended());
    EXPECT_EQ(pc_.exitCode(), 0);
}

TEST_F(ShellTest, MouseChoosesFromTheMenu) {
    start();
    pc_.click(2 - 1, 10 - 1); // Edit on the bar
    EXPECT_EQ(helpLine(), "Edit current robot's options (i.e., .CFG options)")
        << "the highlight starts on the first item that can be chosen";
    pc_.click(6 - 1, 12 - 1); // Test Compile
    EXPECT_EQ(lastCall(), "TestCompile NONAME.CV");
    pc_.click(2 - 1, 45 - 1); // Quit
    ASSERT_TRUE(pc_.ended());
    EXPECT_EQ(pc_.exitCode(), 0);
}

TEST_F(ShellTest, F1ShowsTheHelpFileWhenThereIsOne) {
    start();
    pc_.press(Key::F1);
    EXPECT_TRUE(calls_.empty());
    pc_.writeFile("CV-SHELL.HLP", "help\r\n");
    pc_.type("f");
    pc_.press(Key::F1);
    EXPECT_EQ(calls_, std::vector<std::string>{"ViewTextFile CV-SHELL.HLP 8 70"});
    EXPECT_EQ(helpLine(), "Create a new robot") << "the File frame is still open";
    pc_.press(Key::Escape);
    pc_.press(Key::End); // Quit highlighted: F1 still only shows the help
    pc_.press(Key::F1);
    EXPECT_TRUE(pc_.running());
    quit();
}

TEST_F(ShellTest, DisabledDemoBeepsAndAvailableDemoLaunches) {
    std::vector<double> tones;
    pc_.computer().hardware().timer().onSpeakerChange([&](const platform::bios::SpeakerState& s) {
        if (s.on) {
            tones.push_back(s.frequencyHz);
        }
    });
    start();
    pc_.type("d");
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_NEAR(tones[0], 700.0, 1.0);
    EXPECT_TRUE(calls_.empty());
    quit();

    for (const char* robot : {"HUNTER.CV", "Q77.CV", "RONIN.CV", "RONIN2.CV", "SNIPER.CV"}) {
        pc_.writeFile(robot, "");
    }
    start();
    pc_.type("d");
    EXPECT_EQ(lastCall(), "WriteLaunchBatch CORVATEK HUNTER Q77 RONIN ");
    quit();
}

TEST_F(ShellTest, TitlePictureNeedsItsFileAndAnEgaOrBetter) {
    pc_.writeFile("CORVATEK.PCX", "");
    start();
    EXPECT_EQ(calls_, std::vector<std::string>{"ShowPicture CORVATEK.PCX 6"});
    quit();
}

class CgaShellTest : public ShellTest {
  protected:
    CgaShellTest() : ShellTest(withMachine({.adapter = platform::VideoAdapter::Cga})) {}
};

TEST_F(CgaShellTest, NoTitlePictureOnACga) {
    pc_.writeFile("CORVATEK.PCX", "");
    start();
    EXPECT_TRUE(calls_.empty());
    quit();
}

class MonochromeShellTest : public ShellTest {
  protected:
    MonochromeShellTest() : ShellTest(withMachine({.adapter = platform::VideoAdapter::Mda})) {}
};

TEST_F(MonochromeShellTest, MonochromeScreenGetsMonochromeAttributes) {
    start();
    EXPECT_EQ(attr(1, 55), 0x70) << "title";
    EXPECT_EQ(attr(25, 1), 0x07) << "help line";
    EXPECT_EQ(attr(2, 3), 0x70) << "highlighted item";
    EXPECT_EQ(attr(2, 9), 0x0F) << "hot key";
    EXPECT_EQ(mouseCursorAttr(), 0x70);
    quit();
}

class LowMemoryShellTest : public ShellTest {
  protected:
    // Enough for DOS and the shell's image, not for its menu.
    LowMemoryShellTest() : ShellTest(withMachine({.conventionalKb = 72})) {}
};

TEST_F(LowMemoryShellTest, MenuThatCannotBeBuiltIsFatal) {
    start();
    ASSERT_TRUE(pc_.ended());
    EXPECT_EQ(pc_.exitCode(), 1);
    EXPECT_EQ(pc_.output(), "Error initializing menu: 8\n");
}

} // namespace
} // namespace shell
