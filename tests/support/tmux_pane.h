#pragma once
// A real terminal for end-to-end tests: a tmux server of its own with one 80x25 pane running an
// interactive shell in a temporary directory. Tests type into it and read the pane as a person
// would read the screen, polling with deadlines rather than sleeping.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

using namespace std::chrono_literals;

// Runs a command and returns its standard output; `status` gets its exit status.
inline std::string run(const std::vector<std::string>& argv, int* status = nullptr) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (status != nullptr) {
        *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    return out;
}

inline bool tmuxInstalled() {
    int status = -1;
    run({"tmux", "-V"}, &status);
    return status == 0;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A tmux server of its own with one pane running an interactive shell.
class Pane {
  public:
    Pane() {
        char dirTemplate[] = "/tmp/cv-pane-XXXXXX";
        dir_ = mkdtemp(dirTemplate);
        socket_ = dir_ + "/tmux.socket";
        std::ofstream(dir_ + "/tmux.conf") << "set -g default-terminal tmux-256color\n"
                                              "set -g status off\n"
                                              "set -g history-limit 100\n";
        tmux({"new-session", "-d", "-s", "demo", "-x", "80", "-y", "25", "-c", dir_,
              "env PS1='demo$ ' bash --norc --noprofile"});
        started_ = waitFor([this] { return capture().find("demo$") != std::string::npos; });
    }
    ~Pane() {
        tmux({"kill-server"});
        std::filesystem::remove_all(dir_);
    }

    bool started() const { return started_; }
    const std::string& dir() const { return dir_; }

    std::string tmux(std::vector<std::string> args) {
        std::vector<std::string> argv = {"env", "LC_ALL=C.UTF-8", "tmux", "-u",
                                         "-S",  socket_,          "-f",   dir_ + "/tmux.conf"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }
    std::string capture() { return tmux({"capture-pane", "-p", "-t", "demo"}); }
    // A tmux format about the pane, such as #{alternate_on}.
    std::string show(const std::string& format) {
        std::string value = tmux({"display-message", "-p", "-t", "demo", format});
        while (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        return value;
    }
    void keys(std::vector<std::string> names) {
        names.insert(names.begin(), {"send-keys", "-t", "demo"});
        tmux(names);
    }
    void bytes(std::vector<std::string> hex) {
        hex.insert(hex.begin(), {"send-keys", "-t", "demo", "-H"});
        tmux(hex);
    }
    void typeLine(const std::string& line) {
        tmux({"send-keys", "-t", "demo", "-l", line});
        keys({"Enter"});
    }

    // Polls until the condition holds or the deadline passes.
    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::seconds deadline = 60s) {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < until) {
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return condition();
    }
    bool waitForText(const std::string& text) {
        return waitFor([&] { return capture().find(text) != std::string::npos; });
    }
    bool waitForFormat(const std::string& format, const std::string& value) {
        return waitFor([&] { return show(format) == value; });
    }

  private:
    std::string dir_;
    std::string socket_;
    bool started_ = false;
};

} // namespace test_support
