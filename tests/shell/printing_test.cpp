// Printing as the player does it: About / Print Order Form and File / Print, the printer
// dialog on the first print of a run, and the bytes that reach each printer device (the DOS
// layer appends LPT1-LPT3 to printer-lpt<n>.txt on drive C:; PRN is LPT1).

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/bios/keys.h"
#include "shell/printing.h"
#include "tests/shell/shell_session.h"

namespace shell {
namespace {

using platform::bios::Key;
using testing::ShellSession;

// Index 0 is LPT1, because printed() reads entry lpt - 1, so only printer numbers 1 to 3 have an
// entry.
constexpr const char* kPrinterFiles[] = {"printer-lpt1.txt", "printer-lpt2.txt",
                                         "printer-lpt3.txt"};

// Returns every byte that has reached LPT<lpt> so far in this session. A device file that was
// never created reads as an empty string, so an untouched printer compares equal to "" without a
// separate existence check.
std::string printed(const ShellSession& shell, int lpt) {
    const std::string name = kPrinterFiles[lpt - 1];
    return shell.pc.fileExists(name) ? shell.pc.readFile(name) : std::string();
}

// The first print of a run puts up the printer dialog and waits. Enter then prints to the
// preselected LPT1. A later print in the same run goes straight out and appends to the same device
// file.
TEST(PrintingTest, PrinterDialogOnTheFirstPrint) {
    ShellSession shell;
    shell.pc.writeFile("ORDER.FRM", "form\r\n");
    shell.start();
    shell.pc.type("fbp"); // File, About, Print Order Form
    // Opposite corners of the dialog frame: the top left at row 9, column 18, and the bottom right
    // at row 15, column 62.
    EXPECT_EQ(shell.character(9, 18), 0xC9);
    EXPECT_EQ(shell.character(15, 62), 0xBC);
    EXPECT_EQ(shell.text(9, 20, 3), "[\xFE]");
    EXPECT_EQ(shell.attr(9, 21), 0x7A);
    EXPECT_EQ(shell.text(9, 32, 16), " Select Printer ");
    // LPT1 is the radio button already marked when the dialog opens, so Enter alone prints there.
    EXPECT_EQ(shell.text(11, 21, 39), "(\x07) LPT1  ( ) LPT2  ( ) LPT3  ( ) Prn  ");
    EXPECT_EQ(shell.text(13, 29, 8), "   OK   ");
    EXPECT_EQ(shell.text(13, 41, 8), " Cancel ");
    EXPECT_EQ(shell.attr(13, 29), 0x2F) << "OK is the default button";
    EXPECT_EQ(printed(shell, 1), "") << "nothing printed while the dialog is open";
    shell.pc.press(Key::Enter);
    // 176 is the character the desktop shows, so finding it where the radio buttons stood proves
    // the dialog window is removed.
    EXPECT_EQ(shell.character(11, 21), 176) << "the dialog is gone";
    EXPECT_EQ(printed(shell, 1), "form\r\n");

    // The printer chosen on the first print holds for the rest of the run. Output is appended, so
    // the file now holds the form twice.
    shell.pc.type("fbp"); // the second print asks no more
    EXPECT_EQ(shell.character(11, 21), 176);
    EXPECT_EQ(printed(shell, 1), "form\r\nform\r\n");
    shell.quit();
}

// Each way of answering the dialog runs in a fresh session, so one case's device files cannot
// carry into the next.
TEST(PrintingTest, EachChoiceReachesItsDeviceAndEveryWayOutPrints) {
    struct Case {
        const char* how;
        std::function<void(ShellSession&)> choose;
        int lpt;
    };
    // Each entry pairs the keys or clicks that answer the open dialog with the only LPT number
    // that may receive the form. Escape, the close box and Cancel still print, to whichever radio
    // button was marked last.
    const Case cases[] = {
        {"Enter at once", [](ShellSession& s) { s.pc.press(Key::Enter); }, 1},
        {"hot key 2, OK", [](ShellSession& s) { s.pc.type("2k"); }, 2},
        {"hot key 3, Enter", [](ShellSession& s) { s.pc.type("3\r"); }, 3},
        {"Prn is LPT1", [](ShellSession& s) { s.pc.type("p\r"); }, 1},
        {"arrows",
         [](ShellSession& s) {
             // Two Right presses move the mark from LPT1 to LPT3.
             s.pc.press(Key::Right);
             s.pc.press(Key::Right);
             s.pc.press(Key::Enter);
         },
         3},
        {"Cancel does not cancel",
         [](ShellSession& s) {
             // 2 marks LPT2, two Tabs move the focus to Cancel, and Enter presses it. The form
             // still goes to LPT2.
             s.pc.type("2");
             s.pc.press(Key::Tab);
             s.pc.press(Key::Tab);
             s.pc.press(Key::Enter);
         },
         2},
        {"Escape", [](ShellSession& s) { s.pc.type("3\x1B"); }, 3},
        {"clicks: LPT2, then the close box",
         [](ShellSession& s) {
             // Row 11, column 33 is the LPT2 radio button. Row 9, column 21 is the middle of the
             // close box.
             s.click(11, 33);
             s.click(9, 21);
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ShellSession shell;
        shell.pc.writeFile("ORDER.FRM", "Corvatek order form\r\n");
        shell.start();
        shell.pc.type("fbp");
        c.choose(shell);
        // A title row filled with 176 shows the dialog has closed, whichever way it was left.
        EXPECT_EQ(shell.text(9, 32, 16), std::string(16, static_cast<char>(176)));
        // All three devices are checked, so a print to the wrong port fails just as a missing
        // print does.
        for (int lpt = 1; lpt <= 3; ++lpt) {
            EXPECT_EQ(printed(shell, lpt), lpt == c.lpt ? "Corvatek order form\r\n" : "")
                << "LPT" << lpt;
        }
        shell.quit();
    }
}

TEST(PrintingTest, LinesGoOutOneByOneWithCrLf) {
    // 300 characters is longer than the 255 a printed line keeps; the characters past 255 are
    // dropped, not wrapped.
    const std::string longLine(300, 'x');
    struct Case {
        const char* name;
        std::string file;
        std::string printed;
    };
    // The cases require CR LF line ends on the printer. A missing final end gets one, and lone LF
    // or CR is converted. Ctrl-Z stops the output even mid-line, and the partial line is still
    // ended with CR LF. Form feeds pass through unchanged.
    const Case cases[] = {
        {"DOS lines", "one\r\n\ttab\r\n\r\nlast\r\n", "one\r\n\ttab\r\n\r\nlast\r\n"},
        {"no end on the last line", "one\r\ntwo", "one\r\ntwo\r\n"},
        {"Unix and old Mac line ends", "one\ntwo\rthree\n", "one\r\ntwo\r\nthree\r\n"},
        {"300 characters print as 255", longLine + "\r\nnext\r\n",
         std::string(255, 'x') + "\r\nnext\r\n"},
        {"Ctrl-Z ends the file", "one\r\ntw\x1Ao\r\nthree\r\n", "one\r\ntw\r\n"},
        {"Ctrl-Z at a line start", "one\r\n\x1A\r\n", "one\r\n"},
        {"empty file", "", ""},
        {"no page breaks or form feed added, none taken away", "a\fb\r\n", "a\fb\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShellSession shell;
        shell.pc.writeFile("ORDER.FRM", c.file);
        shell.start();
        // The trailing carriage return is Enter on the printer dialog, so each case prints to
        // LPT1.
        shell.pc.type("fbp\r");
        EXPECT_EQ(printed(shell, 1), c.printed);
        shell.quit();
    }
}

// A robot named on the command line becomes the current file, and File, Print sends that file
// rather than the order form.
TEST(PrintingTest, PrintSendsTheCurrentRobot) {
    ShellSession shell;
    shell.pc.writeFile("HUNTER.CV", "PROGRAM Hunter;\r\nEND.\r\n");
    shell.start("hunter.cv");
    shell.pc.press(Key::Escape); // out of the editor the robot opened in
    shell.pc.type("fp3\r");      // File, Print, LPT3, OK
    EXPECT_EQ(printed(shell, 3), "PROGRAM Hunter;\r\nEND.\r\n");
    shell.quit();
}

// The replacement PrintTextFile passes a missing name only on its first call, counted by prints.
// That first print finds no file yet still asks for the printer. The LPT2 chosen there is then
// used by the second, real print.
TEST(PrintingTest, FirstPrintAsksEvenForAMissingFile) {
    ShellSession shell;
    int prints = 0;
    shell.pc.writeFile("ORDER.FRM", "form\r\n");
    shell.operations.PrintTextFile = [&](Shell& s, std::string_view name) {
        // The file goes away between the menu's test and the print.
        PrintTextFile(s, ++prints == 1 ? "GONE.FRM" : std::string(name));
    };
    shell.start();
    shell.pc.type("fbp");
    EXPECT_EQ(shell.text(9, 32, 16), " Select Printer ");
    shell.pc.type("2\r");
    // The missing file sends nothing to LPT2.
    EXPECT_EQ(printed(shell, 2), "");
    shell.pc.type("fbp");
    EXPECT_EQ(printed(shell, 2), "form\r\n") << "the choice stands without a second question";
    shell.quit();
}

// Exhausting the shell's heap just before printing leaves no memory for the printer dialog. The
// program ends with exit code 1 and a console message, and nothing is printed.
TEST(PrintingTest, PrinterDialogThatCannotBeCreatedEndsTheProgram) {
    ShellSession shell;
    shell.pc.writeFile("ORDER.FRM", "form\r\n");
    shell.operations.PrintTextFile = [](Shell& s, std::string_view name) {
        ShellSession::useUpHeap(s);
        PrintTextFile(s, name);
    };
    shell.start();
    shell.pc.type("fbp");
    // ASSERT rather than EXPECT, because the checks that follow assume the program has stopped. No
    // quit() is called, since the shell has already ended.
    ASSERT_TRUE(shell.pc.ended());
    EXPECT_EQ(shell.pc.exitCode(), 1);
    EXPECT_EQ(shell.pc.output(), "Error initializing DialogBox: 8\n");
    EXPECT_EQ(printed(shell, 1), "");
}

} // namespace
} // namespace shell
