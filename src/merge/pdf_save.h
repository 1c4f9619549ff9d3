#pragma once

#include <filesystem>

#include "merge/pdf_context.h"

namespace brenvik {

// Saves a finished merge: unreferenced objects removed, duplicates merged, the cross-reference
// table compacted and every uncompressed stream deflated; written atomically (see save_pdf).
void save_merged(fz_context* ctx, pdf_document* doc, const std::filesystem::path& path);

}  // namespace brenvik
