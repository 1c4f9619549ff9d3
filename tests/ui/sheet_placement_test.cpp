// Where a printed sheet lands on the paper: actual size whenever it fits, never rotated.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "merge/merger.h"
#include "ui/sheet_placement.h"

namespace brenvik {
namespace {

constexpr SheetSize A4_PORTRAIT{A4_W, A4_H};
constexpr SheetSize A4_LANDSCAPE{A4_H, A4_W};
constexpr SheetSize A3_PORTRAIT{A4_H, 1190.551181};
constexpr SheetSize LABEL_100_150{283.464566929, 425.196850394};

// A4 paper at 300 dpi, as the printer gives it: whole pixels.
constexpr PixelRect A4_PAPER{0, 0, 2480, 3508};
// The same paper with hardware margins: the printable area is where the printer's coordinates start.
constexpr PixelRect A4_PAPER_AROUND_MARGINS{-50, -50, 2480, 3508};
constexpr PixelRect INSIDE_MARGINS{0, 0, 2380, 3408};

struct Case {
    std::string name;
    SheetSize sheet;
    double dpi;
    PixelRect paper;
    PixelRect printable;
    SheetPlacement expected;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

class SheetPlacementTest : public ::testing::TestWithParam<Case> {};

TEST_P(SheetPlacementTest, PlacesAtActualSizeUnlessItDoesNotFit) {
    const Case& c = GetParam();
    const SheetPlacement placed = place_sheet(c.sheet, c.dpi, c.paper, c.printable);
    EXPECT_EQ(placed.x, c.expected.x);
    EXPECT_EQ(placed.y, c.expected.y);
    EXPECT_NEAR(placed.scale, c.expected.scale, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SheetPlacementTest,
    ::testing::Values(
        // A4 is 2480.3 pixels wide at 300 dpi: the fraction of a pixel past the paper is no reason to shrink.
        Case{"A4 on A4 paper printable to its edges", A4_PORTRAIT, 300, A4_PAPER, A4_PAPER, {0, 0, 1}},
        Case{
            "A4 on A4 paper at 600 dpi", A4_PORTRAIT, 600, {0, 0, 4960, 7016}, {0, 0, 4960, 7016}, {0, 0, 1}},
        Case{"a 100 x 150 mm label centred on A4", LABEL_100_150, 300, A4_PAPER, A4_PAPER, {649, 868, 1}},
        // Centred on the paper, not on the printable area, which lies off the paper's middle here.
        Case{"a label centred on the paper beside uneven margins",
             LABEL_100_150,
             300,
             {-30, -100, 2480, 3508},
             {0, 0, 2400, 3300},
             {619, 768, 1}},
        Case{"a sheet reaching into a wide margin moved inside",
             {528, 700},
             300,
             {-200, 0, 2480, 3508},
             {0, 0, 2280, 3508},
             {0, 296, 1}},
        Case{"A4 on A4 paper with hardware margins scaled into them",
             A4_PORTRAIT,
             300,
             A4_PAPER_AROUND_MARGINS,
             INSIDE_MARGINS,
             {0, 21, 0.959556}},
        Case{"A3 on A4 paper scaled down", A3_PORTRAIT, 300, A4_PAPER, A4_PAPER, {0, 0, 0.706981}},
        Case{"a landscape sheet on portrait paper scaled, not turned",
             A4_LANDSCAPE,
             300,
             A4_PAPER,
             A4_PAPER,
             {0, 877, 0.706981}},
        Case{"a landscape sheet inside hardware margins",
             A4_LANDSCAPE,
             300,
             A4_PAPER_AROUND_MARGINS,
             INSIDE_MARGINS,
             {0, 863, 0.678474}}));

}  // namespace
}  // namespace brenvik
