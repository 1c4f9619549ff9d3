#include "platform/local_clock.h"

namespace brenvik::platform {

using namespace std::chrono;

std::optional<local_time<microseconds>> to_local_time(sys_time<microseconds> moment) {
    sys_seconds whole = floor<seconds>(moment);
    // Straight from the count of seconds: converting to the system clock's nanoseconds overflows
    // for dates after 2262, which a damaged history may hold.
    const std::optional<std::tm> calendar =
        local_calendar_time(static_cast<std::time_t>(whole.time_since_epoch().count()));
    if (!calendar) return std::nullopt;
    const std::tm& tm = *calendar;
    auto day = year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
               static_cast<unsigned>(tm.tm_mday);
    // The leap second some systems report as :60 is folded into the following second.
    auto clock_time = hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
    return local_days{day} + clock_time + (moment - whole);
}

local_time<microseconds> local_clock_now() {
    auto now = floor<microseconds>(system_clock::now());
    auto local = to_local_time(now);
    // localtime cannot fail for the present; should it, the time is taken as it is.
    return local ? *local : local_time<microseconds>{now.time_since_epoch()};
}

}  // namespace brenvik::platform
