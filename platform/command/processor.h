#pragma once
// The command processor's inner workings: the loop that reads commands from the prompt, the
// command line or batch files, and what each command does. Its state lives for one run of the
// program; what other programs see of it is in memory (its PSP, environment and handlers).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command/dos_calls.h"
#include "platform/dos/programs.h"

namespace platform::command {

// Thrown by the command processor's Ctrl-C handler when the break came while the command
// processor itself had control: it ends the command at hand.
struct Interrupted {};

class CommandProcessor {
  public:
    explicit CommandProcessor(dos::Process& process);
    CommandProcessor(const CommandProcessor&) = delete;
    CommandProcessor& operator=(const CommandProcessor&) = delete;

    int run();

  private:
    struct Batch {
        std::string path;                   // as DOS found it
        std::uint32_t position = 0;         // of the next line in the file
        std::vector<std::string> arguments; // %0, %1, ...; SHIFT drops the first
    };
    // A redirection of a standard handle, undone when the command ends.
    struct Redirection {
        std::uint16_t handle = 0;
        std::uint16_t saved = 0; // a duplicate of what the handle was
        std::uint16_t file = 0;
    };
    using Internal = void (CommandProcessor::*)(std::string_view arguments);
    struct InternalCommand {
        std::string_view name;
        Internal run;
    };

    // --- start and end ---
    void parseOptions(std::string_view tail);
    void installHandlers();
    void setUpEnvironment();
    void breakHandler(Machine& machine, Registers& r);
    void criticalErrorHandler(Registers& r);

    // --- lines ---
    void step();
    void executeLine(std::string line, bool fromBatch);
    void executePipeline(const std::vector<std::string>& stages);
    void executeRedirected(std::string_view command);
    void executeCommand(std::string_view command, bool call = false);
    bool redirect(std::uint16_t handle, const std::string& name, bool append);
    void undoRedirections();
    void runProgram(const std::string& word, std::string_view tail, bool call);
    // The program a command word names, with its extension: found as DOS would run it.
    std::optional<std::string> findProgram(const std::string& word);
    bool programExists(const std::string& candidate);
    const InternalCommand* internalCommand(std::string_view name) const;
    void askTerminateBatch();
    bool standardInputIsConsole();
    // Handle 0 leads to a file (or device) that has nothing more to give.
    bool standardInputEnded();
    // A key read at the console (07h) even while handle 0 leads elsewhere.
    std::uint8_t consoleKey();
    void interrupted();

    // --- output ---
    void print(std::string_view text);
    void printLine(std::string_view text = {});
    void error(std::string_view message);
    void holdErrorsOnScreen();
    std::string prompt();
    std::string currentDirectoryText(std::uint8_t drive = 0);
    std::string dateText();
    std::string timeText(bool hundredths);
    std::string versionText();
    void pause();

    // --- environment ---
    std::string variable(std::string_view name) const;
    bool setVariable(std::string_view name, std::string_view value);
    void writeEnvironment();
    std::vector<std::string> searchPath() const;

    // --- batch files ---
    void startBatch(const std::string& path, const std::string& word, std::string_view tail,
                    bool call);
    std::optional<std::string> nextBatchLine();
    std::string substitute(std::string_view line, const Batch& batch) const;
    bool gotoLabel(std::string_view label);
    void endBatches();

    // --- file names ---
    // The entries that match a name with wildcards; nothing when nothing matches.
    std::vector<Found> matches(const std::string& pattern, std::uint8_t attributes);
    // The files that match, each with the directory the pattern gives ("SUB\A.TXT").
    std::vector<std::string> namesMatching(const std::string& pattern);
    bool isDirectory(const std::string& name);
    // A device such as NUL or CON, which is in every existing directory.
    bool isDevice(const std::string& name);
    bool hasWildcards(std::string_view name) const;
    // "SUB\*.TXT" -> "SUB\"; "A:X" -> "A:"; "X" -> "".
    static std::string directoryPart(std::string_view name);

    // --- internal commands (internal.cpp and batch.cpp) ---
    void cmdBreak(std::string_view arguments);
    void cmdCall(std::string_view arguments);
    void cmdCd(std::string_view arguments);
    void cmdCls(std::string_view arguments);
    void cmdCopy(std::string_view arguments);
    void cmdDate(std::string_view arguments);
    void cmdDel(std::string_view arguments);
    void cmdDir(std::string_view arguments);
    void cmdEcho(std::string_view arguments);
    void cmdExit(std::string_view arguments);
    void cmdFor(std::string_view arguments);
    void cmdGoto(std::string_view arguments);
    void cmdIf(std::string_view arguments);
    void cmdMd(std::string_view arguments);
    void cmdPath(std::string_view arguments);
    void cmdPause(std::string_view arguments);
    void cmdPrompt(std::string_view arguments);
    void cmdRd(std::string_view arguments);
    void cmdRem(std::string_view arguments);
    void cmdRen(std::string_view arguments);
    void cmdSet(std::string_view arguments);
    void cmdShift(std::string_view arguments);
    void cmdTime(std::string_view arguments);
    void cmdType(std::string_view arguments);
    void cmdVer(std::string_view arguments);
    void cmdVol(std::string_view arguments);
    // False, after saying so, when fewer than `count` parameters were given.
    bool requireParameters(const std::vector<std::string>& words, std::size_t count);
    bool copyFile(const std::string& from, const std::string& to, bool append);
    bool setDate(std::string_view text);
    bool setTime(std::string_view text);

    static std::span<const InternalCommand> internalCommands();

    dos::Process& process_;
    DosCalls dos_;
    std::uint16_t originalParent_ = 0;
    FarPtr defaultBreak_; // INT 23h as DOS had it: it ends a program on Ctrl-C

    // Options.
    bool permanent_ = false;
    std::optional<std::string> singleCommand_;
    std::uint16_t environmentBytes_ = 256;

    // Environment: this program's own block, which the programs it starts inherit.
    std::vector<std::string> environment_;
    std::uint16_t environmentSegment_ = 0;
    std::uint16_t environmentCapacity_ = 0;

    // State.
    std::vector<Batch> batches_;
    std::vector<Redirection> redirections_;
    bool echo_ = true;
    bool promptEcho_ = true; // the echo state at the prompt, back when the batch files end
    bool echoedBatchLine_ = false;
    bool exit_ = false;
    bool exitWhenDone_ = false; // /C: the command has been run
    bool terminateBatch_ = false;
    bool abortCommand_ = false; // the user chose Abort on a critical error of our own
    bool inFor_ = false;
    bool errorOnScreen_ = false; // an error message went to the console
    std::uint8_t errorLevel_ = 0;
};

} // namespace platform::command
