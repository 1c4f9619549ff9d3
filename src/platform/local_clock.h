#pragma once

#include <chrono>
#include <ctime>
#include <optional>

namespace brenvik::platform {

// The system's current wall-clock time in its local time zone.
std::chrono::local_time<std::chrono::microseconds> local_clock_now();

// The local wall-clock time of a moment; nothing when the system cannot convert it.
std::optional<std::chrono::local_time<std::chrono::microseconds>> to_local_time(
    std::chrono::sys_time<std::chrono::microseconds> moment);

// The system's local calendar time of a count of seconds since 1970; nothing when it cannot convert it.
std::optional<std::tm> local_calendar_time(std::time_t seconds);

}  // namespace brenvik::platform
