#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "merge/merger.h"
#include "merge/zip_extract.h"

namespace brenvik {

class JobProgress;

// What one archive run produced: the file with all waybills and the one with the new ones, each with
// its waybills, pages and sheets.
struct MergeResult {
    std::filesystem::path out_pdf_all;
    // The file with the new waybills: out_pdf_all when every waybill is new, nothing when none is.
    std::optional<std::filesystem::path> out_pdf_new;
    int file_count_all = 0;
    int file_count_new = 0;
    int total_pages_all = 0;
    int total_pages_new = 0;
    int final_sheets_all = 0;
    int final_sheets_new = 0;
    int nup = 1;
    // The archive's file members that are not PDF files, by name, in archive order.
    std::vector<std::string> not_taken;
    // Whether each waybill was fitted by what prints on it (SheetOptions::trim_margins).
    bool margins_trimmed = false;
    // Where margins were not trimmed: on average, the share (0 to 1) of a cell's area that the printed
    // content of the first waybills fills (see content_fill). Nothing where they were trimmed, or where
    // no page could be measured.
    std::optional<double> content_fill;

    bool operator==(const MergeResult&) const = default;
};

// Fixed text, the same in every interface language.
inline constexpr std::string_view NO_PDF_IN_ZIP = "В архиве не найдено PDF-файлов";

// Runs one archive of waybills: unpacks it into a temporary folder, writes the file with all
// waybills next to the archive and, when only some are new for the layout, a file with the new
// ones, then stamps every waybill in the history. An unsupported layout counts as 1. Failures the
// user can act on come as JobFailure; outputs written before a failure are deleted again.
// `progress`, when given, follows the job: the waybills once they are known, each one placed into the file
// with all waybills, and the stage, the wait for another run's hold on the history among them. Both files
// are made as `options` say.
MergeResult process_zip(const std::filesystem::path& zip_path, int nup, JobProgress* progress = nullptr,
                        const SheetOptions& options = {});

// Unpacks the archive's PDF members into temp_dir (extract_zip) and returns them ordered by their
// case-folded file name, in archive order where that is the same. A member is left out only when an
// earlier one kept under the same normalised name (normalize_waybill_name) has the same content.
ArchiveContents extract_pdfs(const std::filesystem::path& zip_path, const std::filesystem::path& temp_dir);

// The merged file's name (output_file_name) beside the archive, numbered when the name is taken, and
// taken for this run at once (platform::reserve_free_name): an empty file stands there until the merge
// replaces it, so a second run at the same time writes a file of its own.
std::filesystem::path reserve_output_path(const std::filesystem::path& zip_path, int nup, bool new_only);

// Replaces the merge that process_zip calls, so tests can make one of its merges fail; an empty
// function restores merge_selected.
using MergeFunction = std::function<MergeOutcome(const std::vector<std::filesystem::path>& pdf_files,
                                                 const std::filesystem::path& output_path, int nup)>;
void set_merge_for_testing(MergeFunction merge);

}  // namespace brenvik
