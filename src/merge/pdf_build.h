#pragma once

// The merge in two steps, building the output document in memory and saving it, so that the
// save can be measured on its own.

#include <filesystem>
#include <string>
#include <vector>

#include "merge/pdf_context.h"
#include "merge/sheet_options.h"

namespace brenvik {

class JobProgress;

struct BuiltMerge {
    Document doc;
    int pages = 0;
    int sheets = 0;
};

// Layout 1: every page of every file appended unchanged (with options.trim_margins, each cut to what
// prints on it). `progress` is told the files placed after each.
BuiltMerge build_1up(fz_context* ctx, const std::vector<std::filesystem::path>& pdf_files,
                     const std::vector<std::string>& names = {}, JobProgress* progress = nullptr,
                     const SheetOptions& options = {});

// Layouts 4, 6 and 9: the pages drawn in order into the cells of A4 sheets, as `options` say; `progress`
// as above.
BuiltMerge build_nup(fz_context* ctx, const std::vector<std::filesystem::path>& pdf_files, int nup,
                     const std::vector<std::string>& names = {}, JobProgress* progress = nullptr,
                     const SheetOptions& options = {});

}  // namespace brenvik
