// The title picture in a real terminal: tmux runs cv-shell in a directory with CORVATEK.PCX;
// the front end asks the terminal how to show pictures, draws the picture, and a key brings the
// menu back as clean text.

#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/picture/pcx_writer.h"
#include "tests/support/tmux_pane.h"

namespace {

using test_support::Pane;

bool showsBlocks(const std::string& screen) {
    for (const char* block : {"\u2580", "\u2584", "\u258C", "\u2590", "\u2588", "\u2598", "\u259D",
                              "\u2596", "\u2597", "\u259A", "\u259E"}) {
        if (screen.find(block) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(PictureInTerminal, ThePictureShowsAsBlocksAndAKeyBringsTheMenu) {
    if (!test_support::tmuxInstalled()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    Pane pane;
    ASSERT_TRUE(pane.started()) << pane.capture();
    picture::testing::PcxImage image;
    image.xMax = 639;
    image.yMax = 349;
    image.palette = picture::testing::rainbowPalette();
    image.pixel = [](int x, int y) { return static_cast<std::uint8_t>((x / 80 + y / 50) % 16); };
    std::ofstream(pane.dir() + "/CORVATEK.PCX", std::ios::binary)
        << picture::testing::pcxFile(image);

    pane.typeLine(CV_SHELL);
    ASSERT_TRUE(Pane::waitFor([&] { return showsBlocks(pane.capture()); })) << pane.capture();
    EXPECT_EQ(pane.capture().find("Corvatek Program Shell"), std::string::npos);
    pane.keys({"Space"});
    ASSERT_TRUE(pane.waitForText(" Corvatek Program Shell ")) << pane.capture();
    EXPECT_FALSE(showsBlocks(pane.capture())) << "nothing of the picture is left";
    pane.keys({"q"});
    ASSERT_TRUE(pane.waitForFormat("#{alternate_on}", "0"));
    ASSERT_TRUE(pane.waitForText("demo$"));
}

} // namespace
