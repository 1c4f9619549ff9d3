#pragma once

// Printing a merged file at actual size, through the system's print dialog.

#include <wx/image.h>
#include <wx/print.h>

#include <exception>
#include <filesystem>

#include "merge/sheet_render.h"

class wxWindow;

namespace brenvik {

// The lowest resolution a sheet is rendered at: a printer that reports less gets a 300 dpi rendering,
// which the toolkit scales to it, so text and barcodes stay sharp.
inline constexpr int MIN_PRINT_DPI = 300;

// The sheets of a merged file for the toolkit's printing: each rendered at the printer's resolution band by
// band, so no more than one band of pixels is held at a time, and placed by place_sheet.
class SheetPrintout : public wxPrintout {
public:
    // Opens the file; throws PdfError when it cannot be read.
    explicit SheetPrintout(const std::filesystem::path& pdf);

    int count() const { return reader_.count(); }
    // What failed while a page was drawn (it cannot travel through the toolkit), or nothing.
    std::exception_ptr failure() const { return failure_; }

    bool HasPage(int page) override;
    void GetPageInfo(int* min_page, int* max_page, int* from_page, int* to_page) override;
    bool OnPrintPage(int page) override;

private:
    void draw_sheet(int index);

    SheetReader reader_;
    std::exception_ptr failure_;
};

// Rows `band` of sheet `index` at `dpi`, drawn by the library straight into the image's memory.
wxImage sheet_image(const SheetReader& reader, int index, double dpi, Band band);

enum class PrintOutcome { printed, cancelled };

// The library's failure to read `pdf` (a PdfError in `failure`) as the file being unreadable; lack of
// memory stays itself.
[[noreturn]] void rethrow_as_print_failure(std::exception_ptr failure, const std::filesystem::path& pdf);

// Opens the system's print dialog for the sheets of `pdf` (A4 portrait preselected for layouts 4, 6 and
// 9) and prints them, each at 100 % unless it does not fit the paper. A cancel is no failure; a failure
// throws PrintFailure (no printer, the printer's error, a file that cannot be read) or lack of memory.
PrintOutcome print_sheets(wxWindow* parent, const std::filesystem::path& pdf, int nup);

}  // namespace brenvik
