// cv-shell in a pseudo terminal of 80x25: the time from the start of the program to the first
// complete menu frame on the terminal (no title picture: there is none in the directory), and
// the bytes the terminal receives for one keystroke in the menu.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The shell running in a pseudo terminal, in an empty directory.
class ShellInTerminal {
  public:
    ShellInTerminal() {
        char dir[] = "/tmp/cv-shell-bench-XXXXXX";
        dir_ = mkdtemp(dir);
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        started_ = Clock::now();
        pid_ = forkpty(&fd_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(dir_.c_str()) != 0) {
                _exit(127);
            }
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            execl(CV_SHELL, CV_SHELL, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~ShellInTerminal() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) {
            close(fd_);
        }
        std::filesystem::remove_all(dir_);
    }

    // Reads until `text` has arrived; returns the time since the start, or a negative time.
    std::chrono::duration<double> waitFor(const std::string& text) {
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (output_.find(text) == std::string::npos) {
            if (Clock::now() > until || !readSome(100)) {
                if (Clock::now() > until) {
                    return std::chrono::duration<double>(-1);
                }
            }
        }
        return Clock::now() - started_;
    }
    // Sends bytes and counts what comes back until the terminal has been quiet for a while.
    std::size_t exchange(const std::string& bytes) {
        output_.clear();
        if (write(fd_, bytes.data(), bytes.size()) < 0) {
            return 0;
        }
        std::size_t total = 0;
        while (readSome(150)) {
            total = output_.size();
        }
        return total;
    }

  private:
    bool readSome(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) {
            return false;
        }
        char buffer[8192];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    std::string dir_;
    pid_t pid_ = -1;
    int fd_ = -1;
    Clock::time_point started_;
    std::string output_;
};

// The help line is drawn last, just before the menu waits for its first key.
constexpr const char* kLastOfTheFirstFrame = "Various operations on Robot files";

void StartToFirstMenuFrame(benchmark::State& state) {
    for (auto _ : state) {
        ShellInTerminal shell;
        const auto elapsed = shell.waitFor(kLastOfTheFirstFrame);
        if (elapsed.count() < 0) {
            state.SkipWithError("the menu never appeared");
            return;
        }
        state.SetIterationTime(elapsed.count());
    }
}
BENCHMARK(StartToFirstMenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Bytes for one key: Right moves the highlight along the bar (two items and the help line
// change); "f" then Escape opens and closes the File frame with its animation.
void BytesPerMenuKeystroke(benchmark::State& state, std::vector<std::string> keys) {
    ShellInTerminal shell;
    if (shell.waitFor(kLastOfTheFirstFrame).count() < 0) {
        state.SkipWithError("the menu never appeared");
        return;
    }
    std::size_t bytes = 0;
    std::size_t strokes = 0;
    for (auto _ : state) {
        for (const auto& key : keys) {
            bytes += shell.exchange(key);
            ++strokes;
        }
    }
    state.counters["bytes_per_key"] = static_cast<double>(bytes) / static_cast<double>(strokes);
}
BENCHMARK_CAPTURE(BytesPerMenuKeystroke, MoveAlongTheBar, std::vector<std::string>{"\x1b[C"})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BytesPerMenuKeystroke, OpenAndCloseFile, std::vector<std::string>{"f", "\x1b"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
