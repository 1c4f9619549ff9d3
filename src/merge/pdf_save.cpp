#include "merge/pdf_save.h"

#include "merge/pdf_dedupe.h"

namespace brenvik {

namespace {

pdf_write_options options_with_garbage(int level) {
    pdf_write_options options = pdf_default_write_options;
    options.do_garbage = level;
    options.do_compress = 1;
    return options;
}

}  // namespace

void save_merged(fz_context* ctx, pdf_document* doc, const std::filesystem::path& path) {
    merge_duplicate_objects(ctx, doc);
    // Level 2: unreferenced objects dropped and the survivors renumbered without gaps; the
    // library's own (quadratic) duplicate search of levels 3 and 4 is no longer needed.
    save_pdf(ctx, doc, path, options_with_garbage(2));
}

void save_with_library_dedupe(fz_context* ctx, pdf_document* doc, const std::filesystem::path& path) {
    save_pdf(ctx, doc, path, options_with_garbage(4));
}

}  // namespace brenvik
