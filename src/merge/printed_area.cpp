#include "merge/printed_area.h"

#include <algorithm>
#include <utility>

#include "merge/ink_device.h"
#include "merge/merger.h"
#include "merge/source_pdf.h"

namespace brenvik {

PrintSearch::PrintSearch(fz_context* ctx) : ctx_(ctx), fonts_(ctx) {}

std::optional<fz_rect> PrintSearch::printed_bounds(pdf_document* doc, const Form& form) {
    fz_rect ink = fz_empty_rect;
    try {
        fonts_.put_in_store(doc, form.object.get());
        guarded(ctx_, [&] { ink = find_ink(ctx_, doc, form.object.get(), form.to_view, form.bounds); });
    } catch (const PdfError& e) {
        // A page the library cannot run keeps its crop box; a merge copies it all the same.
        if (e.out_of_memory()) throw;
        return std::nullopt;
    }
    // What the run decoded and cached (images, the fonts' entries) belongs to this page: kept, it would fill
    // the store, which every document that is closed then searches through.
    fz_empty_store(ctx_);
    if (is_nothing(ink)) return std::nullopt;
    return ink;
}

namespace {

// The share of a cell of `cell_w` x `cell_h` that the `printed` part of a page fills when the page's whole
// `bounds` are fitted into the cell.
double fill_of(const fz_rect& printed, const fz_rect& bounds, double cell_w, double cell_h) {
    const double scale = std::min(cell_w / (bounds.x1 - bounds.x0), cell_h / (bounds.y1 - bounds.y0));
    const double area = (printed.x1 - printed.x0) * scale * (printed.y1 - printed.y0) * scale;
    return std::min(1.0, area / (cell_w * cell_h));
}

// Adds the fill of each page of `src` to `total` until `measured` reaches `sample`.
void measure_pages(PrintSearch& search, fz_context* ctx, pdf_document* scratch, SourcePdf& src, int nup,
                   int sample, double& total, int& measured) {
    PageForms forms(ctx, scratch, src);
    for (size_t i = 0; i < src.pages().size() && measured < sample; ++i) {
        const Form& form = forms.form(i);
        const std::optional<fz_rect> printed = search.printed_bounds(scratch, form);
        const auto [cell_w, cell_h] = nup == 1 ? std::pair<double, double>(form.bounds.x1 - form.bounds.x0,
                                                                           form.bounds.y1 - form.bounds.y0)
                                               : cell_size(nup);
        total += printed ? fill_of(*printed, form.bounds, cell_w, cell_h) : 0;
        ++measured;
    }
}

}  // namespace

fz_rect trimmed_bounds(const fz_rect& printed, const fz_rect& bounds) {
    return within(fz_expand_rect(printed, static_cast<float>(QUIET_ZONE)), bounds);
}

std::optional<double> content_fill(const std::vector<std::filesystem::path>& pdf_files, int nup, int sample) {
    PdfContext context;
    fz_context* ctx = context.get();
    // The forms are made in a document of their own, which is never saved.
    const Document scratch = new_pdf(ctx);
    PrintSearch search(ctx);
    double total = 0;
    int measured = 0;
    for (std::size_t i = 0; i < pdf_files.size() && measured < sample; ++i) {
        try {
            SourcePdf src = load_source(ctx, pdf_files[i], waybill_name(pdf_files, {}, i));
            measure_pages(search, ctx, scratch.get(), src, nup, sample, total, measured);
        } catch (const JobFailure& failure) {
            if (failure.kind() == FailureKind::out_of_memory) throw;
        } catch (const PdfError& e) {
            if (e.out_of_memory()) throw;
        }
    }
    if (measured == 0) return std::nullopt;
    return total / measured;
}

}  // namespace brenvik
