/*
 * Keeps DOS time as a boot time plus the machine clock's elapsed time plus an offset that set
 * adjusts. All the arithmetic uses timegm and gmtime_r on the same broken-down fields, so a date
 * goes in and comes back out unchanged, with no time zone shift.
 */
#include "platform/dos/clock.h"

#include <ctime>

namespace platform::dos {

namespace {

std::tm fieldsOf(const DosDateTime& t) {
    std::tm fields{};
    // struct tm counts years from 1900 and months from 0.
    fields.tm_year = t.year - 1900;
    fields.tm_mon = t.month - 1;
    fields.tm_mday = t.day;
    fields.tm_hour = t.hour;
    fields.tm_min = t.minute;
    fields.tm_sec = t.second;
    return fields;
}

std::int64_t secondsOf(const DosDateTime& t) {
    std::tm fields = fieldsOf(t);
    return static_cast<std::int64_t>(timegm(&fields));
}

DosDateTime hostLocalTime() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

} // namespace

DosClock::DosClock(const Machine& machine, std::optional<DosDateTime> boot)
    : machine_(machine), bootSeconds_(secondsOf(boot.value_or(hostLocalTime()))) {}

DosDateTime DosClock::now() const {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(machine_.clock().now()) + offset_;
    const std::time_t t = static_cast<std::time_t>(bootSeconds_ + elapsed.count());
    std::tm fields{};
    gmtime_r(&t, &fields);
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
            fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

void DosClock::set(const DosDateTime& t) {
    // Shifts the offset by the gap between t and the current time, so later reads continue from t.
    // Setting 09:30:00 at 10:00:00 adds -1800 seconds.
    offset_ += std::chrono::seconds(secondsOf(t) - secondsOf(now()));
}

int DosClock::weekday(const DosDateTime& t) {
    std::tm fields = fieldsOf({t.year, t.month, t.day, 0, 0, 0});
    // timegm normalises the fields and fills in tm_wday, where 0 is Sunday.
    timegm(&fields);
    return fields.tm_wday;
}

} // namespace platform::dos
