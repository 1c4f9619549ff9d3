#pragma once

// Waybills as marketplaces and label printers make them: a shipping label with a real Code 128 barcode
// (narrow bar 0.33 mm, drawn as vector rectangles) and Cyrillic text, placed on its page in the ways that
// leave much of the page white.

#include <filesystem>
#include <string>
#include <vector>

#include "support/pdf_fixtures.h"

namespace brenvik::testutil {

// Points in a millimetre.
inline constexpr double MM = 72 / 25.4;
// The narrow bar (one module) of the labels' barcodes.
inline constexpr double NARROW_BAR = 0.33 * MM;

// The bars of `digits` (an even number of decimal digits) in Code 128, code set C, with its check
// symbol and stop pattern: for each dark bar, its first module and its width in modules, from the start
// of the symbol (the quiet zones around it not counted).
struct Bar {
    int start = 0;
    int width = 0;
};
std::vector<Bar> code128_bars(const std::string& digits);

enum class LabelPage {
    a4_corner,           // a 100 x 150 mm label in the top-left corner of an A4 portrait page
    a5_left_half,        // a waybill on the left half of an A5 landscape page
    a4_landscape_label,  // a 150 x 100 mm label near the top-left corner of an A4 portrait page
    white_page_hidden,   // a label over a page-sized white rectangle, invisible text outside the label
    full_label,          // a 100 x 150 mm page that is all label
};

inline constexpr LabelPage LABEL_PAGES[] = {LabelPage::a4_corner, LabelPage::a5_left_half,
                                            LabelPage::a4_landscape_label, LabelPage::white_page_hidden,
                                            LabelPage::full_label};

std::string label_page_name(LabelPage page);

struct LabelWaybill {
    Box page;   // the media box, from (0, 0)
    Box label;  // where the label's marks lie, in the page's PDF space: its outer edge is a black frame
};

// Writes a one-page waybill of the given kind whose barcode holds `digits` (see code128_bars).
LabelWaybill make_label_pdf(const std::filesystem::path& path, LabelPage page, const std::string& digits);

}  // namespace brenvik::testutil
