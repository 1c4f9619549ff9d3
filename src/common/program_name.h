#pragma once

#include <string_view>

namespace brenvik {

// The program's name: the title of its windows and the marker in the names of its output files.
inline constexpr std::string_view APP_TITLE = "Brenvik";

}  // namespace brenvik
