// cv-shell in a real terminal: tmux runs a shell in an 80x25 pane in an empty directory, the
// test starts build/bin/cv-shell there, works the menu with the keyboard, quits, and reads the
// pane as a person would.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Runs a command; returns its standard output and puts its exit status in `status`.
std::string run(const std::vector<std::string>& argv, int* status = nullptr) {
    int ends[2];
    if (pipe(ends) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(ends[1], 1);
        close(ends[0]);
        close(ends[1]);
        std::vector<char*> args;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(ends[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    close(ends[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (status != nullptr) {
        *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    return out;
}

class TerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        int status = -1;
        run({"tmux", "-V"}, &status);
        if (status != 0) {
            GTEST_SKIP() << "tmux is not installed";
        }
        char dir[] = "/tmp/cv-shell-terminal-XXXXXX";
        dir_ = mkdtemp(dir);
        std::ofstream(dir_ + "/tmux.conf") << "set -g default-terminal tmux-256color\n"
                                              "set -g status off\n";
        tmux({"new-session", "-d", "-s", "cv", "-x", "80", "-y", "25", "-c", dir_,
              "env PS1='ready$ ' bash --norc --noprofile"});
        ASSERT_TRUE(waitForText("ready$"));
    }
    void TearDown() override {
        if (!dir_.empty()) {
            tmux({"kill-server"});
            std::filesystem::remove_all(dir_);
        }
    }

    std::string tmux(std::vector<std::string> args) {
        std::vector<std::string> argv{"env", "LC_ALL=C.UTF-8", "tmux", "-u",
                                      "-S",  dir_ + "/socket", "-f",   dir_ + "/tmux.conf"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }
    std::string screen() { return tmux({"capture-pane", "-p", "-t", "cv"}); }
    std::string format(const std::string& f) {
        std::string v = tmux({"display-message", "-p", "-t", "cv", f});
        return v.substr(0, v.find('\n'));
    }
    void keys(const std::string& key) { tmux({"send-keys", "-t", "cv", key}); }
    void typeLine(const std::string& line) {
        tmux({"send-keys", "-t", "cv", "-l", line});
        keys("Enter");
    }
    static bool waitFor(const std::function<bool()>& condition) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until) {
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return condition();
    }
    bool waitForText(const std::string& text) {
        return waitFor([&] { return screen().find(text) != std::string::npos; });
    }

    std::string dir_;
};

TEST_F(TerminalTest, MenuWorksFromTheKeyboardAndQuitGivesTheTerminalBack) {
    typeLine(CV_SHELL);
    ASSERT_TRUE(waitForText(" Corvatek Program Shell ")) << screen();
    EXPECT_NE(screen().find("│ File  Edit  Tournament  Demo  Calculator  Quit"), std::string::npos);
    EXPECT_EQ(format("#{alternate_on}"), "1");

    keys("f");
    ASSERT_TRUE(waitForText("│Save As  │")) << screen();
    EXPECT_TRUE(waitForText("Create a new robot")) << "the help line";
    keys("Escape");
    ASSERT_TRUE(waitFor([&] { return screen().find("Save As") == std::string::npos; }));

    keys("t");
    ASSERT_TRUE(waitForText("│Battle Options  │"));
    keys("o");
    ASSERT_TRUE(waitForText("│Unlimited Fuel  │"));
    keys("s");
    ASSERT_TRUE(waitForText("│√ 7 -- Default Speed   │")) << screen();
    EXPECT_NE(screen().find("│  10 -- Fastest Speed  │"), std::string::npos);

    for (int i = 0; i < 3; ++i) {
        keys("Escape");
    }
    keys("q");
    ASSERT_TRUE(waitFor([&] { return format("#{alternate_on}") == "0"; })) << screen();
    typeLine("echo exit=$?");
    ASSERT_TRUE(waitForText("exit=0")) << screen();
    EXPECT_EQ(format("#{cursor_flag} #{mouse_any_flag} #{keypad_cursor_flag}"), "1 0 0")
        << "cursor shown, mouse reporting and application keys off";
    EXPECT_EQ(screen().find("Corvatek"), std::string::npos) << "the shell's screen is gone";
}

} // namespace
