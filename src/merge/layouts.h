#pragma once

#include <array>

namespace brenvik {

// Layouts: how many waybills go onto one output sheet, in the order the program offers them.
inline constexpr std::array<int, 4> SUPPORTED_NUP = {1, 4, 6, 9};

}  // namespace brenvik
