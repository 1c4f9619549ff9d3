// What a viewer prints of a page's annotations is printed in its cell of an n-up sheet.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "merge/merger.h"
#include "merge/pdf_context.h"
#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::Box;

// An annotation on an A4 portrait page: its dictionary in PDF syntax, where "@0", "@1", ... stand
// for references to its appearance streams, each given as its dictionary entries and its content.
struct Annotation {
    std::string title;
    std::string dict;
    // A pair's place in the list is the number after the "@" that stands for it in dict, so the
    // order here decides which stream is the "/Yes" look of a check box and which the "/Off" one.
    std::vector<std::pair<std::string, std::string>> appearances;
    // For an annotation that is not printed this is where its ink would be, so the test still
    // knows where to look for it.
    Box rect;      // where a viewer prints its ink, in the page's PDF space
    bool printed;  // whether a viewer prints it
};

// The test framework uses this to name the parameter in its output; without it a failing case
// would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const Annotation& a) {
    return out << a.title;
}

const std::string FORM = "/Type /XObject /Subtype /Form ";
// The fill covers its whole 200 x 80 box, so the bounds of the dark pixels are the edges of the
// annotation's rectangle.
const std::string FILL_200_80 = "0 g 0 0 200 80 re f";
const std::string HELVETICA =
    "/Resources << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> ";

// In /F the value 4 is the print flag and 6 adds the hidden flag. The text field draws bars 2 high
// along its bottom and top, so its ink reaches all four edges. In the box and matrix case, the box
// 50..60 becomes 100..120 by 50..60 under the matrix, 20 x 10, and must be stretched tenfold to
// fill the 200 x 100 rectangle. The second row is also used by its index further down, so keep it
// in place.
const Annotation ANNOTATIONS[] = {
    {"a FreeText note",
     "<< /Type /Annot /Subtype /FreeText /F 4 /Rect [100 600 300 680] /Contents (note) /DA (0 g) /AP << /N "
     "@0 >> >>",
     {{FORM + "/BBox [0 0 200 80]", FILL_200_80}},
     {100, 600, 300, 680},
     true},
    {"a filled text field",
     "<< /Type /Annot /Subtype /Widget /FT /Tx /T (buyer) /V (IVAN-42) /F 4 /Rect [100 400 300 440] "
     "/AP << /N @0 >> >>",
     {{FORM + "/BBox [0 0 200 40] " + HELVETICA,
       "0 g 0 0 200 2 re f 0 38 200 2 re f BT /Helv 20 Tf 4 12 Td (IVAN-42) Tj ET"}},
     {100, 400, 300, 440},
     true},
    {"a ticked check box",
     "<< /Type /Annot /Subtype /Widget /FT /Btn /T (paid) /V /Yes /AS /Yes /F 4 /Rect [400 600 440 640] "
     "/AP << /N << /Yes @0 /Off @1 >> >> >>",
     {{FORM + "/BBox [0 0 40 40]", "0 g 0 0 40 40 re f"}, {FORM + "/BBox [0 0 40 40]", ""}},
     {400, 600, 440, 640},
     true},
    {"an empty check box",
     "<< /Type /Annot /Subtype /Widget /FT /Btn /T (paid) /V /Off /AS /Off /F 4 /Rect [400 600 440 640] "
     "/AP << /N << /Yes @0 /Off @1 >> >> >>",
     {{FORM + "/BBox [0 0 40 40]", "0 g 0 0 40 40 re f"}, {FORM + "/BBox [0 0 40 40]", ""}},
     {400, 600, 440, 640},
     false},
    {"an appearance whose box and matrix differ from the rectangle",
     "<< /Type /Annot /Subtype /Square /F 4 /Rect [100 100 300 200] /AP << /N @0 >> >>",
     {{FORM + "/BBox [50 50 60 60] /Matrix [2 0 0 1 0 0]", "0 g 50 50 10 10 re f"}},
     {100, 100, 300, 200},
     true},
    {"a note without the print flag",
     "<< /Type /Annot /Subtype /FreeText /Rect [100 600 300 680] /DA (0 g) /AP << /N @0 >> >>",
     {{FORM + "/BBox [0 0 200 80]", FILL_200_80}},
     {100, 600, 300, 680},
     false},
    {"a hidden note",
     "<< /Type /Annot /Subtype /FreeText /F 6 /Rect [100 600 300 680] /DA (0 g) /AP << /N @0 >> >>",
     {{FORM + "/BBox [0 0 200 80]", FILL_200_80}},
     {100, 600, 300, 680},
     false},
    {"a link",
     "<< /Type /Annot /Subtype /Link /F 4 /Rect [100 600 300 680] /A << /S /URI /URI (https://example.com) "
     ">> "
     "/AP << /N @0 >> >>",
     {{FORM + "/BBox [0 0 200 80]", FILL_200_80}},
     {100, 600, 300, 680},
     false},
    {"a pop-up",
     "<< /Type /Annot /Subtype /Popup /F 4 /Rect [100 600 300 680] /AP << /N @0 >> >>",
     {{FORM + "/BBox [0 0 200 80]", FILL_200_80}},
     {100, 600, 300, 680},
     false},
};

// Adds the annotation to the first page, its appearances as streams of their own.
testutil::PdfEdit with_annotation(const Annotation& a) {
    // The annotation is captured by copy, so the edit can run after the caller's reference has
    // ended.
    return [a](fz_context* ctx, pdf_document* doc) {
        std::string dict = a.dict;
        for (size_t i = 0; i < a.appearances.size(); ++i) {
            const auto& [entries, content] = a.appearances[i];
            // The stream's dictionary holds just the given entries.
            pdf_obj* stream = testutil::parse_pdf_object(ctx, doc, "<< " + entries + " >>");
            fz_buffer* data = fz_new_buffer_from_copied_data(
                ctx, reinterpret_cast<const unsigned char*>(content.data()), content.size());
            // The last argument, 0, says that the content is not compressed. What comes back is a
            // reference to the new object, and its number is what the annotation has to name.
            pdf_obj* added = pdf_add_stream(ctx, doc, data, stream, 0);
            // Two characters are replaced, so "@0" becomes for example "12 0 R" and an index must
            // have one digit. A placeholder missing from the dictionary makes replace throw.
            dict.replace(dict.find("@" + std::to_string(i)), 2,
                         std::to_string(pdf_to_num(ctx, added)) + " 0 R");
            // The document holds its own references by now; these three belong to the loop and are
            // released in each round.
            pdf_drop_obj(ctx, added);
            fz_drop_buffer(ctx, data);
            pdf_drop_obj(ctx, stream);
        }
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, 0);
        // Puts a new array in place of whatever /Annots the page had. The page object itself is
        // borrowed from the document and so is not dropped.
        pdf_obj* annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
        // The dictionary is parsed after the loop because its placeholders are no PDF syntax. Both
        // calls ending in "drop" take over the reference they are given.
        pdf_array_push_drop(ctx, annots,
                            pdf_add_object_drop(ctx, doc, testutil::parse_pdf_object(ctx, doc, dict)));
    };
}

// A box of the first source page's PDF space as it lands in the first cell of a 4-up sheet: the
// page scaled uniformly into the cell and centred in it (top-down points).
Box in_first_cell(const Box& b) {
    const double w = testutil::A4_PORTRAIT_W, h = testutil::A4_PORTRAIT_H;
    const auto [cell_w, cell_h] = cell_size(4);
    // The smaller ratio lets the whole page fit, so one of the two centring gaps below comes out
    // as zero.
    const double s = std::min(cell_w / w, cell_h / h);
    const double left = SHEET_MARGIN + (cell_w - w * s) / 2, top = SHEET_MARGIN + (cell_h - h * s) / 2;
    // PDF space counts up from the bottom and the result counts down from the top, so y1 gives the
    // upper edge and y0 the lower. On a page 842 points high, a box top at 680 lies 162 points
    // below the page's top before scaling.
    return {left + b.x0 * s, top + (h - b.y1) * s, left + b.x1 * s, top + (h - b.y0) * s};
}

Box grown(const Box& b, double by) {
    return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by};
}

class SheetAnnotationTest : public testing::TestWithParam<Annotation> {};

TEST_P(SheetAnnotationTest, TheCellPrintsWhatAViewerPrints) {
    const Annotation& a = GetParam();
    testutil::TempDir dir;
    testutil::make_pdf(dir / "src.pdf", {testutil::PageSpec{}}, testutil::edited(with_annotation(a)));
    merge_nup({dir / "src.pdf"}, dir / "out.pdf", 4);
    const Box expected = in_first_cell(a.rect);
    // The search reaches 20 points beyond the expected box on each side. Searching the box alone
    // would clip ink that spills over or is shifted, and its bounds would look right.
    const std::optional<Box> ink = testutil::dark_bounds(dir / "out.pdf", 0, 4, grown(expected, 20));
    if (a.printed) {
        ASSERT_TRUE(ink.has_value());
        EXPECT_NEAR(ink->x0, expected.x0, 0.5);
        EXPECT_NEAR(ink->y0, expected.y0, 0.5);
        EXPECT_NEAR(ink->x1, expected.x1, 0.5);
        EXPECT_NEAR(ink->y1, expected.y1, 0.5);
    } else {
        // The wider search area also catches an annotation that is printed by mistake and slightly
        // out of place.
        EXPECT_FALSE(ink.has_value());
    }
    // Checked for the unprinted cases too: leaving an annotation out must still give a well-formed
    // file.
    std::vector<std::string> warnings;
    EXPECT_EQ(testutil::pdf_problem(dir / "out.pdf", &warnings), "");
    EXPECT_TRUE(warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Annotations, SheetAnnotationTest, testing::ValuesIn(ANNOTATIONS));

// The field's value is text of the sheet where the field stands, in every layout of several cells.
TEST(SheetAnnotations, AFilledFieldsTextIsOnTheSheet) {
    testutil::TempDir dir;
    testutil::make_pdf(dir / "src.pdf", {testutil::PageSpec{}},
                       testutil::edited(with_annotation(ANNOTATIONS[1])));
    // Each layout writes a file of its own, and the one of four cells is measured after the loop.
    for (int nup : {4, 6, 9}) {
        SCOPED_TRACE(nup);
        const fs::path out = dir / ("out" + std::to_string(nup) + ".pdf");
        merge_selected({dir / "src.pdf"}, out, nup);
        EXPECT_TRUE(testutil::find_text(out, 0, "IVAN-42").has_value());
    }
    const std::optional<Box> found = testutil::find_text(dir / "out4.pdf", 0, "IVAN-42");
    ASSERT_TRUE(found.has_value());
    const Box field = in_first_cell(ANNOTATIONS[1].rect);
    // The text starts 4 units inside the field, so it must lie within the sides exactly; above and
    // below, its bounds may pass the field by one point.
    EXPECT_GE(found->x0, field.x0);
    EXPECT_LE(found->x1, field.x1);
    EXPECT_GE(found->y0, field.y0 - 1);
    EXPECT_LE(found->y1, field.y1 + 1);
}

}  // namespace
}  // namespace brenvik
