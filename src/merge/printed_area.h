#pragma once

// What prints on a page: the marks a printer would put on paper. White fills, white parts of images and
// invisible text leave the paper white, so they count for nothing, and content outside the crop box never
// prints.

#include <filesystem>
#include <optional>
#include <vector>

#include "merge/page_forms.h"
#include "merge/shared_fonts.h"

namespace brenvik {

// The blank kept around what prints when a page is trimmed: 3 mm, so that a barcode keeps the quiet
// zone its reader needs.
inline constexpr double QUIET_ZONE = 3 * 72 / 25.4;

// How many pages content_fill looks at: enough for an average, few enough to cost a job nothing.
inline constexpr int CONTENT_FILL_SAMPLE = 20;

// Finds what prints on the pages of one merge, in its MuPDF context (see find_ink), loading each font that
// waybills embed alike once (see SharedFonts).
class PrintSearch {
public:
    explicit PrintSearch(fz_context* ctx);

    // The bounding box of what prints when `form` (an object of `doc`) is drawn, in the form's top-down view
    // space; nothing when nothing prints or when the library cannot draw the form. Memory that runs out
    // throws PdfError.
    std::optional<fz_rect> printed_bounds(pdf_document* doc, const Form& form);

private:
    fz_context* ctx_;
    SharedFonts fonts_;
};

// The box a trimmed page is fitted by: `printed` grown by QUIET_ZONE on each side, never beyond `bounds`.
fz_rect trimmed_bounds(const fz_rect& printed, const fz_rect& bounds);

// On average over the first `sample` pages (so from no more than `sample` waybills), the share (0 to 1)
// of a cell's area that the printed content fills when each page is fitted by its whole crop box, as
// the plain rule places it in layout `nup`; in layout 1 a page is its own cell. A page on which nothing
// prints counts as 0. Nothing when no page could be measured: a waybill that cannot be read is passed
// over, as this only informs.
std::optional<double> content_fill(const std::vector<std::filesystem::path>& pdf_files, int nup,
                                   int sample = CONTENT_FILL_SAMPLE);

}  // namespace brenvik
