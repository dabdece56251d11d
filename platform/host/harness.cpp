/*
 * Runs DOS programs for tests on a DosComputer in a second thread, passing control between the
 * test's thread and the program's thread with a mutex, a condition variable and a turn flag in the
 * shared State. The program's thread gives up its turn in Waiter::idle when the program waits for
 * input. Each test call such as press, type or advance queues actions, gives the program the turn
 * and blocks until it waits again or ends. Actions run on the program's thread, so only the thread
 * with the turn touches the computer. A run that throws or faults is reported once, by the next
 * call that checks the end.
 */
#include "platform/host/harness.h"

#include <deque>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <stdlib.h>

#include "platform/host/code_page_437.h"

namespace platform::host {

namespace fs = std::filesystem;

namespace {

// Unwinds a waiting program's thread when the harness ends.
struct Stop {};

// Idles in a row that return at once because the keyboard still holds keys; after this many,
// the program is taken to wait for something else and the test gets control.
constexpr int kStallLimit = 1000;

// mkdtemp replaces the trailing XXXXXX in place, so on success pattern holds the new directory's
// path.
fs::path makeTemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "cv-harness-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary directory for drive C:");
    }
    return pattern;
}

} // namespace

// Standard output of the programs: collected, and on the screen when asked for.
class CollectedConsole : public dos::ConsoleOutput {
  public:
    // Every byte is kept in text; the screen gets a copy only while toScreen is on.
    void write(Machine& machine, std::span<const std::uint8_t> bytes) override {
        text.append(bytes.begin(), bytes.end());
        if (toScreen) {
            screen.write(machine, bytes);
        }
    }
    std::string text;
    bool toScreen = false;
    dos::ScreenConsoleOutput screen;
};

// What the test's thread and the program's thread share. The thread that has the turn is the
// only one that touches the computer.
struct Harness::State {
    enum class Turn { Test, Program };

    HarnessOptions options;
    fs::path temporary; // drive C: when the harness made it
    std::unique_ptr<DosComputer> computer;
    CollectedConsole console;
    std::unique_ptr<Waiter> waiter;

    std::mutex mutex;
    std::condition_variable changed;
    // Test at first: until start, the test's thread holds the computer.
    Turn turn = Turn::Test;
    bool started = false;
    bool finished = false;
    bool stop = false;
    // Set when the program kept its turn past the patience; the destructor then detaches instead
    // of joining.
    bool hung = false;
    std::deque<std::function<void(Machine&, Registers&)>> actions;
    RunResult result;
    std::exception_ptr failure; // anything else the program's thread threw
    // Makes a fault result throw only once, from the first check after the run.
    bool faultReported = false;
    // Consecutive idles that returned because keys were pending; reset by each action and each
    // handover.
    int stalls = 0;
};

class Harness::Waiter : public IdleHandler {
  public:
    explicit Waiter(State& state) : state_(state) {}

    void idle(Machine& machine, Registers& context, const Wait& wait) override {
        // Timed waits just move the machine's clock on, without handing control to the test.
        if (wait.kind == Wait::Kind::Time) {
            machine.advanceTime(wait.duration, context);
            return;
        }
        std::unique_lock lock(state_.mutex);
        while (true) {
            // Thrown rather than returned so the run unwinds from any depth; the thread in start
            // catches it.
            if (state_.stop) {
                throw Stop{};
            }
            if (!state_.actions.empty()) {
                auto action = std::move(state_.actions.front());
                state_.actions.pop_front();
                state_.stalls = 0;
                // The lock is released while the action works on the computer; the test's thread
                // stays blocked until the turn comes back.
                lock.unlock();
                action(machine, context);
                return;
            }
            // Up to 999 idles in a row return at once while keys are pending; the thousandth hands
            // over, so a program waiting for something other than those keys still gives the test
            // control.
            if (inputPending() && ++state_.stalls < kStallLimit) {
                return; // the program has keys to read before it really waits
            }
            state_.stalls = 0;
            // Gives the test the turn and sleeps until it is given back or the harness stops; the
            // loop then checks stop and the queue again.
            state_.turn = State::Turn::Test;
            state_.changed.notify_all();
            state_.changed.wait(
                lock, [this] { return state_.turn == State::Turn::Program || state_.stop; });
        }
    }

  private:
    // Keys count as pending both as raw keyboard bytes and as keys already in the BIOS buffer.
    bool inputPending() {
        DosComputer& c = *state_.computer;
        return c.keyboard().pendingBytes() > 0 || c.bios().keyboardServices().bufferedKeys() > 0;
    }

    State& state_;
};

// An absent drive list or empty first root gets a temporary directory as drive C:, and an absent
// start time a fixed one, so runs do not depend on the host clock.
Harness::Harness(HarnessOptions options) : state_(std::make_shared<State>()) {
    if (options.dos.drives.empty()) {
        options.dos.drives.emplace_back();
    }
    if (options.dos.drives.front().root.empty()) {
        state_->temporary = makeTemporaryDirectory();
        options.dos.drives.front().root = state_->temporary;
    }
    if (!options.dos.startTime) {
        options.dos.startTime = dos::DosDateTime{1994, 6, 15, 9, 0, 0};
    }
    state_->options = options;
    state_->computer =
        std::make_unique<DosComputer>(DosComputerConfig{options.machine, options.dos});
    state_->computer->dos().setConsoleOutput(&state_->console);
    state_->waiter = std::make_unique<Waiter>(*state_);
}

Harness::~Harness() {
    // stop, with the turn given to the program, wakes a thread waiting in idle, which throws Stop
    // and ends.
    if (thread_.joinable()) {
        {
            std::lock_guard lock(state_->mutex);
            state_->stop = true;
            state_->turn = State::Turn::Program;
        }
        state_->changed.notify_all();
        // A hung program never reaches idle to see stop, so a join could block; the thread holds
        // its own reference to State, which keeps the computer alive while it runs.
        if (state_->hung) {
            thread_.detach(); // it still runs; it owns the state with us
            return;
        }
        thread_.join();
    }
    if (!state_->temporary.empty()) {
        std::error_code ec;
        fs::remove_all(state_->temporary, ec);
    }
}

DosComputer& Harness::computer() {
    return *state_->computer;
}

void Harness::install(std::string_view name, dos::Program program) {
    computer().programs().add(name, std::move(program));
}

void Harness::install(std::string_view name, dos::ProgramEntry entry) {
    install(name, dos::Program{std::move(entry)});
}

const fs::path& Harness::driveC() const {
    return state_->computer->driveC();
}

// Parent directories are created first; an existing file is truncated.
void Harness::writeFile(const fs::path& name, std::string_view content) {
    const fs::path path = driveC() / name;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string Harness::readFile(const fs::path& name) const {
    std::ifstream in(driveC() / name, std::ios::binary);
    if (!in) {
        throw std::runtime_error("no file " + name.string() + " on drive C:");
    }
    return {std::istreambuf_iterator<char>(in), {}};
}

bool Harness::fileExists(const fs::path& name) const {
    return fs::exists(driveC() / name);
}

void Harness::start(std::string_view program, std::string_view tail) {
    if (running()) {
        throw std::logic_error("a program is still running");
    }
    // Programs run one after another on the same computer, as from a command line.
    if (thread_.joinable()) {
        thread_.join();
    }
    // Throws a failure or fault of the previous run that no call has reported yet.
    checkEnd();
    state_->started = true;
    state_->finished = false;
    state_->faultReported = false;
    state_->result = {};
    // The program has the turn before its thread starts, so the wait below lasts until its first
    // idle or its end.
    state_->turn = State::Turn::Program;
    // The thread holds its own shared_ptr, so State outlives the Harness if the thread is
    // detached.
    std::shared_ptr<State> state = state_;
    thread_ = std::thread([state, name = std::string(program), text = std::string(tail)] {
        RunResult result;
        std::exception_ptr failure;
        try {
            result = state->computer->run(name, text, *state->waiter);
        } catch (const Stop&) {
            result.outcome = RunResult::Outcome::Fault;
            result.fault = "stopped while it waited for input";
        } catch (...) {
            failure = std::current_exception();
        }
        // Result and turn are set under the lock, waking waitForProgram.
        std::lock_guard lock(state->mutex);
        state->result = std::move(result);
        state->failure = failure;
        state->finished = true;
        state->turn = State::Turn::Test;
        state->changed.notify_all();
    });
    std::unique_lock lock(state_->mutex);
    waitForProgram(lock);
}

void Harness::waitForProgram(std::unique_lock<std::mutex>& lock) {
    // Waits at most the patience for the program to yield at an idle or to end; the predicate
    // guards against spurious wakeups.
    const bool inTime = state_->changed.wait_for(lock, state_->options.patience, [this] {
        return state_->turn == State::Turn::Test || state_->finished;
    });
    if (!inTime) {
        // The program's thread still has the turn and may be using the computer; hung makes the
        // destructor detach it.
        state_->hung = true;
        throw std::runtime_error("the program neither waited for input nor ended within " +
                                 std::to_string(state_->options.patience.count()) + " s");
    }
    // checkEnd may throw; the program's thread has ended or is waiting by now.
    lock.unlock();
    checkEnd();
}

void Harness::checkEnd() const {
    if (!state_->finished) {
        return;
    }
    if (state_->failure) {
        // Cleared before rethrowing, so the exception surfaces from only one call.
        auto failure = state_->failure;
        state_->failure = nullptr;
        std::rethrow_exception(failure);
    }
    if (state_->result.outcome == RunResult::Outcome::Fault && !state_->faultReported) {
        state_->faultReported = true;
        throw std::runtime_error(state_->result.fault);
    }
}

bool Harness::running() const {
    return state_->started && !state_->finished;
}

const RunResult& Harness::result() const {
    if (running() || !state_->started) {
        throw std::logic_error("the program has not ended");
    }
    return state_->result;
}

int Harness::exitCode() const {
    const RunResult& r = result();
    // A program that never started has no exit code; its DOS error is given instead.
    if (r.outcome == RunResult::Outcome::NotStarted) {
        throw std::runtime_error("the program did not start: DOS error " +
                                 std::to_string(dos::code(r.error)));
    }
    // An unreported fault throws here instead of returning an exit code.
    checkEnd();
    return r.exitCode;
}

std::string Harness::output() const {
    dos::LineEndConverter converter;
    const std::string& raw = state_->console.text;
    std::string text =
        converter.convert(std::span(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
    // flush adds whatever the converter still holds at the end of the text.
    return text + converter.flush();
}

const std::string& Harness::rawOutput() const {
    return state_->console.text;
}

void Harness::echoOutputToScreen(bool on) {
    state_->console.toScreen = on;
}

void Harness::requireRunning() const {
    if (!running()) {
        throw std::logic_error(state_->started ? "the program has ended"
                                               : "no program has been started");
    }
}

// Queues the action, gives the program the turn and blocks until it yields or ends.
void Harness::act(std::function<void(Machine&, Registers&)> action) {
    requireRunning();
    std::unique_lock lock(state_->mutex);
    state_->actions.push_back(std::move(action));
    state_->turn = State::Turn::Program;
    state_->changed.notify_all();
    waitForProgram(lock);
}

void Harness::press(bios::Key key, std::uint8_t modifiers) {
    // Empty when the configured keyboard, enhanced or not, has no such key.
    const auto press = bios::keyPress(key, modifiers, machine().config().enhancedKeyboard);
    if (!press) {
        throw std::invalid_argument("this keyboard has no such key");
    }
    this->press(*press);
}

void Harness::press(bios::KeyPress key) {
    act([this, key](Machine&, Registers&) { computer().keyboard().press(key); });
}

void Harness::type(std::string_view text) {
    requireRunning();
    std::unique_lock lock(state_->mutex);
    // All characters are queued under one turn; the Waiter runs one per idle, so the program runs
    // between characters.
    for (const char c : text) {
        state_->actions.push_back([this, c](Machine&, Registers&) {
            computer().keyboard().type(static_cast<std::uint8_t>(c));
        });
    }
    state_->turn = State::Turn::Program;
    state_->changed.notify_all();
    waitForProgram(lock);
}

void Harness::moveMouse(int row, int column) {
    // Without a mouse nothing happens, whereas click throws.
    act([this, row, column](Machine&, Registers&) {
        if (auto* mouse = computer().mouse()) {
            mouse->moveToCell(row, column);
        }
    });
}

void Harness::click(int row, int column, std::uint8_t buttons) {
    if (computer().mouse() == nullptr) {
        throw std::logic_error("this machine has no mouse");
    }
    // Press and release are two turns, so the program sees the buttons down before they are
    // released.
    act([this, row, column, buttons](Machine&, Registers&) {
        computer().mouse()->moveToCell(row, column);
        computer().mouse()->setButtons(buttons);
    });
    // If the program ended on the press, no idle remains to run a queued release, so it is done
    // here directly.
    if (running()) {
        act([this](Machine&, Registers&) { computer().mouse()->setButtons(0); });
    } else {
        computer().mouse()->setButtons(0); // the program ended on the press
    }
}

void Harness::advance(std::chrono::nanoseconds time) {
    act([time](Machine& m, Registers& context) { m.advanceTime(time, context); });
}

void Harness::proceed() {
    act([](Machine&, Registers&) {});
}

void Harness::preserveWork() {
    act([](Machine& m, Registers&) { m.preserveWork(); });
}

bios::TextScreen Harness::screen() const {
    return state_->computer->screen();
}

int Harness::rows() const {
    return screen().rows();
}

int Harness::columns() const {
    return screen().columns();
}

std::string Harness::text(int row, int column, int width) const {
    const bios::TextScreen s = screen();
    std::string out;
    for (int c = column; c < column + width; ++c) {
        // Characters go through code page 437 to UTF-8; width counts cells, not bytes of the
        // result.
        appendUtf8(out, kCodePage437[s.cell(row, c).character]);
    }
    return out;
}

std::string Harness::row(int row) const {
    return text(row, 0, columns());
}

std::vector<std::string> Harness::rowsText() const {
    std::vector<std::string> out;
    for (int r = 0; r < rows(); ++r) {
        out.push_back(row(r));
    }
    return out;
}

// Bounds are inclusive: top 2, bottom 4, left 10, right 19 gives three strings of ten cells.
std::vector<std::string> Harness::rectangle(int top, int left, int bottom, int right) const {
    std::vector<std::string> out;
    for (int r = top; r <= bottom; ++r) {
        out.push_back(text(r, left, right - left + 1));
    }
    return out;
}

// Rows joined by newlines, none after the last.
std::string Harness::screenText() const {
    std::string out;
    for (int r = 0; r < rows(); ++r) {
        if (r > 0) {
            out += '\n';
        }
        out += row(r);
    }
    return out;
}

bool Harness::shows(std::string_view text) const {
    // Searched row by row, so text broken across two rows is not found.
    for (int r = 0; r < rows(); ++r) {
        if (row(r).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::uint8_t Harness::character(int row, int column) const {
    return screen().cell(row, column).character;
}

std::uint8_t Harness::attribute(int row, int column) const {
    return screen().cell(row, column).attribute;
}

bios::TextScreen::Cursor Harness::cursor() const {
    return screen().cursor();
}

} // namespace platform::host
