// The terminal front end showing a graphics mode on a pseudo-terminal: the way of showing it is
// found out from the terminal's answers (or the environment), and text comes back cleanly.

#include "platform/host/terminal_host.h"

#include <gtest/gtest.h>

#include "tests/host/pseudo_terminal.h"

namespace platform::host {
namespace {

using namespace std::chrono_literals;

// Fake devices: the screen is a fixed text image or, while graphics is set, a fixed picture; every
// key, character and mouse report the host delivers is recorded in events.
class GraphicsDevices : public HostDevices {
  public:
    void readScreen(TextImage& image) override { image = text; }
    bool readGraphics(IndexedImage& image) override {
        if (!graphics) {
            return false;
        }
        image = picture;
        return true;
    }
    // Always reports a change, so holding back an unchanged picture is left to the host itself.
    bool screenTouched() override { return true; }
    bool acceptsKey() override { return true; }
    void pressKey(const bios::KeyPress& key) override { events.emplace_back(key); }
    void typeCharacter(std::uint8_t code) override { events.emplace_back(TypedCharacter{code}); }
    void moveMouse(const MouseReport& report) override { events.emplace_back(report); }
    bool speakerStarted() override { return false; }

    TextImage text;
    IndexedImage picture;
    bool graphics = false;
    std::vector<InputEvent> events;
};

class GraphicsHostTest : public testing::Test {
  protected:
    void SetUp() override {
        // A TERM that names no graphics protocol, so the choice rests on the options or on the
        // terminal's answers.
        setenv("TERM", "xterm-256color", 1);
        devices_.text.cells.assign(80 * 25, Cell{'x', 0x07});
        devices_.picture.width = 32;
        devices_.picture.height = 24;
        devices_.picture.colours = 2;
        devices_.picture.palette[1] = {0xFF, 0xFF, 0xFF};
        devices_.picture.pixels.assign(32 * 24, 1);
        // A stack for the timer interrupts the machine takes while the host waits for answers.
        context_.ss = 0x2000;
        context_.sp = 0xFFFE;
        // Time moves while the terminal is asked: the timer's interrupts need a handler.
        machine_.setVector(
            0x08,
            machine_.addRomRoutine(
                "timer", [](Machine& m, Registers&) { m.ports().out8(0x20, 0x20); }, Return::Iret));
        terminal_ = std::make_unique<Terminal>(pty_.terminal(), pty_.terminal());
    }
    void TearDown() override {
        host_.reset();
        terminal_.reset();
    }
    void startHost(TerminalHostOptions options) {
        // A 200 ms query timeout keeps the silent-terminal case short.
        options.graphicsQueryTimeout = 200ms;
        host_ = std::make_unique<TerminalHost>(*terminal_, devices_, options);
        machine_.setIdleHandler(host_.get());
        host_->takeOverScreen();
        // Drops what taking over the screen sent, so each test sees only what its own steps send.
        pty_.received();
    }
    // One idle pass with a 1 ms time wait: the host, as idle handler, reads the devices and draws.
    void step() { machine_.idle(context_, Wait{Wait::Kind::Time, 1ms}); }

    PseudoTerminal pty_;
    GraphicsDevices devices_;
    Machine machine_;
    Registers context_;
    std::unique_ptr<Terminal> terminal_;
    std::unique_ptr<TerminalHost> host_;
};

TEST_F(GraphicsHostTest, TheEnvironmentChoosesBlocksAndTextComesBackWhole) {
    TerminalHostOptions options;
    // Options fixing quadrant blocks in true colour skip the query; white pixels become blanks on
    // a 255,255,255 background.
    options.graphics.protocol = GraphicsProtocol::Quadrants;
    options.graphics.trueColour = true;
    startHost(options);
    devices_.graphics = true;
    step();
    const std::string picture = pty_.received();
    EXPECT_EQ(picture.find("\x1b[c"), std::string::npos) << "no query when the choice is made";
    EXPECT_NE(picture.find("48;2;255;255;255m "), std::string::npos);
    EXPECT_NE(picture.find("\x1b[?25l"), std::string::npos) << "no cursor over the picture";
    step();
    EXPECT_EQ(pty_.received(), "") << "an unchanged picture is not sent again";

    // Back to text: the screen is cleared and all 25 rows of 'x' are drawn again.
    devices_.graphics = false;
    step();
    const std::string text = pty_.received();
    EXPECT_NE(text.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(text.find(std::string(80, 'x')), std::string::npos) << "every row drawn anew";
}

TEST_F(GraphicsHostTest, ATerminalThatAnswersWithSixelsGetsSixels) {
    startHost({});
    // The answers are queued before the host asks: cells 20 high and 10 wide, and device
    // attributes listing 4, so sixels; 64x24 cells of 10x20 make the 640x480 raster.
    pty_.type("\x1b[6;20;10t\x1b[?62;4c"); // answers waiting before the question
    devices_.graphics = true;
    step();
    const std::string out = pty_.received();
    EXPECT_NE(out.find("\x1b[c"), std::string::npos) << "the terminal was asked";
    EXPECT_NE(out.find("\x1bP0;1;0q\"1;1;640;480"), std::string::npos) << "64x24 cells of 10x20";
    EXPECT_TRUE(devices_.events.empty()) << "answers are not keys";
}

TEST_F(GraphicsHostTest, KeysTypedWhileTheTerminalIsAskedStillArrive) {
    startHost({});
    // A key before a kitty OK and device attributes: the answers choose kitty, and the 'q' still
    // reaches the devices as a typed character.
    pty_.type("q\x1b_Gi=31;OK\x1b\\\x1b[?62;22c");
    devices_.graphics = true;
    step();
    const std::string out = pty_.received();
    EXPECT_NE(out.find("\x1b_Ga=T,f=100"), std::string::npos) << "kitty answered OK";
    EXPECT_EQ(devices_.events, std::vector<InputEvent>{TypedCharacter{'q'}});
}

// With nothing answering, the host waits out the 200 ms and falls back to quadrant blocks in 256
// colours, where white is 231.
TEST_F(GraphicsHostTest, ASilentTerminalGetsBlocksAfterTheWait) {
    startHost({});
    devices_.graphics = true;
    step();
    const std::string out = pty_.received();
    EXPECT_NE(out.find("\x1b[c"), std::string::npos);
    EXPECT_NE(out.find("48;5;231m "), std::string::npos) << "blocks in the 256 colours";
}

} // namespace
} // namespace platform::host
