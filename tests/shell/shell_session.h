#pragma once
// cv-shell on a headless PC with its real operations, for the tests of the shell's tools: start
// it, type and click, read the screen in the shell's own 1-based rows and columns. A test may
// change an operation before the start (to record it, or to make it fail).

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/bios/keys.h"
#include "platform/host/harness.h"
#include "shell/shell.h"

namespace shell::testing {

class ShellSession {
  public:
    explicit ShellSession(platform::host::HarnessOptions options = {}) : pc(options) {}

    void start(std::string_view tail = "") {
        pc.install(kProgramName, CvShellProgram(operations));
        pc.start(kProgramName, tail);
        if (pc.running()) {
            pc.moveMouse(23, 79); // out of the way, on the desktop
        }
    }
    // Alt+Q: Quit from wherever the menu stands.
    void quit() {
        pc.press({0x10, false, platform::bios::modifier::kAlt});
        ASSERT_TRUE(pc.ended());
        EXPECT_EQ(pc.exitCode(), 0);
    }

    // Screen cells, rows and columns counted from 1.
    std::uint8_t attr(int row, int col) const { return pc.attribute(row - 1, col - 1); }
    std::uint8_t character(int row, int col) const { return pc.character(row - 1, col - 1); }
    std::string text(int row, int col, int width) const {
        std::string s;
        for (int c = col; c < col + width; ++c) {
            s += static_cast<char>(character(row, c));
        }
        return s;
    }
    void click(int row, int col) { pc.click(row - 1, col - 1); }

    // Takes every byte of the shell's heap, so that the next window cannot be created.
    static void useUpHeap(Shell& shell) {
        while (shell.toolkit.heap().allocate(16)) {
        }
    }

    Operations operations = DefaultOperations();
    platform::host::Harness pc;
};

} // namespace shell::testing
