#pragma once
// The command processor's environment: a block of its own, which the programs it starts
// inherit, and the strings in it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command/dos_calls.h"

namespace platform::command {

class Environment {
  public:
    static constexpr std::uint16_t kMinimumBytes = 160;
    static constexpr std::uint16_t kMaximumBytes = 32768;

    explicit Environment(DosCalls& dos) : dos_(dos) {}

    // Takes over the strings of the block the PSP names and puts them in a block of its own,
    // of at least `bytes`; keeps the inherited block when DOS has no memory for one.
    void setUp(std::uint16_t bytes);

    // The value of a variable; empty when it is not set.
    std::string variable(std::string_view name) const;
    // Sets (or, with an empty value, removes) a variable; false when the block has no room.
    bool set(std::string_view name, std::string_view value);
    // "NAME=value", in the order of the block.
    const std::vector<std::string>& entries() const { return entries_; }
    // The directories of PATH, each ending in "\" or ":".
    std::vector<std::string> searchPath() const;

  private:
    void write();

    DosCalls& dos_;
    std::vector<std::string> entries_;
    std::uint16_t segment_ = 0;
    std::uint16_t capacity_ = 0;
};

} // namespace platform::command
