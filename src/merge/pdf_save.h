#pragma once

#include <filesystem>

#include "merge/pdf_context.h"

namespace brenvik {

// Saves a finished merge: duplicate objects and streams merged (see merge_duplicate_objects),
// unreferenced objects removed, the cross-reference table compacted and every uncompressed
// stream deflated; written atomically (see save_pdf).
void save_merged(fz_context* ctx, pdf_document* doc, const std::filesystem::path& path);

// The library's own highest garbage collection level with deflate, for comparison in
// measurements: it compares every object with every earlier one.
void save_with_library_dedupe(fz_context* ctx, pdf_document* doc, const std::filesystem::path& path);

}  // namespace brenvik
