#pragma once

#include <string_view>

namespace brenvik {

// The program's name, defined here only: the title of its windows, the marker in the names of its
// output files, its executable and shortcut, its menu key and (as APP_ID) its data folder.
inline constexpr std::string_view APP_TITLE = "Brenvik";

}  // namespace brenvik
