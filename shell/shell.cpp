/*
 * Runs the shell program: it sets up the heap, toolkit and DOS client for a process, starts the
 * state, builds the menu, then runs the menu until Quit. Each accepted id goes to Dispatch.
 * Dispatch first offers the id to the option setters, and its other actions go through the
 * Operations table held in Shell. The four file commands are switched on and off together as a
 * robot is opened or closed. Robot slots 2 to 4 open one by one as the slot before each is filled.
 */
#include "shell/shell.h"

#include <chrono>
#include <string_view>
#include <vector>

#include "platform/dos_interface/layout.h"
#include "platform/toolkit/heap.h"
#include "platform/toolkit/keys.h"
#include "platform/toolkit/window.h"
#include "shell/dialogs.h"
#include "shell/menu_tree.h"
#include "shell/options.h"
#include "shell/tournament.h"

namespace shell {

namespace {

using platform::toolkit::Attr;

// Code, data and stack of the program; its heap lies above.
constexpr std::uint16_t kImageParagraphs = 0x1000;
// The start of the program's data, through which names and lines go to DOS.
constexpr std::uint16_t kScratchBytes = 256;

constexpr std::string_view kTitlePicture = "CORVATEK.PCX";
constexpr std::chrono::seconds kTitlePictureTime{6};
constexpr std::string_view kShellHelp = "CV-SHELL.HLP";
constexpr std::string_view kCredits = "CREDITS.HLP";
constexpr std::string_view kOrderForm = "ORDER.FRM";

constexpr std::uint8_t kLightShade = 176;
constexpr std::uint8_t kDesktopAttr = 0x07;
constexpr int kHelpLineRow = 25;
constexpr Attr kHelpLineAttr{0x1E, 0x07};
constexpr int kBeepHertz = 700;
constexpr std::chrono::milliseconds kBeepLength{100};

// The commands that need an open robot. They are enabled and disabled as a group.
constexpr std::int32_t kFileCommands[] = {menu_id::kEditRobot, menu_id::kClose, menu_id::kSaveAs,
                                          menu_id::kPrint};

platform::toolkit::Menu& menu(Shell& shell) {
    return *shell.state.menu;
}

// The text is padded or cut to the width of the help line, so a shorter help text fully covers a
// longer one shown before it.
void showHelpText(Shell& shell, const std::string& help) {
    platform::toolkit::Window& line = *shell.state.helpLine;
    std::string text = help;
    text.resize(static_cast<std::size_t>(line.area().width()), ' ');
    line.write(1, 1, text, shell.toolkit.screen().attr(kHelpLineAttr));
}

// The start-up after the screen is set: the title picture, the state's starting values and the
// robot named on the command line.
void initialiseState(Shell& shell, std::span<const std::string> arguments) {
    ShellState& s = shell.state;
    platform::toolkit::Screen& screen = shell.toolkit.screen();
    screen.refresh();
    // The video mode is saved before the picture. The setMode after it then brings back this mode,
    // whether or not the picture was shown.
    s.savedVideoMode = screen.modeWord();
    if (HasEgaOrBetter(shell.machine) && shell.dos.fileExists(kTitlePicture)) {
        shell.operations.ShowPicture(shell, kTitlePicture, kTitlePictureTime);
    }
    screen.setMode(s.savedVideoMode);

    s.editorFirstUse = true;
    s.defaultOptionPoints = kDefaultOptionPoints;
    s.optionPoints = s.defaultOptionPoints;
    s.defaultBattleOptions = kDefaultBattleOptions;
    s.battleOptions = s.defaultBattleOptions;
    DetectDemoRobots(shell);
    s.PrinterChosen = false;
    for (int n = 1; n <= 4; ++n) {
        s.TournamentSlot(n) = kEmptySlot;
    }
    s.printerNames = {"LPT1", "LPT2", "LPT3", "PRN"};

    // The first argument is cut to the file name length. A missing argument or a file that does
    // not exist falls back to "NoName.cv", which upperCase turns into "NONAME.CV".
    std::string name = arguments.empty() ? std::string() : cut(arguments[0], kFileNameLength);
    if (name.empty() || !shell.dos.fileExists(name)) {
        name = "NoName.cv";
    }
    s.CurrentFile() = upperCase(name);
}

void shutdown(Shell& shell) {
    ShellState& s = shell.state;
    // Both windows are erased while they still exist and before the mouse is hidden. They are
    // destroyed only after that.
    s.menu->erase();
    s.helpLine->erase();
    shell.toolkit.mouse().hide();
    s.helpLine.reset();
    s.menu.reset();
}

} // namespace

void StopWithMessage(Shell& shell, std::string_view message, int status, std::uint8_t exitCode) {
    // The status is appended in decimal: a status of 5 gives "Error initializing menu: 5".
    shell.dos.writeLine(std::string(message) + std::to_string(status));
    shell.dos.exit(exitCode);
}

// BIOS video function 12h with BL = 10h asks for EGA information. On an EGA or better, BH comes
// back as 0 or 1 for colour or mono and BL as a memory size of 0 to 3. Without one, BL stays 10h
// and the test fails.
bool HasEgaOrBetter(platform::Machine& machine) {
    platform::Registers r = machine.registers();
    r.setAh(0x12);
    r.setBl(0x10);
    machine.interrupt(0x10, r);
    return r.bl() <= 3 && r.bh() <= 1;
}

// A one-row window across the full screen width on row 25. The window's status is returned, and
// RunShell stops on any non-zero value.
int CreateHelpLine(Shell& shell) {
    const int width = shell.toolkit.screen().width();
    platform::toolkit::WindowStyle style;
    style.colours = kMenuColours;
    style.colours.text = kHelpLineAttr;
    shell.state.helpLine = std::make_unique<platform::toolkit::Window>(
        shell.toolkit, platform::toolkit::Rect{1, kHelpLineRow, width, kHelpLineRow}, style);
    return shell.state.helpLine->status();
}

void ResetFileCommands(Shell& shell) {
    for (const std::int32_t id : kFileCommands) {
        menu(shell).setEnabled(id, false);
    }
    // The robot's options go back to their defaults, values and check marks alike. The battle
    // options belong to no robot: they keep their values, and their check marks stay on them.
    shell.state.optionPoints = shell.state.defaultOptionPoints;
    // The default items are 23, 29, 35, 39, 42, 44, 51, 52 and 54. They stand for points 2, 2, 2,
    // 1, 1, 0, 2, 0 and 0, which total 10, the sum that Save Options requires.
    for (const std::int32_t id : kDefaultOptionItems) {
        menu(shell).setCurrent(id);
    }
    for (const std::int32_t id : BattleOptionItems(shell.state.battleOptions)) {
        menu(shell).setCurrent(id);
    }
}

void EnableFileCommands(Shell& shell) {
    for (const std::int32_t id : kFileCommands) {
        menu(shell).setEnabled(id, true);
    }
}

void Dispatch(Shell& shell, std::int32_t id) {
    ShellState& s = shell.state;
    Operations& op = shell.operations;
    const auto editCurrent = [&] { op.EditRobotFile(shell, s.CurrentFile(), -1, 1, 1); };

    // Option and battle option ids only record their value, and nothing else runs for them.
    if (SetOptionPoints(s.optionPoints, id) || SetBattleOption(s.battleOptions, id)) {
        return;
    }
    switch (id) {
    case menu_id::kNew:
        s.CurrentFile() = kNoName;
        EnableFileCommands(shell);
        editCurrent();
        break;
    case menu_id::kOpen:
        // SelectFileName empties CurrentFile first. A cancelled dialog therefore leaves it empty,
        // and the else branch puts kNoName back.
        op.SelectFileName(shell, s.CurrentFile(), "*.CV");
        if (!s.CurrentFile().empty() && shell.dos.fileExists(s.CurrentFile())) {
            EnableFileCommands(shell);
            editCurrent();
        } else {
            s.CurrentFile() = kNoName;
        }
        break;
    case menu_id::kClose:
        s.CurrentFile() = kNoName;
        ResetFileCommands(shell);
        break;
    case menu_id::kDemo:
        if (s.DemoAvailable) {
            op.WriteLaunchBatch(shell, s.DemoCommand);
        } else {
            op.ShowMessageBox(shell,
                              "Sorry, but \"demo\" robots not available on current directory!");
        }
        break;
    case menu_id::kSaveAs:
        // After a rename the robot's file has a new name, so the robot is closed. When the rename
        // fails, the robot stays open.
        if (op.renameRobotFile(shell)) {
            s.CurrentFile() = kNoName;
            ResetFileCommands(shell);
        }
        break;
    case menu_id::kPrint:
        if (shell.dos.fileExists(s.CurrentFile())) {
            op.PrintTextFile(shell, s.CurrentFile());
        }
        break;
    case menu_id::kEditRobot:
        editCurrent();
        break;
    case menu_id::kSaveOptions:
        // The points must add up to exactly 10. With one Radar point moved to Bombs the total is
        // still 10, and the file is written.
        if (TotalOptionPoints(s.optionPoints) == 10) {
            op.SaveOptionFile(shell);
        } else {
            op.ShowMessageBox(shell, "Total Option Points must equal 10 points!");
        }
        break;
    case menu_id::kFight:
        op.BuildTournamentCommand(shell);
        // TournamentReady is read only after BuildTournamentCommand has run.
        if (s.TournamentReady) {
            op.WriteLaunchBatch(shell, s.TournamentCommand);
        } else {
            op.ShowMessageBox(shell, "No robots have been selected for a tournament, yet!");
        }
        break;
    case menu_id::kRobot1:
    case menu_id::kRobot2:
    case menu_id::kRobot3:
    case menu_id::kRobot4: {
        // The menu ids kRobot1 to kRobot4 must be consecutive: kRobot3 gives slot 3, and id + 1
        // below enables the next slot.
        const int slot = id - menu_id::kRobot1 + 1;
        SelectTournamentRobot(shell, slot);
        // Each slot filled opens the next one; emptying it again closes nothing.
        if (slot < 4 && s.TournamentSlot(slot) != kEmptySlot) {
            menu(shell).setEnabled(id + 1, true);
        }
        break;
    }
    case menu_id::kCredits:
        if (shell.dos.fileExists(kCredits)) {
            op.ViewTextFile(shell, kCredits, 11, 70);
        }
        break;
    case menu_id::kPrintOrderForm:
        if (shell.dos.fileExists(kOrderForm)) {
            op.PrintTextFile(shell, kOrderForm);
        }
        break;
    case menu_id::kTestCompile:
        op.TestCompile(shell);
        // A compile that finds an error leaves errorNumber at 0 or more. The editor then opens at
        // the stored line and column with the matching message.
        if (s.errorNumber >= 0) {
            op.EditRobotFile(shell, s.CurrentFile(), s.errorNumber, s.errorLine, s.errorColumn);
        }
        break;
    case menu_id::kCalculator:
        op.ShowCalculator(shell);
        break;
    default:
        // Quit ends the loop; the other ids open submenus and have no action of their own.
        break;
    }
}

int RunShell(Shell& shell, std::span<const std::string> arguments) {
    ShellState& s = shell.state;
    platform::toolkit::Toolkit& toolkit = shell.toolkit;
    platform::toolkit::Screen& screen = toolkit.screen();

    initialiseState(shell, arguments);
    screen.fill(screen.whole(), kLightShade, kDesktopAttr);

    // The menu must exist before ResetFileCommands, because that call sets its items.
    const int menuStatus = BuildMenuTree(toolkit, kMenuColours, s.menu);
    if (menuStatus != 0) {
        StopWithMessage(shell, "Error initializing menu: ", menuStatus, 1);
    }
    ResetFileCommands(shell);
    for (const std::int32_t id :
         {menu_id::kHelpLabel, menu_id::kRobot2, menu_id::kRobot3, menu_id::kRobot4}) {
        menu(shell).setEnabled(id, false);
    }
    menu(shell).setEnabled(menu_id::kDemo, s.DemoAvailable);
    menu(shell).keys().bind(platform::toolkit::key::kF1, kHelpCommand);
    // A menu error sounds a 700 Hz beep for 100 ms.
    menu(shell).setErrorHook([&toolkit](int) { toolkit.beep(kBeepHertz, kBeepLength); });
    menu(shell).setItemTextHook(
        [&s](std::int32_t id, std::string& text) { RobotSlotText(s, id, text); });

    const int helpStatus = CreateHelpLine(shell);
    if (helpStatus != 0) {
        StopWithMessage(shell, "Error initializing help line: ", helpStatus, 1);
    }
    // The help hook is installed only after the help line exists, because showHelpText writes into
    // that window.
    menu(shell).setHelpHook(
        [&shell](std::int32_t, const std::string& help) { showHelpText(shell, help); });

    UseMouse(shell, menu(shell).keys());

    // A robot named on the command line that exists opens straight in the editor, before the menu
    // is first drawn.
    if (s.CurrentFile() != kNoName && shell.dos.fileExists(s.CurrentFile())) {
        EnableFileCommands(shell);
        shell.operations.EditRobotFile(shell, s.CurrentFile(), -1, 1, 1);
    }

    s.helpLine->draw();
    menu(shell).draw();
    for (;;) {
        const int command = menu(shell).run();
        // F1 shows the shell help only if its file is present. Otherwise F1 does nothing.
        if (command == kHelpCommand && shell.dos.fileExists(kShellHelp)) {
            shell.operations.ViewTextFile(shell, kShellHelp, 8, 70);
        }
        if (command == platform::toolkit::command::kAccept) {
            Dispatch(shell, menu(shell).choice());
        }
        // F1 only shows the help, even with Quit highlighted.
        if (command != kHelpCommand && menu(shell).choice() == menu_id::kQuit) {
            break;
        }
    }
    shutdown(shell);
    return 0;
}

platform::dos::Program CvShellProgram(Operations operations) {
    platform::dos::Program program;
    program.imageParagraphs = kImageParagraphs;
    program.entry = [operations = std::move(operations)](platform::dos::Process& process) {
        platform::Machine& machine = process.machine();
        // The program's data starts its image; the heap is the rest of the memory DOS gave it,
        // up to the end of its block.
        const platform::FarPtr scratch{process.imageSegment(), 0};
        // The heap starts 0x1000 paragraphs (64 KiB) above the image segment. An image at segment
        // 0800h gives a heap from segment 1800h.
        const auto heapStart =
            static_cast<std::uint16_t>(process.imageSegment() + kImageParagraphs);
        const std::uint16_t blockEnd =
            platform::dos::Psp(machine.memory(), process.psp()).topOfMemory();
        platform::toolkit::Heap heap(heapStart, blockEnd);
        platform::toolkit::Toolkit toolkit(machine, heap);
        Shell shell{machine,
                    toolkit,
                    platform::dos_client::Client(machine, {scratch, kScratchBytes}),
                    operations,
                    {}};
        // The argument vector lives until RunShell returns, because RunShell reads it through a
        // span.
        const std::vector<std::string> arguments = process.arguments();
        return RunShell(shell, arguments);
    };
    return program;
}

} // namespace shell
