#pragma once
// Redirection of standard input and output for one command ("<IN", ">OUT", ">>LOG"), and
// pipes, which are made of them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command/dos_calls.h"
#include "platform/command/output.h"

namespace platform::command {

struct Redirect {
    std::uint16_t handle = 0;
    std::string name;
    bool append = false; // ">>"

    bool operator==(const Redirect&) const = default;
};

// A command with its redirections taken out of it.
struct RedirectedCommand {
    std::string command;
    std::vector<Redirect> redirects;

    bool operator==(const RedirectedCommand&) const = default;
};

// Nothing when a "<" or ">" has no name after it.
std::optional<RedirectedCommand> parseRedirections(std::string_view line);

// The commands of a pipeline "A | B | C", trimmed; nothing when one of them is empty.
std::optional<std::vector<std::string>> pipelineStages(std::string_view line);

// The redirections in force for the command at hand.
class Redirections {
  public:
    Redirections(const Client& dos, Output& output) : dos_(dos), output_(output) {}

    // Points the handle at the file, after saving where it led; false after saying why not.
    bool apply(const Redirect& redirect);
    // Every handle leads back where it led before.
    void undoAll();

  private:
    struct Saved {
        std::uint16_t handle = 0;
        std::uint16_t saved = 0; // a duplicate of what the handle was
        std::uint16_t file = 0;
    };

    const Client& dos_;
    Output& output_;
    std::vector<Saved> saved_;
};

} // namespace platform::command
