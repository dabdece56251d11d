// The editor in a terminal (a pseudo-terminal) when the process is told to end: a save that the
// signal lands in completes, and the process then ends by that signal. The signal is raised by a
// hook on INT 21h at the save's first write, so it lands there every time.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/runner.h"
#include "platform/host/terminal_session.h"
#include "platform/toolkit/editor.h"
#include "tests/host/pseudo_terminal.h"

namespace platform::toolkit {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A robot of about 40 KB: the save takes some eighty writes.
std::string bigRobot() {
    std::string text;
    while (text.size() < 40'000) {
        text += "  Scan(" + std::string(60, 'a') + ");\r\n";
    }
    return text;
}

// Edits ROBOT.CV in a terminal: "X" is typed and F2 saves; SIGTERM comes at the save's first
// write. The process ends by the signal (this never returns).
void editAndSaveWhileASignalComes(const fs::path& drive) {
    setenv("TERM", "xterm-256color", 1);
    host::PseudoTerminal pty;
    host::DosComputerConfig config;
    config.dos.drives[0].root = drive;
    host::DosComputer computer(config);
    host::TerminalSession session(computer.hardware(), pty.terminal(), pty.terminal());
    computer.programs().add(
        "EDIT.EXE", dos::Program{[](dos::Process& process) {
            Machine& machine = process.machine();
            const auto heapStart = static_cast<std::uint16_t>(process.imageSegment() + 0x1000);
            Heap heap(heapStart, machine.memory().read16(FarPtr{process.psp(), 2}));
            Toolkit toolkit(machine, heap);
            Editor editor(toolkit, Rect{1, 3, 79, 25}, ColourSet{}, Editor::kMaxCapacity);
            if (!editor.load("ROBOT.CV")) {
                return 1;
            }
            const FarPtr dos = machine.vector(0x21);
            bool raised = false;
            machine.setVector(0x21, machine.addRomRoutine("kill at the first write",
                                                          [&raised, dos](Machine& m, Registers& r) {
                                                              if (r.ah() == 0x40 && !raised) {
                                                                  raised = true;
                                                                  std::raise(SIGTERM);
                                                              }
                                                              m.callInterruptHandler(dos, r);
                                                          }));
            editor.draw();
            editor.run(); // the signal is acted on where the editor waits for the next key
            return 0;
        }});
    pty.type("X\x1bOQ"); // X, F2
    computer.run("EDIT.EXE", "", session.host());
}

TEST(EditorUnderASignal, ASaveThatASignalLandsInCompletesBeforeTheProcessEnds) {
    std::string pattern = (fs::temp_directory_path() / "editor-signal-XXXXXX").string();
    const fs::path drive = ::mkdtemp(pattern.data());
    std::ofstream(drive / "ROBOT.CV", std::ios::binary) << bigRobot();
    EXPECT_EXIT(editAndSaveWhileASignalComes(drive), testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(readFile(drive / "ROBOT.CV"), "X" + bigRobot()) << "the saved file is whole";
    EXPECT_EQ(readFile(drive / "ROBOT.BAK"), bigRobot());
    EXPECT_FALSE(fs::exists(drive / "ROBOT.SAV")) << "nothing was left unsaved";
    fs::remove_all(drive);
}

} // namespace
} // namespace platform::toolkit
