#pragma once

// The sheets of a merged file shown one at a time as they will come out of the printer, with the button
// that prints them.

#include <filesystem>
#include <functional>
#include <string_view>

#include "ui/sheet_printout.h"

class wxWindow;

namespace brenvik {

class Dialogs;

// Log title when printing from the preview fails.
inline constexpr std::string_view PRINT_FAILED_TITLE = "Не удалось напечатать листы";
// Log title when a sheet of a file already shown cannot be drawn.
inline constexpr std::string_view PREVIEW_FAILED_TITLE = "Не удалось показать лист для печати";

// Prints the sheets of a merged file of layout `nup` (as print_sheets does); throws on a failure.
using PrintFunction =
    std::function<PrintOutcome(wxWindow* parent, const std::filesystem::path& pdf, int nup)>;

// Shows the sheets of `pdf` in a window owned by `parent` and returns once it has been closed; the
// program's other windows take no input meanwhile. Only the sheet shown is ever drawn. Its print button
// calls `print` and closes the window once the sheets went to the printer; a failure of `print` is logged
// and shown through `dialogs`, and the window stays. A file that cannot be read throws before anything
// is shown: PrintFailure(file_unreadable) naming it, or the library's lack of memory.
void show_print_preview(wxWindow* parent, const std::filesystem::path& pdf, int nup,
                        const PrintFunction& print, Dialogs& dialogs);

}  // namespace brenvik
