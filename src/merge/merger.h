#pragma once

#include <array>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

namespace brenvik {

// Layouts: how many source pages go onto one output sheet.
inline constexpr std::array<int, 4> SUPPORTED_NUP = {1, 4, 6, 9};

// Sheet geometry in PDF points (1/72 inch). The A4 sizes are these exact decimals, so every cell
// size below follows from them.
inline constexpr double A4_W = 595.275590551;
inline constexpr double A4_H = 841.88976378;
inline constexpr double SHEET_MARGIN = 12;
inline constexpr double SHEET_GAP = 7;

// One page of one source file; index counts from 0.
struct PageRef {
    std::filesystem::path file;
    int index;
};

// Source pages taken and sheets (output pages) written.
struct MergeOutcome {
    int pages = 0;
    int sheets = 0;
};

// A failure of the PDF library; what() is the library's own message.
class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// (columns, rows) of a layout; anything other than 4, 6 and 9 is a single cell.
std::pair<int, int> get_grid(int nup);

// (width, height) of one cell of a layout, in points.
std::pair<double, double> cell_size(int nup);

// Every page of every file, files in the given order, pages first to last.
std::vector<PageRef> collect_pages(const std::vector<std::filesystem::path>& pdf_files);

// Appends all pages unchanged; returns (pages, pages).
MergeOutcome merge_1up(const std::vector<std::filesystem::path>& pdf_files,
                       const std::filesystem::path& output_path);

// Lays the pages in order onto A4 portrait sheets of nup cells; returns (pages, sheets).
MergeOutcome merge_nup(const std::vector<std::filesystem::path>& pdf_files,
                       const std::filesystem::path& output_path, int nup);

// Layout 1 goes to merge_1up, every other layout to merge_nup.
MergeOutcome merge_selected(const std::vector<std::filesystem::path>& pdf_files,
                            const std::filesystem::path& output_path, int nup);

}  // namespace brenvik
