// cv-shell in a pseudo terminal of 80x25: the time from the start of the program to the first
// complete menu frame on the terminal (no title picture: there is none in the directory), the
// bytes the terminal receives for one keystroke in the menu, and the CPU time the shell uses
// while its title picture is shown and while it waits in the menu.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/picture/pcx_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The shell running in a pseudo terminal, in a directory that holds just `files`.
class ShellInTerminal {
  public:
    explicit ShellInTerminal(const std::map<std::string, std::string>& files = {}) {
        char dir[] = "/tmp/cv-shell-bench-XXXXXX";
        dir_ = mkdtemp(dir);
        for (const auto& [name, bytes] : files) {
            std::ofstream(std::filesystem::path(dir_) / name, std::ios::binary) << bytes;
        }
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
            setenv("CV_GRAPHICS", "blocks:24bit", 1); // no terminal here answers the queries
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
    // User and system time of the whole process, every thread included.
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), {});
        // Fields after the command name, which is in parentheses: state is field 3, utime 14.
        std::istringstream fields(all.substr(all.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i >= 14) {
                ticks += std::stod(field);
            }
        }
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // Reads whatever comes, for `time`.
    void drain(std::chrono::milliseconds time) {
        const auto until = Clock::now() + time;
        while (Clock::now() < until) {
            readSome(50);
        }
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

// A 640x480 picture of 16 colours, as a title picture is drawn: bands with some detail.
std::string titlePicture() {
    picture::testing::PcxImage image;
    image.palette = picture::testing::rainbowPalette();
    image.pixel = [](int x, int y) {
        return static_cast<std::uint8_t>(((x / 40) + (y / 30) + ((x * y) % 7 == 0 ? 3 : 0)) % 16);
    };
    return picture::testing::pcxFile(image);
}

// CPU seconds of the shell during its six-second title picture (from its start to the menu:
// reading the file, drawing and the wait), then during five seconds of the menu waiting for a
// key, for comparison.
void CpuWhileShowingTheTitlePicture(benchmark::State& state) {
    const std::string picture = titlePicture();
    double showing = 0;
    double waiting = 0;
    for (auto _ : state) {
        ShellInTerminal shell({{"CORVATEK.PCX", picture}});
        if (shell.waitFor(kLastOfTheFirstFrame).count() < 0) {
            state.SkipWithError("the menu never appeared");
            return;
        }
        const double shown = shell.cpuSeconds();
        shell.drain(std::chrono::seconds(5));
        showing += shown;
        waiting += shell.cpuSeconds() - shown;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["cpu_s_title"] = showing / runs;
    state.counters["cpu_s_menu_5s"] = waiting / runs;
}
BENCHMARK(CpuWhileShowingTheTitlePicture)->Iterations(2)->Unit(benchmark::kSecond);

} // namespace
