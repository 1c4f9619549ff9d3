#pragma once

// Printing a merged file at actual size, through the system's print dialog.

#include <filesystem>

class wxWindow;

namespace brenvik {

enum class PrintOutcome { printed, cancelled };

// Opens the system's print dialog for the sheets of `pdf` (A4 portrait preselected for layouts 4, 6 and
// 9) and prints them, each at 100 % unless it does not fit the paper. A cancel is no failure; a failure
// throws.
PrintOutcome print_sheets(wxWindow* parent, const std::filesystem::path& pdf, int nup);

}  // namespace brenvik
