#pragma once

#include <chrono>
#include <optional>

namespace brenvik::platform {

// The system's current wall-clock time in its local time zone.
std::chrono::local_time<std::chrono::microseconds> local_clock_now();

// The local wall-clock time of a moment; nothing when the system cannot convert it.
std::optional<std::chrono::local_time<std::chrono::microseconds>> to_local_time(
    std::chrono::sys_time<std::chrono::microseconds> moment);

}  // namespace brenvik::platform
