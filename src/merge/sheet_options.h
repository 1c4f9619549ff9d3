#pragma once

namespace brenvik {

// The seller's choices for the sheets, passed down by whoever starts a merge. Both off is the plain rule:
// each page fitted by its whole crop box, and sheets exactly as the program has always written them.
struct SheetOptions {
    // Each page fitted by what prints on it, with a quiet zone around it (see printed_area.h); in
    // layouts 4, 6 and 9 a waybill turned a quarter where that shows it larger, in layout 1 each page cut
    // to that box.
    bool trim_margins = false;
    // Thin dashed lines down the middle of the gaps between cells (layouts 4, 6 and 9), to cut along.
    bool cut_guides = false;

    bool operator==(const SheetOptions&) const = default;
};

}  // namespace brenvik
