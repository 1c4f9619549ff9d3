#pragma once

// The layers (optional content groups) of the waybills on the sheets. A waybill's content may be marked
// as belonging to a layer that a viewer shows or hides, on screen and on paper apart; the merged file
// takes the marks along with the content, but the settings that say which layers show live in the
// waybill's catalog, which it does not take. The sheets are for paper: each layer a waybill brings is
// carried into the output shown where printing the waybill shows it and hidden where it does not, on
// screen and on paper alike.

#include "merge/pdf_context.h"

namespace brenvik {

// Copies the layers of `src` into `dst` through `map` (the graft map that copies the waybill's pages or
// their resources, so that the copied content meets the same copies) and lists them in `dst`'s own
// layer settings, each on or off as the waybill prints it: its print state where its usage says one,
// otherwise its state in the waybill's default settings. A waybill without layers changes nothing.
// A MuPDF call sequence, to be run inside guarded().
void carry_print_layers(fz_context* ctx, pdf_document* dst, pdf_graft_map* map, pdf_document* src);

}  // namespace brenvik
