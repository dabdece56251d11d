#include "platform/host/terminal_session.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/bios/data_area.h"
#include "platform/host/host_process.h"

namespace platform::host {

// The PC's devices as the terminal front end sees them.
class TerminalSession::Devices final : public HostDevices {
  public:
    Devices(PcHardware& pc, std::vector<std::uint8_t>& lastWords)
        : pc_(pc), lastWords_(lastWords), speakerStarted_(std::make_shared<bool>(false)),
          bootScreen_(screenContents()) {
        // The timer keeps its listeners for the machine's life; the flag outlives the session.
        pc.timer().onSpeakerChange(
            [started = speakerStarted_, wasOn = false](const bios::SpeakerState& s) mutable {
                if (s.on && !wasOn) {
                    *started = true;
                }
                wasOn = s.on;
            });
    }

    void readScreen(TextImage& image) override { readText(pc_.screen(), image); }
    bool readGraphics(IndexedImage& image) override {
        return platform::host::readGraphics(pc_.bios().graphicsScreen(), image);
    }

    bool screenTouched() override {
        // A mode set, or a character on the screen that was not there at boot.
        touched_ = touched_ || screenContents() != bootScreen_;
        return touched_;
    }

    bool acceptsKey() override {
        return pc_.keyboard().pendingBytes() == 0 && !pc_.bios().keyboardServices().bufferFull();
    }

    void pressKey(const bios::KeyPress& key) override {
        lastWords_.clear();
        pc_.keyboard().press(key);
    }
    void typeCharacter(std::uint8_t code) override {
        lastWords_.clear();
        pc_.keyboard().type(code);
    }
    void letThrough(Machine&, Registers& context) override { pc_.keyboard().drain(context); }
    std::string takeUnreadKeys() override {
        // The key the keyboard is sending goes through whole first, so that no Shift, Ctrl or
        // Alt stays down in the BIOS's flags.
        Registers r = pc_.machine().registers();
        r.setInterruptsEnabled(true);
        pc_.keyboard().drain(r);
        bios::BiosData bda(pc_.machine().memory());
        const std::uint16_t start = bda.get(bios::bda::keyBufferStart);
        const std::uint16_t end = bda.get(bios::bda::keyBufferEnd);
        std::string characters;
        std::uint16_t head = bda.get(bios::bda::keyBufferHead);
        const std::uint16_t tail = bda.get(bios::bda::keyBufferTail);
        while (head != tail && start < end) {
            const std::uint16_t code = bda.get(bios::bda::keyBufferSlot(head));
            // Extended keys (no character, or E0h) have no one way to be typed into a terminal.
            if (const auto character = static_cast<std::uint8_t>(code & 0xFF);
                character != 0x00 && character != 0xE0) {
                characters += static_cast<char>(character);
            }
            head = static_cast<std::uint16_t>(head + 2 >= end ? start : head + 2);
        }
        bda.set(bios::bda::keyBufferHead, tail);
        return characters;
    }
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

    PcHardware& pc_;
    std::vector<std::uint8_t>& lastWords_;
    std::shared_ptr<bool> speakerStarted_;
    std::vector<std::uint8_t> bootScreen_;
    bool touched_ = false;
};

namespace {

TerminalHostOptions optionsFor(PcHardware& pc) {
    TerminalHostOptions options;
    options.mouse = pc.mouse() != nullptr;
    options.graphics =
        graphicsHints([](const char* name) -> const char* { return std::getenv(name); });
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

TerminalSession::TerminalSession(PcHardware& pc, int in, int out)
    : pc_(pc), terminal_(in, out), devices_(std::make_unique<Devices>(pc, lastWords_)),
      host_(std::make_shared<TerminalHost>(terminal_, *devices_, optionsFor(pc))),
      console_(*host_, lastWords_), previousHandler_(pc.machine().idleHandler()) {
    pc.machine().setIdleHandler(host_.get());
    // The machine keeps its safe-point polls for its life; this one ends with the session.
    pc.machine().onSafePoint([host = std::weak_ptr<TerminalHost>(host_)](Machine& machine) {
        if (const auto h = host.lock()) {
            h->pulse(machine);
        }
    });
}

void TerminalSession::Console::write(Machine& machine, std::span<const std::uint8_t> bytes) {
    host_.checkScreen();
    if (!host_.fullScreen()) {
        host_.writeStandardOutput(lineEnds_.convert(bytes));
        return;
    }
    screen_.write(machine, bytes);
    // Only the end matters: a program's last words are a line or two.
    constexpr std::size_t kKept = 4096;
    lastWords_.insert(lastWords_.end(), bytes.begin(), bytes.end());
    if (lastWords_.size() > kKept) {
        lastWords_.erase(lastWords_.begin(), lastWords_.end() - static_cast<std::ptrdiff_t>(kKept));
    }
}

int TerminalSession::runHostProgram(const dos::HostProgram& program) {
    int exitCode = 0;
    host_->lendTerminal(
        [&] { exitCode = runHostProgramInGroup(program, terminal_signals::setHostProgramGroup); });
    return exitCode;
}

TerminalSession::~TerminalSession() {
    pc_.machine().setIdleHandler(previousHandler_);
    host_->finish();
    if (!lastWords_.empty()) {
        dos::LineEndConverter lineEnds;
        std::string text = lineEnds.convert(lastWords_) + lineEnds.flush();
        if (text.back() != '\n') {
            text += '\n';
        }
        host_->writeStandardOutput(text);
    }
}

} // namespace platform::host
