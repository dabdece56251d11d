#include "shell/printing.h"

#include <memory>
#include <string>

#include "platform/toolkit/button.h"
#include "platform/toolkit/dos_file.h"
#include "platform/toolkit/radio.h"
#include "shell/dialogs.h"
#include "shell/shell.h"

namespace shell {

namespace {

using platform::toolkit::DosFile;

constexpr platform::toolkit::Rect kPrinterDialogArea{19, 10, 61, 14};
constexpr std::size_t kLongestPrintedLine = 255;
constexpr char kEndOfText = 0x1A; // Ctrl-Z

// Lines of a DOS text file as a text-file reader gives them: a line ends at CR LF, CR or LF;
// the text ends at the end of the file or at a Ctrl-Z; only the first `longest` characters of
// a line are kept.
class TextLines {
  public:
    TextLines(DosFile& file, std::size_t longest) : file_(file), longest_(longest) {}

    bool atEnd() { return peek() < 0; }

    std::string next() {
        std::string line;
        for (int c = peek(); c >= 0; c = peek()) {
            ++at_;
            if (c == '\r') {
                if (peek() == '\n') {
                    ++at_;
                }
                break;
            }
            if (c == '\n') {
                break;
            }
            if (line.size() < longest_) {
                line += static_cast<char>(c);
            }
        }
        return line;
    }

  private:
    // The next character, or -1 at the end of the text.
    int peek() {
        if (at_ == chunk_.size()) {
            if (ended_) {
                return -1;
            }
            chunk_ = file_.read();
            at_ = 0;
            if (chunk_.empty()) {
                ended_ = true;
                return -1;
            }
        }
        if (chunk_[at_] == kEndOfText) {
            ended_ = true;
            chunk_.clear();
            at_ = 0;
            return -1;
        }
        return static_cast<unsigned char>(chunk_[at_]);
    }

    DosFile& file_;
    std::size_t longest_;
    std::string chunk_;
    std::size_t at_ = 0;
    bool ended_ = false;
};

} // namespace

void ChoosePrinter(Shell& shell) {
    using namespace platform::toolkit;
    ShellState& s = shell.state;
    Dialog dialog(shell.toolkit, kPrinterDialogArea, kDialogColours, DialogLook{.closeBox = true});
    dialog.setTitle(" Select Printer ");
    auto printers =
        std::make_unique<RadioCluster>(Rect{3, 2, 41, 2}, s.PrinterIndex, [&s](int value) {
            s.PrinterIndex = static_cast<std::uint8_t>(value);
        });
    printers->addButton(1, 1, "LPT&1 ", 0);
    printers->addButton(1, 11, "LPT&2 ", 1);
    printers->addButton(1, 21, "LPT&3 ", 2);
    printers->addButton(1, 31, "&Prn ", 3);
    dialog.add(std::move(printers));
    dialog.setDefault(dialog.add(std::make_unique<Button>(4, 11, 8, "O&K", command::kAccept)));
    dialog.add(std::make_unique<Button>(4, 23, 8, "Cancel", command::kEscape));
    // Which button closed the dialog does not matter: the buttons set the choice as they move.
    RunModalDialog(shell, dialog, kDialogBoxFailure);
}

void PrintTextFile(Shell& shell, std::string_view name) {
    ShellState& s = shell.state;
    const std::string file = cut(std::string(name), kFileNameLength);
    if (!s.PrinterChosen) {
        ChoosePrinter(shell);
        s.PrinterChosen = true;
    }
    if (!shell.dos.fileExists(file)) {
        return;
    }
    platform::toolkit::Heap& heap = shell.toolkit.heap();
    DosFile text(shell.machine, heap, file, DosFile::Access::Read);
    DosFile printer(shell.machine, heap, s.printerNames[s.PrinterIndex % s.printerNames.size()],
                    DosFile::Access::Device);
    if (!text.isOpen() || !printer.isOpen()) {
        return;
    }
    TextLines lines(text, kLongestPrintedLine);
    while (!lines.atEnd()) {
        if (!printer.write(lines.next() + "\r\n")) {
            return;
        }
    }
}

} // namespace shell
