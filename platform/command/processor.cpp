#include "platform/command/processor.h"

#include <algorithm>
#include <array>

#include "platform/command/command.h"
#include "platform/command/names.h"
#include "platform/command/text.h"
#include "platform/command/texts.h"
#include "platform/dos_interface/layout.h"

namespace platform::command {

namespace {

bool isBatchFile(std::string_view name) {
    return name.ends_with(".BAT");
}

// The names a command word may mean, in the order DOS programs are looked for: in the
// directory it gives, or in the current directory and then along PATH; each as NAME.COM,
// NAME.EXE, NAME.BAT and a host file NAME, unless the word has an extension of its own.
std::vector<std::string> programCandidates(const std::string& word,
                                           const std::vector<std::string>& searchPath) {
    const std::string directory = directoryPart(word);
    const std::string base = fileNamePart(word);
    if (base.empty() || hasWildcards(base)) {
        return {};
    }
    std::vector<std::string> extensions = {".COM", ".EXE", ".BAT", ""};
    if (const std::size_t dot = base.find('.'); dot != std::string::npos) {
        const std::string extension = base.substr(dot);
        if (extension != ".COM" && extension != ".EXE" && extension != ".BAT") {
            return {};
        }
        extensions = {""};
    }
    std::vector<std::string> directories{directory};
    if (directory.empty()) {
        directories.insert(directories.end(), searchPath.begin(), searchPath.end());
    }
    std::vector<std::string> candidates;
    for (const auto& d : directories) {
        for (const auto& e : extensions) {
            candidates.push_back(d + base + e);
        }
    }
    return candidates;
}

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

CommandProcessor::CommandProcessor(dos::Process& process)
    : process_(process), dos_(process), output_(dos_), environment_(dos_),
      batches_(dos_, output_, environment_, echo_), redirections_(dos_, output_),
      internal_({*this, dos_, output_, environment_, batches_, echo_}) {}

int CommandProcessor::run() {
    dos::Psp psp(dos_.memory(), dos_.psp());
    // The innermost command processor is its own parent: that is how programs recognise it.
    // DOS needs the real parent back when the command processor ends, however it ends.
    struct RestoreParent {
        dos::Psp psp;
        std::uint16_t parent;
        ~RestoreParent() { psp.setParent(parent); }
    } restoreParent{psp, psp.parent()};
    psp.setParent(dos_.psp());

    options_ = parseOptions(process_.commandTail());
    phase_ = options_.command ? Phase::SingleCommand : Phase::Prompt;
    installHandlers();
    environment_.setUp(options_.environmentBytes);
    if (options_.permanent) {
        const std::string autoexec =
            std::string(1, static_cast<char>('A' + dos_.currentDrive())) + ":\\AUTOEXEC.BAT";
        if (isFile(dos_, autoexec)) {
            batches_.start(autoexec, autoexec, "", false);
        }
    }
    while (phase_ != Phase::Ended) {
        step();
    }
    if (options_.command && output_.errorOnConsole()) {
        holdErrorsOnScreen();
    }
    return errorLevel_;
}

void CommandProcessor::exit() {
    if (!options_.permanent) {
        phase_ = Phase::Ended;
        batches_.endAll();
    }
}

// --- the loop ---

void CommandProcessor::step() {
    try {
        if (batches_.running()) {
            runBatchLine();
        } else if (phase_ == Phase::SingleCommand) {
            phase_ = Phase::AfterCommand;
            executeLine(*options_.command, false);
        } else if (phase_ == Phase::AfterCommand) {
            phase_ = Phase::Ended;
        } else {
            runPromptLine();
        }
    } catch (const Interrupted&) {
        interrupted();
    }
    batches_.endIfRequested();
    output_.commandEnded();
}

void CommandProcessor::runBatchLine() {
    // A Ctrl-C or Ctrl-Break typed meanwhile stops here. Only a key in the BIOS's buffer is
    // worth asking DOS about: asking with none is a poll, time given away.
    if (keyWaiting()) {
        dos_.call(0x0B00);
    }
    if (const auto line = batches_.nextLine()) {
        executeLine(*line, true);
    }
}

void CommandProcessor::runPromptLine() {
    if (echo_.on) {
        if (echo_.shownBatchLine) {
            output_.printLine();
        }
        output_.print(prompt());
    }
    echo_.shownBatchLine = false;
    if (standardInputEnded()) {
        // Commands came from a file and it has no more: a permanent shell goes on at the
        // console, another one ends as at EXIT.
        if (!options_.permanent) {
            phase_ = Phase::Ended;
            return;
        }
        if (const Result<> console = dos_.open("CON", 2)) {
            dos_.forceDuplicate(console.value, handle::kInput);
            dos_.close(console.value);
        }
    }
    const std::string line = dos_.readLine();
    output_.print("\r\n");
    executeLine(line, false);
}

void CommandProcessor::interrupted() {
    redirections_.undoAll();
    internal_.interrupted();
    if (batches_.running()) {
        askTerminateBatch();
    }
}

std::string CommandProcessor::prompt() {
    return promptText(dos_, environment_.variable("PROMPT"));
}

void CommandProcessor::showCommand(std::string_view command) {
    output_.printLine();
    output_.print(prompt());
    output_.printLine(command);
}

void CommandProcessor::executeLine(std::string_view line, bool fromBatch) {
    std::string_view text = trimLeft(line);
    if (fromBatch && !text.empty() && text.front() == ':') {
        return; // a label
    }
    const bool quiet = !text.empty() && text.front() == '@';
    if (quiet) {
        text = trimLeft(text.substr(1));
    }
    if (fromBatch && echo_.on && !quiet && !text.empty()) {
        showCommand(text);
        echo_.shownBatchLine = true;
    }
    if (text.empty()) {
        return;
    }
    if (text.find('|') != std::string_view::npos) {
        if (const auto stages = pipelineStages(text)) {
            executePipeline(*stages);
        } else {
            output_.error("Syntax error");
        }
        return;
    }
    executeRedirected(text);
}

void CommandProcessor::executePipeline(const std::vector<std::string>& stages) {
    std::string directory = environment_.variable("TEMP");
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
    const auto parsed = parseRedirections(line);
    if (!parsed) {
        output_.error("Syntax error");
        return;
    }
    for (const auto& r : parsed->redirects) {
        if (!redirections_.apply(r)) {
            redirections_.undoAll();
            return;
        }
    }
    executeCommand(parsed->command);
    redirections_.undoAll();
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
                output_.error("Invalid drive");
            }
            return;
        }
    }
    // Internal commands end at a path or extension character too: "CD\", "ECHO.", "CD..".
    const std::size_t nameEnd = std::min(word.find_first_of(".\\+:\"["), word.size());
    const std::string name = upperCase(word.substr(0, nameEnd));
    if ((nameEnd == word.size() || word[nameEnd] != ':') &&
        internal_.run(name, text.substr(nameEnd))) {
        return;
    }
    runProgram(word, rest, call);
}

void CommandProcessor::runProgram(const std::string& word, std::string_view tail, bool call) {
    for (const auto& candidate : programCandidates(word, environment_.searchPath())) {
        const Result<> a = dos_.attributes(candidate);
        if (a && isFileEntry(a.value)) {
            if (isBatchFile(candidate)) {
                batches_.start(candidate, word, tail, call);
            } else if (!execute(candidate, tail)) {
                output_.error("Bad command or file name");
            }
            return;
        }
        // A registered program is in every existing directory: EXEC finds it where no file is.
        const bool registrable = candidate.ends_with(".COM") || candidate.ends_with(".EXE");
        if (registrable && (a || a.error == dos::DosError::FileNotFound) &&
            execute(candidate, tail)) {
            return;
        }
    }
    // A host program of the tool set's own comes last: the user's files of the name win.
    const std::string base = fileNamePart(word);
    const bool bareName = directoryPart(word).empty() && base.find('.') == std::string::npos;
    if (!bareName || base.empty() || hasWildcards(base) || !execute(base, tail)) {
        output_.error("Bad command or file name");
    }
}

bool CommandProcessor::execute(const std::string& program, std::string_view tail) {
    const Result<> r = dos_.exec(program, tail);
    if (r) {
        errorLevel_ = static_cast<std::uint8_t>(dos_.returnCode() & 0xFF);
        return true;
    }
    switch (r.error) {
    case dos::DosError::FileNotFound:
    case dos::DosError::PathNotFound:
        return false;
    case dos::DosError::NotEnoughMemory:
    case dos::DosError::ArenaTrashed:
        output_.error("Program too big to fit in memory");
        break;
    case dos::DosError::BadFormat:
        output_.error("Error in EXE file");
        break;
    case dos::DosError::AccessDenied:
        output_.error("Access denied");
        break;
    default:
        output_.error("Bad command or file name");
        break;
    }
    return true;
}

} // namespace platform::command
