#include "ui/sheet_printout.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "foundation/print_failure.h"
#include "foundation/settings.h"
#include "merge/merger.h"
#include "platform/utf8_path.h"
#include "ui/sheet_placement.h"
#include "ui/toolkit_texts.h"

namespace brenvik {

namespace fs = std::filesystem;

namespace {

PixelRect pixel_rect(const wxRect& rect) {
    return {double(rect.x), double(rect.y), double(rect.width), double(rect.height)};
}

// One band drawn with its top-left corner at row `band.top` of the DC's logical units. The image holds
// the band as rendered and is freed as soon as the toolkit has its own copy.
void draw_band(wxDC& dc, const SheetReader& reader, int index, double dpi, Band band) {
    wxImage image = sheet_image(reader, index, dpi, band);
    const wxBitmap bitmap(image);
    image.Destroy();
    dc.DrawBitmap(bitmap, 0, band.top);
}

// Rows per band. Where the DC scales a 300 dpi rendering down to a printer of fewer dots, each band
// ends on a whole printer pixel, so that no band edge falls inside a printed row and shows as a seam.
int band_rows(int ppi) {
    if (ppi >= MIN_PRINT_DPI) return BAND_ROWS;
    const int step = MIN_PRINT_DPI / std::gcd(ppi, MIN_PRINT_DPI);
    return std::max(step, BAND_ROWS / step * step);
}

}  // namespace

SheetPrintout::SheetPrintout(const fs::path& pdf)
    : wxPrintout(wxString::FromUTF8(path_to_utf8(pdf.filename()))), reader_(pdf) {}

bool SheetPrintout::HasPage(int page) {
    return page >= 1 && page <= reader_.count();
}

void SheetPrintout::GetPageInfo(int* min_page, int* max_page, int* from_page, int* to_page) {
    *min_page = 1;
    *max_page = reader_.count();
    *from_page = 1;
    *to_page = reader_.count();
}

bool SheetPrintout::OnPrintPage(int page) {
    // A failure may not unwind through the toolkit (on GTK it calls this from C): it ends the printing (GTK
    // asks for every page regardless) and waits for print_sheets.
    if (failure_) return false;
    try {
        draw_sheet(page - 1);
        return true;
    } catch (...) {
        failure_ = std::current_exception();
        return false;
    }
}

void SheetPrintout::draw_sheet(int index) {
    wxDC& dc = *GetDC();
    // Logical units: printer pixels across, as long down, from the printable area's corner. The DC's own
    // pixels are the printer's when printing and the screen's in a preview.
    MapScreenSizeToDevice();
    int ppi_x = 0, ppi_y = 0;
    GetPPIPrinter(&ppi_x, &ppi_y);
    double scale_x = 1, scale_y = 1;
    dc.GetUserScale(&scale_x, &scale_y);
    const double across = ppi_x * scale_x;  // the DC's pixels per inch of paper
    const double down = ppi_y * scale_y;
    dc.SetUserScale(scale_x, down / ppi_x);

    const SheetPlacement place = place_sheet(reader_.size(index), ppi_x, pixel_rect(GetLogicalPaperRect()),
                                             pixel_rect(GetLogicalPageRect()));
    // One pixel of the rendering is one pixel of the DC, also when the sheet is scaled down; a printer of
    // less than 300 dpi gets 300 and the DC scales it down. A preview gets the screen's pixels.
    const double rendered_ppi = IsPreview() ? across : std::max(across, double(MIN_PRINT_DPI));
    const double dpi = rendered_ppi * place.scale;
    // From here one logical unit is one pixel of the rendering, the origin at the sheet's corner.
    dc.SetDeviceOrigin(dc.LogicalToDeviceX(place.x), dc.LogicalToDeviceY(place.y));
    dc.SetUserScale(across / rendered_ppi, down / rendered_ppi);
    const PixelSize size = reader_.pixel_size(index, dpi);
    const int rows = across < rendered_ppi ? band_rows(ppi_x) : BAND_ROWS;
    for (const Band& band : sheet_bands(size.height, rows)) draw_band(dc, reader_, index, dpi, band);
}

wxImage sheet_image(const SheetReader& reader, int index, double dpi, Band band) {
    const PixelSize size = reader.pixel_size(index, dpi);
    band.rows = std::clamp(band.rows, 0, std::max(0, size.height - band.top));
    wxImage image(size.width, band.rows, false);
    reader.render_into(index, dpi, band, {image.GetData(), std::size_t(size.width) * band.rows * 3});
    return image;
}

void rethrow_as_print_failure(std::exception_ptr failure, const fs::path& pdf) {
    try {
        std::rethrow_exception(failure);
    } catch (const PdfError& e) {
        if (e.out_of_memory()) throw;
        throw PrintFailure(PrintFailureKind::file_unreadable, pdf, e.what());
    }
}

namespace {

// What the toolkit logs while it prints (on Windows, a start that failed) goes with the failure into the
// error log instead of into a window of its own beside the program's message.
class CollectedLog : public wxLog {
public:
    CollectedLog() : previous_(wxLog::SetActiveTarget(this)) {}
    ~CollectedLog() override { wxLog::SetActiveTarget(previous_); }
    CollectedLog(const CollectedLog&) = delete;
    CollectedLog& operator=(const CollectedLog&) = delete;

    const std::string& text() const { return text_; }

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& message) override {
        if (level > wxLOG_Warning) return;
        if (!text_.empty()) text_ += "; ";
        text_ += message.utf8_string();
    }

private:
    wxLog* previous_;
    std::string text_;
};

std::unique_ptr<SheetPrintout> open_printout(const fs::path& pdf) {
    try {
        return std::make_unique<SheetPrintout>(pdf);
    } catch (const PdfError&) {
        rethrow_as_print_failure(std::current_exception(), pdf);
    }
}

}  // namespace

PrintOutcome print_sheets(wxWindow* parent, const fs::path& pdf, int nup) {
    const std::unique_ptr<SheetPrintout> printout = open_printout(pdf);
    wxPrintData print_data;
    // Layout 1 keeps each waybill's own size: the system's paper, which is the seller's label paper when
    // the label printer is the default one.
    if (nup != 1) {
        print_data.SetPaperId(wxPAPER_A4);
        print_data.SetOrientation(wxPORTRAIT);
    }
    // On Windows the data of the default printer is missing when no printer is installed; the dialog would
    // then come back as cancelled.
    if (!print_data.IsOk()) throw PrintFailure(PrintFailureKind::no_printer, pdf, "no printer is installed");
    wxPrintDialogData dialog_data(print_data);
    dialog_data.SetAllPages(true);
    dialog_data.SetMinPage(1);
    dialog_data.SetMaxPage(printout->count());
    dialog_data.SetFromPage(1);
    dialog_data.SetToPage(printout->count());

    const ToolkitTexts texts(current_language());
    CollectedLog log;
    wxPrinter printer(&dialog_data);
    const bool printed = printer.Print(parent, printout.get(), true);
    if (printout->failure()) rethrow_as_print_failure(printout->failure(), pdf);
    if (printed) return PrintOutcome::printed;
    if (wxPrinter::GetLastError() == wxPRINTER_CANCELLED) return PrintOutcome::cancelled;
    throw PrintFailure(PrintFailureKind::printer_error, pdf,
                       log.text().empty() ? "the system reported a printing error" : log.text());
}

}  // namespace brenvik
