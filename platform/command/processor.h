#pragma once
// The command processor's inner workings: the loop that reads commands from the prompt, the
// command line or batch files, and carries each out. Its state lives for one run of the
// program; what other programs see of it is in memory (its PSP, environment and handlers).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command/batch.h"
#include "platform/command/dos_calls.h"
#include "platform/command/environment.h"
#include "platform/command/internal.h"
#include "platform/command/options.h"
#include "platform/command/output.h"
#include "platform/command/redirection.h"
#include "platform/dos_interface/program.h"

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

    // --- what the internal commands ask of it ---
    // Carries out one command, without pipes or redirections. CALL nests a batch file.
    void executeCommand(std::string_view command, bool call = false);
    std::uint8_t errorLevel() const { return errorLevel_; }
    // EXIT: the run ends, unless this is the permanent command processor.
    void exit();
    // Shows a command as if typed at the prompt, as ECHO ON shows batch lines.
    void showCommand(std::string_view command);

  private:
    // Where the run stands, for when no batch file runs.
    enum class Phase {
        Prompt,        // commands are read at the prompt
        SingleCommand, // /C: its command is to run
        AfterCommand,  // /C: its command ran; the run ends once its batch files have
        Ended,
    };

    // --- start and end, handlers (handlers.cpp) ---
    void installHandlers();
    void breakHandler(Registers& r);
    void criticalErrorHandler(Registers& r);
    void askTerminateBatch();
    // A key read at the console (07h) even while handle 0 leads elsewhere.
    std::uint8_t consoleKey();
    bool standardInputIsConsole();
    // Handle 0 leads to a file (or device) that has nothing more to give.
    bool standardInputEnded();
    void holdErrorsOnScreen();
    // A key waits in the BIOS's buffer.
    bool keyWaiting();

    // --- the loop ---
    void step();
    void runBatchLine();
    void runPromptLine();
    void interrupted();
    void executeLine(std::string_view line, bool fromBatch);
    void executePipeline(const std::vector<std::string>& stages);
    void executeRedirected(std::string_view command);
    void runProgram(const std::string& word, std::string_view tail, bool call);
    // Runs the program through EXEC; false when DOS found no program of that name.
    bool execute(const std::string& program, std::string_view tail);
    std::string prompt();

    dos::Process& process_;
    DosCalls dos_;
    Options options_;

    Output output_;
    Environment environment_;
    Echo echo_;
    Batches batches_;
    Redirections redirections_;
    InternalCommands internal_;
    Phase phase_ = Phase::Prompt;
    std::uint8_t errorLevel_ = 0;
};

} // namespace platform::command
