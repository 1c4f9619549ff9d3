// Sheets as pixels: each band is the same rows as MuPDF's own rendering of the whole page.
#include "merge/sheet_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "merge/merger.h"
#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::Box;
using testutil::PageSpec;
using testutil::Raster;
using testutil::RasterMatch;
using testutil::TempDir;

// A PDF point is 1/72 inch, so dpi / 72 is the number of pixels per point: 150 dpi gives about
// 2.08.
Raster mupdf_rendering(const fs::path& pdf, int index, double dpi) {
    return testutil::render_page(pdf, index, dpi / 72, testutil::Colours::rgb);
}

// Sheets as the merge writes them: four drawn waybills to a sheet, and pages as they come.
class SheetRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<fs::path> waybills;
        // Five waybills at four to a sheet give a full first sheet and a second one with a single
        // page, so both kinds are rendered.
        for (int i = 0; i < 5; ++i) {
            waybills.push_back(dir_ / ("waybill" + std::to_string(i) + ".pdf"));
            testutil::make_drawn_pdf(waybills.back(), A4_W, A4_H, i);
        }
        merge_nup(waybills, four_up_, 4);
        PageSpec rotated;
        rotated.width = 300;
        rotated.height = 500;
        rotated.rotate = 90;
        rotated.marks = {{20, 20, 120, 60}};
        rotated.label = "R";
        PageSpec cropped;
        // The box runs from 100 to 400 across and from 200 to 600 up, so 300 x 400 points of the
        // page are shown. Its lower left corner is not the origin, so a renderer that ignores the
        // offset shows the wrong part.
        cropped.crop_box = Box{100, 200, 400, 600};
        cropped.marks = {{150, 250, 250, 300}};
        cropped.label = "C";
        testutil::make_pdf(pages_, {rotated, cropped});
    }

    // Declared before the two paths, which are built from it: members are initialised in the order
    // of their declaration.
    TempDir dir_;
    const fs::path four_up_ = dir_ / "four.pdf";
    const fs::path pages_ = dir_ / "pages.pdf";
};

TEST_F(SheetRenderTest, EveryBandIsTheSameRowsAsTheWholeSheet) {
    const double dpi = 150;
    // A drawn waybill before merging, the merged sheets, and the rotated and cropped pages are all
    // held to the same comparison.
    for (const fs::path& pdf : {dir_ / "waybill0.pdf", four_up_, pages_}) {
        const SheetReader reader(pdf);
        for (int index = 0; index < reader.count(); ++index) {
            SCOPED_TRACE(pdf.filename().string() + " sheet " + std::to_string(index + 1));
            const Raster whole = mupdf_rendering(pdf, index, dpi);
            const PixelSize size = reader.pixel_size(index, dpi);
            EXPECT_EQ(size.width, whole.width);
            EXPECT_EQ(size.height, whole.height);
            const SheetPixels at_once = reader.render(index, dpi);
            // Rows are packed with three bytes to a pixel and no padding, hence the stride of
            // width * 3.
            const RasterMatch once =
                testutil::match_rendering(at_once.rgb.data(), size.width * 3, size.width, size.height, whole);
            // A sheet rendered in one go must match exactly; the small tolerance further down is
            // for bands alone.
            EXPECT_EQ(once.moved + once.unmatched, 0u);
            // Bands of an odd height cut through text, the line and the image at many rows; put together
            // they are the sheet.
            std::vector<unsigned char> banded;
            // A sheet of 1754 rows, for instance, gives 47 bands of 37 and a last one of 15.
            for (const Band& band : sheet_bands(size.height, 37)) {
                const SheetPixels pixels = reader.render(index, dpi, band.top, band.rows);
                // Stops at the first band of a wrong height, since every row after it would be
                // shifted and the comparison would say little about the cause.
                ASSERT_EQ(pixels.height, band.rows);
                banded.insert(banded.end(), pixels.rgb.begin(), pixels.rgb.end());
            }
            // The comparison below takes a bare pointer and the full sheet's size, so a shorter
            // buffer would be read past its end.
            ASSERT_EQ(banded.size(), at_once.rgb.size());
            const RasterMatch bands =
                testutil::match_rendering(banded.data(), size.width * 3, size.width, size.height, whole);
            EXPECT_EQ(bands.unmatched, 0u);
            // At most one value in a hundred may have moved, written as a product to stay in whole
            // numbers: of 1,000,000 values, 10,000 may. None may be unmatched.
            EXPECT_LE(bands.moved * 100, bands.values) << bands.moved << " of " << bands.values << " moved";
        }
    }
}

TEST_F(SheetRenderTest, ASheetHasItsSizeAsShown) {
    const SheetReader merged(four_up_);
    EXPECT_EQ(merged.count(), 2);
    // The second sheet carries one waybill and is still a full A4 page.
    EXPECT_NEAR(merged.size(1).width, A4_W, 0.01);
    EXPECT_NEAR(merged.size(1).height, A4_H, 0.01);

    const SheetReader pages(pages_);
    // A page of 300 x 500 points turned a quarter is shown 500 wide and 300 high.
    EXPECT_NEAR(pages.size(0).width, 500, 0.01);
    EXPECT_NEAR(pages.size(0).height, 300, 0.01);
    // At 144 dpi a point is two pixels, so 500 x 300 points become 1000 x 600.
    EXPECT_EQ(pages.pixel_size(0, 144).width, 1000);
    EXPECT_EQ(pages.pixel_size(0, 144).height, 600);
    // Only the crop box is shown.
    EXPECT_NEAR(pages.size(1).width, 300, 0.01);
    EXPECT_NEAR(pages.size(1).height, 400, 0.01);
}

TEST_F(SheetRenderTest, RowsBeyondTheSheetAreCutOff) {
    const SheetReader reader(pages_);
    // At 72 dpi a pixel is a point, so this cropped page has 400 rows. Asking for 100 rows from
    // row 390 gives the last 10.
    const PixelSize size = reader.pixel_size(1, 72);
    EXPECT_EQ(reader.render(1, 72, size.height - 10, 100).height, 10);
    // Starting at or past the end is no error: the result has no rows and no bytes.
    EXPECT_EQ(reader.render(1, 72, size.height, 100).height, 0);
    EXPECT_TRUE(reader.render(1, 72, size.height + 5).rgb.empty());
}

TEST_F(SheetRenderTest, PixelsOfTheWrongSizeAreRefused) {
    const SheetReader reader(pages_);
    const PixelSize size = reader.pixel_size(1, 72);
    // Ten rows of 300 pixels need 9000 bytes and the buffer has 8999. The size must fit exactly
    // what the band needs, or rendering would write past the end.
    std::vector<unsigned char> short_by_one(static_cast<std::size_t>(size.width) * 10 * 3 - 1);
    EXPECT_THROW(reader.render_into(1, 72, {0, 10}, short_by_one), std::invalid_argument);
}

TEST_F(SheetRenderTest, ASheetThatIsNotThereFails) {
    const SheetReader reader(four_up_);
    // The file has two sheets, so 2 is the first index past the end.
    for (const int index : {-1, 2, 1000}) {
        SCOPED_TRACE(index);
        // Measuring checks the index just as rendering does, so a caller that asks for the size
        // first gets the same kind of error.
        EXPECT_THROW(reader.size(index), PdfError);
        EXPECT_THROW(reader.pixel_size(index, 72), PdfError);
        EXPECT_THROW(reader.render(index, 72), PdfError);
    }
}

TEST(SheetReader, ADamagedOrMissingFileFails) {
    TempDir dir;
    testutil::write_file(dir / "damaged.pdf", "%PDF-1.7\nthis file ends before any object\n");
    // The constructor itself fails, so a reader that exists has opened its file.
    EXPECT_THROW(SheetReader(dir / "damaged.pdf"), PdfError);
    EXPECT_THROW(SheetReader(dir / "missing.pdf"), PdfError);

    // A page tree that counts three pages and holds one: the file opens, its second sheet fails.
    testutil::make_pdf(dir / "short_tree.pdf", {PageSpec{}},
                       testutil::edited(testutil::put_entries(-1, "/Count 3")));
    const SheetReader reader(dir / "short_tree.pdf");
    // The count is the one the page tree states, so a count of 3 is no promise that each sheet can
    // be rendered.
    ASSERT_EQ(reader.count(), 3);
    EXPECT_THROW(reader.render(1, 72), PdfError);
}

TEST(SheetBands, CoverEveryRowOnceInOrder) {
    struct Case {
        int height;
        int band_rows;
        std::vector<std::pair<int, int>> bands;
    };
    // The last band takes what is left: 513 rows in bands of 512 leave one of a single row, while
    // exactly 512 leave none. A sheet without rows has no bands, not one empty band.
    const Case cases[] = {
        {0, 512, {}},
        {1, 512, {{0, 1}}},
        {512, 512, {{0, 512}}},
        {513, 512, {{0, 512}, {512, 1}}},
        {3508, 1000, {{0, 1000}, {1000, 1000}, {2000, 1000}, {3000, 508}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> bands;
        // Bands are turned into pairs, which compare and print without further help.
        for (const Band& band : sheet_bands(c.height, c.band_rows)) bands.emplace_back(band.top, band.rows);
        EXPECT_EQ(bands, c.bands) << c.height << " rows in bands of " << c.band_rows;
    }
}

}  // namespace
}  // namespace brenvik
