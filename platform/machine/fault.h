#pragma once
// A machine fault: what would crash or hang a real PC (a jump into bytes that are not code,
// an unbalanced stack, a wait for input that can never come). It ends the run that caused it.

#include <stdexcept>
#include <string>

namespace platform {

class MachineFault : public std::runtime_error {
  public:
    explicit MachineFault(const std::string& what) : std::runtime_error("machine fault: " + what) {}
};

} // namespace platform
