#pragma once
// The date and time DOS keeps: the time at boot moved on by the machine's clock, and by what
// programs set (functions 2Bh and 2Dh).

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/machine/machine.h"

namespace platform::dos {

struct DosDateTime {
    int year = 1994, month = 6, day = 15;
    int hour = 9, minute = 0, second = 0;
};

class DosClock {
  public:
    // Unset `boot`: the host's local time.
    DosClock(const Machine& machine, std::optional<DosDateTime> boot);

    DosDateTime now() const;
    void set(const DosDateTime& t);
    // Sunday = 0.
    static int weekday(const DosDateTime& t);

  private:
    const Machine& machine_;
    std::int64_t bootSeconds_ = 0;
    std::chrono::seconds offset_{0};
};

} // namespace platform::dos
