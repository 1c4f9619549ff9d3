#pragma once

// The marks a printer would put on paper when a form is drawn, gathered by a MuPDF device of our own that
// draws nothing.

#include "merge/pdf_context.h"

namespace brenvik {

// The box, in device space, of what prints when the form `form` of `doc` is run through `ctm`, within
// `bounds`, as a printer is given it (optional content meant for print): the bounds of paths, text, shadings
// and images within their clips, leaving out white and nearly transparent marks, invisible text and what only
// makes up a mask. An image is decoded only where it could make the box larger, at 50 dpi at most, and counts
// by its pixels that print. The box may be a line; it is turned inside out (see is_nothing) when nothing
// prints. A MuPDF call sequence, to be run inside guarded().
fz_rect find_ink(fz_context* ctx, pdf_document* doc, pdf_obj* form, fz_matrix ctm, fz_rect bounds);

// Whether a box holds nothing: boxes of what prints may be lines, as thin as a hairline, which count.
bool is_nothing(const fz_rect& r);

// The part of `a` inside `b`, lines included.
fz_rect within(const fz_rect& a, const fz_rect& b);

}  // namespace brenvik
