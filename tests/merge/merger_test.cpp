#include "merge/merger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>

#include "merge/pdf_context.h"
#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::Box;
using testutil::PageSpec;
using testutil::TempDir;

// Where each form object lands on a sheet, read back from the written file: the sheet's content
// stream gives the matrix of every "cm ... Do", the form gives its clip box. Top-down points.
std::vector<Box> drawn_rects(const fs::path& path, int sheet) {
    PdfContext context;
    fz_context* ctx = context.get();
    const Document doc = open_pdf(ctx, path);
    Buffer content(nullptr, BufferDrop{ctx});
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
    const std::vector<std::string> tokens{std::istream_iterator<std::string>(stream),
                                          std::istream_iterator<std::string>()};
    std::vector<Box> rects;
    for (size_t i = 8; i < tokens.size(); ++i) {
        if (tokens[i] != "Do" || tokens[i - 2] != "cm") continue;
        double v[6];
        for (int k = 0; k < 6; ++k) v[k] = std::stod(tokens[i - 8 + k]);
        const fz_matrix cm = fz_make_matrix(v[0], v[1], v[2], v[3], v[4], v[5]);
        const std::string name = tokens[i - 1].substr(1);
        fz_rect r = fz_empty_rect;
        guarded(ctx, [&] {
            pdf_obj* form = pdf_dict_gets(ctx, xobjects, name.c_str());
            r = fz_transform_rect(pdf_xobject_bbox(ctx, form), fz_concat(pdf_xobject_matrix(ctx, form), cm));
        });
        rects.push_back({r.x0, A4_H - r.y1, r.x1, A4_H - r.y0});
    }
    return rects;
}

PageSpec page(double width, double height, int rotate = 0) {
    PageSpec spec;
    spec.width = width;
    spec.height = height;
    spec.rotate = rotate;
    return spec;
}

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
    std::vector<double> xs, ys;
    double width, height;
};
const CellGrid GRIDS[] = {
    {4, {12, 301.1377952755}, {12, 424.44488189}, 282.1377952755, 405.44488189},
    {6, {12, 301.1377952755}, {12, 286.963254593, 561.926509186}, 282.1377952755, 267.963254593},
    {9, {12, 204.758530183, 397.517060367}, {12, 286.963254593, 561.926509186}, 185.758530184, 267.963254593},
};

const CellGrid& grid_of(int nup) {
    for (const CellGrid& g : GRIDS)
        if (g.nup == nup) return g;
    throw std::logic_error("no grid");
}

Box cell_box(int nup, int position) {
    const CellGrid& g = grid_of(nup);
    const double x = g.xs[position % g.xs.size()];
    const double y = g.ys[position / g.xs.size()];
    return {x, y, x + g.width, y + g.height};
}

bool inside(const Box& inner, const Box& outer) {
    return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 && inner.y1 <= outer.y1;
}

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
        EXPECT_NEAR(SHEET_MARGIN + columns * width + (columns - 1) * SHEET_GAP, 583.275590551, 1e-9);
        EXPECT_NEAR(SHEET_MARGIN + rows * height + (rows - 1) * SHEET_GAP, 829.88976378, 1e-9);
    }
}

TEST(CollectPages, FilesInOrderThenPagesInOrder) {
    TempDir dir;
    testutil::make_labelled_pdf(dir / "b.pdf", "b", 3);
    testutil::make_labelled_pdf(dir / "a.pdf", "a", 2);
    const std::vector<PageRef> refs = collect_pages({dir / "b.pdf", dir / "a.pdf"});
    ASSERT_EQ(refs.size(), 5u);
    const std::pair<fs::path, int> expected[] = {
        {dir / "b.pdf", 0}, {dir / "b.pdf", 1}, {dir / "b.pdf", 2}, {dir / "a.pdf", 0}, {dir / "a.pdf", 1}};
    for (size_t i = 0; i < refs.size(); ++i) {
        EXPECT_EQ(refs[i].file, expected[i].first);
        EXPECT_EQ(refs[i].index, expected[i].second);
    }
}

// A full-page dark source in every cell of a sheet: the drawn rectangle must match the worked
// figures, both as written into the sheet and as rendered.
struct Placement {
    int nup;
    double source_w, source_h;
    int rotate;
    double scale;  // expected uniform scale
};

std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << "layout " << p.nup << ", " << p.source_w << " x " << p.source_h << " rotated " << p.rotate;
}

class PlacementTest : public testing::TestWithParam<Placement> {};

TEST_P(PlacementTest, DrawnRectangleIsScaledUniformlyAndCentred) {
    const Placement p = GetParam();
    TempDir dir;
    testutil::make_pdf(dir / "src.pdf",
                       std::vector<PageSpec>(p.nup, dark_page(p.source_w, p.source_h, p.rotate)));
    const MergeOutcome outcome = merge_nup({dir / "src.pdf"}, dir / "out.pdf", p.nup);
    EXPECT_EQ(outcome.pages, p.nup);
    EXPECT_EQ(outcome.sheets, 1);
    const std::vector<Box> rects = drawn_rects(dir / "out.pdf", 0);
    ASSERT_EQ(rects.size(), static_cast<size_t>(p.nup));
    const bool turned = p.rotate % 180 != 0;
    const double shown_w = turned ? p.source_h : p.source_w;
    const double shown_h = turned ? p.source_w : p.source_h;
    for (int i = 0; i < p.nup; ++i) {
        SCOPED_TRACE(i);
        const Box cell = cell_box(p.nup, i);
        const Box& r = rects[i];
        EXPECT_NEAR(r.width() / shown_w, p.scale, 2e-6);
        EXPECT_NEAR(r.height() / shown_h, p.scale, 2e-6);
        EXPECT_NEAR(r.x0 - cell.x0, cell.x1 - r.x1, 1e-3);  // equal strips left and right
        EXPECT_NEAR(r.y0 - cell.y0, cell.y1 - r.y1, 1e-3);  // and above and below
        EXPECT_TRUE(std::abs(r.width() - cell.width()) < 1e-3 || std::abs(r.height() - cell.height()) < 1e-3);
        const auto dark = testutil::dark_bounds(dir / "out.pdf", 0, 2, cell);
        ASSERT_TRUE(dark.has_value());
        EXPECT_NEAR(dark->x0, r.x0, 0.6);
        EXPECT_NEAR(dark->y0, r.y0, 0.6);
        EXPECT_NEAR(dark->x1, r.x1, 0.6);
        EXPECT_NEAR(dark->y1, r.y1, 0.6);
    }
}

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
        spec.marks = {Box{0, 0, 60, 100}};  // lower-left corner of the page's own space
        testutil::make_pdf(dir / "src.pdf", {spec});
        const auto shown = testutil::dark_bounds(dir / "src.pdf", 0, 1);
        const testutil::Raster source = testutil::render_page(dir / "src.pdf", 0, 1);
        ASSERT_TRUE(shown.has_value());
        merge_nup({dir / "src.pdf"}, dir / "out.pdf", 4);
        const Box drawn = drawn_rects(dir / "out.pdf", 0).at(0);
        const auto mark = testutil::dark_bounds(dir / "out.pdf", 0, 4);
        ASSERT_TRUE(mark.has_value());
        const double fx = drawn.width() / source.width, fy = drawn.height() / source.height;
        EXPECT_NEAR(mark->x0, drawn.x0 + shown->x0 * fx, 1);
        EXPECT_NEAR(mark->y0, drawn.y0 + shown->y0 * fy, 1);
        EXPECT_NEAR(mark->x1, drawn.x0 + shown->x1 * fx, 1);
        EXPECT_NEAR(mark->y1, drawn.y0 + shown->y1 * fy, 1);
    }
}

TEST(Placement, PagesOfDifferentSizesShareASheetEachWithItsOwnScale) {
    TempDir dir;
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
    std::vector<int> file_pages;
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
        const std::string prefix = "f" + std::to_string(f);
        files.push_back(dir / (prefix + ".pdf"));
        testutil::make_labelled_pdf(files.back(), prefix, o.file_pages[f]);
        for (int p = 1; p <= o.file_pages[f]; ++p)
            labels.push_back("<" + prefix + "-" + std::to_string(p) + ">");
    }
    const MergeOutcome outcome = merge_nup(files, dir / "out.pdf", o.nup);
    EXPECT_EQ(outcome.pages, static_cast<int>(labels.size()));
    EXPECT_EQ(outcome.sheets, o.sheets);
    ASSERT_EQ(testutil::count_pdf_pages(dir / "out.pdf"), o.sheets);
    for (size_t k = 0; k < labels.size(); ++k) {
        SCOPED_TRACE(labels[k]);
        const int sheet = static_cast<int>(k) / o.nup;
        const auto found = testutil::find_text(dir / "out.pdf", sheet, labels[k]);
        ASSERT_TRUE(found.has_value());
        EXPECT_TRUE(inside(*found, cell_box(o.nup, static_cast<int>(k) % o.nup)));
    }
    const int last_sheet_pages = static_cast<int>(labels.size()) - (o.sheets - 1) * o.nup;
    EXPECT_EQ(drawn_rects(dir / "out.pdf", o.sheets - 1).size(), static_cast<size_t>(last_sheet_pages));
}

INSTANTIATE_TEST_SUITE_P(Layouts, OrderTest,
                         testing::Values(Order{4, {9}, 3}, Order{6, {7}, 2}, Order{9, {9}, 1},
                                         Order{4, {3, 2}, 2}, Order{6, {2, 1, 3}, 1},
                                         Order{9, {4, 4, 4}, 2}));

TEST(MergeNup, SheetsAreA4PortraitVectorFormsWithoutTheSourceAnnotations) {
    TempDir dir;
    PageSpec spec = dark_page(PORTRAIT_W, PORTRAIT_H);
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
            pdf_name_eq(ctx, subtype, PDF_NAME(Form)) ? ++forms : ++others;
        }
    });
    EXPECT_EQ(forms, 2);
    EXPECT_EQ(others, 0);
}

TEST(MergeNup, EveryWayOfStoringTheContentDrawsTheSameSheet) {
    // A single stream is carried over still encoded; several streams are decoded and joined.
    TempDir dir;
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
    ASSERT_TRUE(testutil::find_text(dir / "plain-out.pdf", 0, "ORDER-42").has_value());
    EXPECT_TRUE(sheet_for(testutil::ContentForm::encoded, "encoded") == plain);
    EXPECT_TRUE(sheet_for(testutil::ContentForm::split, "split") == plain);
    EXPECT_EQ(testutil::pdf_problem(dir / "encoded-out.pdf"), "");
}

TEST(MergeNup, AnyOtherLayoutPutsOnePageOnEachSheet) {
    TempDir dir;
    testutil::make_labelled_pdf(dir / "a.pdf", "a", 3);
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
    const std::vector<std::string> annotations[] = {
        {"Square", "Link"}, {}, {}, {"Square", "Link", "Link"}, {}};
    const std::vector<int> links[] = {{}, {}, {}, {4}, {}};  // b's page 3 is output page 5
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const testutil::PageFacts facts = testutil::page_facts(dir / "out.pdf", i);
        EXPECT_NEAR(facts.media_box.width(), specs[i]->width, 1e-3);
        EXPECT_NEAR(facts.media_box.height(), specs[i]->height, 1e-3);
        EXPECT_EQ(facts.rotate, specs[i]->rotate);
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
        testutil::write_file(dir / "out.pdf", "old content");
        merge_selected({dir / "a.pdf"}, dir / "out.pdf", nup);
        EXPECT_EQ(testutil::pdf_problem(dir / "out.pdf"), "");
        EXPECT_EQ(files_in(dir.path()), (std::set<fs::path>{"a.pdf", "out.pdf"}));
    }
}

// With nothing to lay out there are no sheets, and no file is written: an empty PDF would be
// a document without pages, which printers and many viewers refuse.
TEST(Merge, NoPagesGiveZeroCountsAndNoFile) {
    TempDir dir;
    testutil::make_pdf(dir / "empty.pdf", {});
    const std::vector<std::vector<fs::path>> inputs = {
        {}, {dir / "empty.pdf"}, {dir / "empty.pdf", dir / "empty.pdf"}};
    for (int nup : SUPPORTED_NUP) {
        for (const auto& files : inputs) {
            SCOPED_TRACE(nup);
            const MergeOutcome outcome = merge_selected(files, dir / "out.pdf", nup);
            EXPECT_EQ(outcome.pages, 0);
            EXPECT_EQ(outcome.sheets, 0);
            EXPECT_FALSE(fs::exists(dir / "out.pdf"));
        }
    }
}

TEST(Merge, ADamagedSourceFailsWithTheLibraryMessageAndWritesNothing) {
    TempDir dir;
    testutil::make_labelled_pdf(dir / "good.pdf", "g", 5);
    testutil::write_file(dir / "bad.pdf", "this is not a PDF file at all");
    const std::string message = testutil::pdf_problem(dir / "bad.pdf");
    ASSERT_FALSE(message.empty());
    for (int nup : SUPPORTED_NUP) {
        for (bool existing : {false, true}) {
            SCOPED_TRACE(nup);
            if (existing) testutil::write_file(dir / "out.pdf", "old content");
            try {
                merge_selected({dir / "good.pdf", dir / "bad.pdf"}, dir / "out.pdf", nup);
                ADD_FAILURE() << "no failure";
            } catch (const PdfError& e) {
                EXPECT_EQ(e.what(), message);
            }
            if (existing) {
                EXPECT_EQ(testutil::read_file(dir / "out.pdf"), "old content");
                fs::remove(dir / "out.pdf");
            }
            EXPECT_EQ(files_in(dir.path()), (std::set<fs::path>{"bad.pdf", "good.pdf"}));
        }
    }
}

TEST(Merge, AFailedSaveLeavesNoFileBehind) {
    TempDir dir;
    testutil::make_labelled_pdf(dir / "a.pdf", "a", 2);
    testutil::write_file(dir / "plain.txt", "x");
    fs::create_directory(dir / "taken.pdf");
    for (int nup : SUPPORTED_NUP) {
        SCOPED_TRACE(nup);
        // Below a regular file MuPDF cannot create the file and says so.
        EXPECT_THROW(merge_selected({dir / "a.pdf"}, dir / "plain.txt" / "out.pdf", nup), PdfError);
        // A folder in the way: the finished file cannot take its name.
        EXPECT_ANY_THROW(merge_selected({dir / "a.pdf"}, dir / "taken.pdf", nup));
        EXPECT_TRUE(fs::is_directory(dir / "taken.pdf"));
        EXPECT_TRUE(fs::is_empty(dir / "taken.pdf"));
        EXPECT_EQ(files_in(dir.path()), (std::set<fs::path>{"a.pdf", "plain.txt", "taken.pdf"}));
    }
}

}  // namespace
}  // namespace brenvik
