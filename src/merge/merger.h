#pragma once

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "merge/layouts.h"
#include "merge/sheet_options.h"

namespace brenvik {

class JobProgress;

// Sheet geometry in PDF points (1/72 inch). The A4 sizes are these exact decimals, so every cell
// size below follows from them.
inline constexpr double A4_W = 595.275590551;
inline constexpr double A4_H = 841.88976378;
inline constexpr double SHEET_MARGIN = 12;
inline constexpr double SHEET_GAP = 7;

// Source pages taken and sheets (output pages) written.
struct MergeOutcome {
    int pages = 0;
    int sheets = 0;
};

// A failure of the PDF library; what() is the library's own message.
class PdfError : public std::runtime_error {
public:
    explicit PdfError(const std::string& message, bool out_of_memory = false)
        : std::runtime_error(message), out_of_memory_(out_of_memory) {}

    // The library ran out of memory: the fault of no file, though a failure names the file being
    // read when it happens.
    bool out_of_memory() const { return out_of_memory_; }

private:
    bool out_of_memory_;
};

// (columns, rows) of a layout; anything other than 4, 6 and 9 is a single cell.
std::pair<int, int> get_grid(int nup);

// (width, height) of one cell of a layout, in points.
std::pair<double, double> cell_size(int nup);

// Every merge takes every page of every source, or fails with a JobFailure that names the source:
// names[i] for pdf_files[i] when names are given (the name the archive gives it), its file name
// otherwise.
// A source that needs a password, has no page, whose page content is missing or holds more than a
// waybill may fails, as does a failure of the PDF library while a source is read or copied (see
// load_source); memory that runs out then is out_of_memory naming the source. With no source at
// all nothing is written and the outcome is (0, 0). A `progress` given is told how many sources have
// been placed after each one, and the stage saving before the output is written. `options` are the
// seller's choices for the sheets; left at their defaults, the sheets are those of the plain rule, byte
// for byte.

// Appends all pages unchanged (trimmed: each cut to what prints on it); returns (pages, pages).
MergeOutcome merge_1up(const std::vector<std::filesystem::path>& pdf_files,
                       const std::filesystem::path& output_path, const std::vector<std::string>& names = {},
                       JobProgress* progress = nullptr, const SheetOptions& options = {});

// Lays the pages in order onto A4 portrait sheets of nup cells; returns (pages, sheets).
MergeOutcome merge_nup(const std::vector<std::filesystem::path>& pdf_files,
                       const std::filesystem::path& output_path, int nup,
                       const std::vector<std::string>& names = {}, JobProgress* progress = nullptr,
                       const SheetOptions& options = {});

// Layout 1 goes to merge_1up, every other layout to merge_nup.
MergeOutcome merge_selected(const std::vector<std::filesystem::path>& pdf_files,
                            const std::filesystem::path& output_path, int nup,
                            const std::vector<std::string>& names = {}, JobProgress* progress = nullptr,
                            const SheetOptions& options = {});

// Reads every waybill as a merge would, before anything is written, and returns the page count of
// each. Throws one JobFailure that names every waybill a merge would fail on: of their common kind,
// or waybill_damaged when the kinds differ, with each waybill's reason in the original message.
// Memory that runs out ends the check at once, naming the waybill being read.
std::vector<int> check_waybills(const std::vector<std::filesystem::path>& pdf_files,
                                const std::vector<std::string>& names = {});

// Checks a finished merge before it is reported: `output` exists and holds outcome.sheets pages,
// the merge took `expected_pages` pages, and those pages fill that many sheets of the layout.
// Throws JobFailure(output_check_failed) naming the output otherwise.
void check_merge_output(const std::filesystem::path& output, const MergeOutcome& outcome, int expected_pages,
                        int nup);

}  // namespace brenvik
