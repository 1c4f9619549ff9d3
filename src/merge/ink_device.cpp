#include "merge/ink_device.h"

#include <algorithm>
#include <cmath>

namespace brenvik {

bool is_nothing(const fz_rect& r) {
    return !(r.x0 <= r.x1 && r.y0 <= r.y1);
}

fz_rect within(const fz_rect& a, const fz_rect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

namespace {

// An image that could make the box larger is looked into at 50 dpi at most: a pixel is half a millimetre,
// a sixth of the quiet zone that trimming keeps.
constexpr float SEARCH_ZOOM = 50.0f / 72;

// Colours this close to white, and marks this close to transparent, leave the paper white: a twentieth
// of black is the least that counts, as what JPEG makes of white paper stays lighter.
constexpr float WHITE_ENOUGH = 243.0f / 255;
constexpr int INK_BELOW = 243;
constexpr float TRANSPARENT_ENOUGH = 0.02f;

// The clips and images a device keeps; a page nested deeper is clipped by the deepest clip kept, and
// images beyond the last kept count by their whole area: either way the box can only come out larger.
constexpr int MAX_CLIPS = 64;
constexpr int MAX_IMAGES = 64;

fz_rect joined(const fz_rect& a, const fz_rect& b) {
    if (is_nothing(a)) return b;
    if (is_nothing(b)) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool contains(const fz_rect& outer, const fz_rect& inner) {
    return !is_nothing(outer) && inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 &&
           inner.y1 <= outer.y1;
}

struct Clip {
    fz_rect area;
    bool hides;  // a group too transparent to print: nothing inside it counts
};

struct DeferredImage {
    fz_image* image;  // kept
    fz_matrix ctm;
    fz_rect area;  // the image's whole area, clipped
};

// A MuPDF device that draws nothing and gathers the box of the marks that print: the bounds of paths,
// text, shadings and images, each within its clips, leaving out white and transparent marks, invisible
// text and what only makes up a mask. Images are only looked into where they could make the box larger,
// once everything else is known. Its callbacks are MuPDF code: plain values, nothing that unwinds.
struct InkDevice {
    fz_device super;
    fz_rect ink;
    Clip clips[MAX_CLIPS];
    int depth;     // clips pushed, kept or not
    int hidden;    // open masks and hiding groups
    int tile_ink;  // open tiles that something inside has printed in
    int tiles;     // open tiles
    fz_rect tile_area[MAX_CLIPS];
    DeferredImage images[MAX_IMAGES];
    int image_count;
};

InkDevice* ink_device(fz_device* dev) {
    return reinterpret_cast<InkDevice*>(dev);
}

fz_rect current_clip(InkDevice* d) {
    return d->clips[std::min(d->depth, MAX_CLIPS) - 1].area;
}

// A clip beyond the last kept clips nothing more and hides nothing: the box can only come out larger.
void push_clip(InkDevice* d, const fz_rect& area, bool hides = false) {
    if (d->depth < MAX_CLIPS) {
        d->clips[d->depth] = {within(area, current_clip(d)), hides};
        if (hides) ++d->hidden;
    }
    ++d->depth;
}

void pop_clip(fz_context*, fz_device* dev) {
    InkDevice* d = ink_device(dev);
    // The first clip is the page's own; a stray pop leaves it.
    if (d->depth <= 1) return;
    --d->depth;
    if (d->depth < MAX_CLIPS && d->clips[d->depth].hides) --d->hidden;
}

void add_ink(InkDevice* d, const fz_rect& area) {
    if (d->hidden > 0) return;
    if (d->tiles > 0) {
        // A mark inside a pattern cell prints wherever the pattern is repeated.
        d->tile_ink = 1;
        return;
    }
    const fz_rect clipped = within(area, current_clip(d));
    if (!is_nothing(clipped)) d->ink = joined(d->ink, clipped);
}

bool prints(fz_context* ctx, fz_colorspace* colorspace, const float* color, float alpha,
            fz_color_params params) {
    if (alpha < TRANSPARENT_ENOUGH) return false;
    if (colorspace == nullptr || color == nullptr) return true;
    float rgb[3] = {0, 0, 0};
    fz_convert_color(ctx, colorspace, color, fz_device_rgb(ctx), rgb, nullptr, params);
    return rgb[0] < WHITE_ENOUGH || rgb[1] < WHITE_ENOUGH || rgb[2] < WHITE_ENOUGH;
}

// ---- Strokes ----

// The library bounds a stroke by its line width times the miter limit on every side, ten times half a
// line too much for most labels' frames. A stroke lies within half its width of its path, but where two
// segments meet at a mitred corner, whose tips this walk finds.
struct StrokeWalk {
    fz_matrix ctm;
    float half;  // half the line width
    float miter_limit;
    bool clip_miters;  // XPS-style miters are cut at the limit, not bevelled
    fz_point start, last;
    fz_point first_dir, last_dir;  // (0, 0) while not known
    fz_rect tips;                  // in device space
};

fz_point direction(fz_point from, fz_point to) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    return length > 1e-6f ? fz_make_point(dx / length, dy / length) : fz_make_point(0, 0);
}

bool known(fz_point d) {
    return d.x != 0 || d.y != 0;
}

// The tip of the miter where a segment arriving along `in` leaves along `out` at `at`, if one is drawn.
void join(StrokeWalk* w, fz_point at, fz_point in, fz_point out) {
    if (!known(in) || !known(out)) return;
    const fz_point outer = direction(out, in);  // along in - out, the corner's outer side
    if (!known(outer)) return;
    // The miter's length over half the line width is 1 / sin(half the angle between the segments).
    const float cosine = -(in.x * out.x + in.y * out.y);
    const float sine_of_half = std::sqrt(std::max(0.0f, (1 - cosine) / 2));
    float ratio = sine_of_half > 1e-6f ? 1 / sine_of_half : w->miter_limit + 1;
    if (ratio > w->miter_limit) {
        if (!w->clip_miters) return;
        ratio = w->miter_limit;
    }
    const fz_point tip = fz_make_point(at.x + outer.x * w->half * ratio, at.y + outer.y * w->half * ratio);
    w->tips = joined(w->tips, fz_transform_rect(fz_make_rect(tip.x, tip.y, tip.x, tip.y), w->ctm));
}

void segment_to(StrokeWalk* w, fz_point leaving, fz_point arriving, fz_point end) {
    const fz_point out = direction(w->last, leaving);
    join(w, w->last, w->last_dir, out);
    if (!known(w->first_dir)) w->first_dir = out;
    const fz_point in = direction(arriving, end);
    if (known(in)) w->last_dir = in;
    w->last = end;
}

void walk_moveto(fz_context*, void* arg, float x, float y) {
    auto* w = static_cast<StrokeWalk*>(arg);
    w->start = w->last = fz_make_point(x, y);
    w->first_dir = w->last_dir = fz_make_point(0, 0);
}

void walk_lineto(fz_context*, void* arg, float x, float y) {
    auto* w = static_cast<StrokeWalk*>(arg);
    const fz_point end = fz_make_point(x, y);
    if (!known(direction(w->last, end))) return;
    segment_to(w, end, w->last, end);
}

void walk_curveto(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    auto* w = static_cast<StrokeWalk*>(arg);
    const fz_point c1 = fz_make_point(x1, y1), c2 = fz_make_point(x2, y2), end = fz_make_point(x3, y3);
    // A curve leaves towards its first control point that is not its start, and arrives from its last
    // that is not its end.
    const fz_point leaving = known(direction(w->last, c1)) ? c1 : known(direction(w->last, c2)) ? c2 : end;
    const fz_point arriving = known(direction(c2, end)) ? c2 : known(direction(c1, end)) ? c1 : w->last;
    if (!known(direction(w->last, leaving))) return;
    segment_to(w, leaving, arriving, end);
}

void walk_closepath(fz_context* ctx, void* arg) {
    auto* w = static_cast<StrokeWalk*>(arg);
    walk_lineto(ctx, arg, w->start.x, w->start.y);
    join(w, w->start, w->last_dir, w->first_dir);
    w->last_dir = w->first_dir = fz_make_point(0, 0);
}

// The bounds of a stroked path in device space. A MuPDF call sequence.
fz_rect stroke_bounds(fz_context* ctx, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm) {
    const float half = stroke->linewidth / 2;
    // A square cap reaches half the width beyond the end and half to the side: further than that on a slant.
    const bool square = stroke->start_cap == FZ_LINECAP_SQUARE || stroke->end_cap == FZ_LINECAP_SQUARE ||
                        stroke->dash_cap == FZ_LINECAP_SQUARE;
    const float reach = half * fz_matrix_max_expansion(ctm) * (square ? 1.4143f : 1.0f);
    fz_rect bounds = fz_bound_path(ctx, path, nullptr, ctm);
    if (is_nothing(bounds)) return bounds;
    bounds = {bounds.x0 - reach, bounds.y0 - reach, bounds.x1 + reach, bounds.y1 + reach};
    if (stroke->linejoin != FZ_LINEJOIN_MITER && stroke->linejoin != FZ_LINEJOIN_MITER_XPS) return bounds;
    static const fz_path_walker walker = {walk_moveto, walk_lineto, walk_curveto, walk_closepath,
                                          nullptr,     nullptr,     nullptr,      nullptr};
    StrokeWalk walk{
        ctm,    half,   stroke->miterlimit, stroke->linejoin == FZ_LINEJOIN_MITER_XPS, {0, 0}, {0, 0},
        {0, 0}, {0, 0}, fz_empty_rect};
    fz_walk_path(ctx, path, &walker, &walk);
    return joined(bounds, walk.tips);
}

void fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_colorspace* cs,
               const float* color, float alpha, fz_color_params params) {
    if (prints(ctx, cs, color, alpha, params))
        add_ink(ink_device(dev), fz_bound_path(ctx, path, nullptr, ctm));
}

void stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                 fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    if (prints(ctx, cs, color, alpha, params))
        add_ink(ink_device(dev), stroke_bounds(ctx, path, stroke, ctm));
}

void clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_rect) {
    push_clip(ink_device(dev), fz_bound_path(ctx, path, nullptr, ctm));
}

void clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_rect) {
    push_clip(ink_device(dev), stroke_bounds(ctx, path, stroke, ctm));
}

void fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
               const float* color, float alpha, fz_color_params params) {
    if (prints(ctx, cs, color, alpha, params))
        add_ink(ink_device(dev), fz_bound_text(ctx, text, nullptr, ctm));
}

void stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                 fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    if (prints(ctx, cs, color, alpha, params))
        add_ink(ink_device(dev), fz_bound_text(ctx, text, stroke, ctm));
}

void clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
    push_clip(ink_device(dev), fz_bound_text(ctx, text, nullptr, ctm));
}

void clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_rect) {
    push_clip(ink_device(dev), fz_bound_text(ctx, text, stroke, ctm));
}

void fill_shade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                fz_color_params) {
    if (alpha >= TRANSPARENT_ENOUGH) add_ink(ink_device(dev), fz_bound_shade(ctx, shade, ctm));
}

// An image is drawn over the unit square, its first row at the top.
fz_rect image_area(fz_matrix ctm) {
    return fz_transform_rect(fz_unit_rect, ctm);
}

void fill_image(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                fz_color_params) {
    InkDevice* d = ink_device(dev);
    if (alpha < TRANSPARENT_ENOUGH || d->hidden > 0) return;
    const fz_rect area = within(image_area(ctm), current_clip(d));
    if (d->tiles > 0 || d->image_count == MAX_IMAGES || is_nothing(area)) {
        add_ink(d, area);
        return;
    }
    d->images[d->image_count++] = {fz_keep_image(ctx, image), ctm, area};
}

// A stencil mask counts by its whole area: what it leaves out is not painted, and there is no white in it.
void fill_image_mask(fz_context* ctx, fz_device* dev, fz_image*, fz_matrix ctm, fz_colorspace* cs,
                     const float* color, float alpha, fz_color_params params) {
    if (prints(ctx, cs, color, alpha, params)) add_ink(ink_device(dev), image_area(ctm));
}

void clip_image_mask(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, fz_rect) {
    push_clip(ink_device(dev), image_area(ctm));
}

// What is drawn between begin_mask and end_mask only makes the mask; the masked drawing that follows is
// clipped to the mask's area until its pop_clip.
void begin_mask(fz_context*, fz_device* dev, fz_rect area, int, fz_colorspace*, const float*,
                fz_color_params) {
    InkDevice* d = ink_device(dev);
    push_clip(d, area);
    ++d->hidden;
}

void end_mask(fz_context*, fz_device* dev) {
    InkDevice* d = ink_device(dev);
    if (d->hidden > 0) --d->hidden;
}

void begin_group(fz_context*, fz_device* dev, fz_rect area, fz_colorspace*, int, int, int, float alpha) {
    push_clip(ink_device(dev), area, alpha < TRANSPARENT_ENOUGH);
}

int begin_tile(fz_context*, fz_device* dev, fz_rect area, fz_rect, float, float, fz_matrix ctm, int) {
    InkDevice* d = ink_device(dev);
    if (d->tiles < MAX_CLIPS) d->tile_area[d->tiles] = within(fz_transform_rect(area, ctm), current_clip(d));
    ++d->tiles;
    if (d->tiles == 1) d->tile_ink = 0;
    return 0;
}

void end_tile(fz_context*, fz_device* dev) {
    InkDevice* d = ink_device(dev);
    if (d->tiles == 0) return;
    --d->tiles;
    if (d->tiles == 0 && d->tile_ink) add_ink(d, d->tile_area[0]);
}

void drop_images(fz_context* ctx, fz_device* dev) {
    InkDevice* d = ink_device(dev);
    for (int i = 0; i < d->image_count; ++i) fz_drop_image(ctx, d->images[i].image);
    d->image_count = 0;
}

// A device that starts with nothing printed and the page's `bounds` as its only clip. A MuPDF call.
InkDevice* new_ink_device(fz_context* ctx, const fz_rect& bounds) {
    InkDevice* d = fz_new_derived_device(ctx, InkDevice);
    d->super.drop_device = drop_images;
    d->super.fill_path = fill_path;
    d->super.stroke_path = stroke_path;
    d->super.clip_path = clip_path;
    d->super.clip_stroke_path = clip_stroke_path;
    d->super.fill_text = fill_text;
    d->super.stroke_text = stroke_text;
    d->super.clip_text = clip_text;
    d->super.clip_stroke_text = clip_stroke_text;
    d->super.fill_shade = fill_shade;
    d->super.fill_image = fill_image;
    d->super.fill_image_mask = fill_image_mask;
    d->super.clip_image_mask = clip_image_mask;
    d->super.pop_clip = pop_clip;
    d->super.begin_mask = begin_mask;
    d->super.end_mask = end_mask;
    d->super.begin_group = begin_group;
    d->super.end_group = pop_clip;
    d->super.begin_tile = begin_tile;
    d->super.end_tile = end_tile;
    d->ink = fz_empty_rect;
    d->clips[0] = {bounds, false};
    d->depth = 1;
    return d;
}

// ---- Images ----

// The pixels of `pixmap` (grey, perhaps with alpha) that print, as [x0, x1) x [y0, y1); empty when none.
fz_irect inked_pixels(fz_context* ctx, fz_pixmap* pixmap) {
    const int width = fz_pixmap_width(ctx, pixmap);
    const int height = fz_pixmap_height(ctx, pixmap);
    const int n = fz_pixmap_components(ctx, pixmap);
    const bool alpha = fz_pixmap_alpha(ctx, pixmap) != 0;
    const std::ptrdiff_t stride = fz_pixmap_stride(ctx, pixmap);
    const unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
    fz_irect box = {width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = samples + y * stride;
        for (int x = 0; x < width; ++x) {
            const unsigned char* pixel = row + x * n;
            // With alpha the grey is premultiplied: a pixel prints when it covers and is dark.
            const int cover = alpha ? pixel[1] : 255;
            if (cover < 255 * TRANSPARENT_ENOUGH || pixel[0] >= INK_BELOW * cover / 255) continue;
            box.x0 = std::min(box.x0, x);
            box.x1 = std::max(box.x1, x + 1);
            box.y0 = std::min(box.y0, y);
            box.y1 = std::max(box.y1, y + 1);
        }
    }
    return box;
}

// The part of an image's area where its pixels print, decoded at the search's resolution at most. A MuPDF
// call sequence.
fz_rect printed_part(fz_context* ctx, const DeferredImage& deferred) {
    fz_matrix wanted = fz_concat(deferred.ctm, fz_scale(SEARCH_ZOOM, SEARCH_ZOOM));
    fz_pixmap* pixmap = fz_get_pixmap_from_image(ctx, deferred.image, nullptr, &wanted, nullptr, nullptr);
    fz_pixmap* grey = nullptr;
    fz_rect part = fz_empty_rect;
    fz_var(grey);
    fz_try(ctx) {
        grey =
            fz_convert_pixmap(ctx, pixmap, fz_device_gray(ctx), nullptr, nullptr, fz_default_color_params, 1);
        const fz_irect ink = inked_pixels(ctx, grey);
        if (!fz_is_empty_irect(ink)) {
            const float w = static_cast<float>(fz_pixmap_width(ctx, grey));
            const float h = static_cast<float>(fz_pixmap_height(ctx, grey));
            const fz_rect unit = {ink.x0 / w, ink.y0 / h, ink.x1 / w, ink.y1 / h};
            part = within(fz_transform_rect(unit, deferred.ctm), deferred.area);
        }
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, grey);
        fz_drop_pixmap(ctx, pixmap);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return part;
}

// Adds the images that could still make the box larger, the largest first. A MuPDF call sequence.
void look_into_images(fz_context* ctx, InkDevice* d) {
    std::sort(d->images, d->images + d->image_count, [](const DeferredImage& a, const DeferredImage& b) {
        return (a.area.x1 - a.area.x0) * (a.area.y1 - a.area.y0) >
               (b.area.x1 - b.area.x0) * (b.area.y1 - b.area.y0);
    });
    for (int i = 0; i < d->image_count; ++i) {
        if (contains(d->ink, d->images[i].area)) continue;
        fz_rect part = fz_empty_rect;
        fz_var(part);
        fz_try(ctx) {
            part = printed_part(ctx, d->images[i]);
        }
        fz_catch(ctx) {
            // An image the library cannot decode or convert to grey counts by its whole area.
            fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
            part = d->images[i].area;
        }
        if (!is_nothing(part)) d->ink = joined(d->ink, part);
    }
}

}  // namespace

fz_rect find_ink(fz_context* ctx, pdf_document* doc, pdf_obj* form, fz_matrix ctm, fz_rect bounds) {
    InkDevice* device = new_ink_device(ctx, bounds);
    pdf_processor* processor = nullptr;
    fz_rect ink = fz_empty_rect;
    fz_var(processor);
    fz_try(ctx) {
        processor = pdf_new_run_processor(ctx, &device->super, ctm, "Print", nullptr, nullptr, nullptr);
        // The resources come first: the header's names for the two are the wrong way round.
        pdf_process_contents(ctx, processor, doc, pdf_dict_get(ctx, form, PDF_NAME(Resources)), form,
                             nullptr);
        pdf_close_processor(ctx, processor);
        fz_close_device(ctx, &device->super);
        look_into_images(ctx, device);
        ink = device->ink;
    }
    fz_always(ctx) {
        pdf_drop_processor(ctx, processor);
        fz_drop_device(ctx, &device->super);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return ink;
}

}  // namespace brenvik
