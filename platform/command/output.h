#pragma once
// What the command processor says: its output goes to handle 1 and its messages to handle 2, so
// that both can be redirected.

#include <string_view>

#include "platform/command/dos_calls.h"

namespace platform::command {

class Output {
  public:
    explicit Output(const Client& dos) : dos_(dos) {}

    void print(std::string_view text);
    void printLine(std::string_view text = {});
    // A message on standard error; none once the command at hand was aborted.
    void error(std::string_view message);
    // "Press any key to continue . . ." and a key from standard input.
    void pause();

    // The user chose Abort on a critical error of the command processor's own: the command
    // at hand ends, quietly.
    void abortCommand() { commandAborted_ = true; }
    bool commandAborted() const { return commandAborted_; }
    void commandEnded() { commandAborted_ = false; }

    // A message went to the console (not to a redirected standard error).
    bool errorOnConsole() const { return errorOnConsole_; }

  private:
    const Client& dos_;
    bool commandAborted_ = false;
    bool errorOnConsole_ = false;
};

} // namespace platform::command
