// Printing drawn as the toolkit drives it, into a bitmap of the paper: each sheet lands where it belongs
// at actual size and shows MuPDF's own pixels, band after band without a seam.
#include "ui/sheet_printout.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/failure_text.h"
#include "foundation/print_failure.h"
#include "merge/merger.h"
#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"
#include "ui/gui_test_support.h"
#include "ui/sheet_placement.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::PageSpec;
using testutil::Raster;
using testutil::TempDir;

// A4 at 300 dpi in whole printer pixels.
const wxSize A4_300(2480, 3508);

// The printer as wxWidgets describes it to a printout: its resolution, the printable area (the DC's own
// size) and the paper around it, in printer pixels from the printable area's corner.
struct Printer {
    int ppi = 300;
    wxSize printable = A4_300;
    wxRect paper{wxPoint(0, 0), A4_300};
};

// Prints page `page` (from 1) the way the toolkit does, into a white bitmap of the printable area.
wxImage print_page(SheetPrintout& printout, int page, const Printer& printer = {}) {
    wxBitmap bitmap(printer.printable, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    printout.SetPPIScreen(96, 96);
    printout.SetPPIPrinter(printer.ppi, printer.ppi);
    printout.SetPageSizePixels(printer.printable.x, printer.printable.y);
    printout.SetPageSizeMM(printer.paper.width * 254 / (printer.ppi * 10),
                           printer.paper.height * 254 / (printer.ppi * 10));
    printout.SetPaperRectPixels(printer.paper);
    printout.SetDC(&dc);
    printout.OnPreparePrinting();
    EXPECT_TRUE(printout.OnBeginDocument(1, printout.count()));
    EXPECT_TRUE(printout.OnPrintPage(page));
    printout.OnEndDocument();
    printout.SetDC(nullptr);
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

// Pixels not white outside `sheet`.
int marked_outside(const wxImage& image, const wxRect& sheet) {
    int marked = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (sheet.Contains(x, y)) continue;
            marked += image.GetRed(x, y) != 255 || image.GetGreen(x, y) != 255 || image.GetBlue(x, y) != 255;
        }
    }
    return marked;
}

// The smallest rectangle holding every pixel darker than mid-grey.
wxRect dark_bounds(const wxImage& image) {
    int x0 = image.GetWidth(), y0 = image.GetHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (image.GetRed(x, y) >= 128) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    return x1 < 0 ? wxRect() : wxRect(wxPoint(x0, y0), wxPoint(x1, y1));
}

class SheetPrintoutTest : public ::testing::Test {
protected:
    fs::path drawn(const std::string& name, double width, double height, int seed) {
        const fs::path path = dir_ / name;
        testutil::make_drawn_pdf(path, width, height, seed);
        return path;
    }

    // Sheets of one merged file printed at 300 dpi on A4 paper printable to its edges, each compared with
    // MuPDF's own rendering at 300 dpi where place_sheet puts it.
    void expect_printed_as_rendered(const fs::path& merged) {
        SheetPrintout printout(merged);
        const SheetReader reader(merged);
        for (int page = 1; page <= printout.count(); ++page) {
            SCOPED_TRACE("sheet " + std::to_string(page));
            const wxImage printed = print_page(printout, page);
            const PixelRect paper{0, 0, double(A4_300.x), double(A4_300.y)};
            const SheetPlacement place = place_sheet(reader.size(page - 1), 300, paper, paper);
            ASSERT_EQ(place.scale, 1.0);
            const Raster rendered =
                testutil::render_page(merged, page - 1, 300.0 / 72, testutil::Colours::rgb);
            // The part of the sheet on the paper: an A4 sheet is a fraction of a pixel wider than A4 paper.
            const wxRect sheet = wxRect(place.x, place.y, rendered.width, rendered.height)
                                     .Intersect(wxRect(wxPoint(0, 0), printed.GetSize()));
            const unsigned char* at =
                printed.GetData() + (std::size_t(sheet.y) * printed.GetWidth() + sheet.x) * 3;
            const testutil::RasterMatch match = testutil::match_rendering(
                at, std::size_t(printed.GetWidth()) * 3, sheet.width, sheet.height, rendered);
            EXPECT_EQ(match.unmatched, 0u);
            EXPECT_LE(match.moved * 100, match.values) << match.moved << " of " << match.values << " moved";
            EXPECT_EQ(marked_outside(printed, sheet), 0);
        }
    }

    TempDir dir_;
};

TEST_F(SheetPrintoutTest, LayoutOneSheetsArePrintedAtTheirOwnSizeAsMuPdfRendersThem) {
    // A label smaller than A4 is centred on the paper; an A4 waybill fills it.
    const fs::path merged = dir_ / "layout1.pdf";
    merge_1up({drawn("label.pdf", 283.46, 425.2, 1), drawn("a4.pdf", A4_W, A4_H, 2)}, merged);
    expect_printed_as_rendered(merged);
}

TEST_F(SheetPrintoutTest, LayoutFourSheetsArePrintedAsMuPdfRendersThem) {
    std::vector<fs::path> waybills;
    for (int i = 0; i < 5; ++i) waybills.push_back(drawn("w" + std::to_string(i) + ".pdf", A4_W, A4_H, i));
    const fs::path merged = dir_ / "layout4.pdf";
    merge_nup(waybills, merged, 4);
    expect_printed_as_rendered(merged);
}

// A preview draws the sheet at the screen's pixels: rendered for them, not for the printer and scaled.
TEST_F(SheetPrintoutTest, APreviewIsRenderedAtTheScreensPixels) {
    const fs::path merged = dir_ / "label.pdf";
    merge_1up({drawn("label.pdf", 283.46, 425.2, 1)}, merged);
    wxPrintData data;
    wxPrintPreview preview(new SheetPrintout(merged), nullptr, &data);
    auto& printout = dynamic_cast<SheetPrintout&>(*preview.GetPrintout());
    ASSERT_TRUE(printout.IsPreview());
    // A4 paper of a 600 dpi printer shown at a tenth: 60 pixels to the inch.
    wxBitmap bitmap(496, 702, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    printout.SetPPIPrinter(600, 600);
    printout.SetPageSizePixels(4960, 7016);
    printout.SetPaperRectPixels(wxRect(0, 0, 4960, 7016));
    printout.SetDC(&dc);
    EXPECT_TRUE(printout.OnPrintPage(1));
    printout.SetDC(nullptr);
    dc.SelectObject(wxNullBitmap);
    const wxImage shown = bitmap.ConvertToImage();

    const Raster rendered = testutil::render_page(merged, 0, 60.0 / 72, testutil::Colours::rgb);
    const PixelRect paper{0, 0, 4960, 7016};
    const SheetPlacement place = place_sheet(SheetReader(merged).size(0), 600, paper, paper);
    const wxPoint at(wxRound(place.x / 10.0), wxRound(place.y / 10.0));
    const testutil::RasterMatch match =
        testutil::match_rendering(shown.GetData() + (std::size_t(at.y) * 496 + at.x) * 3, 496 * 3,
                                  rendered.width, rendered.height, rendered);
    EXPECT_EQ(match.unmatched, 0u);
    EXPECT_LE(match.moved * 100, match.values) << match.moved << " of " << match.values << " moved";
}

struct PlacedCase {
    std::string name;
    double width;  // of a black page, in points
    double height;
    Printer printer;
    wxRect black;  // where it lands in the bitmap of the printable area
};

std::ostream& operator<<(std::ostream& out, const PlacedCase& c) {
    return out << c.name;
}

class PlacedSheet : public ::testing::TestWithParam<PlacedCase> {};

TEST_P(PlacedSheet, LandsWhereItBelongs) {
    const PlacedCase& c = GetParam();
    TempDir dir;
    const fs::path page = dir / "page.pdf";
    PageSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    spec.dark = true;
    testutil::make_pdf(page, {spec});
    const fs::path merged = dir / "merged.pdf";
    merge_1up({page}, merged);
    SheetPrintout printout(merged);
    const wxImage printed = print_page(printout, 1, c.printer);
    const wxRect black = dark_bounds(printed);
    EXPECT_NEAR(black.x, c.black.x, 1);
    EXPECT_NEAR(black.y, c.black.y, 1);
    EXPECT_NEAR(black.GetRight(), c.black.GetRight(), 1);
    EXPECT_NEAR(black.GetBottom(), c.black.GetBottom(), 1);
    // Band after band, no row inside the sheet is left lighter.
    int light_rows = 0;
    for (int y = black.y + 1; y < black.GetBottom(); ++y)
        light_rows += printed.GetRed(black.x + black.width / 2, y) > 16;
    EXPECT_EQ(light_rows, 0);
}

const Printer WITH_MARGINS{300, wxSize(2380, 3408), wxRect(-50, -50, 2480, 3508)};

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacedSheet,
    ::testing::Values(
        PlacedCase{"A3 on A4 paper scaled down to fit", A4_H, 1190.551, {}, wxRect(0, 0, 2480, 3507)},
        PlacedCase{"landscape A4 on portrait A4 scaled and centred, not turned",
                   A4_H,
                   A4_W,
                   {},
                   wxRect(0, 877, 2480, 1754)},
        PlacedCase{"A4 inside hardware margins", A4_W, A4_H, WITH_MARGINS, wxRect(0, 21, 2380, 3366)},
        PlacedCase{"a label centred on the paper, not on the printable area", 283.46, 425.2, WITH_MARGINS,
                   wxRect(599, 818, 1181, 1772)},
        // A label printer of 150 dpi gets a 300 dpi rendering, drawn at half the size: still actual size.
        PlacedCase{"a label at 150 dpi",
                   283.46,
                   425.2,
                   {150, wxSize(1240, 1754), wxRect(0, 0, 1240, 1754)},
                   wxRect(325, 434, 591, 886)}));

TEST(SheetPrintoutFailure, AFileThatCannotBeReadIsWordedAsUnreadable) {
    TempDir dir;
    const fs::path damaged = dir / "листы_4.pdf";
    testutil::write_file(damaged, "%PDF-1.7\n<html>Session expired</html>\n");
    try {
        print_sheets(nullptr, damaged, 4);
        ADD_FAILURE() << "printing a damaged file went on";
    } catch (const PrintFailure& e) {
        EXPECT_EQ(e.kind(), PrintFailureKind::file_unreadable);
        EXPECT_EQ(e.file(), damaged);
        EXPECT_EQ(failure_words(std::current_exception(), "ru").what,
                  "Файл с листами не открывается, его нельзя напечатать:\n" + path_to_utf8(damaged));
    }
    EXPECT_EQ(testutil::read_file(damaged), "%PDF-1.7\n<html>Session expired</html>\n");
}

TEST(SheetPrintoutFailure, ASheetThatCannotBeDrawnEndsThePrintingAndIsKept) {
    TempDir dir;
    const fs::path broken = dir / "broken.pdf";
    testutil::make_pdf(broken, {PageSpec{}}, testutil::edited(testutil::put_entries(-1, "/Count 2")));
    SheetPrintout printout(broken);
    ASSERT_EQ(printout.count(), 2);
    wxBitmap bitmap(A4_300, 24);
    wxMemoryDC dc(bitmap);
    printout.SetPPIPrinter(300, 300);
    printout.SetPageSizePixels(A4_300.x, A4_300.y);
    printout.SetPaperRectPixels(wxRect(wxPoint(0, 0), A4_300));
    printout.SetDC(&dc);
    EXPECT_FALSE(printout.OnPrintPage(2));
    ASSERT_TRUE(printout.failure());
    EXPECT_THROW(std::rethrow_exception(printout.failure()), PdfError);
    printout.SetDC(nullptr);
}

}  // namespace
}  // namespace brenvik

int main(int argc, char** argv) {
    return brenvik::testutil::run_gui_tests(argc, argv);
}
