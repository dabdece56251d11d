#pragma once
// Batch files: the nest of those running, read one line at a time, with their parameters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command/dos_calls.h"
#include "platform/command/environment.h"
#include "platform/command/output.h"

namespace platform::command {

// ECHO's state, which batch files change and give back when they end.
struct Echo {
    bool on = true;
    bool shownBatchLine = false; // a batch line was shown: the prompt after it starts apart
};

class Batches {
  public:
    Batches(const Client& dos, Output& output, const Environment& environment, Echo& echo)
        : dos_(dos), output_(output), environment_(environment), echo_(echo) {}

    bool running() const { return !stack_.empty(); }

    // Runs the batch file `path`, which `word` named, with the parameters in `tail`. CALL
    // nests it; otherwise it takes the place of the batch file running, if any.
    void start(const std::string& path, const std::string& word, std::string_view tail, bool call);
    // The next line of the innermost batch file, its parameters and variables replaced;
    // nothing when that file has ended (or gone).
    std::optional<std::string> nextLine();
    // The innermost batch file goes on after the label; false (and every batch file ends)
    // when there is no such label.
    bool gotoLabel(std::string_view label);
    // SHIFT: %1 becomes %0, and so on.
    void shift();
    // Every batch file ends, and the echo state of the prompt comes back.
    void endAll();

    // Ctrl-C answered "Y": every batch file ends once the command at hand has.
    void requestEnd() { endRequested_ = true; }
    void endIfRequested();

  private:
    struct Batch {
        std::string path;                   // as DOS found it
        std::uint32_t position = 0;         // of the next line in the file
        std::vector<std::string> arguments; // %0, %1, ...; SHIFT drops the first
    };
    std::string substitute(std::string_view line, const Batch& batch) const;
    // The whole text of the innermost batch file, up to an end-of-file character.
    std::optional<std::string> wholeText();

    const Client& dos_;
    Output& output_;
    const Environment& environment_;
    Echo& echo_;
    std::vector<Batch> stack_;
    bool promptEcho_ = true; // the echo state at the prompt, back when the batch files end
    bool endRequested_ = false;
};

} // namespace platform::command
