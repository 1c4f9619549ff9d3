#include "merge/sheet_render.h"

#include <algorithm>
#include <string>

#include "merge/merger.h"
#include "merge/pdf_context.h"

namespace brenvik {

struct SheetReader::Parts {
    PdfContext context;
    Document doc{nullptr, DocumentDrop{context.get()}};
    int count = 0;
};

namespace {

using PageDrop = Dropper<fz_page, fz_drop_page>;
using Page = std::unique_ptr<fz_page, PageDrop>;

Page load_page(fz_context* ctx, pdf_document* doc, int index) {
    fz_page* page = nullptr;
    guarded(ctx, [&] { page = fz_load_page(ctx, &doc->super, index); });
    return Page(page, PageDrop{ctx});
}

fz_rect page_bounds(fz_context* ctx, fz_page* page) {
    fz_rect bounds{};
    guarded(ctx, [&] { bounds = fz_bound_page(ctx, page); });
    return bounds;
}

fz_matrix scale_for(double dpi) {
    const auto zoom = static_cast<float>(dpi / 72.0);
    return fz_scale(zoom, zoom);
}

// The sheet's pixels at `dpi`: the bounds rounded out as the drawing device rounds them.
fz_irect pixel_box(fz_rect bounds, double dpi) {
    return fz_round_rect(fz_transform_rect(bounds, scale_for(dpi)));
}

}  // namespace

SheetReader::SheetReader(const std::filesystem::path& pdf) : parts_(std::make_unique<Parts>()) {
    fz_context* ctx = parts_->context.get();
    parts_->doc = open_pdf(ctx, pdf);
    parts_->count = count_pages(ctx, parts_->doc.get());
}

SheetReader::~SheetReader() = default;

int SheetReader::count() const {
    return parts_->count;
}

SheetSize SheetReader::size(int index) const {
    fz_context* ctx = parts_->context.get();
    const Page page = load_page(ctx, parts_->doc.get(), index);
    const fz_rect bounds = page_bounds(ctx, page.get());
    return {bounds.x1 - bounds.x0, bounds.y1 - bounds.y0};
}

PixelSize SheetReader::pixel_size(int index, double dpi) const {
    fz_context* ctx = parts_->context.get();
    const Page page = load_page(ctx, parts_->doc.get(), index);
    const fz_irect box = pixel_box(page_bounds(ctx, page.get()), dpi);
    return {box.x1 - box.x0, box.y1 - box.y0};
}

SheetPixels SheetReader::render(int index, double dpi, int top, int rows) const {
    if (index < 0 || index >= parts_->count) throw PdfError("no sheet " + std::to_string(index + 1));
    fz_context* ctx = parts_->context.get();
    const Page page = load_page(ctx, parts_->doc.get(), index);
    fz_irect band = pixel_box(page_bounds(ctx, page.get()), dpi);
    const int height = band.y1 - band.y0;
    top = std::clamp(top, 0, height);
    band.y0 += top;
    band.y1 = band.y0 + std::clamp(rows, 0, height - top);

    SheetPixels pixels;
    pixels.width = band.x1 - band.x0;
    pixels.height = band.y1 - band.y0;
    if (pixels.width <= 0 || pixels.height <= 0) return pixels;
    pixels.rgb.assign(static_cast<std::size_t>(pixels.width) * pixels.height * 3, 255);
    // The library draws straight into the returned pixels: no second copy of the band exists.
    unsigned char* data = pixels.rgb.data();
    const fz_matrix ctm = scale_for(dpi);
    fz_page* raw_page = page.get();
    guarded(ctx, [&] {
        fz_pixmap* pixmap = nullptr;
        fz_device* device = nullptr;
        fz_var(pixmap);
        fz_var(device);
        fz_try(ctx) {
            pixmap = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), band, nullptr, 0, data);
            device = fz_new_draw_device(ctx, fz_identity, pixmap);
            fz_run_page(ctx, raw_page, device, ctm, nullptr);
            fz_close_device(ctx, device);
        }
        fz_always(ctx) {
            fz_drop_device(ctx, device);
            fz_drop_pixmap(ctx, pixmap);
        }
        fz_catch(ctx) fz_rethrow(ctx);
    });
    return pixels;
}

}  // namespace brenvik
