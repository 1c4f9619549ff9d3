#pragma once

#include <array>
#include <string>
#include <string_view>

namespace brenvik {

// Layouts: how many waybills go onto one output sheet, in the order the program offers them.
inline constexpr std::array<int, 4> SUPPORTED_NUP = {1, 4, 6, 9};

// A layout written as a decimal integer is read by two rules: the command line's and the history's.

// The layout argument of the command line: a decimal integer with optional blanks (ASCII white space)
// around it and a sign; 1 when it is none, and also when it lies beyond 1,000,000 either way (any
// integer that is no layout is merged as layout 1).
int parse_layout(std::string_view text);

// The layout argument as a failure report names it: the integer as written (without blanks, "+" and
// leading zeros), also one too large to be merged as anything but layout 1; "1" when it is no integer.
std::string layout_as_given(std::string_view text);

// The layout field of a history row: a decimal integer with Unicode white space around it, an optional
// sign ("+", "-", and "+-" as the history has always taken it) and int's range; 0, no layout recorded,
// for anything else (an empty field among them).
int history_layout(std::string_view field);

}  // namespace brenvik
