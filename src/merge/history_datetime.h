#pragma once

#include <string>

#include "merge/history.h"

namespace brenvik {

// The form the history file stores: "05.03.2025 14:07:09", fractions of a second dropped.
std::string format_history_datetime(LocalDateTime value);

}  // namespace brenvik
