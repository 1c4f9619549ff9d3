#pragma once

// Waybills with layers (optional content) on the sheets: what a waybill would print is on every sheet, on
// screen and on paper, and what it would not print is on neither. Two waybills of the same layers, apart
// only in their default settings, share the sheets, and the sheets are compared by their pixels, drawn for
// the screen and for printing, with the sheets of flat copies that hold only what the waybills print. The
// Linux tests and the Windows tests under Wine run the same check.

#include <filesystem>

#include "merge/sheet_options.h"

namespace brenvik::testutil {

// Writes the waybills and their sheets in layout `nup` as `options` say into `folder` (made if missing),
// and checks them.
void check_print_layers(const std::filesystem::path& folder, int nup, const SheetOptions& options);

}  // namespace brenvik::testutil
