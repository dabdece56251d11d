#include "platform/command/processor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/bios/data_area.h"
#include "platform/command/command.h"
#include "platform/command/text.h"

namespace platform::command {

namespace {

constexpr std::uint16_t kBreakStub = DosCalls::kStubs;
constexpr std::uint16_t kCriticalErrorStub = DosCalls::kStubs + 8;
constexpr std::uint16_t kMinimumEnvironment = 160;
constexpr std::uint16_t kMaximumEnvironment = 32768;
// Room a secondary command processor keeps for new variables beyond what it inherits.
constexpr std::uint16_t kEnvironmentSlack = 128;

constexpr std::array<std::string_view, 13> kCriticalErrors = {
    "Write protect error", "Invalid unit",
    "Not ready",           "Invalid device request",
    "Data error",          "Invalid device request parameters",
    "Seek error",          "Invalid media type",
    "Sector not found",    "Printer out of paper error",
    "Write fault error",   "Read fault error",
    "General failure",
};

} // namespace

dos::Program commandProcessor() {
    dos::Program program;
    program.entry = runCommandProcessor;
    program.imageParagraphs = DosCalls::kImageParagraphs;
    program.stackBytes = DosCalls::kStackBytes;
    // It keeps only its own image: the programs it starts get the rest.
    program.maxExtraParagraphs = 0;
    return program;
}

int runCommandProcessor(dos::Process& process) {
    CommandProcessor processor(process);
    return processor.run();
}

CommandProcessor::CommandProcessor(dos::Process& process) : process_(process), dos_(process) {}

int CommandProcessor::run() {
    dos::Psp psp(dos_.memory(), dos_.psp());
    originalParent_ = psp.parent();
    // The innermost command processor is its own parent: that is how programs recognise it.
    // DOS needs the real parent back when the command processor ends, however it ends.
    psp.setParent(dos_.psp());
    struct RestoreParent {
        dos::Psp psp;
        std::uint16_t parent;
        ~RestoreParent() { psp.setParent(parent); }
    } restoreParent{psp, originalParent_};

    parseOptions(process_.commandTail());
    installHandlers();
    setUpEnvironment();
    if (permanent_) {
        const std::string autoexec =
            std::string(1, static_cast<char>('A' + dos_.currentDrive())) + ":\\AUTOEXEC.BAT";
        if (const Result a = dos_.attributes(autoexec); a && (a.value & 0x18) == 0) {
            startBatch(autoexec, autoexec, "", false);
        }
    }
    while (!exit_) {
        step();
    }
    if (exitWhenDone_ && errorOnScreen_) {
        holdErrorsOnScreen();
    }
    return errorLevel_;
}

void CommandProcessor::parseOptions(std::string_view tail) {
    std::size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && isBlank(tail[i])) {
            ++i;
        }
        if (i >= tail.size()) {
            break;
        }
        std::size_t end = i;
        while (end < tail.size() && !isBlank(tail[end])) {
            ++end;
        }
        // A word may hold several switches ("/P/E:512").
        const std::string word = upperCase(tail.substr(i, end - i));
        std::size_t slash = word.find('/');
        while (slash != std::string::npos) {
            const std::size_t next = word.find('/', slash + 1);
            const std::string option = word.substr(slash + 1, next - slash - 1);
            if (!option.empty() && option[0] == 'C') {
                // The rest of the tail, as it was typed, is the command.
                const std::size_t at = i + slash + 2;
                singleCommand_ = std::string(trimLeft(tail.substr(std::min(at, tail.size()))));
                return;
            }
            if (option == "P") {
                permanent_ = true;
            } else if (option.size() > 2 && option.substr(0, 2) == "E:") {
                const unsigned long bytes = std::strtoul(option.c_str() + 2, nullptr, 10);
                environmentBytes_ = static_cast<std::uint16_t>(
                    std::clamp<unsigned long>(bytes, kMinimumEnvironment, kMaximumEnvironment));
            }
            slash = next;
        }
        i = end;
    }
}

void CommandProcessor::installHandlers() {
    Machine& m = dos_.machine();
    defaultBreak_ = dos_.call(0x3523).esbx();
    const auto breakRoutine = m.addRoutine(
        "COMMAND.COM Ctrl-C", [this](Machine& mm, Registers& r) { breakHandler(mm, r); },
        Return::IretResultFlags, 0, dos_.psp());
    const auto errorRoutine = m.addRoutine(
        "COMMAND.COM critical error", [this](Machine&, Registers& r) { criticalErrorHandler(r); },
        Return::Iret, 0, dos_.psp());
    m.placeStub(dos_.at(kBreakStub), breakRoutine);
    m.placeStub(dos_.at(kCriticalErrorStub), errorRoutine);
    for (const auto& [vector, offset] :
         {std::pair{0x23, kBreakStub}, std::pair{0x24, kCriticalErrorStub}}) {
        const std::uint16_t stubOffset = offset;
        dos_.call(static_cast<std::uint16_t>(0x2500 | vector), [&](Registers& r) {
            r.ds = dos_.at(stubOffset).segment;
            r.dx = stubOffset;
        });
    }
}

void CommandProcessor::setUpEnvironment() {
    Memory& m = dos_.memory();
    dos::Psp psp(m, dos_.psp());
    const std::uint16_t inherited = psp.environment();
    std::size_t used = 1;
    if (inherited != 0) {
        std::string strings = dos::environmentStrings(m, inherited);
        std::size_t start = 0;
        while (start < strings.size()) {
            const std::size_t end = strings.find('\0', start);
            const std::string entry = strings.substr(start, end - start);
            if (!entry.empty()) {
                environment_.push_back(entry);
                used += entry.size() + 1;
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    // A block of its own, of the size asked for, with room to spare beyond what it inherits.
    const std::size_t wanted = std::min<std::size_t>(
        std::max<std::size_t>(environmentBytes_, used + kEnvironmentSlack), kMaximumEnvironment);
    const auto paragraphs =
        static_cast<std::uint16_t>(paragraphsFor(static_cast<std::uint32_t>(wanted)));
    const Registers block = dos_.call(0x4800, [&](Registers& r) { r.bx = paragraphs; });
    if (block.carry()) {
        environmentSegment_ = inherited;
        environmentCapacity_ = static_cast<std::uint16_t>(used);
        return;
    }
    environmentSegment_ = block.ax;
    environmentCapacity_ = static_cast<std::uint16_t>(paragraphs * 16u);
    psp.setEnvironment(environmentSegment_);
    writeEnvironment();
    if (inherited != 0) {
        dos_.call(0x4900, [&](Registers& r) { r.es = inherited; });
    }
}

void CommandProcessor::breakHandler(Machine&, Registers& r) {
    if (dos_.call(0x5100).bx == dos_.psp()) {
        throw Interrupted{};
    }
    // A program started from here: it ends, as DOS ends programs on Ctrl-C; a batch file asks.
    if (!batches_.empty()) {
        askTerminateBatch();
    }
    r.setCarry(true);
}

void CommandProcessor::criticalErrorHandler(Registers& r) {
    const std::uint8_t how = r.ah();
    const std::uint8_t code = static_cast<std::uint8_t>(r.di & 0xFF);
    std::string text(code < kCriticalErrors.size() ? kCriticalErrors[code] : "General failure");
    const bool writing = (how & 0x01) != 0;
    if ((how & 0x80) == 0) {
        text += writing ? " writing drive " : " reading drive ";
        text.push_back(static_cast<char>('A' + r.al()));
    } else {
        const FarPtr header{r.bp, r.si};
        text += writing ? " writing device " : " reading device ";
        text += trimRight(dos::readAsciiz(dos_.memory(), header + 0x0A, 8));
    }
    std::string choices = "Abort";
    if ((how & 0x10) != 0) {
        choices += ", Retry";
    }
    if ((how & 0x20) != 0) {
        choices += ", Ignore";
    }
    if ((how & 0x08) != 0) {
        choices += ", Fail";
    }
    // Only the console functions may be used here: character by character through 02h.
    auto say = [&](std::string_view s) {
        for (const char c : s) {
            dos_.call(0x0200, [&](Registers& x) { x.setDl(static_cast<std::uint8_t>(c)); });
        }
    };
    say("\r\n" + text + "\r\n");
    std::uint8_t answer = 0xFF;
    while (answer == 0xFF) {
        say(choices + "?");
        const char key = static_cast<char>(dos::upperCase(dos_.call(0x0700).al()));
        if (key == 'A') {
            answer = 2;
        } else if (key == 'R' && (how & 0x10) != 0) {
            answer = 1;
        } else if (key == 'I' && (how & 0x20) != 0) {
            answer = 0;
        } else if (key == 'F' && (how & 0x08) != 0) {
            answer = 3;
        }
        say(answer == 0xFF ? std::string("\r\n") : std::string(1, key) + "\r\n");
    }
    // Abort would end the command processor itself: it ends the command instead.
    if (answer == 2 && dos_.call(0x5100).bx == dos_.psp()) {
        abortCommand_ = true;
        answer = 3;
    }
    r.setAl(answer);
}

// --- the loop ---

void CommandProcessor::step() {
    try {
        std::string line;
        bool fromBatch = false;
        if (!batches_.empty()) {
            // A Ctrl-C or Ctrl-Break typed meanwhile stops here. Only a key in the BIOS's
            // buffer is worth asking DOS about: asking with none is a poll, time given away.
            const Memory& m = dos_.memory();
            if (m.read16(FarPtr{0x0040, 0x001A}) != m.read16(FarPtr{0x0040, 0x001C})) {
                dos_.call(0x0B00);
            }
            const auto next = nextBatchLine();
            if (!next) {
                return;
            }
            line = *next;
            fromBatch = true;
        } else if (singleCommand_) {
            line = *singleCommand_;
            singleCommand_.reset();
            exitWhenDone_ = true;
        } else if (exitWhenDone_) {
            exit_ = true;
            return;
        } else {
            if (echo_) {
                if (echoedBatchLine_) {
                    printLine();
                }
                print(prompt());
            }
            echoedBatchLine_ = false;
            if (standardInputEnded()) {
                // Commands came from a file and it has no more: a permanent shell goes on at
                // the console, another one ends as at EXIT.
                if (!permanent_) {
                    exit_ = true;
                    return;
                }
                if (const Result console = dos_.open("CON", 2)) {
                    dos_.forceDuplicate(console.value, handle::kInput);
                    dos_.close(console.value);
                }
            }
            line = dos_.readLine();
            print("\r\n");
        }
        executeLine(line, fromBatch);
    } catch (const Interrupted&) {
        interrupted();
    }
    if (terminateBatch_) {
        terminateBatch_ = false;
        endBatches();
    }
    abortCommand_ = false;
}

void CommandProcessor::interrupted() {
    undoRedirections();
    inFor_ = false;
    if (!batches_.empty()) {
        askTerminateBatch();
    }
}

bool CommandProcessor::standardInputIsConsole() {
    constexpr std::uint16_t kConsole = dos::device_info::kDevice | dos::device_info::kConsoleInput;
    const Result info = dos_.deviceInformation(handle::kInput);
    return !info || (info.value & kConsole) == kConsole;
}

bool CommandProcessor::standardInputEnded() {
    if (standardInputIsConsole()) {
        return false;
    }
    const Registers status = dos_.call(0x4406, [](Registers& r) { r.bx = handle::kInput; });
    return !status.carry() && status.al() == 0x00;
}

std::uint8_t CommandProcessor::consoleKey() {
    auto key = [&] { return dos_.call(0x0700).al(); };
    if (standardInputIsConsole()) {
        return key();
    }
    const Result console = dos_.open("CON", 0);
    const Result saved = dos_.duplicate(handle::kInput);
    if (!console || !saved) {
        for (const Result& r : {console, saved}) {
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

void CommandProcessor::askTerminateBatch() {
    while (true) {
        dos_.write(handle::kError, "Terminate batch job (Y/N)?");
        const char key = static_cast<char>(dos::upperCase(consoleKey()));
        if (key == 'Y' || key == 'N') {
            dos_.write(handle::kError, std::string(1, key) + "\r\n");
            terminateBatch_ = terminateBatch_ || key == 'Y';
            return;
        }
        dos_.write(handle::kError, "\r\n");
    }
}

void CommandProcessor::executeLine(std::string line, bool fromBatch) {
    std::string_view text = trimLeft(line);
    if (fromBatch) {
        if (!text.empty() && text.front() == ':') {
            return; // a label
        }
        const bool quiet = !text.empty() && text.front() == '@';
        if (quiet) {
            text = trimLeft(text.substr(1));
        }
        if (echo_ && !quiet && !text.empty()) {
            printLine();
            print(prompt());
            printLine(text);
            echoedBatchLine_ = true;
        }
    } else if (!text.empty() && text.front() == '@') {
        text = trimLeft(text.substr(1));
    }
    if (text.empty()) {
        return;
    }
    if (text.find('|') != std::string_view::npos) {
        std::vector<std::string> stages;
        std::size_t start = 0;
        while (true) {
            const std::size_t bar = text.find('|', start);
            stages.emplace_back(trim(text.substr(start, bar - start)));
            if (bar == std::string_view::npos) {
                break;
            }
            start = bar + 1;
        }
        if (std::any_of(stages.begin(), stages.end(), [](const auto& s) { return s.empty(); })) {
            error("Syntax error");
            return;
        }
        executePipeline(stages);
        return;
    }
    executeRedirected(text);
}

void CommandProcessor::executePipeline(const std::vector<std::string>& stages) {
    std::string directory = variable("TEMP");
    if (directory.empty()) {
        directory = std::string(1, static_cast<char>('A' + dos_.currentDrive())) + ":\\";
    } else if (directory.back() != '\\' && directory.back() != ':') {
        directory += '\\';
    }
    const std::array<std::string, 2> temporary = {directory + "%PIPE1.$$$",
                                                  directory + "%PIPE2.$$$"};
    std::string previous;
    try {
        for (std::size_t i = 0; i < stages.size(); ++i) {
            std::string command = stages[i];
            std::string next;
            if (!previous.empty()) {
                command += "<" + previous;
            }
            if (i + 1 < stages.size()) {
                next = temporary[i % 2];
                command += ">" + next;
            }
            executeRedirected(command);
            if (!previous.empty()) {
                dos_.remove(previous);
            }
            previous = next;
        }
    } catch (const Interrupted&) {
        for (const auto& t : temporary) {
            dos_.remove(t);
        }
        throw;
    }
}

void CommandProcessor::executeRedirected(std::string_view line) {
    std::string command;
    struct Target {
        std::uint16_t handle;
        std::string name;
        bool append;
    };
    std::vector<Target> targets;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c != '<' && c != '>') {
            command.push_back(c);
            continue;
        }
        Target t{
            static_cast<std::uint16_t>(c == '<' ? handle::kInput : handle::kOutput), {}, false};
        if (c == '>' && i + 1 < line.size() && line[i + 1] == '>') {
            t.append = true;
            ++i;
        }
        ++i;
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        while (i < line.size() && !isBlank(line[i]) && line[i] != '<' && line[i] != '>') {
            t.name.push_back(line[i++]);
        }
        --i;
        if (t.name.empty()) {
            error("Syntax error");
            return;
        }
        targets.push_back(std::move(t));
    }
    for (const auto& t : targets) {
        if (!redirect(t.handle, t.name, t.append)) {
            undoRedirections();
            return;
        }
    }
    executeCommand(command);
    undoRedirections();
}

bool CommandProcessor::redirect(std::uint16_t h, const std::string& name, bool append) {
    Result file = h == handle::kInput ? dos_.open(name, 0)
                  : append            ? dos_.open(name, 1)
                                      : dos_.create(name);
    if (h == handle::kInput && !file) {
        error("File not found");
        return false;
    }
    if (append && file) {
        dos_.seek(file.value, 2, 0, nullptr);
    } else if (append) {
        file = dos_.create(name);
    }
    if (!file) {
        error("File creation error");
        return false;
    }
    const Result saved = dos_.duplicate(h);
    dos_.forceDuplicate(file.value, h);
    redirections_.push_back({h, saved.value, file.value});
    return true;
}

void CommandProcessor::undoRedirections() {
    while (!redirections_.empty()) {
        const Redirection r = redirections_.back();
        redirections_.pop_back();
        dos_.forceDuplicate(r.saved, r.handle);
        dos_.close(r.saved);
        dos_.close(r.file);
    }
}

const CommandProcessor::InternalCommand*
CommandProcessor::internalCommand(std::string_view name) const {
    for (const auto& c : internalCommands()) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

void CommandProcessor::executeCommand(std::string_view line, bool call) {
    std::string_view text = trimDelimiters(line);
    if (text.empty()) {
        return;
    }
    const std::size_t end = std::min(text.find_first_of(" \t,;=/"), text.size());
    const std::string word(text.substr(0, end));
    const std::string_view rest = text.substr(end);

    // A drive letter and a colon: that drive becomes current.
    if (word.size() == 2 && word[1] == ':' && trimDelimiters(rest).empty()) {
        const char letter = dos::upperCase(word[0]);
        if (letter >= 'A' && letter <= 'Z') {
            dos_.selectDrive(static_cast<std::uint8_t>(letter - 'A'));
            if (dos_.currentDrive() != letter - 'A') {
                error("Invalid drive");
            }
            return;
        }
    }
    // Internal commands end at a path or extension character too: "CD\", "ECHO.", "CD..".
    const std::size_t nameEnd = std::min(word.find_first_of(".\\+:\"["), word.size());
    const std::string name = upperCase(word.substr(0, nameEnd));
    if (nameEnd == word.size() || word[nameEnd] != ':') {
        if (const InternalCommand* c = internalCommand(name)) {
            (this->*(c->run))(text.substr(nameEnd));
            return;
        }
    }
    runProgram(word, rest, call);
}

void CommandProcessor::runProgram(const std::string& word, std::string_view tail, bool call) {
    const auto program = findProgram(word);
    if (!program) {
        error("Bad command or file name");
        return;
    }
    if (program->size() > 4 && program->substr(program->size() - 4) == ".BAT") {
        startBatch(*program, word, tail, call);
        return;
    }
    const Result r = dos_.exec(*program, tail.substr(0, 126));
    if (!r) {
        switch (r.error) {
        case code(dos::DosError::NotEnoughMemory):
        case code(dos::DosError::ArenaTrashed):
            error("Program too big to fit in memory");
            break;
        case code(dos::DosError::BadFormat):
            error("Error in EXE file");
            break;
        case code(dos::DosError::AccessDenied):
            error("Access denied");
            break;
        default:
            error("Bad command or file name");
            break;
        }
        return;
    }
    errorLevel_ = static_cast<std::uint8_t>(dos_.returnCode() & 0xFF);
}

std::optional<std::string> CommandProcessor::findProgram(const std::string& word) {
    const std::string directory = directoryPart(word);
    const std::string base = upperCase(word.substr(directory.size()));
    if (base.empty() || hasWildcards(base)) {
        return std::nullopt;
    }
    std::vector<std::string> extensions;
    const std::size_t dot = base.find('.');
    if (dot == std::string::npos) {
        extensions = {".COM", ".EXE", ".BAT", ""};
    } else {
        const std::string extension = base.substr(dot);
        if (extension != ".COM" && extension != ".EXE" && extension != ".BAT") {
            return std::nullopt;
        }
        extensions = {""};
    }
    std::vector<std::string> directories{directory};
    if (directory.empty()) {
        for (const auto& d : searchPath()) {
            directories.push_back(d);
        }
    }
    for (const auto& d : directories) {
        for (const auto& e : extensions) {
            const std::string candidate = d + base + e;
            if (programExists(candidate)) {
                return candidate;
            }
        }
    }
    // A host program of the tool set's own comes last: the user's files of the name win.
    if (directory.empty() && dot == std::string::npos &&
        process_.dos().programs().findHost(base) != nullptr) {
        return base;
    }
    return std::nullopt;
}

bool CommandProcessor::programExists(const std::string& candidate) {
    const std::string file = candidate.substr(directoryPart(candidate).size());
    const std::size_t dot = file.find('.');
    const std::string extension = dot == std::string::npos ? "" : file.substr(dot);
    // A registered program is there in every directory, as EXEC finds it.
    if ((extension == ".COM" || extension == ".EXE") &&
        process_.dos().programs().find(file) != nullptr) {
        return true;
    }
    const Result a = dos_.attributes(candidate);
    return a && (a.value & 0x18) == 0;
}

std::vector<std::string> CommandProcessor::searchPath() const {
    std::vector<std::string> out;
    const std::string path = variable("PATH"); // split's pieces point into it
    for (const auto& d : split(path, ";")) {
        std::string entry(trim(d));
        if (entry.empty()) {
            continue;
        }
        if (entry.back() != '\\' && entry.back() != ':') {
            entry += '\\';
        }
        out.push_back(upperCase(entry));
    }
    return out;
}

// --- output ---

void CommandProcessor::print(std::string_view text) {
    dos_.write(handle::kOutput, text);
}

void CommandProcessor::printLine(std::string_view text) {
    dos_.write(handle::kOutput, std::string(text) + "\r\n");
}

void CommandProcessor::error(std::string_view message) {
    if (!abortCommand_) {
        dos_.write(handle::kError, std::string(message) + "\r\n");
        constexpr std::uint16_t kConsole =
            dos::device_info::kDevice | dos::device_info::kConsoleOutput;
        const Result info = dos_.deviceInformation(handle::kError);
        errorOnScreen_ = errorOnScreen_ || (info && (info.value & kConsole) == kConsole);
    }
}

// Run with /C, we may be ending only for our screen to be replaced at once (the pop-up puts the
// program's screen back): the errors we showed stay until a key, or for a few seconds. Keys are
// looked for in the BIOS's buffer, so that the wait is one for time alone.
void CommandProcessor::holdErrorsOnScreen() {
    constexpr auto kHold = std::chrono::seconds(5);
    constexpr auto kStep = std::chrono::milliseconds(55);
    Machine& machine = process_.machine();
    auto keyWaiting = [&] {
        const bios::BiosDataReader bda(machine.memory());
        return bda.get(bios::bda::keyBufferHead) != bda.get(bios::bda::keyBufferTail);
    };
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

std::string CommandProcessor::currentDirectoryText(std::uint8_t drive) {
    const std::uint8_t number =
        drive == 0 ? static_cast<std::uint8_t>(dos_.currentDrive() + 1) : drive;
    const auto directory = dos_.currentDirectory(number);
    return std::string(1, static_cast<char>('A' + number - 1)) + ":\\" + directory.value_or("");
}

std::string CommandProcessor::dateText() {
    static constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                              "Thu", "Fri", "Sat"};
    const Registers r = dos_.call(0x2A00);
    char text[24];
    std::snprintf(text, sizeof text, "%s %02u-%02u-%04u", kDays[r.al() % 7].data(), r.dh(), r.dl(),
                  r.cx);
    return text;
}

std::string CommandProcessor::timeText(bool hundredths) {
    const Registers r = dos_.call(0x2C00);
    char text[24];
    if (hundredths) {
        std::snprintf(text, sizeof text, "%2u:%02u:%02u.%02u", r.ch(), r.cl(), r.dh(), r.dl());
    } else {
        const unsigned hour = r.ch() % 12 == 0 ? 12u : r.ch() % 12u;
        std::snprintf(text, sizeof text, "%2u:%02u:%02u.%02u%c", hour, r.cl(), r.dh(), r.dl(),
                      r.ch() < 12 ? 'a' : 'p');
    }
    return text;
}

std::string CommandProcessor::prompt() {
    std::string format = variable("PROMPT");
    if (format.empty()) {
        format = "$P$G";
    }
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '$' || i + 1 >= format.size()) {
            out.push_back(format[i]);
            continue;
        }
        switch (dos::upperCase(format[++i])) {
        case 'P':
            out += currentDirectoryText();
            break;
        case 'N':
            out.push_back(static_cast<char>('A' + dos_.currentDrive()));
            break;
        case 'G':
            out.push_back('>');
            break;
        case 'L':
            out.push_back('<');
            break;
        case 'B':
            out.push_back('|');
            break;
        case 'Q':
            out.push_back('=');
            break;
        case '$':
            out.push_back('$');
            break;
        case 'T':
            out += timeText(true);
            break;
        case 'D':
            out += dateText();
            break;
        case 'V':
            out += versionText();
            break;
        case '_':
            out += "\r\n";
            break;
        case 'E':
            out.push_back('\x1B');
            break;
        case 'H':
            out.push_back('\b');
            break;
        default:
            break;
        }
    }
    return out;
}

void CommandProcessor::pause() {
    print("Press any key to continue . . .");
    if (dos_.readKey() == 0) {
        dos_.readKey(); // the scan code of an extended key
    }
    printLine();
}

// --- environment ---

std::string CommandProcessor::variable(std::string_view name) const {
    const std::string key = upperCase(name) + "=";
    for (const auto& e : environment_) {
        if (e.compare(0, key.size(), key) == 0) {
            return e.substr(key.size());
        }
    }
    return {};
}

bool CommandProcessor::setVariable(std::string_view name, std::string_view value) {
    const std::string key = upperCase(name);
    std::vector<std::string> changed;
    bool replaced = false;
    for (const auto& e : environment_) {
        if (e.compare(0, key.size() + 1, key + "=") == 0) {
            if (!value.empty() && !replaced) {
                changed.push_back(key + "=" + std::string(value));
            }
            replaced = true;
        } else {
            changed.push_back(e);
        }
    }
    if (!replaced && !value.empty()) {
        changed.push_back(key + "=" + std::string(value));
    }
    std::size_t bytes = 1;
    for (const auto& e : changed) {
        bytes += e.size() + 1;
    }
    if (bytes > environmentCapacity_) {
        error("Out of environment space");
        return false;
    }
    environment_ = std::move(changed);
    writeEnvironment();
    return true;
}

void CommandProcessor::writeEnvironment() {
    Memory& m = dos_.memory();
    std::uint16_t offset = 0;
    for (const auto& e : environment_) {
        dos::writeAsciiz(m, FarPtr{environmentSegment_, offset}, e);
        offset = static_cast<std::uint16_t>(offset + e.size() + 1);
    }
    m.write8(FarPtr{environmentSegment_, offset}, 0);
    if (offset == 0) {
        m.write8(FarPtr{environmentSegment_, 1}, 0);
    }
}

// --- file names ---

bool CommandProcessor::hasWildcards(std::string_view name) const {
    return name.find_first_of("*?") != std::string_view::npos;
}

std::string CommandProcessor::directoryPart(std::string_view name) {
    const std::size_t slash = name.find_last_of("\\/:");
    return slash == std::string_view::npos ? std::string{} : std::string(name.substr(0, slash + 1));
}

bool CommandProcessor::isDirectory(const std::string& name) {
    if (name.size() >= 2 && name.back() == ':') {
        return true;
    }
    if (!name.empty() && (name.back() == '\\' || name.back() == '/')) {
        return true;
    }
    const Result a = dos_.attributes(name);
    if (a) {
        return (a.value & 0x10) != 0;
    }
    // A root has no attributes, and ".." or "." may lead to one.
    const auto canonical = dos_.trueName(name);
    return canonical && canonical->size() == 3 && canonical->ends_with(":\\");
}

bool CommandProcessor::isDevice(const std::string& name) {
    const Result opened = dos_.open(name, 0);
    if (!opened) {
        return false;
    }
    const Result info = dos_.deviceInformation(opened.value);
    dos_.close(opened.value);
    return info && (info.value & dos::device_info::kDevice) != 0;
}

std::vector<Found> CommandProcessor::matches(const std::string& pattern, std::uint8_t attributes) {
    return dos_.find(pattern, attributes, nullptr);
}

std::vector<std::string> CommandProcessor::namesMatching(const std::string& pattern) {
    const std::string directory = directoryPart(pattern);
    std::vector<std::string> names;
    for (const auto& f : matches(pattern, 0)) {
        names.push_back(directory + f.name);
    }
    return names;
}

} // namespace platform::command
