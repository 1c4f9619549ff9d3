#include "merge/pdf_save.h"

namespace brenvik {

void save_merged(fz_context* ctx, pdf_document* doc, const std::filesystem::path& path) {
    pdf_write_options options = pdf_default_write_options;
    options.do_garbage = 4;
    options.do_compress = 1;
    save_pdf(ctx, doc, path, options);
}

}  // namespace brenvik
