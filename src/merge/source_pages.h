#pragma once

// A waybill's pages readied for copying, each page object once however often its tree lists it.

#include <cstddef>
#include <vector>

#include "merge/source_pdf.h"

namespace brenvik {

// The most content the pages of one waybill may hold (see ready_pages). A waybill page draws a few
// kilobytes (text, lines, a barcode); a hundred pages of dense drawing would hold a few megabytes.
// More is what a file built to make its reader spend holds: a stream that inflates a thousandfold,
// or one stream listed again and again. The bound is far above any waybill and keeps what one
// waybill costs a merge (its content decoded and joined, then compressed again when saved) within
// a few hundred megabytes.
inline constexpr size_t MAX_WAYBILL_CONTENT = size_t{64} << 20;

// What one entry of a page's /Annots counts as: a merge spends on an annotation (its drawing in a
// cell, its place among the sheet's resources, its copy and its save) about what it spends on a few
// kilobytes of content, so a waybill may list at most 16,384 annotations, where a real one lists a
// few per page. /Annots arrays that pages share count once, as they are drawn once.
inline constexpr size_t ANNOTATION_CONTENT = 4096;

// Readies every page object that `pages` lists, once each, in memory:
// - what a page inherits from its ancestors (resources, boxes, rotation) is put on the page and its
//   link to its parent cut; a dictionary or array that several pages inherit becomes an object of
//   its own, which every copy shares;
// - a page listed several times gets its dictionaries and arrays as objects of their own too, so
//   that each further listing costs a reference;
// - its boxes and /Contents are settled (see load_source);
// - its content streams are counted, each as often as its page's /Contents lists it, at its stored
//   or decoded size, whichever is larger, and its annotations at ANNOTATION_CONTENT each: past
//   MAX_WAYBILL_CONTENT for the waybill it is refused.
// Returns for each listing the index of the first listing of the same page object. Throws PdfError
// naming the page where a page cannot be readied.
std::vector<size_t> ready_pages(fz_context* ctx, pdf_document* doc, const PageList& pages);

}  // namespace brenvik
