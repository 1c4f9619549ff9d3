/*
 * Checks the merging of PDF files by running it on small PDFs and reading the result back. The two
 * grid tests only compare numbers; the merge tests build sources in a temporary folder, call
 * merge_nup, merge_1up, merge_selected or check_waybills, and inspect the outcome, the written
 * file or the failure thrown. Positions are checked through drawn_rects, which reads the numbers
 * in a sheet's content stream, and through rendered pixels, with cell_box giving the expected
 * cells. Flawed and odd sources come from edits applied while a fixture is built, kept in tables
 * that drive the parametrised tests. Each test has its own folder, but rounds of a loop often
 * share one, so what a round leaves behind matters to the next.
 */
#include "merge/merger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <new>
#include <ostream>
#include <set>
#include <sstream>

#include "merge/job_failure.h"
#include "merge/job_progress.h"
#include "merge/pdf_context.h"
#include "merge/source_pdf.h"
#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::Box;
using testutil::edited;
using testutil::encrypted;
using testutil::PageSpec;
using testutil::TempDir;

// Where each form object lands on a sheet, read back from the written file: the sheet's content
// stream gives the matrix of every "cm ... Do", the form gives its clip box. Top-down points.
std::vector<Box> drawn_rects(const fs::path& path, int sheet) {
    // The context is declared first so that it is destroyed last: the document and the buffer
    // below are released through ctx and must go before it.
    PdfContext context;
    fz_context* ctx = context.get();
    const Document doc = open_pdf(ctx, path);
    Buffer content(nullptr, BufferDrop{ctx});
    // This is a borrowed reference into the document, so it stays usable in the loop below only
    // while doc is open, and it must not be dropped here.
    pdf_obj* xobjects = nullptr;
    guarded(ctx, [&] {
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc.get(), sheet);
        content.reset(pdf_load_stream(ctx, pdf_dict_get(ctx, page, PDF_NAME(Contents))));
        xobjects = pdf_dict_getp(ctx, page, "Resources/XObject");
    });
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx, content.get(), &data);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream stream(text);
    // Splitting at white space is enough because the search below needs only whole operators and
    // operands; every drawn form then reads as six numbers, cm, a name and Do.
    const std::vector<std::string> tokens{std::istream_iterator<std::string>(stream),
                                          std::istream_iterator<std::string>()};
    std::vector<Box> rects;
    // A match reads back eight tokens from Do: the numbers at i - 8 to i - 3, cm at i - 2 and the
    // form's name at i - 1. Starting at 8 keeps the first look back inside the vector.
    for (size_t i = 8; i < tokens.size(); ++i) {
        if (tokens[i] != "Do" || tokens[i - 2] != "cm") continue;
        double v[6];
        for (int k = 0; k < 6; ++k) v[k] = std::stod(tokens[i - 8 + k]);
        const fz_matrix cm = fz_make_matrix(v[0], v[1], v[2], v[3], v[4], v[5]);
        // The token is written as a PDF name with a leading slash, while pdf_dict_gets expects the
        // bare key.
        const std::string name = tokens[i - 1].substr(1);
        fz_rect r = fz_empty_rect;
        guarded(ctx, [&] {
            pdf_obj* form = pdf_dict_gets(ctx, xobjects, name.c_str());
            // The form's own matrix applies first and the sheet's cm second, which is the order in
            // which fz_concat combines its arguments. Swapping them would misplace forms whose own
            // matrix is not the identity, such as those of rotated pages.
            r = fz_transform_rect(pdf_xobject_bbox(ctx, form), fz_concat(pdf_xobject_matrix(ctx, form), cm));
        });
        // PDF measures y upwards from the bottom and the boxes of these tests downwards from the
        // top, so the upper edge y1 becomes the smaller y. A form reaching up to 829.89 on a sheet
        // 841.89 high gets y0 = 12.
        rects.push_back({r.x0, A4_H - r.y1, r.x1, A4_H - r.y0});
    }
    return rects;
}

// Width and height are those of the page before its rotation; a page of 300 by 400 with rotate 90
// is shown 400 wide.
PageSpec page(double width, double height, int rotate = 0) {
    PageSpec spec;
    spec.width = width;
    spec.height = height;
    spec.rotate = rotate;
    return spec;
}

// Filling the page with dark makes its drawn outline measurable in a rendering, since the bounds
// of the dark pixels are then the bounds of the page.
PageSpec dark_page(double width, double height, int rotate = 0) {
    PageSpec spec = page(width, height, rotate);
    spec.dark = true;
    return spec;
}

constexpr double PORTRAIT_W = testutil::A4_PORTRAIT_W;
constexpr double PORTRAIT_H = testutil::A4_PORTRAIT_H;

// Cell corners of every layout, as the sheet geometry defines them (top-left origin).
struct CellGrid {
    int nup;
    // The left edges of the columns and the top edges of the rows. Their lengths give the shape of
    // the grid, which cell_box relies on: two xs and three ys make the six cells of layout 6.
    std::vector<double> xs, ys;
    double width, height;
};
// The figures are written out rather than computed with the code under test. Each edge is the
// previous one plus a cell and a gap of 7: in layout 4 the second column starts at 12 + 282.138 +
// 7 = 301.138.
const CellGrid GRIDS[] = {
    {4, {12, 301.1377952755}, {12, 424.44488189}, 282.1377952755, 405.44488189},
    {6, {12, 301.1377952755}, {12, 286.963254593, 561.926509186}, 282.1377952755, 267.963254593},
    {9, {12, 204.758530183, 397.517060367}, {12, 286.963254593, 561.926509186}, 185.758530184, 267.963254593},
};

// A layout without an entry throws, so a test that asks for one fails at once instead of comparing
// with a wrong grid. The reference points into the constant table and stays valid.
const CellGrid& grid_of(int nup) {
    for (const CellGrid& g : GRIDS)
        if (g.nup == nup) return g;
    throw std::logic_error("no grid");
}

// Positions count from 0, row by row, and must stay below nup, because the row index is used
// unchecked. In layout 6, position 3 gives column 3 % 2 = 1 and row 3 / 2 = 1, so the corner is at
// 301.14, 286.96.
Box cell_box(int nup, int position) {
    const CellGrid& g = grid_of(nup);
    const double x = g.xs[position % g.xs.size()];
    const double y = g.ys[position / g.xs.size()];
    return {x, y, x + g.width, y + g.height};
}

// Touching edges count as inside, so a box that fills its cell exactly passes.
bool inside(const Box& inner, const Box& outer) {
    return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 && inner.y1 <= outer.y1;
}

// Lists bare names of one level only: a subfolder appears by its name, its contents do not.
// Comparing the whole set with the expected one also reveals leftover temporary files, whatever
// they are called.
std::set<fs::path> files_in(const fs::path& dir) {
    std::set<fs::path> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

TEST(Grid, ColumnsRowsAndCellSizes) {
    struct Case {
        int nup, columns, rows;
        double width, height;
    };
    // The last three rows show that a layout without a grid of its own, including zero and a
    // negative one, falls back to a single cell. That cell is the sheet less both margins: 595.276
    // - 24 = 571.276 wide.
    const Case cases[] = {
        {1, 1, 1, 571.275590551, 817.88976378},      {4, 2, 2, 282.1377952755, 405.44488189},
        {6, 2, 3, 282.1377952755, 267.963254593333}, {9, 3, 3, 185.758530183667, 267.963254593333},
        {2, 1, 1, 571.275590551, 817.88976378},      {0, 1, 1, 571.275590551, 817.88976378},
        {-4, 1, 1, 571.275590551, 817.88976378},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nup);
        EXPECT_EQ(get_grid(c.nup), std::make_pair(c.columns, c.rows));
        const auto [width, height] = cell_size(c.nup);
        EXPECT_NEAR(width, c.width, 1e-9);
        EXPECT_NEAR(height, c.height, 1e-9);
    }
}

TEST(Grid, CellsFillTheSheetInsideTheMargin) {
    for (const CellGrid& g : GRIDS) {
        const auto [columns, rows] = get_grid(g.nup);
        const auto [width, height] = cell_size(g.nup);
        // The right edge of the last column must lie one margin before the sheet's edge, at
        // 595.276 - 12 = 583.276. For layout 9 that is 12 + 3 * 185.7585 + 2 * 7. The next check
        // does the same for the height.
        EXPECT_NEAR(SHEET_MARGIN + columns * width + (columns - 1) * SHEET_GAP, 583.275590551, 1e-9);
        EXPECT_NEAR(SHEET_MARGIN + rows * height + (rows - 1) * SHEET_GAP, 829.88976378, 1e-9);
    }
}

// A full-page dark source in every cell of a sheet: the drawn rectangle must match the worked
// figures, both as written into the sheet and as rendered.
struct Placement {
    int nup;
    // The size before rotation; the test swaps the two sides for a quarter turn.
    double source_w, source_h;
    int rotate;
    double scale;  // expected uniform scale
};

// GoogleTest uses this operator to print the parameter, so a failing case is reported in words
// rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << "layout " << p.nup << ", " << p.source_w << " x " << p.source_h << " rotated " << p.rotate;
}

class PlacementTest : public testing::TestWithParam<Placement> {};

TEST_P(PlacementTest, DrawnRectangleIsScaledUniformlyAndCentred) {
    const Placement p = GetParam();
    // The source holds as many equal pages as the layout has cells, so one merge fills exactly one
    // sheet and every cell position is checked.
    TempDir dir;
    testutil::make_pdf(dir / "src.pdf",
                       std::vector<PageSpec>(p.nup, dark_page(p.source_w, p.source_h, p.rotate)));
    const MergeOutcome outcome = merge_nup({dir / "src.pdf"}, dir / "out.pdf", p.nup);
    EXPECT_EQ(outcome.pages, p.nup);
    EXPECT_EQ(outcome.sheets, 1);
    const std::vector<Box> rects = drawn_rects(dir / "out.pdf", 0);
    ASSERT_EQ(rects.size(), static_cast<size_t>(p.nup));
    // Turns of 90 and 270 exchange the sides as shown, 0 and 180 do not. The scale has to be
    // measured against the shown sides, or a turned page would seem distorted.
    const bool turned = p.rotate % 180 != 0;
    const double shown_w = turned ? p.source_h : p.source_w;
    const double shown_h = turned ? p.source_w : p.source_h;
    for (int i = 0; i < p.nup; ++i) {
        SCOPED_TRACE(i);
        const Box cell = cell_box(p.nup, i);
        const Box& r = rects[i];
        // The expected scale is the smaller of the two ratios of cell to page. For A4 portrait in
        // layout 4 these are 282.138 / 595.276 = 0.473962 and 405.445 / 841.890 = 0.481589, so the
        // width decides. Checking both sides against one figure proves the scale uniform.
        EXPECT_NEAR(r.width() / shown_w, p.scale, 2e-6);
        EXPECT_NEAR(r.height() / shown_h, p.scale, 2e-6);
        EXPECT_NEAR(r.x0 - cell.x0, cell.x1 - r.x1, 1e-3);  // equal strips left and right
        EXPECT_NEAR(r.y0 - cell.y0, cell.y1 - r.y1, 1e-3);  // and above and below
        // A centred page could still be too small, so at least one side must equal that of the
        // cell.
        EXPECT_TRUE(std::abs(r.width() - cell.width()) < 1e-3 || std::abs(r.height() - cell.height()) < 1e-3);
        // The search is limited to this cell because the neighbouring cells are dark as well. The
        // bounds come from a rendering, hence the wider tolerance of 0.6 than for the numbers read
        // from the content stream.
        const auto dark = testutil::dark_bounds(dir / "out.pdf", 0, 2, cell);
        ASSERT_TRUE(dark.has_value());
        EXPECT_NEAR(dark->x0, r.x0, 0.6);
        EXPECT_NEAR(dark->y0, r.y0, 0.6);
        EXPECT_NEAR(dark->x1, r.x1, 0.6);
        EXPECT_NEAR(dark->y1, r.y1, 0.6);
    }
}

// The cases cover both limits and both directions. Portrait in layout 6 is limited by height
// (267.963 / 841.890 = 0.318288), a page turned by 270 in layout 9 by its shown width (185.759 /
// 841.890 = 0.220645), and the 100 by 150 page is enlarged, by 405.445 / 150 = 2.702966.
INSTANTIATE_TEST_SUITE_P(Layouts, PlacementTest,
                         testing::Values(Placement{4, PORTRAIT_W, PORTRAIT_H, 0, 0.473962},
                                         Placement{6, PORTRAIT_W, PORTRAIT_H, 0, 0.318288},
                                         Placement{9, PORTRAIT_W, PORTRAIT_H, 0, 0.312055},
                                         Placement{4, PORTRAIT_H, PORTRAIT_W, 0, 0.335124},
                                         Placement{6, PORTRAIT_H, PORTRAIT_W, 0, 0.335124},
                                         Placement{9, PORTRAIT_H, PORTRAIT_W, 0, 0.220645},
                                         Placement{4, PORTRAIT_W, PORTRAIT_H, 90, 0.335124},
                                         Placement{9, PORTRAIT_W, PORTRAIT_H, 270, 0.220645},
                                         Placement{4, 100, 150, 0, 2.702966}));

TEST(Placement, WorkedFiguresForAnA4PortraitPage) {
    struct Case {
        int nup;
        double width, height, left, top;  // drawn size and empty strip within the first cell
    };
    // The strip is half of what the page leaves free. In layout 4 the page is 841.890 * 0.473962 =
    // 399.023 high in a cell of 405.445, which leaves 3.211 above; in layout 6 the width leaves
    // (282.138 - 189.469) / 2 = 46.334 at the left.
    const Case cases[] = {
        {4, 282.138, 399.023, 0, 3.211},
        {6, 189.469, 267.963, 46.334, 0},
        {9, 185.759, 262.716, 0, 2.624},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nup);
        TempDir dir;
        testutil::make_pdf(dir / "src.pdf", {dark_page(PORTRAIT_W, PORTRAIT_H)});
        merge_nup({dir / "src.pdf"}, dir / "out.pdf", c.nup);
        const std::vector<Box> rects = drawn_rects(dir / "out.pdf", 0);
        // A single source page draws one form; the unused cells get none. Its cell is the first
        // one, whose corner is at 12, 12, so the offsets below are added to that margin.
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_NEAR(rects[0].width(), c.width, 2e-3);
        EXPECT_NEAR(rects[0].height(), c.height, 2e-3);
        EXPECT_NEAR(rects[0].x0, 12 + c.left, 2e-3);
        EXPECT_NEAR(rects[0].y0, 12 + c.top, 2e-3);
    }
}

TEST(Placement, OnlyTheCropBoxIsShown) {
    TempDir dir;
    PageSpec spec = dark_page(600, 800);
    spec.crop_box = Box{100, 100, 400, 500};  // 300 x 400 of a page dark all over
    testutil::make_pdf(dir / "src.pdf", {spec});
    merge_nup({dir / "src.pdf"}, dir / "out.pdf", 4);
    // The source is dark beyond its crop box too, so anything drawn from outside the crop would
    // push these bounds past the expected rectangle.
    const auto dark = testutil::dark_bounds(dir / "out.pdf", 0, 4);
    ASSERT_TRUE(dark.has_value());
    // Scale 282.1378 / 300: the full cell width, 376.18 high, 14.63 empty above and below.
    EXPECT_NEAR(dark->x0, 12, 0.5);
    EXPECT_NEAR(dark->width(), 282.138, 0.5);
    EXPECT_NEAR(dark->y0, 12 + 14.630, 0.5);
    EXPECT_NEAR(dark->height(), 376.184, 0.5);
}

// A page that carries its own rotation appears on the sheet as a viewer shows it: a mark in one
// corner of the page as displayed stays in that corner of the drawn page.
TEST(Placement, RotatedPagesAppearUpright) {
    for (int rotate : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotate);
        TempDir dir;
        PageSpec spec = page(PORTRAIT_W, PORTRAIT_H, rotate);
        // The mark is off centre and not square, so each of the four rotations shows it in a
        // different corner or shape, and a wrong turn cannot pass by symmetry.
        spec.marks = {Box{0, 0, 60, 100}};  // lower-left corner of the page's own space
        testutil::make_pdf(dir / "src.pdf", {spec});
        // The expected place comes from rendering the source itself, so the test needs no rotation
        // arithmetic of its own that could repeat a mistake of the merge.
        const auto shown = testutil::dark_bounds(dir / "src.pdf", 0, 1);
        const testutil::Raster source = testutil::render_page(dir / "src.pdf", 0, 1);
        ASSERT_TRUE(shown.has_value());
        merge_nup({dir / "src.pdf"}, dir / "out.pdf", 4);
        const Box drawn = drawn_rects(dir / "out.pdf", 0).at(0);
        const auto mark = testutil::dark_bounds(dir / "out.pdf", 0, 4);
        ASSERT_TRUE(mark.has_value());
        // These factors turn distances in the rendered source into points on the sheet. Without
        // rotation they are about 0.474, so the mark 60 wide comes out about 28.4 wide, offset
        // from the corner of the drawn page.
        const double fx = drawn.width() / source.width, fy = drawn.height() / source.height;
        EXPECT_NEAR(mark->x0, drawn.x0 + shown->x0 * fx, 1);
        EXPECT_NEAR(mark->y0, drawn.y0 + shown->y0 * fy, 1);
        EXPECT_NEAR(mark->x1, drawn.x0 + shown->x1 * fx, 1);
        EXPECT_NEAR(mark->y1, drawn.y0 + shown->y1 * fy, 1);
    }
}

TEST(Placement, PagesOfDifferentSizesShareASheetEachWithItsOwnScale) {
    TempDir dir;
    // Three shapes from two files go on one sheet, so a scale computed once per sheet or per file
    // would fail one of the checks below.
    testutil::make_pdf(dir / "a.pdf", {dark_page(PORTRAIT_W, PORTRAIT_H), dark_page(PORTRAIT_H, PORTRAIT_W)});
    testutil::make_pdf(dir / "b.pdf", {dark_page(100, 150)});
    const MergeOutcome outcome = merge_nup({dir / "a.pdf", dir / "b.pdf"}, dir / "out.pdf", 4);
    EXPECT_EQ(outcome.pages, 3);
    EXPECT_EQ(outcome.sheets, 1);
    const std::vector<Box> rects = drawn_rects(dir / "out.pdf", 0);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_NEAR(rects[0].width() / PORTRAIT_W, 0.473962, 2e-6);
    EXPECT_NEAR(rects[1].width() / PORTRAIT_H, 0.335124, 2e-6);
    EXPECT_NEAR(rects[2].height() / 150, 2.702966, 2e-6);  // enlarged to touch top and bottom
}

// Pages go row by row, left to right, filling each sheet before the next one starts; a new
// file does not start a new sheet.
struct Order {
    int nup;
    // The number of pages in each source, in the order in which the files are merged.
    std::vector<int> file_pages;
    // The expected number of sheets: all pages divided by the layout, rounded up.
    int sheets;
};

std::ostream& operator<<(std::ostream& out, const Order& o) {
    out << "layout " << o.nup << ", pages per file";
    for (int pages : o.file_pages) out << " " << pages;
    return out;
}

class OrderTest : public testing::TestWithParam<Order> {};

TEST_P(OrderTest, PagesLandInTheirCellsInOrder) {
    const Order o = GetParam();
    TempDir dir;
    std::vector<fs::path> files;
    std::vector<std::string> labels;
    for (size_t f = 0; f < o.file_pages.size(); ++f) {
        // Each file has its own prefix, so a label tells both the file and the page, and pages
        // swapped between files are noticed.
        const std::string prefix = "f" + std::to_string(f);
        files.push_back(dir / (prefix + ".pdf"));
        testutil::make_labelled_pdf(files.back(), prefix, o.file_pages[f]);
        // Collects the labels in merge order, so that the index in this list is the running number
        // of the page over all files. The closing bracket keeps a label from matching as the start
        // of a longer one.
        for (int p = 1; p <= o.file_pages[f]; ++p)
            labels.push_back("<" + prefix + "-" + std::to_string(p) + ">");
    }
    const MergeOutcome outcome = merge_nup(files, dir / "out.pdf", o.nup);
    EXPECT_EQ(outcome.pages, static_cast<int>(labels.size()));
    EXPECT_EQ(outcome.sheets, o.sheets);
    // The loop below opens sheets by index, so the test stops here if the file holds a different
    // number of them.
    ASSERT_EQ(testutil::count_pdf_pages(dir / "out.pdf"), o.sheets);
    for (size_t k = 0; k < labels.size(); ++k) {
        SCOPED_TRACE(labels[k]);
        // With layout 4 and files of 3 and 2 pages, the last label has k = 4, which means sheet 1
        // and cell 0. The first page of the second file has k = 3 and so fills the last cell of
        // the first sheet.
        const int sheet = static_cast<int>(k) / o.nup;
        const auto found = testutil::find_text(dir / "out.pdf", sheet, labels[k]);
        ASSERT_TRUE(found.has_value());
        EXPECT_TRUE(inside(*found, cell_box(o.nup, static_cast<int>(k) % o.nup)));
    }
    // What remains after the full sheets: nine pages on three sheets of layout 4 leave 9 - 2 * 4 =
    // 1. Counting the forms on the last sheet also shows that no page is drawn twice there.
    const int last_sheet_pages = static_cast<int>(labels.size()) - (o.sheets - 1) * o.nup;
    EXPECT_EQ(drawn_rects(dir / "out.pdf", o.sheets - 1).size(), static_cast<size_t>(last_sheet_pages));
}

// Both edges of the rounding are covered: nine pages in layout 9 and 2 + 1 + 3 in layout 6 fill
// one sheet exactly and must not start another, while seven pages in layout 6 need a second one.
INSTANTIATE_TEST_SUITE_P(Layouts, OrderTest,
                         testing::Values(Order{4, {9}, 3}, Order{6, {7}, 2}, Order{9, {9}, 1},
                                         Order{4, {3, 2}, 2}, Order{6, {2, 1, 3}, 1},
                                         Order{9, {4, 4, 4}, 2}));

TEST(MergeNup, SheetsAreA4PortraitVectorFormsWithoutTheSourceAnnotations) {
    TempDir dir;
    PageSpec spec = dark_page(PORTRAIT_W, PORTRAIT_H);
    // The source pages carry annotations so that the empty list expected on the sheet means
    // something.
    spec.annotations = true;
    testutil::make_pdf(dir / "src.pdf", {spec, spec});
    merge_nup({dir / "src.pdf"}, dir / "out.pdf", 4);
    const testutil::PageFacts facts = testutil::page_facts(dir / "out.pdf", 0);
    EXPECT_NEAR(facts.media_box.width(), A4_W, 1e-3);
    EXPECT_NEAR(facts.media_box.height(), A4_H, 1e-3);
    EXPECT_EQ(facts.rotate, 0);
    EXPECT_TRUE(facts.annotation_types.empty());
    std::vector<std::string> warnings;
    EXPECT_EQ(testutil::pdf_problem(dir / "out.pdf", &warnings), "");
    EXPECT_TRUE(warnings.empty());

    PdfContext context;
    fz_context* ctx = context.get();
    const Document doc = open_pdf(ctx, dir / "out.pdf");
    int forms = 0, others = 0;
    guarded(ctx, [&] {
        pdf_obj* xobjects = pdf_dict_getp(ctx, pdf_lookup_page_obj(ctx, doc.get(), 0), "Resources/XObject");
        for (int i = 0; i < pdf_dict_len(ctx, xobjects); ++i) {
            pdf_obj* subtype = pdf_dict_get(ctx, pdf_dict_get_val(ctx, xobjects, i), PDF_NAME(Subtype));
            // A page turned into a picture would be listed with the subtype Image and count among
            // the others, so no others and one form for each of the two pages shows that the
            // content stayed vector.
            pdf_name_eq(ctx, subtype, PDF_NAME(Form)) ? ++forms : ++others;
        }
    });
    EXPECT_EQ(forms, 2);
    EXPECT_EQ(others, 0);
}

TEST(MergeNup, EveryWayOfStoringTheContentDrawsTheSameSheet) {
    // A single stream is carried over still encoded; several streams are decoded and joined.
    TempDir dir;
    // Builds the same two pages with the content stored in the given way, merges them and returns
    // the pixels of the sheet. Only the storage differs between calls, so any difference in pixels
    // comes from it.
    auto sheet_for = [&](testutil::ContentForm form, const std::string& name) {
        PageSpec page;
        page.marks = {{60, 60, 300, 200}, {320, 500, 520, 780}};
        page.label = "ORDER-42";
        page.content_form = form;
        testutil::make_pdf(dir / (name + ".pdf"), {page, page});
        merge_nup({dir / (name + ".pdf")}, dir / (name + "-out.pdf"), 4);
        return testutil::render_page(dir / (name + "-out.pdf"), 0, 1).pixels;
    };
    const auto plain = sheet_for(testutil::ContentForm::plain, "plain");
    // The plain sheet is the reference for the other two. Finding its label first rules out that
    // three equally blank sheets pass as equal.
    ASSERT_TRUE(testutil::find_text(dir / "plain-out.pdf", 0, "ORDER-42").has_value());
    EXPECT_TRUE(sheet_for(testutil::ContentForm::encoded, "encoded") == plain);
    EXPECT_TRUE(sheet_for(testutil::ContentForm::split, "split") == plain);
    EXPECT_EQ(testutil::pdf_problem(dir / "encoded-out.pdf"), "");
}

TEST(MergeNup, AnyOtherLayoutPutsOnePageOnEachSheet) {
    TempDir dir;
    testutil::make_labelled_pdf(dir / "a.pdf", "a", 3);
    // Layout 2 has no grid of its own and gets the single cell that the grid test expects, so
    // three pages need three sheets.
    const MergeOutcome outcome = merge_nup({dir / "a.pdf"}, dir / "out.pdf", 2);
    EXPECT_EQ(outcome.pages, 3);
    EXPECT_EQ(outcome.sheets, 3);
    ASSERT_EQ(testutil::count_pdf_pages(dir / "out.pdf"), 3);
    EXPECT_NE(testutil::page_text(dir / "out.pdf", 2).find("<a-3>"), std::string::npos);
}

TEST(Merge1up, PagesKeepSizeRotationBoxesAndAnnotations) {
    TempDir dir;
    PageSpec first = page(300, 400, 90);
    first.label = "<a-1>";
    first.annotations = true;
    PageSpec second = page(PORTRAIT_H, PORTRAIT_W);
    second.label = "<a-2>";
    second.crop_box = Box{10, 20, 500, 400};
    testutil::make_pdf(dir / "a.pdf", {first, second});
    PageSpec third = page(200, 200, 180);
    third.label = "<b-1>";
    PageSpec fourth = page(PORTRAIT_W, PORTRAIT_H);
    fourth.label = "<b-2>";
    // The target is a page index within b.pdf, counted from 0. Two pages of a.pdf come before it
    // in the output, so the link must point to index 2 + 2 = 4 afterwards.
    fourth.link_to = 2;
    fourth.annotations = true;
    PageSpec fifth = page(PORTRAIT_W, PORTRAIT_H, 270);
    fifth.label = "<b-3>";
    testutil::make_pdf(dir / "b.pdf", {third, fourth, fifth});

    const MergeOutcome outcome = merge_1up({dir / "a.pdf", dir / "b.pdf"}, dir / "out.pdf");
    EXPECT_EQ(outcome.pages, 5);
    EXPECT_EQ(outcome.sheets, 5);
    ASSERT_EQ(testutil::count_pdf_pages(dir / "out.pdf"), 5);
    const PageSpec* specs[] = {&first, &second, &third, &fourth, &fifth};
    // The fourth page has one Link more than the first because link_to adds its own to those that
    // the annotations flag brings.
    const std::vector<std::string> annotations[] = {
        {"Square", "Link"}, {}, {}, {"Square", "Link", "Link"}, {}};
    // Only links to a page are listed: the Link on the first page contributes no target, so its
    // list is empty although the annotation itself is expected.
    const std::vector<int> links[] = {{}, {}, {}, {4}, {}};  // b's page 3 is output page 5
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const testutil::PageFacts facts = testutil::page_facts(dir / "out.pdf", i);
        // The sizes are compared as given in the source, without rotation: the first page stays
        // 300 by 400 and keeps its rotate value of 90, so the rotation is carried over and not
        // applied to the size.
        EXPECT_NEAR(facts.media_box.width(), specs[i]->width, 1e-3);
        EXPECT_NEAR(facts.media_box.height(), specs[i]->height, 1e-3);
        EXPECT_EQ(facts.rotate, specs[i]->rotate);
        // A page without a crop box of its own is shown in full, so its media box is the expected
        // crop.
        const Box crop = specs[i]->crop_box.value_or(facts.media_box);
        EXPECT_NEAR(facts.crop_box.x0, crop.x0, 1e-3);
        EXPECT_NEAR(facts.crop_box.y1, crop.y1, 1e-3);
        EXPECT_EQ(facts.annotation_types, annotations[i]);
        EXPECT_EQ(facts.link_targets, links[i]);
        EXPECT_NE(testutil::page_text(dir / "out.pdf", i).find(specs[i]->label), std::string::npos);
    }
    std::vector<std::string> warnings;
    EXPECT_EQ(testutil::pdf_problem(dir / "out.pdf", &warnings), "");
    EXPECT_TRUE(warnings.empty());
}

TEST(MergeSelected, LayoutOneAppendsAndOthersMakeA4Sheets) {
    TempDir dir;
    testutil::make_pdf(dir / "a.pdf", {page(300, 400), page(300, 400)});
    struct Case {
        int nup, sheets;
        double width, height;
    };
    // The small source size tells the two ways apart: layout 1 keeps two pages of 300 by 400, the
    // others put both pages on one A4 sheet.
    const Case cases[] = {{1, 2, 300, 400}, {4, 1, A4_W, A4_H}, {6, 1, A4_W, A4_H}, {9, 1, A4_W, A4_H}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nup);
        const fs::path out = dir / ("out" + std::to_string(c.nup) + ".pdf");
        const MergeOutcome outcome = merge_selected({dir / "a.pdf"}, out, c.nup);
        EXPECT_EQ(outcome.pages, 2);
        EXPECT_EQ(outcome.sheets, c.sheets);
        ASSERT_EQ(testutil::count_pdf_pages(out), c.sheets);
        const testutil::PageFacts facts = testutil::page_facts(out, 0);
        EXPECT_NEAR(facts.media_box.width(), c.width, 1e-3);
        EXPECT_NEAR(facts.media_box.height(), c.height, 1e-3);
    }
}

TEST(Merge, AnOutputAlreadyThereIsReplaced) {
    TempDir dir;
    testutil::make_labelled_pdf(dir / "a.pdf", "a", 2);
    for (int nup : SUPPORTED_NUP) {
        SCOPED_TRACE(nup);
        // Written anew in each round, since the round before left a valid PDF there that could
        // hide a merge that wrote nothing.
        testutil::write_file(dir / "out.pdf", "old content");
        merge_selected({dir / "a.pdf"}, dir / "out.pdf", nup);
        EXPECT_EQ(testutil::pdf_problem(dir / "out.pdf"), "");
        // The exact set of names also shows that no temporary file stays beside the output.
        EXPECT_EQ(files_in(dir.path()), (std::set<fs::path>{"a.pdf", "out.pdf"}));
    }
}

// With nothing to lay out there are no sheets, and no file is written: an empty PDF would be
// a document without pages, which printers and many viewers refuse.
TEST(Merge, NoSourceGivesZeroCountsAndNoFile) {
    TempDir dir;
    for (int nup : SUPPORTED_NUP) {
        SCOPED_TRACE(nup);
        const MergeOutcome outcome = merge_selected({}, dir / "out.pdf", nup);
        EXPECT_EQ(outcome.pages, 0);
        EXPECT_EQ(outcome.sheets, 0);
        EXPECT_FALSE(fs::exists(dir / "out.pdf"));
    }
}

TEST(Merge, ADamagedSourceFailsNamingItWithTheLibraryMessageAndWritesNothing) {
    TempDir dir;
    // Five good pages come first, so in layout 4 a full sheet has already been laid out when the
    // second source fails; still nothing may reach the disk.
    testutil::make_labelled_pdf(dir / "good.pdf", "g", 5);
    fs::create_directory(dir / "sub");
    testutil::write_file(dir / "sub" / "bad.pdf", "this is not a PDF file at all");
    // The expected message is taken from opening the same file directly, so the test does not
    // depend on the library's wording.
    const std::string message = testutil::pdf_problem(dir / "sub" / "bad.pdf");
    ASSERT_FALSE(message.empty());
    for (int nup : SUPPORTED_NUP) {
        // Each layout runs once without an output file and once with one: a failed merge must
        // neither create the file nor touch the one already there.
        for (bool existing : {false, true}) {
            SCOPED_TRACE(nup);
            if (existing) testutil::write_file(dir / "out.pdf", "old content");
            try {
                // The names given last stand for the files in messages. They differ from the paths
                // on disk here, so the failure must report the given name and not one derived from
                // the path.
                merge_selected({dir / "good.pdf", dir / "sub" / "bad.pdf"}, dir / "out.pdf", nup,
                               {"good.pdf", "archive/sub/bad.pdf"});
                ADD_FAILURE() << "no failure";
            } catch (const JobFailure& e) {
                EXPECT_EQ(e.kind(), FailureKind::waybill_damaged);
                EXPECT_EQ(e.files(), std::vector<std::string>{"archive/sub/bad.pdf"});
                EXPECT_EQ(e.original(), message);
            }
            if (existing) {
                EXPECT_EQ(testutil::read_file(dir / "out.pdf"), "old content");
                // Removed so that the listing below is the same in both rounds and the next layout
                // starts without an output.
                fs::remove(dir / "out.pdf");
            }
            EXPECT_EQ(files_in(dir.path()), (std::set<fs::path>{"good.pdf", "sub"}));
        }
    }
}

// The count moves on after each source placed: a merge that fails on the third source has told two.
TEST(Merge, TellsTheSourcesPlacedOneByOneAndTheSaving) {
    TempDir dir;
    for (const char* name : {"a", "b", "d", "e"})
        testutil::make_labelled_pdf(dir / (name + std::string(".pdf")), name, 2);
    testutil::write_file(dir / "c.pdf", "this is not a PDF file at all");
    const std::vector<fs::path> good = {dir / "a.pdf", dir / "b.pdf", dir / "d.pdf", dir / "e.pdf"};
    // The damaged file stands third with a good one after it, so the count of two shows both that
    // the failed source is not counted and that the merge stops there.
    const std::vector<fs::path> third_bad = {dir / "a.pdf", dir / "b.pdf", dir / "c.pdf", dir / "d.pdf"};
    for (int nup : SUPPORTED_NUP) {
        SCOPED_TRACE(nup);
        JobProgress whole;
        merge_selected(good, dir / "out.pdf", nup, {}, &whole);
        EXPECT_EQ(whole.done(), 4);
        // The stage is left at saving once the merge returns, so whoever watches the progress must
        // learn of the end in another way.
        EXPECT_EQ(whole.stage(), JobStage::saving);

        JobProgress failed;
        EXPECT_THROW(merge_selected(third_bad, dir / "out.pdf", nup, {}, &failed), JobFailure);
        EXPECT_EQ(failed.done(), 2);
        EXPECT_EQ(failed.stage(), JobStage::unpacking) << "a merge that failed was said to be saving";
    }
}

TEST(Merge, AFailedSaveLeavesNoFileBehind) {
    TempDir dir;
    testutil::make_labelled_pdf(dir / "a.pdf", "a", 2);
    testutil::write_file(dir / "plain.txt", "x");
    // A folder bearing the output's name lets the merge get as far as the finished file and fail
    // only when that file has to take its name.
    fs::create_directory(dir / "taken.pdf");
    for (int nup : SUPPORTED_NUP) {
        SCOPED_TRACE(nup);
        // Below a regular file the file cannot be created.
        EXPECT_THROW(merge_selected({dir / "a.pdf"}, dir / "plain.txt" / "out.pdf", nup),
                     fs::filesystem_error);
        // A folder in the way: the finished file cannot take its name.
        EXPECT_ANY_THROW(merge_selected({dir / "a.pdf"}, dir / "taken.pdf", nup));
        EXPECT_TRUE(fs::is_directory(dir / "taken.pdf"));
        EXPECT_TRUE(fs::is_empty(dir / "taken.pdf"));
        // Checked after both failures of the round, so a temporary file left by either of them, in
        // the folder of the output, would show here.
        EXPECT_EQ(files_in(dir.path()), (std::set<fs::path>{"a.pdf", "plain.txt", "taken.pdf"}));
    }
}

// ---- Waybills that are damaged or unusual ----

// A one-page waybill with a mark and a label.
PageSpec order_page() {
    PageSpec spec;
    spec.marks = {Box{60, 60, 300, 200}};
    spec.label = "ORDER-7";
    return spec;
}

// The page's content as an array of its own stream and a part that `make_part` adds.
using PartMaker = std::function<pdf_obj*(fz_context*, pdf_document*)>;

testutil::PdfEdit content_with_part(PartMaker make_part) {
    return [make_part](fz_context* ctx, pdf_document* doc) {
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, 0);
        pdf_obj* parts = pdf_new_array(ctx, doc, 2);
        // pdf_array_push takes a reference of its own, so the original stream survives when the
        // page's Contents entry is replaced below.
        pdf_array_push(ctx, parts, pdf_dict_get(ctx, page, PDF_NAME(Contents)));
        // The array takes over the reference that make_part returns, so a part maker must return
        // an object it owns and not one borrowed from the document.
        pdf_array_push_drop(ctx, parts, make_part(ctx, doc));
        pdf_dict_put_drop(ctx, page, PDF_NAME(Contents), parts);
    };
}

// The part written in PDF syntax.
testutil::PdfEdit content_with_part(const std::string& part) {
    return content_with_part(
        [part](fz_context* ctx, pdf_document* doc) { return testutil::parse_pdf_object(ctx, doc, part); });
}

// The page tree rebuilt as a root over inner nodes of `per_node` pages each (the last may hold
// fewer), each inner node claiming `count` pages when given.
testutil::PdfEdit nested_tree(int per_node, std::optional<int> count = std::nullopt) {
    return [per_node, count](fz_context* ctx, pdf_document* doc) {
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
        // The list is copied because the next line replaces the root's Kids entry, which would
        // otherwise take the pages away before they are handed out. The copy is owned here and
        // dropped at the end.
        pdf_obj* pages = pdf_copy_array(ctx, pdf_dict_get(ctx, root, PDF_NAME(Kids)));
        pdf_obj* kids = pdf_dict_put_array(ctx, root, PDF_NAME(Kids), 2);
        // Four pages with per_node 2 give two nodes holding pages 0 and 1, then 2 and 3. The root
        // keeps its own count, which stays right because no page is added or removed.
        for (int first = 0; first < pdf_array_len(ctx, pages); first += per_node) {
            pdf_obj* node = pdf_add_new_dict(ctx, doc, 3);
            pdf_dict_put(ctx, node, PDF_NAME(Type), PDF_NAME(Pages));
            pdf_dict_put(ctx, node, PDF_NAME(Parent), root);
            pdf_obj* below = pdf_dict_put_array(ctx, node, PDF_NAME(Kids), per_node);
            for (int i = first; i < std::min(first + per_node, pdf_array_len(ctx, pages)); ++i) {
                pdf_array_push(ctx, below, pdf_array_get(ctx, pages, i));
                // A page inherits missing attributes through its Parent, so the link up must
                // follow the new node and not skip to the root.
                pdf_dict_put(ctx, pdf_array_get(ctx, pages, i), PDF_NAME(Parent), node);
            }
            // A given count replaces the true number, which makes the inner node contradict its
            // own Kids while everything else in the tree stays consistent.
            pdf_dict_put_int(ctx, node, PDF_NAME(Count), count.value_or(pdf_array_len(ctx, below)));
            pdf_array_push_drop(ctx, kids, node);
        }
        pdf_drop_obj(ctx, pages);
    };
}

// The first tenth of a good file: MuPDF repairs what is left into a document without pages.
void make_cut_pdf(const fs::path& path) {
    testutil::make_pdf(path, {order_page()});
    const std::string whole = testutil::read_file(path);
    testutil::write_file(path, whole.substr(0, whole.size() / 10));
}

// One way to spoil a waybill, together with the refusal it must cause. The reason is matched as a
// part of the message, so details that vary, such as an object number, can be left out of it.
struct Flaw {
    std::string title;
    std::function<void(const fs::path&)> make;
    FailureKind kind;
    std::string reason;  // part of the original message
};

std::ostream& operator<<(std::ostream& out, const Flaw& f) {
    return out << f.title;
}

const Flaw FLAWS[] = {
    {"user password, RC4",
     [](const fs::path& p) {
         testutil::make_pdf(p, {order_page()}, encrypted(PDF_ENCRYPT_RC4_128, "secret", "owner"));
     },
     FailureKind::waybill_password, "password"},
    {"user password, AES",
     [](const fs::path& p) {
         // The owner password is empty here, but the user password still has to be known to open
         // the file, so the refusal is the same as with both set.
         testutil::make_pdf(p, {order_page()}, encrypted(PDF_ENCRYPT_AES_256, "secret", ""));
     },
     FailureKind::waybill_password, "password"},
    {"no page", [](const fs::path& p) { testutil::make_pdf(p, {}); }, FailureKind::waybill_no_pages,
     "no page"},
    {"negative page count",
     [](const fs::path& p) {
         // Index -1 puts the entries into the root of the page tree, while 0 and above address a
         // page.
         testutil::make_pdf(p, {order_page()}, edited(testutil::put_entries(-1, "/Count -5")));
     },
     FailureKind::waybill_no_pages, "page count -5"},
    {"repaired down to no page", make_cut_pdf, FailureKind::waybill_no_pages, "no page"},
    {"content object missing from the file",
     [](const fs::path& p) {
         testutil::make_pdf(p, {order_page()}, edited(testutil::delete_content_object(0)));
     },
     FailureKind::waybill_damaged, "page 1: content object"},
    {"content beyond the last object",
     [](const fs::path& p) {
         // Object 999 lies past the end of this small file, so unlike the deleted object above its
         // number is known and can be part of the expected reason.
         testutil::make_pdf(p, {order_page()}, edited(testutil::put_entries(0, "/Contents 999 0 R")));
     },
     FailureKind::waybill_damaged, "page 1: content object 999"},
    {"content parts none of which is a stream",
     [](const fs::path& p) {
         // One part is missing and the other is a dictionary, so nothing is left to draw. With a
         // good stream among the parts the page is accepted, as the table of odd pages shows.
         testutil::make_pdf(p, {order_page()},
                            edited(testutil::put_entries(0, "/Contents [999 0 R << /A 1 >>]")));
     },
     FailureKind::waybill_damaged, "none of its content streams"},
    {"page count above the pages of the tree",
     [](const fs::path& p) {
         // The tree holds one page but claims three, so the search fails at the second page.
         testutil::make_pdf(p, {order_page()}, edited(testutil::put_entries(-1, "/Count 3")));
     },
     FailureKind::waybill_damaged, "cannot find page 2 in page tree"},
    {"page count below the pages of the tree",
     [](const fs::path& p) {
         // The opposite case: going by the count alone, the second page would be left out of the
         // print without a word, so the tree itself has to be counted.
         testutil::make_pdf(p, {order_page(), order_page()}, edited(testutil::put_entries(-1, "/Count 1")));
     },
     FailureKind::waybill_damaged, "page tree holds 2 pages"},
    {"inner node of the tree with a wrong count",
     [](const fs::path& p) {
         // Four pages stand in two inner nodes of two, each claiming three. The root still counts
         // four, so only a check of the inner nodes can notice.
         testutil::make_pdf(p, std::vector<PageSpec>(4, order_page()), edited(nested_tree(2, 3)));
     },
     FailureKind::waybill_damaged, "page tree node with /Count 3 holds 2 pages"},
    {"page entry that is no dictionary",
     [](const fs::path& p) {
         testutil::make_pdf(p, {order_page()}, edited(testutil::put_entries(-1, "/Kids [[1]]")));
     },
     FailureKind::waybill_damaged, "page 1 is not a page object"},
};

class FlawTest : public testing::TestWithParam<Flaw> {};

// Every layout, and the check that runs before a job writes anything, refuse the waybill the same
// way: its kind, its name, the same reason.
TEST_P(FlawTest, EveryLayoutAndTheCheckRefuseTheWaybillNamingIt) {
    const Flaw& flaw = GetParam();
    TempDir dir;
    testutil::make_labelled_pdf(dir / "good.pdf", "g", 2);
    fs::create_directory(dir / "orders");
    flaw.make(dir / "orders" / "bad.pdf");
    const std::vector<fs::path> files = {dir / "good.pdf", dir / "orders" / "bad.pdf"};
    const std::vector<std::string> names = {"good.pdf", "orders/bad.pdf"};
    // Gathers the message of the check and of every layout; equal texts collapse into one entry,
    // which the last line of the test relies on.
    std::set<std::string> originals;
    // Shared by the check and the merges, so both are held to the same kind, name and reason.
    auto expect_refusal = [&](const JobFailure& e) {
        EXPECT_EQ(e.kind(), flaw.kind);
        EXPECT_EQ(e.files(), std::vector<std::string>{"orders/bad.pdf"});
        EXPECT_THAT(e.original(), testing::HasSubstr(flaw.reason));
        originals.insert(e.original());
    };
    try {
        check_waybills(files, names);
        ADD_FAILURE() << "the check passed";
    } catch (const JobFailure& e) {
        expect_refusal(e);
    }
    for (int nup : SUPPORTED_NUP) {
        SCOPED_TRACE(nup);
        try {
            merge_selected(files, dir / "out.pdf", nup, names);
            ADD_FAILURE() << "the merge passed";
        } catch (const JobFailure& e) {
            expect_refusal(e);
        }
        EXPECT_FALSE(fs::exists(dir / "out.pdf"));
    }
    // Exactly one entry means that every refusal gave the same text. With no refusal at all the
    // set would be empty and the test would fail here too.
    EXPECT_EQ(originals.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Waybills, FlawTest, testing::ValuesIn(FLAWS));

TEST(CheckWaybills, NamesEveryBadWaybillAndCountsThePagesOfGoodOnes) {
    TempDir dir;
    testutil::make_labelled_pdf(dir / "a.pdf", "a", 3);
    testutil::make_pdf(dir / "b.pdf", {order_page()}, encrypted(PDF_ENCRYPT_AES_128, "x", "y"));
    testutil::make_pdf(dir / "c.pdf", {});
    testutil::make_pdf(dir / "d.pdf", {order_page()}, encrypted(PDF_ENCRYPT_RC4_128, "x", "y"));
    testutil::make_labelled_pdf(dir / "e.pdf", "e", 2);
    // On success the result holds the page count of each file, in the order in which the files
    // were given.
    EXPECT_EQ(check_waybills({dir / "a.pdf", dir / "e.pdf"}), (std::vector<int>{3, 2}));

    struct Case {
        std::vector<std::string> names;
        FailureKind kind;
        std::vector<std::string> bad;
    };
    // Bad waybills that share one kind keep it, as with the two passwords. In the second case a
    // file without pages joins them, and the mixed failure is reported as damaged. The good file
    // is not listed, and the bad ones stay in input order.
    const Case cases[] = {
        {{"a.pdf", "b.pdf", "d.pdf"}, FailureKind::waybill_password, {"b.pdf", "d.pdf"}},
        {{"b.pdf", "a.pdf", "c.pdf", "d.pdf"}, FailureKind::waybill_damaged, {"b.pdf", "c.pdf", "d.pdf"}},
    };
    for (const Case& c : cases) {
        std::vector<fs::path> files;
        for (const auto& name : c.names) files.push_back(dir / name);
        try {
            // No names are passed, so the failure is expected to call each waybill by its file
            // name, without the folder.
            check_waybills(files);
            ADD_FAILURE() << "the check passed";
        } catch (const JobFailure& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.files(), c.bad);
            // Each waybill keeps its own reason for the error log.
            for (const auto& name : c.bad) EXPECT_THAT(e.original(), testing::HasSubstr(name + ": "));
            // The case with three bad files is the one containing c.pdf, whose own reason must
            // survive even though the common kind no longer tells it.
            EXPECT_THAT(e.original(), testing::HasSubstr(c.bad.size() == 3 ? "no page" : "password"));
        }
    }
}

// A failure while a waybill is read or copied names it; memory that runs out keeps its own kind.
TEST(NamingWaybill, AFailureOfTheLibraryOrOfMemoryNamesTheWaybill) {
    struct Case {
        std::function<void()> step;
        FailureKind kind;
    };
    // The library reports its own lack of memory as a PdfError with true as second argument. It
    // must end in the same kind as a std::bad_alloc, or a full memory would be blamed on the
    // waybill.
    const Case cases[] = {
        {[] { throw PdfError("broken xref"); }, FailureKind::waybill_damaged},
        {[] { throw PdfError("malloc failed", true); }, FailureKind::out_of_memory},
        {[] { throw std::bad_alloc(); }, FailureKind::out_of_memory},
    };
    for (const Case& c : cases) {
        try {
            naming_waybill("orders/a.pdf", c.step);
            ADD_FAILURE() << "no failure";
        } catch (const JobFailure& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.files(), std::vector<std::string>{"orders/a.pdf"});
        }
    }
}

TEST(Merge, AnOwnerPasswordAloneDoesNotStopTheWaybill) {
    TempDir dir;
    for (int method : {PDF_ENCRYPT_RC4_128, PDF_ENCRYPT_AES_256}) {
        // With an empty user password the file opens without asking for one; the owner password
        // restricts rights only. This is the counterpart of the password entries in FLAWS.
        testutil::make_pdf(dir / "locked.pdf", {order_page()}, encrypted(method, "", "owner"));
        for (int nup : SUPPORTED_NUP) {
            SCOPED_TRACE(nup);
            const MergeOutcome outcome = merge_selected({dir / "locked.pdf"}, dir / "out.pdf", nup);
            EXPECT_EQ(outcome.pages, 1);
            EXPECT_TRUE(testutil::find_text(dir / "out.pdf", 0, "ORDER-7").has_value());
        }
    }
}

// Odd pages that MuPDF shows: every layout prints them, and the sheets hold only sensible numbers.
struct OddPage {
    std::string title;
    testutil::PdfEdit edit;
};

std::ostream& operator<<(std::ostream& out, const OddPage& o) {
    return out << o.title;
}

// Each edit damages something that the page can do without, or a value with a usable fallback, so
// the label from order_page must still appear on the sheet. The content parts are added beside the
// good stream and do not replace it.
const OddPage ODD_PAGES[] = {
    {"annotation entry that is an array", testutil::put_entries(0, "/Annots [[1 2 3] null]")},
    {"content part that is no stream", content_with_part("<< /A 1 >>")},
    {"content part beyond the last object", content_with_part("999 0 R")},
    {"group beyond the last object", testutil::put_entries(0, "/Group 999 0 R /Metadata 998 0 R")},
    {"font beyond the last object", testutil::put_entries(0,
                                                          "/Resources << /Font << /F1 << /Type /Font "
                                                          "/Subtype /Type1 /BaseFont /Helvetica >> "
                                                          "/F2 999 0 R >> >>")},
    {"user unit 0", testutil::put_entries(0, "/UserUnit 0")},
    {"negative user unit", testutil::put_entries(0, "/UserUnit -2.5")},
    {"user unit that is a name", testutil::put_entries(0, "/UserUnit /Big")},
    {"empty crop box", testutil::put_entries(0, "/CropBox [10 10 10 10]")},
    {"crop box beside the media box", testutil::put_entries(0, "/CropBox [2000 2000 2500 2500]")},
    {"media box corners reversed", testutil::put_entries(0, "/MediaBox [595.275590551 841.88976378 0 0]")},
    {"media box of an absurd width",
     testutil::put_entries(0, "/MediaBox [0 0 10000000000000000000000000000000000000000 842]")},
    {"media box of three numbers", testutil::put_entries(0, "/MediaBox [0 0 595]")},
    {"nested page tree", nested_tree(1)},
};

class OddPageTest : public testing::TestWithParam<OddPage> {};

std::string sheet_content(const fs::path& path, int sheet) {
    PdfContext context;
    fz_context* ctx = context.get();
    const Document doc = open_pdf(ctx, path);
    Buffer content(nullptr, BufferDrop{ctx});
    guarded(ctx, [&] {
        content.reset(pdf_load_stream(
            ctx, pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc.get(), sheet), PDF_NAME(Contents))));
    });
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx, content.get(), &data);
    // The bytes belong to the buffer, which is released on return, so they are copied out, with
    // the size given because the data need not end in a null character.
    return std::string(reinterpret_cast<const char*>(data), size);
}

TEST_P(OddPageTest, EveryLayoutPrintsIt) {
    TempDir dir;
    testutil::make_pdf(dir / "odd.pdf", {order_page()}, edited(GetParam().edit));
    // First makes sure that MuPDF itself accepts the odd file; a failure further down then points
    // to the merge and not to the fixture.
    ASSERT_EQ(testutil::pdf_problem(dir / "odd.pdf"), "");
    for (int nup : SUPPORTED_NUP) {
        SCOPED_TRACE(nup);
        const fs::path out = dir / ("out" + std::to_string(nup) + ".pdf");
        const MergeOutcome outcome = merge_selected({dir / "odd.pdf"}, out, nup);
        EXPECT_EQ(outcome.pages, 1);
        EXPECT_EQ(testutil::pdf_problem(out), "");
        EXPECT_TRUE(testutil::find_text(out, 0, "ORDER-7").has_value());
        ASSERT_TRUE(testutil::dark_bounds(out, 0, 1).has_value());
        // Layout 1 carries the pages over instead of drawing them on new sheets, so there are no
        // computed matrices to examine.
        if (nup == 1) continue;
        const std::string content = sheet_content(out, 0);
        // PDF has no notation for these values. They would appear if a scale were computed by
        // dividing by an empty box or a zero unit, and a reader could then not place the page.
        EXPECT_EQ(content.find("nan"), std::string::npos) << content;
        EXPECT_EQ(content.find("inf"), std::string::npos) << content;
    }
}

INSTANTIATE_TEST_SUITE_P(Waybills, OddPageTest, testing::ValuesIn(ODD_PAGES));

// A unit that is no positive number counts as 1, as the standard reads a missing one: the page
// lands where the same page without it lands, in layout 1 at its own size.
TEST(Placement, AUserUnitThatIsNoPositiveNumberCountsAsOne) {
    TempDir dir;
    testutil::make_pdf(dir / "plain.pdf", {dark_page(PORTRAIT_W, PORTRAIT_H)});
    merge_nup({dir / "plain.pdf"}, dir / "plain-out.pdf", 4);
    // The drawing of the same page without a unit is the yardstick, so the test needs no figures
    // of its own.
    const Box expected = drawn_rects(dir / "plain-out.pdf", 0).at(0);
    // Zero appears both as an integer and as a real number, since PDF allows either form for the
    // entry.
    for (const char* unit : {"0", "-1", "0.0"}) {
        SCOPED_TRACE(unit);
        testutil::make_pdf(dir / "odd.pdf", {dark_page(PORTRAIT_W, PORTRAIT_H)},
                           edited(testutil::put_entries(0, std::string("/UserUnit ") + unit)));
        merge_nup({dir / "odd.pdf"}, dir / "out.pdf", 4);
        const Box drawn = drawn_rects(dir / "out.pdf", 0).at(0);
        EXPECT_NEAR(drawn.x0, expected.x0, 1e-3);
        EXPECT_NEAR(drawn.y0, expected.y0, 1e-3);
        EXPECT_NEAR(drawn.width(), expected.width(), 1e-3);
        EXPECT_NEAR(drawn.height(), expected.height(), 1e-3);
        merge_1up({dir / "odd.pdf"}, dir / "out1.pdf");
        // In layout 1 the page is copied, so an unusable unit carried over as it stands could
        // change the displayed size. Comparing the rendered width with that of the plain source
        // shows that it counts as 1 there too.
        EXPECT_EQ(testutil::render_page(dir / "out1.pdf", 0, 0.1).width,
                  testutil::render_page(dir / "plain.pdf", 0, 0.1).width);
    }
}

}  // namespace
}  // namespace brenvik
