// The seller's choices for the sheets: pages fitted by what prints on them (turned where that shows them
// larger), layout 1 pages cut to their labels, and cut guides between the cells. Label waybills are read
// back from the sheets at 300 dpi by a barcode reader (zbar), as the scanner at the pickup point reads
// them from paper.
#include <zbar.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "merge/merger.h"
#include "support/label_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::Box;
using testutil::LabelPage;
using testutil::MM;
using testutil::TempDir;

constexpr double QUIET = 3 * MM;
// Vector marks are bounded exactly; what a box may keep beyond the quiet zone is float rounding.
constexpr double SLACK = 0.05;

SheetOptions trimmed() {
    SheetOptions options;
    options.trim_margins = true;
    return options;
}

SheetOptions with_guides() {
    SheetOptions options;
    options.cut_guides = true;
    return options;
}

Box grown(const Box& b, double by) {
    return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by};
}

Box within(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

std::string text_of(const Box& b) {
    return "[" + std::to_string(b.x0) + " " + std::to_string(b.y0) + " " + std::to_string(b.x1) + " " +
           std::to_string(b.y1) + "]";
}

// The box layout 1 cuts the one page of `pdf` to: its media box, which must equal its crop box.
Box layout_one_box(const fs::path& pdf, const fs::path& output) {
    merge_1up({pdf}, output, {}, nullptr, trimmed());
    const testutil::PageFacts facts = testutil::page_facts(output, 0);
    EXPECT_NEAR(facts.crop_box.x0, facts.media_box.x0, 1e-3);
    EXPECT_NEAR(facts.crop_box.y0, facts.media_box.y0, 1e-3);
    EXPECT_NEAR(facts.crop_box.x1, facts.media_box.x1, 1e-3);
    EXPECT_NEAR(facts.crop_box.y1, facts.media_box.y1, 1e-3);
    return facts.media_box;
}

void expect_box(const Box& actual, const Box& expected, double tolerance) {
    EXPECT_NEAR(actual.x0, expected.x0, tolerance) << text_of(actual) << " expected " << text_of(expected);
    EXPECT_NEAR(actual.y0, expected.y0, tolerance) << text_of(actual) << " expected " << text_of(expected);
    EXPECT_NEAR(actual.x1, expected.x1, tolerance) << text_of(actual) << " expected " << text_of(expected);
    EXPECT_NEAR(actual.y1, expected.y1, tolerance) << text_of(actual) << " expected " << text_of(expected);
}

// ---- The box a page is cut to ----

constexpr Box PAGE = {0, 0, 600, 800};
constexpr const char* MARK = "0 g 100 300 100 100 re f\n";
constexpr Box MARK_BOX = {100, 300, 200, 400};

// A 50 x 50 grey image, white but for a black block in columns 10 to 19 and rows 30 to 39 (from the top).
std::string image_object() {
    std::string samples(50 * 50, '\xff');
    for (int row = 30; row < 40; ++row)
        for (int column = 10; column < 20; ++column) samples[row * 50 + column] = '\0';
    return testutil::stream_object(
        samples,
        "/Type /XObject /Subtype /Image /Width 50 /Height 50 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8");
}

// An annotation at [400 700 450 750] with a black appearance, printed or not.
std::vector<std::string> annotation_objects(bool printed) {
    return {std::string("<< /Type /Annot /Subtype /Square /Rect [400 700 450 750] ") +
                (printed ? "/F 4 " : "") + "/AP << /N 6 0 R >> >>",
            testutil::stream_object("0 g 0 0 50 50 re f", "/Type /XObject /Subtype /Form /BBox [0 0 50 50]")};
}

struct TrimCase {
    const char* name = "";
    std::string content = {};
    std::string page_entries = {};               // more entries of the page's dictionary
    std::vector<std::string> more_objects = {};  // objects 5, 6, ...
    std::optional<Box> printed = {};  // what prints, in the page's PDF space; nothing: nothing does
    Box crop = PAGE;
    std::optional<Box> reach = {};  // how far the box of what prints may reach, where not exactly `printed`
};

std::ostream& operator<<(std::ostream& out, const TrimCase& c) {
    return out << c.name;
}

std::string one_page_pdf(const TrimCase& c) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R /Resources << /Font << /F << "
        "/Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /ExtGState << /Clear << /ca 0 /CA 0 >> >> " +
            std::string(c.more_objects.empty() ? "" : "/XObject << /Im 5 0 R >> ") + ">> " + c.page_entries +
            " >>",
        testutil::stream_object(c.content)};
    objects.insert(objects.end(), c.more_objects.begin(), c.more_objects.end());
    return testutil::raw_pdf(objects);
}

const TrimCase TRIM_CASES[] = {
    {.name = "a mark", .content = MARK, .printed = MARK_BOX},
    {.name = "a white page under the mark",
     .content = std::string("1 g 0 0 600 800 re f\n") + MARK,
     .printed = MARK_BOX},
    {.name = "white in RGB and CMYK",
     .content = std::string("1 1 1 rg 0 0 600 800 re f 0 0 0 0 k 20 20 500 500 re f\n") + MARK,
     .printed = MARK_BOX},
    {.name = "the white parts of an image",
     .content = "q 200 0 0 200 100 100 cm /Im Do Q\n",
     .more_objects = {image_object()},
     .printed = Box{140, 140, 180, 180}},
    {.name = "invisible text",
     .content = std::string("BT 3 Tr /F 24 Tf 300 700 Td (HIDDEN) Tj ET\n") + MARK,
     .printed = MARK_BOX},
    {.name = "marks beyond the crop box",
     .content = std::string(MARK) + "10 10 40 40 re f 450 650 100 100 re f\n",
     .page_entries = "/CropBox [80 250 500 700]",
     .printed = Box{100, 300, 500, 700},
     .crop = Box{80, 250, 500, 700}},
    {.name = "a hairline",
     .content = std::string(MARK) + "0 G 0 w 400 750 m 500 750 l S\n",
     .printed = Box{100, 300, 500, 750}},
    {.name = "an annotation that prints",
     .content = MARK,
     .page_entries = "/Annots [5 0 R]",
     .more_objects = annotation_objects(true),
     .printed = Box{100, 300, 450, 750}},
    {.name = "an annotation that does not print",
     .content = MARK,
     .page_entries = "/Annots [5 0 R]",
     .more_objects = annotation_objects(false),
     .printed = MARK_BOX},
    {.name = "a page turned a quarter", .content = MARK, .page_entries = "/Rotate 90", .printed = MARK_BOX},
    {.name = "a transparent mark",
     .content = std::string(MARK) + "q /Clear gs 0 g 400 600 100 100 re f 0 G 5 w 20 20 m 60 60 l S Q\n",
     .printed = MARK_BOX},
    {.name = "a mark cut by a clip",
     .content = "q 100 300 50 50 re W n 0 g 100 300 100 100 re f Q\n",
     .printed = Box{100, 300, 150, 350}},
    {.name = "a thick frame",
     .content = "0 G 10 w 100 300 100 100 re S\n",
     .printed = Box{95, 295, 205, 405}},
    // Half a line beyond the path, but for the mitred tip at (210.2, 320) and the corners of the butt ends.
    {.name = "a sharp mitred corner",
     .content = "0 G 4 w 100 300 m 200 320 l 100 340 l S\n",
     .printed = Box{99.6, 298.1, 210.1, 341.9},
     .reach = Box{98, 298, 210.3, 342}},
    {.name = "an empty page", .content = ""},
    {.name = "a page of white", .content = "1 g 0 0 600 800 re f\n"},
};

class TrimmedBoxTest : public ::testing::TestWithParam<TrimCase> {};

// Layout 1 gives each page the box it is fitted by: what prints, grown by the quiet zone, within the crop
// box.
TEST_P(TrimmedBoxTest, IsWhatPrintsWithItsQuietZone) {
    const TrimCase& c = GetParam();
    TempDir dir;
    testutil::write_file(dir / "waybill.pdf", one_page_pdf(c));
    const Box box = layout_one_box(dir / "waybill.pdf", dir / "out.pdf");
    if (!c.printed) {
        expect_box(box, c.crop, 1e-3);
        return;
    }
    const Box least = within(grown(*c.printed, QUIET), c.crop);
    const Box most = within(grown(c.reach.value_or(*c.printed), QUIET), c.crop);
    EXPECT_LE(box.x0, least.x0 + SLACK) << text_of(box);
    EXPECT_LE(box.y0, least.y0 + SLACK) << text_of(box);
    EXPECT_GE(box.x1, least.x1 - SLACK) << text_of(box);
    EXPECT_GE(box.y1, least.y1 - SLACK) << text_of(box);
    EXPECT_GE(box.x0, most.x0 - SLACK) << text_of(box);
    EXPECT_GE(box.y0, most.y0 - SLACK) << text_of(box);
    EXPECT_LE(box.x1, most.x1 + SLACK) << text_of(box);
    EXPECT_LE(box.y1, most.y1 + SLACK) << text_of(box);
}

INSTANTIATE_TEST_SUITE_P(Pages, TrimmedBoxTest, ::testing::ValuesIn(TRIM_CASES));

TEST(TrimmedBox, TextCountsByItsGlyphs) {
    TempDir dir;
    // "SEEN" in Helvetica 24 at (300, 700): about 60 points wide, capitals 17 points high.
    const TrimCase c{
        "text", std::string("BT /F 24 Tf 300 700 Td (SEEN) Tj ET\n") + MARK, "", {}, std::nullopt};
    testutil::write_file(dir / "waybill.pdf", one_page_pdf(c));
    const Box box = layout_one_box(dir / "waybill.pdf", dir / "out.pdf");
    EXPECT_NEAR(box.x0, 100 - QUIET, SLACK);
    EXPECT_NEAR(box.y0, 300 - QUIET, SLACK);
    EXPECT_GT(box.x1, 355 + QUIET);
    EXPECT_LT(box.x1, 370 + QUIET);
    EXPECT_GT(box.y1, 716 + QUIET);
    EXPECT_LT(box.y1, 720 + QUIET);
}

// ---- Cells ----

// A cell of a layout, from the sheet's top-left corner.
Box cell_box(int nup, int position) {
    const auto [columns, rows] = get_grid(nup);
    const auto [width, height] = cell_size(nup);
    const double x = SHEET_MARGIN + position % columns * (width + SHEET_GAP);
    const double y = SHEET_MARGIN + position / columns * (height + SHEET_GAP);
    return {x, y, x + width, y + height};
}

int dark_pixels(const fs::path& pdf, int sheet, const Box& area, double zoom) {
    const testutil::Raster r = testutil::render_page(pdf, sheet, zoom);
    int dark = 0;
    for (int y = static_cast<int>(area.y0 * zoom); y < static_cast<int>(area.y1 * zoom); ++y)
        for (int x = static_cast<int>(area.x0 * zoom); x < static_cast<int>(area.x1 * zoom); ++x)
            dark += r.pixels[static_cast<size_t>(y) * r.width + x] < 128;
    return dark;
}

fs::path trim_case_pdf(const TempDir& dir, const char* name, const std::string& content) {
    const fs::path pdf = dir / (std::string(name) + ".pdf");
    testutil::write_file(pdf, one_page_pdf({.name = name, .content = content}));
    return pdf;
}

TEST(TrimmedCell, APageIsFittedByWhatPrintsOnIt) {
    TempDir dir;
    const fs::path mark = trim_case_pdf(dir, "mark", MARK);
    for (const bool trim : {false, true}) {
        SCOPED_TRACE(trim ? "trimmed" : "plain");
        merge_nup({mark}, dir / "out.pdf", 4, {}, nullptr, trim ? trimmed() : SheetOptions{});
        const Box cell = cell_box(4, 0);
        const std::optional<Box> dark = testutil::dark_bounds(dir / "out.pdf", 0, 2);
        ASSERT_TRUE(dark);
        // Trimmed, the page is the mark with its quiet zone (117 points square), fitted to the cell's width.
        const Box fitted = trim ? grown(MARK_BOX, QUIET) : PAGE;
        const double scale = std::min(cell.width() / fitted.width(), cell.height() / fitted.height());
        EXPECT_NEAR(dark->width(), 100 * scale, 1.5);
        EXPECT_NEAR(dark->height(), 100 * scale, 1.5);
        if (trim) {
            EXPECT_NEAR((dark->x0 + dark->x1) / 2, (cell.x0 + cell.x1) / 2, 1);
            EXPECT_NEAR((dark->y0 + dark->y1) / 2, (cell.y0 + cell.y1) / 2, 1);
        }
    }
}

// Cut to its box, a page's white rectangle cannot reach into the cell before it.
TEST(TrimmedCell, WhiteAroundALabelCoversNoNeighbour) {
    TempDir dir;
    const fs::path dark = dir / "dark.pdf";
    testutil::PageSpec black;
    black.dark = true;
    testutil::make_pdf(dark, {black});
    const fs::path white_under = trim_case_pdf(dir, "white", std::string("1 g 0 0 600 800 re f\n") + MARK);
    const fs::path empty = trim_case_pdf(dir, "empty", "");
    merge_nup({dark, white_under}, dir / "white.pdf", 4, {}, nullptr, trimmed());
    merge_nup({dark, empty}, dir / "alone.pdf", 4, {}, nullptr, trimmed());
    const Box first = cell_box(4, 0);
    const int alone = dark_pixels(dir / "alone.pdf", 0, first, 1);
    EXPECT_GT(alone, first.width() * first.height() * 0.9);
    EXPECT_EQ(dark_pixels(dir / "white.pdf", 0, first, 1), alone);
}

// ---- Turning ----

struct TurnCase {
    LabelPage page;
    int nup;
    bool trim;
    bool turned;
};

std::ostream& operator<<(std::ostream& out, const TurnCase& c) {
    return out << testutil::label_page_name(c.page) << " in layout " << c.nup
               << (c.trim ? " trimmed" : " plain");
}

class TurnTest : public ::testing::TestWithParam<TurnCase> {};

// The label's heading stands at its top-left corner: upright it reads across the top-left of the cell;
// turned clockwise, down the top-right.
TEST_P(TurnTest, AWaybillIsTurnedClockwiseOnlyWhereThatShowsItLarger) {
    const TurnCase& c = GetParam();
    TempDir dir;
    testutil::make_label_pdf(dir / "label.pdf", c.page, "330100000001");
    merge_nup({dir / "label.pdf"}, dir / "out.pdf", c.nup, {}, nullptr, c.trim ? trimmed() : SheetOptions{});
    const std::optional<Box> heading = testutil::find_text(dir / "out.pdf", 0, "Kaspi");
    ASSERT_TRUE(heading);
    const Box cell = cell_box(c.nup, 0);
    const double middle_x = (cell.x0 + cell.x1) / 2, middle_y = (cell.y0 + cell.y1) / 2;
    const double x = (heading->x0 + heading->x1) / 2, y = (heading->y0 + heading->y1) / 2;
    EXPECT_LT(y, middle_y);
    if (c.turned) {
        EXPECT_GT(heading->height(), heading->width());
        EXPECT_GT(x, middle_x);
    } else {
        EXPECT_GT(heading->width(), heading->height());
        EXPECT_LT(x, middle_x);
    }
}

// Trimmed, a 100 x 150 mm label is 106 x 156 mm; 150 x 100 mm, 156 x 106 mm; the A5 half, 101 x 144 mm.
INSTANTIATE_TEST_SUITE_P(Labels, TurnTest,
                         ::testing::Values(TurnCase{LabelPage::a4_corner, 4, true, false},
                                           TurnCase{LabelPage::a4_landscape_label, 4, true, true},
                                           TurnCase{LabelPage::a4_corner, 6, true, true},
                                           TurnCase{LabelPage::a4_landscape_label, 6, true, false},
                                           TurnCase{LabelPage::a4_landscape_label, 9, true, true},
                                           TurnCase{LabelPage::a5_left_half, 9, true, false},
                                           TurnCase{LabelPage::a4_landscape_label, 4, false, false},
                                           TurnCase{LabelPage::a4_corner, 6, false, false}));

// ---- Labels read back by a barcode reader ----

// The Code 128 symbols zbar reads on every sheet of `pdf` rendered at `dpi`.
std::multiset<std::string> codes_read(const fs::path& pdf, double dpi) {
    using namespace zbar;  // its C interface, which C++ finds in this namespace
    std::multiset<std::string> codes;
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_CODE128, ZBAR_CFG_ENABLE, 1);
    for (int sheet = 0; sheet < testutil::count_pdf_pages(pdf); ++sheet) {
        const testutil::Raster raster = testutil::render_page(pdf, sheet, dpi / 72);
        zbar_image_t* image = zbar_image_create();
        zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
        zbar_image_set_size(image, raster.width, raster.height);
        zbar_image_set_data(image, raster.pixels.data(), raster.pixels.size(), nullptr);
        zbar_scan_image(scanner, image);
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol;
             symbol = zbar_symbol_next(symbol))
            codes.insert(zbar_symbol_get_data(symbol));
        zbar_image_destroy(image);
    }
    zbar_image_scanner_destroy(scanner);
    return codes;
}

// Two waybills of every kind, each with a barcode of its own.
class LabelSheets : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        for (int copy = 0; copy < 2; ++copy) {
            for (const LabelPage page : testutil::LABEL_PAGES) {
                const std::string digits = std::to_string(330100000000 + codes_.size());
                waybills_.push_back(dir_ / (testutil::label_page_name(page) + std::to_string(copy) + ".pdf"));
                testutil::make_label_pdf(waybills_.back(), page, digits);
                codes_.insert(digits);
            }
        }
    }

    TempDir dir_;
    std::vector<fs::path> waybills_;
    std::multiset<std::string> codes_;
};

TEST_P(LabelSheets, EveryBarcodeReadsAt300DpiWhenTrimmed) {
    const int nup = GetParam();
    merge_selected(waybills_, dir_ / "plain.pdf", nup);
    merge_selected(waybills_, dir_ / "trimmed.pdf", nup, {}, nullptr, trimmed());
    const std::multiset<std::string> plain = codes_read(dir_ / "plain.pdf", 300);
    const std::multiset<std::string> read = codes_read(dir_ / "trimmed.pdf", 300);
    EXPECT_EQ(read, codes_);
    // For the record: how many the plain rule's sheets give the reader.
    std::cout << "layout " << nup << ": " << read.size() << " of " << codes_.size() << " read trimmed, "
              << plain.size() << " plain\n";
}

INSTANTIATE_TEST_SUITE_P(Layouts, LabelSheets, ::testing::Values(1, 4, 6, 9));

// In layout 1 a page becomes the size of its label, with the quiet zone around it where the page has room.
TEST(LabelPages, TakeTheSizeOfTheirLabelsInLayoutOne) {
    TempDir dir;
    for (const LabelPage page : testutil::LABEL_PAGES) {
        SCOPED_TRACE(testutil::label_page_name(page));
        const testutil::LabelWaybill waybill =
            testutil::make_label_pdf(dir / "label.pdf", page, "330100000001");
        const Box box = layout_one_box(dir / "label.pdf", dir / "out.pdf");
        expect_box(box, within(grown(waybill.label, QUIET), waybill.page), SLACK);
    }
}

// ---- Cut guides ----

class CutGuidesTest : public ::testing::TestWithParam<int> {};

// Rendered with and without guides, the sheets differ only along the middles of the gaps between cells,
// and along each of them for much of its length (the dashes).
TEST_P(CutGuidesTest, RunDownTheMiddleOfEveryGapAndNowhereElse) {
    const int nup = GetParam();
    TempDir dir;
    std::vector<fs::path> pages;
    for (int i = 0; i < nup; ++i) pages.push_back(dir / ("dark" + std::to_string(i) + ".pdf"));
    testutil::PageSpec black;
    black.dark = true;
    for (const fs::path& page : pages) testutil::make_pdf(page, {black});
    merge_nup(pages, dir / "plain.pdf", nup);
    merge_nup(pages, dir / "guides.pdf", nup, {}, nullptr, with_guides());
    const double zoom = 2;
    const testutil::Raster plain = testutil::render_page(dir / "plain.pdf", 0, zoom);
    const testutil::Raster guides = testutil::render_page(dir / "guides.pdf", 0, zoom);
    ASSERT_EQ(plain.pixels.size(), guides.pixels.size());

    const auto [columns, rows] = get_grid(nup);
    const auto [width, height] = cell_size(nup);
    std::vector<double> xs, ys;  // the gaps' middles, from the top-left corner
    for (int c = 1; c < columns; ++c) xs.push_back(SHEET_MARGIN + c * (width + SHEET_GAP) - SHEET_GAP / 2);
    for (int r = 1; r < rows; ++r) ys.push_back(SHEET_MARGIN + r * (height + SHEET_GAP) - SHEET_GAP / 2);
    std::vector<std::set<int>> along_x(xs.size()), along_y(ys.size());  // the rows or columns each marks
    const double reach = 1.0;  // half the line and a pixel of anti-aliasing, in points
    for (int y = 0; y < plain.height; ++y) {
        for (int x = 0; x < plain.width; ++x) {
            const size_t at = static_cast<size_t>(y) * plain.width + x;
            if (plain.pixels[at] == guides.pixels[at]) continue;
            const double px = (x + 0.5) / zoom, py = (y + 0.5) / zoom;
            bool on_a_guide = false;
            for (size_t i = 0; i < xs.size(); ++i) {
                if (std::abs(px - xs[i]) > reach) continue;
                on_a_guide = true;
                along_x[i].insert(y);
            }
            for (size_t i = 0; i < ys.size(); ++i) {
                if (std::abs(py - ys[i]) > reach) continue;
                on_a_guide = true;
                along_y[i].insert(x);
            }
            ASSERT_TRUE(on_a_guide) << "changed at " << px << ", " << py;
            for (int position = 0; position < nup; ++position) {
                const Box cell = cell_box(nup, position);
                ASSERT_FALSE(px > cell.x0 && px < cell.x1 && py > cell.y0 && py < cell.y1)
                    << "inside cell " << position << " at " << px << ", " << py;
            }
        }
    }
    const double grid_height = A4_H - 2 * SHEET_MARGIN, grid_width = A4_W - 2 * SHEET_MARGIN;
    for (const auto& rows_marked : along_x) EXPECT_GT(rows_marked.size(), grid_height * zoom * 0.4);
    for (const auto& columns_marked : along_y) EXPECT_GT(columns_marked.size(), grid_width * zoom * 0.4);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CutGuidesTest, ::testing::Values(4, 6, 9));

// ---- Both off ----

// Left off, or asked for where they have nothing to do (guides in layout 1), the choices change no byte.
TEST(SheetOptionsOff, WriteTheSheetsOfThePlainRule) {
    TempDir dir;
    std::vector<fs::path> waybills;
    for (const LabelPage page : testutil::LABEL_PAGES) {
        waybills.push_back(dir / (testutil::label_page_name(page) + ".pdf"));
        testutil::make_label_pdf(waybills.back(), page, "330100000001");
    }
    waybills.push_back(dir / "drawn.pdf");
    testutil::make_drawn_pdf(waybills.back(), A4_W, A4_H, 3);
    for (const int nup : SUPPORTED_NUP) {
        SCOPED_TRACE("layout " + std::to_string(nup));
        merge_selected(waybills, dir / "default.pdf", nup);
        merge_selected(waybills, dir / "off.pdf", nup, {}, nullptr, SheetOptions{false, false});
        EXPECT_EQ(testutil::read_file(dir / "off.pdf"), testutil::read_file(dir / "default.pdf"));
    }
    merge_selected(waybills, dir / "guides.pdf", 1, {}, nullptr, with_guides());
    merge_selected(waybills, dir / "plain.pdf", 1);
    EXPECT_EQ(testutil::read_file(dir / "guides.pdf"), testutil::read_file(dir / "plain.pdf"));
}

}  // namespace
}  // namespace brenvik
