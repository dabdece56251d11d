#pragma once
// A program as DOS runs it: the entry point registered under a DOS name, and what the running
// program sees of itself (its registers, its PSP, its command tail and environment).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace platform::dos {

// A running program as its entry sees it.
class Process {
  public:
    Process(Machine& machine, Registers& registers, std::uint16_t psp, std::string path)
        : machine_(machine), registers_(registers), psp_(psp), path_(std::move(path)) {}

    Machine& machine() { return machine_; }
    // The program's registers: DS = ES = PSP, SS:SP at the top of its stack. They are the
    // machine's context while the entry runs.
    Registers& registers() { return registers_; }
    std::uint16_t psp() const { return psp_; }
    // The first paragraph after the PSP, where the program's image starts.
    std::uint16_t imageSegment() const { return static_cast<std::uint16_t>(psp_ + 0x10); }
    // Full DOS name the program was started as ("C:\CV-SHELL.EXE").
    const std::string& path() const { return path_; }
    std::string commandTail() const;
    // The command tail split at blanks and tabs, as DOS programs split it.
    std::vector<std::string> arguments() const;
    std::string environmentVariable(std::string_view name) const;

  private:
    Machine& machine_;
    Registers& registers_;
    std::uint16_t psp_;
    std::string path_;
};

// The words of `text` between the characters `isSeparator` accepts.
template <typename Separator>
std::vector<std::string> splitWhere(std::string_view text, Separator isSeparator) {
    std::vector<std::string> out;
    std::string current;
    for (const char c : text) {
        if (isSeparator(c)) {
            if (!current.empty()) {
                out.push_back(std::move(current));
                current.clear();
            }
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        out.push_back(std::move(current));
    }
    return out;
}

// A command tail split at blanks and tabs, as DOS programs split it.
std::vector<std::string> splitArguments(std::string_view tail);

// The entry returns the exit code, as if the program ended with function 4Ch.
using ProgramEntry = std::function<int(Process&)>;

struct Program {
    ProgramEntry entry;
    // The loaded image after the PSP: code, data and stack. The stack is its last `stackBytes`.
    std::uint16_t imageParagraphs = 0x1000;
    std::uint16_t stackBytes = 0x1000;
    // Memory beyond the image the program needs at least, and wants at most (FFFFh: all there
    // is, as most programs ask for; they give back what they do not use with function 4Ah).
    std::uint16_t minExtraParagraphs = 0;
    std::uint16_t maxExtraParagraphs = 0xFFFF;
};

} // namespace platform::dos
