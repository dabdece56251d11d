#pragma once
// A test fixture with a real terminal (test_support::Pane) in a directory of its own; the test is
// skipped where tmux is not installed.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/tmux_pane.h"

namespace test_support {

class PaneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmuxInstalled()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        pane_ = std::make_unique<Pane>();
        ASSERT_TRUE(pane_->started()) << pane_->capture();
    }

    std::string screen() { return pane_->capture(); }
    bool waitForText(const std::string& text) { return pane_->waitForText(text); }
    // A file in the pane's directory; an executable one is a program the user could run.
    void writeFile(const std::string& name, const std::string& text, bool executable = false) {
        const std::filesystem::path path = std::filesystem::path(pane_->dir()) / name;
        std::ofstream(path, std::ios::binary) << text;
        if (executable) {
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
    }

    std::unique_ptr<Pane> pane_;
};

} // namespace test_support
