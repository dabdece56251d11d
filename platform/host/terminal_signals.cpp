#include "platform/host/terminal_signals.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace platform::host::terminal_signals {

namespace {

constexpr std::array<int, 9> kFatalSignals = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                              SIGABRT, SIGBUS,  SIGFPE, SIGILL};

// What the handlers need, and nothing more. `armed` is cleared while the rest is rewritten.
struct State {
    volatile std::sig_atomic_t armed = 0;
    int fd = -1;
    termios modes{};
    std::array<char, 1024> restore{};
    std::size_t restoreLength = 0;
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t continued = 0;
    volatile std::sig_atomic_t deferring = 0;
    volatile std::sig_atomic_t ending = 0;
    int wakeRead = -1;
    int wakeWrite = -1;
    volatile std::sig_atomic_t hostProgramGroup = 0;
};

// How long a host program gets to end on our signal before it is killed: long enough to give
// the terminal back, short enough that the user's kill still ends everything.
constexpr int kHostProgramGraceSteps = 100;
constexpr long kHostProgramGraceStepNs = 20'000'000; // 2 s in all

State state;

void wake() {
    const char c = 0;
    [[maybe_unused]] const auto n = write(state.wakeWrite, &c, 1);
}

void restoreTerminal() {
    if (state.armed == 0) {
        return;
    }
    std::size_t done = 0;
    while (done < state.restoreLength) {
        const ssize_t n = write(state.fd, state.restore.data() + done, state.restoreLength - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    tcsetattr(state.fd, TCSADRAIN, &state.modes);
}

// The group leader is our child: it is reaped once it has ended, or killed when it lingers.
void endHostProgram(int signal) {
    const pid_t group = state.hostProgramGroup;
    if (group <= 0) {
        return;
    }
    const bool passedOn =
        signal == SIGTERM || signal == SIGHUP || signal == SIGINT || signal == SIGQUIT;
    kill(-group, passedOn ? signal : SIGTERM);
    kill(-group, SIGCONT); // a stopped program could not end
    bool ended = false;
    for (int step = 0; step < kHostProgramGraceSteps && !ended; ++step) {
        int status = 0;
        ended = waitpid(group, &status, WNOHANG) != 0;
        if (!ended) {
            const timespec pause{0, kHostProgramGraceStepNs};
            nanosleep(&pause, nullptr);
        }
    }
    if (!ended) {
        kill(-group, SIGKILL);
    }
    // The program's group had the terminal's foreground: we take it back to restore the
    // terminal, which from the background would stop us (SIGTTOU).
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, nullptr);
    if (state.fd >= 0) {
        tcsetpgrp(state.fd, getpgrp());
    }
}

void endNow(int signal) {
    endHostProgram(signal);
    restoreTerminal();
    state.armed = 0;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
}

void onFatal(int signal) {
    endNow(signal);
}

// SIGINT, SIGTERM, SIGHUP: noted while endings are deferred, unless one is noted already.
void onEnding(int signal) {
    if (state.deferring == 0 || state.ending != 0) {
        endNow(signal);
        return;
    }
    const int savedErrno = errno;
    state.ending = signal;
    wake();
    errno = savedErrno;
}

void onStop(int) {
    const int savedErrno = errno;
    const bool wasArmed = state.armed != 0;
    restoreTerminal();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Continued.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    action.sa_handler = onStop;
    action.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &action, nullptr);
    if (wasArmed) {
        state.continued = 1;
        wake();
    }
    errno = savedErrno;
}

void onContinue(int) {
    const int savedErrno = errno;
    state.continued = 1;
    wake();
    errno = savedErrno;
}

void onResize(int) {
    const int savedErrno = errno;
    state.resized = 1;
    wake();
    errno = savedErrno;
}

void restoreAtExit() {
    restoreTerminal();
    state.armed = 0;
}

void handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

} // namespace

int install() {
    if (state.wakeRead >= 0) {
        return state.wakeRead;
    }
    std::array<int, 2> pipeEnds{};
    if (pipe2(pipeEnds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return -1;
    }
    state.wakeRead = pipeEnds[0];
    state.wakeWrite = pipeEnds[1];
    for (int signal : kFatalSignals) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) {
            continue; // started with it ignored (nohup): leave it so
        }
        // A deferred one keeps its handler for the second; endNow resets it before it raises.
        if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) {
            handle(signal, onEnding, SA_RESTART | SA_NODEFER);
        } else {
            handle(signal, onFatal, SA_RESETHAND | SA_NODEFER);
        }
    }
    handle(SIGTSTP, onStop, SA_RESTART);
    handle(SIGCONT, onContinue, SA_RESTART);
    handle(SIGWINCH, onResize, SA_RESTART);
    std::atexit(restoreAtExit);
    return state.wakeRead;
}

bool arm(int fd, const termios& modes, std::string_view restore) {
    state.armed = 0;
    if (restore.size() > state.restore.size()) {
        return false;
    }
    state.fd = fd;
    state.modes = modes;
    std::copy(restore.begin(), restore.end(), state.restore.begin());
    state.restoreLength = restore.size();
    state.armed = 1;
    return true;
}

void disarm() {
    state.armed = 0;
}

void setHostProgramGroup(pid_t group) {
    state.hostProgramGroup = group;
}

Events take() {
    std::array<char, 64> drain{};
    while (read(state.wakeRead, drain.data(), drain.size()) > 0) {
    }
    Events events;
    if (state.resized != 0) {
        state.resized = 0;
        events.resized = true;
    }
    if (state.continued != 0) {
        state.continued = 0;
        events.continued = true;
    }
    events.ending = state.ending;
    return events;
}

void deferEnding(bool on) {
    state.deferring = on ? 1 : 0;
}

void endBy(int signal) {
    endNow(signal);
    _exit(128 + signal); // the signal was blocked or ignored after all
}

} // namespace platform::host::terminal_signals
