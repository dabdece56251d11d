#pragma once
// The internal commands: those the command processor carries out itself, by name.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command/batch.h"
#include "platform/command/dos_calls.h"
#include "platform/command/environment.h"
#include "platform/command/output.h"

namespace platform::command {

class CommandProcessor;

class InternalCommands {
  public:
    // What the commands act on: the command processor and its parts.
    struct Parts {
        CommandProcessor& processor;
        DosCalls& dos;
        Output& output;
        Environment& environment;
        Batches& batches;
        Echo& echo;
    };

    explicit InternalCommands(const Parts& parts) : parts_(parts) {}

    // Runs the internal command of that (upper-case) name; false when there is none.
    bool run(std::string_view name, std::string_view arguments);
    // A Ctrl-C ended the command at hand, and the FOR loop it was part of.
    void interrupted() { inFor_ = false; }

  private:
    using Command = void (InternalCommands::*)(std::string_view arguments);
    struct Named {
        std::string_view name;
        Command run;
    };
    static std::span<const Named> commands();

    // --- the system (internal.cpp) ---
    void cmdBreak(std::string_view arguments);
    void cmdCd(std::string_view arguments);
    void cmdCls(std::string_view arguments);
    void cmdDate(std::string_view arguments);
    void cmdEcho(std::string_view arguments);
    void cmdExit(std::string_view arguments);
    void cmdMd(std::string_view arguments);
    void cmdPath(std::string_view arguments);
    void cmdPause(std::string_view arguments);
    void cmdPrompt(std::string_view arguments);
    void cmdRd(std::string_view arguments);
    void cmdRem(std::string_view arguments);
    void cmdSet(std::string_view arguments);
    void cmdTime(std::string_view arguments);
    void cmdVer(std::string_view arguments);
    void cmdVol(std::string_view arguments);
    // DATE and TIME: set from the arguments; without them, or when they are invalid, asks
    // until `set` takes the answer or the answer is empty.
    void setOrAsk(std::string_view arguments, const std::function<std::string()>& current,
                  std::string_view question, std::string_view invalid,
                  bool (InternalCommands::*set)(std::string_view text));
    bool setDate(std::string_view text);
    bool setTime(std::string_view text);
    void setVariable(std::string_view name, std::string_view value);

    // --- files (file_commands.cpp) ---
    void cmdCopy(std::string_view arguments);
    void cmdDel(std::string_view arguments);
    void cmdDir(std::string_view arguments);
    void cmdRen(std::string_view arguments);
    void cmdType(std::string_view arguments);
    // The files COPY reads: "A+B" joins files; wildcards and directories stand for what they
    // hold.
    std::vector<std::string> copySources(const std::string& word);
    bool copyFile(const std::string& from, const std::string& to, bool append);
    // Copies the rest of `source` to the end of `target`; false on a full disk.
    bool copyData(std::uint16_t source, std::uint16_t target, bool fromDevice);

    // --- batch files (batch_commands.cpp) ---
    void cmdCall(std::string_view arguments);
    void cmdFor(std::string_view arguments);
    void cmdGoto(std::string_view arguments);
    void cmdIf(std::string_view arguments);
    void cmdShift(std::string_view arguments);

    // False, after saying so, when fewer than `count` parameters were given.
    bool requireParameters(const std::vector<std::string>& words, std::size_t count);

    Parts parts_;
    bool inFor_ = false;
};

} // namespace platform::command
