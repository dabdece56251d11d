// The command processor's handlers of Ctrl-C (INT 23h) and critical errors (INT 24h), and how
// it asks its questions at the console.

#include <array>
#include <chrono>

#include "platform/bios/data_area.h"
#include "platform/command/device_bits.h"
#include "platform/command/processor.h"
#include "platform/command/text.h"
#include "platform/dos_interface/layout.h"

namespace platform::command {

namespace {

constexpr std::uint16_t kBreakStub = DosCalls::kStubs;
constexpr std::uint16_t kCriticalErrorStub = DosCalls::kStubs + DosCalls::kStubSpacing;

constexpr std::array<std::string_view, 13> kCriticalErrors = {
    "Write protect error", "Invalid unit",
    "Not ready",           "Invalid device request",
    "Data error",          "Invalid device request parameters",
    "Seek error",          "Invalid media type",
    "Sector not found",    "Printer out of paper error",
    "Write fault error",   "Read fault error",
    "General failure",
};

// What AH says of a critical error, and the answers AL gives back.
namespace critical {
constexpr std::uint8_t kWriting = 0x01;
constexpr std::uint8_t kFailAllowed = 0x08;
constexpr std::uint8_t kRetryAllowed = 0x10;
constexpr std::uint8_t kIgnoreAllowed = 0x20;
constexpr std::uint8_t kNotADisk = 0x80;
constexpr std::uint16_t kDeviceName = 0x0A; // in the device header BP:SI points at

constexpr std::uint8_t kIgnore = 0;
constexpr std::uint8_t kRetry = 1;
constexpr std::uint8_t kAbort = 2;
constexpr std::uint8_t kFail = 3;
constexpr std::uint8_t kNoAnswer = 0xFF;
} // namespace critical

// "Not ready reading drive A", from the registers INT 24h gets.
std::string criticalErrorText(const Memory& memory, const Registers& r) {
    const std::uint8_t how = r.ah();
    const std::uint8_t code = static_cast<std::uint8_t>(r.di & 0xFF);
    std::string text(code < kCriticalErrors.size() ? kCriticalErrors[code] : "General failure");
    const bool writing = (how & critical::kWriting) != 0;
    if ((how & critical::kNotADisk) == 0) {
        text += writing ? " writing drive " : " reading drive ";
        text.push_back(static_cast<char>('A' + r.al()));
    } else {
        const FarPtr header{r.bp, r.si};
        text += writing ? " writing device " : " reading device ";
        text += trimRight(dos::readAsciiz(memory, header + critical::kDeviceName, 8));
    }
    return text;
}

// The answer a key gives, of those the error allows.
std::uint8_t criticalAnswer(char key, std::uint8_t how) {
    if (key == 'A') {
        return critical::kAbort;
    }
    if (key == 'R' && (how & critical::kRetryAllowed) != 0) {
        return critical::kRetry;
    }
    if (key == 'I' && (how & critical::kIgnoreAllowed) != 0) {
        return critical::kIgnore;
    }
    if (key == 'F' && (how & critical::kFailAllowed) != 0) {
        return critical::kFail;
    }
    return critical::kNoAnswer;
}

std::string criticalChoices(std::uint8_t how) {
    std::string choices = "Abort";
    if ((how & critical::kRetryAllowed) != 0) {
        choices += ", Retry";
    }
    if ((how & critical::kIgnoreAllowed) != 0) {
        choices += ", Ignore";
    }
    if ((how & critical::kFailAllowed) != 0) {
        choices += ", Fail";
    }
    return choices + "?";
}

} // namespace

void CommandProcessor::installHandlers() {
    Machine& m = dos_.machine();
    const auto breakRoutine = m.addRoutine(
        "COMMAND.COM Ctrl-C", [this](Machine&, Registers& r) { breakHandler(r); },
        Return::IretResultFlags, 0, dos_.psp());
    const auto errorRoutine = m.addRoutine(
        "COMMAND.COM critical error", [this](Machine&, Registers& r) { criticalErrorHandler(r); },
        Return::Iret, 0, dos_.psp());
    m.placeStub(dos_.at(kBreakStub), breakRoutine);
    m.placeStub(dos_.at(kCriticalErrorStub), errorRoutine);
    dos_.setVector(0x23, dos_.at(kBreakStub));
    dos_.setVector(0x24, dos_.at(kCriticalErrorStub));
}

void CommandProcessor::breakHandler(Registers& r) {
    if (dos_.currentPsp() == dos_.psp()) {
        throw Interrupted{};
    }
    // A program started from here: it ends, as DOS ends programs on Ctrl-C; a batch file asks.
    if (batches_.running()) {
        askTerminateBatch();
    }
    r.setCarry(true);
}

void CommandProcessor::criticalErrorHandler(Registers& r) {
    const std::uint8_t how = r.ah();
    // Only the console functions may be used here: character by character through 02h.
    auto say = [&](std::string_view s) {
        for (const char c : s) {
            Registers r = dos_.request(0x0200);
            r.setDl(static_cast<std::uint8_t>(c));
            dos_.call(r);
        }
    };
    say("\r\n" + criticalErrorText(dos_.memory(), r) + "\r\n");
    std::uint8_t answer = critical::kNoAnswer;
    while (answer == critical::kNoAnswer) {
        say(criticalChoices(how));
        const char key = static_cast<char>(dos::upperCase(dos_.call(0x0700).al()));
        answer = criticalAnswer(key, how);
        say(answer == critical::kNoAnswer ? std::string("\r\n") : std::string(1, key) + "\r\n");
    }
    // Abort would end the command processor itself: it ends the command instead.
    if (answer == critical::kAbort && dos_.currentPsp() == dos_.psp()) {
        output_.abortCommand();
        answer = critical::kFail;
    }
    r.setAl(answer);
}

bool CommandProcessor::keyWaiting() {
    const bios::BiosDataReader bda(dos_.memory());
    return bda.get(bios::bda::keyBufferHead) != bda.get(bios::bda::keyBufferTail);
}

void CommandProcessor::askTerminateBatch() {
    while (true) {
        dos_.write(handle::kError, "Terminate batch job (Y/N)?");
        const char key = static_cast<char>(dos::upperCase(consoleKey()));
        if (key == 'Y' || key == 'N') {
            dos_.write(handle::kError, std::string(1, key) + "\r\n");
            if (key == 'Y') {
                batches_.requestEnd();
            }
            return;
        }
        dos_.write(handle::kError, "\r\n");
    }
}

bool CommandProcessor::standardInputIsConsole() {
    const Result<> info = dos_.deviceInformation(handle::kInput);
    return !info || device_bits::leadsTo(info.value, device_bits::kConsoleIn);
}

bool CommandProcessor::standardInputEnded() {
    if (standardInputIsConsole()) {
        return false;
    }
    Registers request = dos_.request(0x4406);
    request.bx = handle::kInput;
    const Registers status = dos_.call(request);
    return !status.carry() && status.al() == 0x00;
}

std::uint8_t CommandProcessor::consoleKey() {
    auto key = [&] { return dos_.call(0x0700).al(); };
    if (standardInputIsConsole()) {
        return key();
    }
    const Result<> console = dos_.open("CON", 0);
    const Result<> saved = dos_.duplicate(handle::kInput);
    if (!console || !saved) {
        for (const Result<>& r : {console, saved}) {
            if (r) {
                dos_.close(r.value);
            }
        }
        return key();
    }
    dos_.forceDuplicate(console.value, handle::kInput);
    const std::uint8_t k = key();
    dos_.forceDuplicate(saved.value, handle::kInput);
    dos_.close(saved.value);
    dos_.close(console.value);
    return k;
}

// Run with /C, we may be ending only for our screen to be replaced at once (the pop-up puts the
// program's screen back): the errors we showed stay until a key, or for a few seconds. Keys are
// looked for in the BIOS's buffer, so that the wait is one for time alone.
void CommandProcessor::holdErrorsOnScreen() {
    constexpr auto kHold = std::chrono::seconds(5);
    constexpr auto kStep = std::chrono::milliseconds(55);
    Machine& machine = process_.machine();
    auto takeKey = [&] {
        Registers r = process_.registers();
        r.ax = 0x0000;
        machine.interrupt(0x16, r);
    };
    // Keys typed before the message came are no answer to it.
    while (keyWaiting()) {
        takeKey();
    }
    for (auto waited = std::chrono::milliseconds(0); waited < kHold; waited += kStep) {
        Registers r = process_.registers();
        machine.idle(r, Wait{Wait::Kind::Time, kStep});
        if (keyWaiting()) {
            takeKey();
            return;
        }
    }
}

} // namespace platform::command
