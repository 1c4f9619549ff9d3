#include "merge/sheet_render.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "merge/merger.h"
#include "merge/pdf_context.h"

namespace brenvik {

namespace {

using PageDrop = Dropper<fz_page, fz_drop_page>;
using Page = std::unique_ptr<fz_page, PageDrop>;

fz_matrix scale_for(double dpi) {
    const auto zoom = static_cast<float>(dpi / 72.0);
    return fz_scale(zoom, zoom);
}

// The sheet's pixels at `dpi`: the bounds rounded out as the library rounds them when it renders a page.
fz_irect pixel_box(fz_rect bounds, double dpi) {
    return fz_round_rect(fz_transform_rect(bounds, scale_for(dpi)));
}

// The pixels of rows [top, top + rows) of `box`, cut to it.
fz_irect band_box(fz_irect box, int top, int rows) {
    const int height = box.y1 - box.y0;
    top = std::clamp(top, 0, height);
    box.y0 += top;
    box.y1 = box.y0 + std::clamp(rows, 0, height - top);
    return box;
}

void draw_page(fz_context* ctx, fz_page* page, double dpi, fz_irect box, unsigned char* rgb) {
    const fz_matrix ctm = scale_for(dpi);
    guarded(ctx, [&] {
        fz_pixmap* pixmap = nullptr;
        fz_device* device = nullptr;
        fz_var(pixmap);
        fz_var(device);
        fz_try(ctx) {
            pixmap = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), box, nullptr, 0, rgb);
            device = fz_new_draw_device(ctx, fz_identity, pixmap);
            fz_run_page(ctx, page, device, ctm, nullptr);
            fz_close_device(ctx, device);
        }
        fz_always(ctx) {
            fz_drop_device(ctx, device);
            fz_drop_pixmap(ctx, pixmap);
        }
        fz_catch(ctx) fz_rethrow(ctx);
    });
}

}  // namespace

std::vector<Band> sheet_bands(int height, int band_rows) {
    if (band_rows <= 0) throw std::invalid_argument("a band needs at least one row");
    std::vector<Band> bands;
    for (int top = 0; top < height; top += band_rows)
        bands.push_back({top, std::min(band_rows, height - top)});
    return bands;
}

struct SheetReader::Parts {
    PdfContext context;
    Document doc{nullptr, DocumentDrop{context.get()}};
    int count = 0;
    // The sheet last asked about: printing asks about one sheet band after band.
    Page page{nullptr, PageDrop{context.get()}};
    int page_index = -1;
    fz_rect bounds{};

    fz_context* ctx() const { return context.get(); }

    // Loads sheet `index` unless it is the one loaded.
    void load(int index) {
        if (index < 0 || index >= count) throw PdfError("no sheet " + std::to_string(index + 1));
        if (index == page_index) return;
        page.reset();
        page_index = -1;
        // What the library keeps of a sheet's images and fonts serves only that sheet's bands: each sheet
        // has waybills of its own.
        fz_empty_store(ctx());
        fz_page* loaded = nullptr;
        guarded(ctx(), [&] { loaded = fz_load_page(ctx(), &doc->super, index); });
        page.reset(loaded);
        guarded(ctx(), [&] { bounds = fz_bound_page(ctx(), loaded); });
        page_index = index;
    }

    // The pixels of `band` of sheet `index` at `dpi`, cut to the sheet.
    fz_irect band_pixels(int index, double dpi, Band band) {
        load(index);
        return band_box(pixel_box(bounds, dpi), band.top, band.rows);
    }
};

SheetReader::SheetReader(const std::filesystem::path& pdf) : parts_(std::make_unique<Parts>()) {
    fz_context* ctx = parts_->ctx();
    parts_->doc = open_pdf(ctx, pdf);
    parts_->count = count_pages(ctx, parts_->doc.get());
}

SheetReader::~SheetReader() = default;

int SheetReader::count() const {
    return parts_->count;
}

SheetSize SheetReader::size(int index) const {
    parts_->load(index);
    const fz_rect& bounds = parts_->bounds;
    return {bounds.x1 - bounds.x0, bounds.y1 - bounds.y0};
}

PixelSize SheetReader::pixel_size(int index, double dpi) const {
    parts_->load(index);
    const fz_irect box = pixel_box(parts_->bounds, dpi);
    return {box.x1 - box.x0, box.y1 - box.y0};
}

SheetPixels SheetReader::render(int index, double dpi, int top, int rows) const {
    const fz_irect box = parts_->band_pixels(index, dpi, {top, rows});
    SheetPixels pixels;
    pixels.width = box.x1 - box.x0;
    pixels.height = box.y1 - box.y0;
    pixels.rgb.resize(static_cast<std::size_t>(pixels.width) * pixels.height * 3);
    // The library draws straight into the returned pixels: no second copy of the band exists.
    render_into(index, dpi, {top, rows}, pixels.rgb);
    return pixels;
}

void SheetReader::render_into(int index, double dpi, Band band, std::span<unsigned char> rgb) const {
    const fz_irect box = parts_->band_pixels(index, dpi, band);
    const std::size_t width = std::max(box.x1 - box.x0, 0);
    const std::size_t height = std::max(box.y1 - box.y0, 0);
    if (rgb.size() != width * height * 3) throw std::invalid_argument("the pixels do not match the band");
    if (rgb.empty()) return;
    std::fill(rgb.begin(), rgb.end(), 255);
    draw_page(parts_->ctx(), parts_->page.get(), dpi, box, rgb.data());
}

}  // namespace brenvik
