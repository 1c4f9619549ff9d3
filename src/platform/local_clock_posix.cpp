/*
 * Converts with localtime_r, which fills a caller's struct instead of a shared one.
 */
#include "platform/local_clock.h"

namespace brenvik::platform {

std::optional<std::tm> local_calendar_time(std::time_t seconds) {
    std::tm tm{};
    if (localtime_r(&seconds, &tm) == nullptr) return std::nullopt;
    return tm;
}

}  // namespace brenvik::platform
