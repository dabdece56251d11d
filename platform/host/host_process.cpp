// Host programs as child processes of our own, in a process group of their own.

#include "platform/host/host_process.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::host {

namespace {

// While a host program runs, the terminal's interrupt and quit keys are for it alone: parent and
// child share the terminal's foreground process group, so both get the signal. As a shell's
// system() does, ours are ignored until the program ends; the child gets back what we had, which
// exec turns into the default unless we were started with them ignored.
class TerminalSignalsForChild {
  public:
    TerminalSignalsForChild() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &interrupt_);
        sigaction(SIGQUIT, &ignore, &quit_);
    }
    ~TerminalSignalsForChild() { restore(); }
    TerminalSignalsForChild(const TerminalSignalsForChild&) = delete;
    TerminalSignalsForChild& operator=(const TerminalSignalsForChild&) = delete;

    // Our dispositions as they were; in the child, before exec.
    void restore() const {
        sigaction(SIGINT, &interrupt_, nullptr);
        sigaction(SIGQUIT, &quit_, nullptr);
    }

  private:
    struct sigaction interrupt_ {};
    struct sigaction quit_ {};
};

// The terminal a host program reads, given to the program's own process group while it runs,
// as a shell gives it to a job: then the terminal's keys (Ctrl-C, Ctrl-Z) signal the program
// alone. Only a terminal whose foreground we are is ours to give.
class ForegroundTerminal {
  public:
    explicit ForegroundTerminal(int fd)
        : fd_(fd >= 0 && ::isatty(fd) == 1 && ::tcgetpgrp(fd) == ::getpgrp() ? fd : -1) {}
    ForegroundTerminal(const ForegroundTerminal&) = delete;
    ForegroundTerminal& operator=(const ForegroundTerminal&) = delete;

    void giveTo(pid_t group) const { setForeground(group); }
    void takeBack() const { setForeground(::getpgrp()); }

  private:
    // A process outside the foreground that sets it gets SIGTTOU unless it blocks the signal.
    void setForeground(pid_t group) const {
        if (fd_ < 0) {
            return;
        }
        sigset_t ttou;
        sigset_t before;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        ::sigprocmask(SIG_BLOCK, &ttou, &before);
        ::tcsetpgrp(fd_, group);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
    }

    int fd_;
};

} // namespace

int runHostProgram(const dos::HostProgram& program) {
    return runHostProgramInGroup(program, {});
}

int runHostProgramInGroup(const dos::HostProgram& program,
                          const std::function<void(pid_t)>& groupRunning) {
    std::vector<std::string> words{program.path.string()};
    words.insert(words.end(), program.arguments.begin(), program.arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    const TerminalSignalsForChild signals;
    ForegroundTerminal terminal(program.standardStreams[0] < 0 ? 0 : -1);
    const pid_t child = ::fork();
    if (child < 0) {
        return 255;
    }
    if (child == 0) {
        signals.restore();
        ::setpgid(0, 0);
        terminal.giveTo(::getpid());
        if (!program.workingDirectory.empty() && ::chdir(program.workingDirectory.c_str()) != 0) {
            ::_exit(127);
        }
        for (int n = 0; n < 3; ++n) {
            const int fd = program.standardStreams[static_cast<std::size_t>(n)];
            // dup2 onto itself would leave close-on-exec set.
            if (fd >= 0 && (fd == n ? ::fcntl(fd, F_SETFD, 0) : ::dup2(fd, n)) < 0) {
                ::_exit(127);
            }
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Both sides set the group, so that neither can act before it exists.
    ::setpgid(child, child);
    terminal.giveTo(child);
    if (groupRunning) {
        groupRunning(child);
    }
    int status = 0;
    for (;;) {
        if (::waitpid(child, &status, WUNTRACED) < 0) {
            if (errno == EINTR) {
                continue;
            }
            status = -1;
            break;
        }
        if (!WIFSTOPPED(status)) {
            break;
        }
        // Ctrl-Z stopped the program: we stop with it, as one job to the user's shell, and
        // both go on when the shell continues us.
        terminal.takeBack();
        ::raise(SIGTSTP);
        terminal.giveTo(child);
        ::kill(-child, SIGCONT);
    }
    if (groupRunning) {
        groupRunning(0);
    }
    terminal.takeBack();
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

} // namespace platform::host
