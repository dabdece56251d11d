#pragma once
// The headless harness: a whole PC with DOS and no terminal, for tests that use a program as a
// person would.
//
//     Harness pc;                                  // drive C: is a fresh temporary directory
//     pc.install(shell::kProgramName, shell::CvShellProgram());
//     pc.writeFile("HUNTER.CV", "PROGRAM Hunter; ...");
//     pc.start("CV-SHELL.EXE");                   // runs until the program waits for input
//     EXPECT_EQ(pc.row(0).substr(0, 6), " File ");
//     pc.press(Key::F10, modifier::kAlt);
//     pc.type("hunter\r");
//     pc.click(3, 10);
//     EXPECT_EQ(pc.exitCode(), 0);
//
// The program runs on its own host thread. Whenever it waits for input, control comes back to
// the test; the keys, mouse moves and time the test gives are applied on the program's thread
// at its next wait, one at a time, and the test gets control again when the program waits with
// nothing left to give it (or ends). Only one thread touches the machine at any time: the test
// looks at the screen, memory and files only while the program waits. A wait for time (a delay,
// an animation) moves the virtual clock at once without stopping, so such waits take no time.
// A machine fault that ends the program is thrown on the test's thread as a std::runtime_error
// with the fault's message, from the call that let the program run.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/bios/keys.h"
#include "platform/bios/text_screen.h"
#include "platform/drivers/mouse.h"
#include "platform/host/runner.h"

namespace platform::host {

struct HarnessOptions {
    MachineConfig machine;
    // Drive C: is `dos.drives[0]`; an empty root there is a temporary directory that the
    // harness removes at the end. An unset start time is 15 June 1994, 09:00.
    dos::DosConfig dos;
    // How long the test waits in real time for the program to wait or end.
    std::chrono::seconds patience{60};
};

class Harness {
  public:
    explicit Harness(HarnessOptions options = {});
    // A program that still waits is stopped: its host stack unwinds on its thread.
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // --- The computer (before the start, or while the program waits) ---

    DosComputer& computer();
    Machine& machine() { return computer().machine(); }
    Memory& memory() { return machine().memory(); }
    dos::Dos& dos() { return computer().dos(); }
    void install(std::string_view name, dos::Program program);
    void install(std::string_view name, dos::ProgramEntry entry);

    // Files on drive C:, by host name relative to its root.
    const std::filesystem::path& driveC() const;
    void writeFile(const std::filesystem::path& name, std::string_view content);
    std::string readFile(const std::filesystem::path& name) const;
    bool fileExists(const std::filesystem::path& name) const;

    // --- Running ---

    // Starts a program; returns when it waits for input or has ended. After it has ended,
    // another can start on the same computer (one that stayed resident is still there).
    void start(std::string_view program, std::string_view tail = "");
    bool running() const;
    bool ended() const { return !running(); }
    // The exit code of a program that has ended (a failure while it still runs).
    int exitCode() const;
    const RunResult& result() const;
    // What the program wrote to standard output, with its CR LF line ends as "\n".
    std::string output() const;
    // The same, as the bytes DOS was given.
    const std::string& rawOutput() const;
    // Also put standard output on the simulated screen (through INT 29h), as a console would.
    void echoOutputToScreen(bool on);

    // --- Acting (each returns when the program waits again with nothing left, or ends) ---

    void press(bios::Key key, std::uint8_t modifiers = 0);
    void press(bios::KeyPress key);
    // Types characters (code page 437) on the US keyboard; "\r" is Enter, "\x1B" Escape.
    void type(std::string_view text);
    void moveMouse(int row, int column);
    // Moves to the cell, presses the buttons and lets them go again (two steps the program sees).
    void click(int row, int column, std::uint8_t buttons = drivers::button::kLeft);
    void advance(std::chrono::nanoseconds time);
    // Lets the program go on without input until it waits again (for a program that polls).
    void proceed();
    // What the terminal front end does where the program waits before it ends on a signal: the
    // machine's keepers of unsaved work keep it. The program goes on waiting.
    void preserveWork();

    // --- Looking (while the program waits, or after it ended) ---

    bios::TextScreen screen() const;
    int rows() const;
    int columns() const;
    // A row as the screen shows it, in UTF-8 (code page 437 glyphs).
    std::string row(int row) const;
    std::vector<std::string> rowsText() const;
    // `width` cells of a row from `column`, in UTF-8.
    std::string text(int row, int column, int width) const;
    // The rows from `top` to `bottom` between `left` and `right`, both included.
    std::vector<std::string> rectangle(int top, int left, int bottom, int right) const;
    // The whole screen, rows joined with "\n".
    std::string screenText() const;
    bool shows(std::string_view text) const;
    std::uint8_t character(int row, int column) const;
    std::uint8_t attribute(int row, int column) const;
    bios::TextScreen::Cursor cursor() const;

  private:
    struct State;
    class Waiter;

    // Queues an action for the program's thread and lets the program run.
    void act(std::function<void(Machine&, Registers&)> action);
    void letRun();
    void waitForProgram(std::unique_lock<std::mutex>& lock);
    void checkEnd() const;
    void requireRunning() const;

    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace platform::host
