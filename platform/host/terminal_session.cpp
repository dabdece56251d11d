#include "platform/host/terminal_session.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/bios/data_area.h"

namespace platform::host {

// The PC's devices as the terminal front end sees them.
class TerminalSession::Devices final : public HostDevices {
  public:
    explicit Devices(Pc& pc)
        : pc_(pc), speakerStarted_(std::make_shared<bool>(false)), bootScreen_(screenContents()) {
        // The timer keeps its listeners for the machine's life; the flag outlives the session.
        pc.timer().onSpeakerChange(
            [started = speakerStarted_, wasOn = false](const bios::SpeakerState& s) mutable {
                if (s.on && !wasOn) {
                    *started = true;
                }
                wasOn = s.on;
            });
    }

    void readScreen(TextImage& image) override {
        const bios::TextScreen screen = pc_.screen();
        if (!screen.isText()) {
            return; // a graphics mode: the terminal keeps the last text it showed
        }
        image.columns = screen.columns();
        image.rows = screen.rows();
        image.monochrome = screen.monochrome();
        image.cells.resize(static_cast<std::size_t>(image.columns * image.rows));
        for (int row = 0; row < image.rows; ++row) {
            for (int column = 0; column < image.columns; ++column) {
                const auto cell = screen.cell(row, column);
                image.at(row, column) = {cell.character, cell.attribute};
            }
        }
        const auto cursor = screen.cursor();
        image.cursorRow = cursor.row;
        image.cursorColumn = cursor.column;
        image.cursorVisible = cursor.visible;
        // A cursor over half the cell or more is a block, as insert mode shows it.
        image.cursorBlock = (cursor.endLine - cursor.startLine + 1) * 2 >= screen.characterHeight();
    }

    bool screenTouched() override {
        // A mode set, or a character on the screen that was not there at boot.
        touched_ = touched_ || screenContents() != bootScreen_;
        return touched_;
    }

    bool acceptsKey() override {
        if (pc_.keyboard().pendingBytes() != 0) {
            return false;
        }
        const bios::BiosDataReader bda(pc_.machine().memory());
        const int start = bda.get(bios::bda::keyBufferStart);
        const int end = bda.get(bios::bda::keyBufferEnd);
        const int size = end - start;
        if (size <= 2) {
            return true;
        }
        const int used =
            (bda.get(bios::bda::keyBufferTail) - bda.get(bios::bda::keyBufferHead) + size) % size;
        return used + 2 < size; // the buffer holds one key less than its slots
    }

    void pressKey(const bios::KeyPress& key) override { pc_.keyboard().press(key); }
    void typeCharacter(std::uint8_t code) override { pc_.keyboard().type(code); }
    void moveMouse(const MouseReport& report) override {
        if (drivers::MouseDriver* mouse = pc_.mouse()) {
            mouse->moveToCell(report.row, report.column);
            mouse->setButtons(report.buttons);
        }
    }
    bool speakerStarted() override { return std::exchange(*speakerStarted_, false); }

  private:
    // The video mode and the characters and attributes of the screen, as bytes.
    std::vector<std::uint8_t> screenContents() const {
        const bios::TextScreen screen = pc_.screen();
        std::vector<std::uint8_t> contents = {
            bios::BiosDataReader(pc_.machine().memory()).get(bios::bda::videoMode),
            static_cast<std::uint8_t>(screen.columns()), static_cast<std::uint8_t>(screen.rows())};
        for (int row = 0; row < screen.rows(); ++row) {
            for (int column = 0; column < screen.columns(); ++column) {
                const auto cell = screen.cell(row, column);
                contents.push_back(cell.character);
                contents.push_back(cell.attribute);
            }
        }
        return contents;
    }

    Pc& pc_;
    std::shared_ptr<bool> speakerStarted_;
    std::vector<std::uint8_t> bootScreen_;
    bool touched_ = false;
};

namespace {

TerminalHostOptions optionsFor(Pc& pc) {
    TerminalHostOptions options;
    options.mouse = pc.mouse() != nullptr;
    // ESCDELAY, in milliseconds, is how long terminal programs wait after a lone Escape.
    if (const char* delay = std::getenv("ESCDELAY")) {
        const int ms = std::atoi(delay);
        if (ms > 0 && ms <= 10000) {
            options.escapeDelay = std::chrono::milliseconds(ms);
        }
    }
    return options;
}

} // namespace

TerminalSession::TerminalSession(Pc& pc, int in, int out)
    : pc_(pc), terminal_(in, out), devices_(std::make_unique<Devices>(pc)),
      host_(std::make_unique<TerminalHost>(terminal_, *devices_, optionsFor(pc))), console_(*host_),
      previousHandler_(pc.machine().idleHandler()) {
    pc.machine().setIdleHandler(host_.get());
}

void TerminalSession::Console::write(Machine& machine, std::span<const std::uint8_t> bytes) {
    host_.checkScreen();
    if (!host_.fullScreen()) {
        host_.writeStandardOutput(lineEnds_.convert(bytes));
        return;
    }
    screen_.write(machine, bytes);
}

int TerminalSession::runHostProgram(const dos::HostProgram& program) {
    int exitCode = 0;
    host_->lendTerminal([&] { exitCode = dos::runHostProgram(program); });
    return exitCode;
}

TerminalSession::~TerminalSession() {
    pc_.machine().setIdleHandler(previousHandler_);
    host_->finish();
}

} // namespace platform::host
