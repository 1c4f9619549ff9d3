#include "merge/page_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "merge/print_layers.h"
#include "merge/printed_area.h"

namespace brenvik {

namespace {

// A number as a content stream takes it: PDF knows no exponent notation, so a small factor gets
// more decimals and keeps six significant digits.
std::string pdf_number(double value) {
    const int magnitude = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::abs(value))));
    char text[128];
    std::snprintf(text, sizeof text, "%.*f", std::clamp(5 - magnitude, 6, 20), value);
    return text;
}

bool finite(const fz_matrix& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.e) && std::isfinite(m.f);
}

}  // namespace

std::string draw_command(const fz_matrix& m, const std::string& name) {
    // The page boxes are settled when the source is loaded; this would be a fault of the program.
    if (!finite(m)) throw PdfError("page cannot be placed on the sheet");
    std::string command = "q";
    for (double value : {m.a, m.b, m.c, m.d, m.e, m.f}) command += " " + pdf_number(value);
    return command + " cm /" + name + " Do Q\n";
}

namespace {

// ---- The page's content ----

// A content stream decoded, read as MuPDF reads it to draw a page: piece by piece, a damaged end
// taken as the end. load_source has bounded how far the streams of a waybill expand.
fz_buffer* decoded(fz_context* ctx, pdf_obj* part) {
    fz_buffer* buffer = fz_new_buffer(ctx, 4096);
    fz_stream* stream = nullptr;
    fz_var(stream);
    fz_try(ctx) {
        stream = pdf_open_stream(ctx, part);
        unsigned char chunk[16384];
        size_t length;
        while ((length = fz_read(ctx, stream, chunk, sizeof chunk)) > 0)
            fz_append_data(ctx, buffer, chunk, length);
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) {
        fz_drop_buffer(ctx, buffer);
        fz_rethrow(ctx);
    }
    return buffer;
}

// A page's several content streams (those that load_source kept), decoded and joined. A stream the
// array lists again is decoded once.
Buffer join_contents(fz_context* ctx, pdf_obj* contents) {
    int parts = 0;
    guarded(ctx, [&] { parts = pdf_array_len(ctx, contents); });
    std::vector<fz_buffer*> listed(static_cast<size_t>(parts));  // borrowed from `streams`
    std::unordered_map<int, Buffer> streams;                     // by object number
    size_t total = 0;
    for (int i = 0; i < parts; ++i) {
        int number = 0;
        guarded(ctx, [&] { number = pdf_to_num(ctx, pdf_array_get(ctx, contents, i)); });
        auto [stream, fresh] = streams.try_emplace(number, nullptr, BufferDrop{ctx});
        Buffer& kept = stream->second;  // clang 14 cannot capture a structured binding
        if (fresh) guarded(ctx, [&] { kept.reset(decoded(ctx, pdf_array_get(ctx, contents, i))); });
        listed[i] = kept.get();
        total += fz_buffer_storage(ctx, listed[i], nullptr) + 1;
    }
    Buffer joined(nullptr, BufferDrop{ctx});
    guarded(ctx, [&] {
        joined.reset(fz_new_buffer(ctx, std::max<size_t>(total, 1)));
        for (fz_buffer* part : listed) {
            fz_append_buffer(ctx, joined.get(), part);
            fz_append_byte(ctx, joined.get(), '\n');
        }
    });
    return joined;
}

void copy_filters(fz_context* ctx, pdf_graft_map* map, SourcePdf& src, pdf_obj* from, pdf_obj* to) {
    for (pdf_obj* key : {PDF_NAME(Filter), PDF_NAME(DecodeParms)}) {
        pdf_obj* value = src.without_missing_references(pdf_dict_get(ctx, from, key));
        if (value) pdf_dict_put_drop(ctx, to, key, pdf_graft_mapped_object(ctx, map, value));
    }
}

// ---- Its annotations ----

// The appearance a viewer prints for an annotation, nullptr when it prints none: one marked to be
// printed and not hidden, no link or pop-up, not in optional content that printing leaves out, with
// a normal appearance (where that holds several states, the one /AS names).
pdf_obj* printed_appearance(fz_context* ctx, pdf_document* doc, pdf_obj* annot) {
    if (!pdf_is_dict(ctx, annot)) return nullptr;
    pdf_obj* subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
    if (pdf_name_eq(ctx, subtype, PDF_NAME(Link)) || pdf_name_eq(ctx, subtype, PDF_NAME(Popup)))
        return nullptr;
    const int flags = pdf_dict_get_int(ctx, annot, PDF_NAME(F));
    if (!(flags & PDF_ANNOT_IS_PRINT) || (flags & PDF_ANNOT_IS_HIDDEN)) return nullptr;
    if (pdf_is_ocg_hidden(ctx, doc, nullptr, "Print", pdf_dict_get(ctx, annot, PDF_NAME(OC)))) return nullptr;
    pdf_obj* normal = pdf_dict_getp(ctx, annot, "AP/N");
    if (pdf_is_stream(ctx, normal)) return normal;
    pdf_obj* state = pdf_dict_get(ctx, annot, PDF_NAME(AS));
    if (!pdf_is_dict(ctx, normal) || !pdf_is_name(ctx, state)) return nullptr;
    normal = pdf_dict_get(ctx, normal, state);
    return pdf_is_stream(ctx, normal) ? normal : nullptr;
}

// Where a viewer draws an appearance: its bounding box, transformed by its own matrix, fitted onto
// the annotation's rectangle.
fz_matrix appearance_placement(fz_context* ctx, pdf_obj* annot, pdf_obj* appearance) {
    const fz_rect rect = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));
    const fz_rect box =
        fz_transform_rect(pdf_xobject_bbox(ctx, appearance), pdf_xobject_matrix(ctx, appearance));
    const float w = box.x1 == box.x0 ? 0 : (rect.x1 - rect.x0) / (box.x1 - box.x0);
    const float h = box.y1 == box.y0 ? 0 : (rect.y1 - rect.y0) / (box.y1 - box.y0);
    return fz_pre_scale(fz_translate(rect.x0 - box.x0 * w, rect.y0 - box.y0 * h), w, h);
}

// One annotation as the layer draws it.
struct Printed {
    pdf_obj* appearance = nullptr;  // borrowed from the source
    fz_matrix placement = fz_identity;
    fz_rect rect = fz_empty_rect;
};

// An annotation whose entries the library cannot read prints nothing, as in a viewer.
Printed printed(fz_context* ctx, pdf_document* doc, pdf_obj* annots, int index) {
    Printed p;
    try {
        guarded(ctx, [&] {
            pdf_obj* annot = pdf_array_get(ctx, annots, index);
            p.appearance = printed_appearance(ctx, doc, annot);
            if (p.appearance == nullptr) return;
            p.placement = appearance_placement(ctx, annot, p.appearance);
            p.rect = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));
        });
    } catch (const PdfError& e) {
        if (e.out_of_memory()) throw;
        return Printed{};
    }
    return p;
}

// A form that draws the page's content form and then its annotation layer, clipped to the crop box.
Obj page_with_layer(fz_context* ctx, pdf_document* dst, const fz_rect& crop, pdf_obj* content,
                    pdf_obj* layer) {
    const Buffer drawing = copied_buffer(ctx, "/C Do /A Do\n");
    Obj resources(nullptr, ObjDrop{ctx});
    Obj form(nullptr, ObjDrop{ctx});
    guarded(ctx, [&] {
        resources.reset(pdf_new_dict(ctx, dst, 1));
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources.get(), PDF_NAME(XObject), 2);
        pdf_dict_puts(ctx, xobjects, "C", content);
        pdf_dict_puts(ctx, xobjects, "A", layer);
        form.reset(pdf_new_xobject(ctx, dst, crop, fz_identity, resources.get(), drawing.get()));
    });
    return form;
}

}  // namespace

PageForms::PageForms(fz_context* ctx, pdf_document* dst, SourcePdf& src, PrintSearch* trim)
    : ctx_(ctx),
      dst_(dst),
      src_(src),
      trim_(trim),
      map_(nullptr, GraftMapDrop{ctx}),
      forms_(src.pages().size()) {
    guarded(ctx_, [&] {
        map_.reset(pdf_new_graft_map(ctx_, dst_));
        carry_print_layers(ctx_, dst_, map_.get(), src_.doc());
    });
}

const Form& PageForms::form(size_t index) {
    std::optional<Form>& form = forms_[src_.first_listing(index)];
    if (!form) form = convert(src_.pages()[src_.first_listing(index)].get());
    return *form;
}

Form PageForms::convert(pdf_obj* page) {
    Form form{Obj(nullptr, ObjDrop{ctx_}), fz_empty_rect, fz_identity, fz_empty_rect};
    fz_rect crop = fz_empty_rect;
    guarded(ctx_, [&] {
        pdf_page_obj_transform(ctx_, page, &crop, &form.to_view);
        form.bounds = fz_transform_rect(crop, form.to_view);
    });
    form.box = crop;
    form.object = content_form(page, crop);
    const Obj layer = layer_of(page);
    if (layer) form.object = page_with_layer(ctx_, dst_, crop, form.object.get(), layer.get());
    if (trim_) trim(form);
    return form;
}

// The form is drawn as it will print, with its annotations, and its bounding box narrowed to what that
// puts on paper: the box both fits the page into its cell and clips it, so that a white area cut away
// cannot cover a neighbouring cell.
void PageForms::trim(Form& form) {
    const std::optional<fz_rect> printed = trim_->printed_bounds(dst_, form);
    if (!printed) return;
    const fz_rect view = trimmed_bounds(*printed, form.bounds);
    const fz_rect box = fz_intersect_rect(fz_transform_rect(view, fz_invert_matrix(form.to_view)), form.box);
    guarded(ctx_, [&] { pdf_dict_put_rect(ctx_, form.object.get(), PDF_NAME(BBox), box); });
    form.box = box;
    form.bounds = fz_transform_rect(box, form.to_view);
}

Obj PageForms::content_form(pdf_obj* page, const fz_rect& crop) {
    Obj resources(nullptr, ObjDrop{ctx_});
    pdf_obj* contents = nullptr;
    bool one_stream = false;
    guarded(ctx_, [&] {
        pdf_obj* source_resources =
            src_.without_missing_references(pdf_dict_get_inheritable(ctx_, page, PDF_NAME(Resources)));
        resources.reset(source_resources ? pdf_graft_mapped_object(ctx_, map_.get(), source_resources)
                                         : pdf_new_dict(ctx_, dst_, 0));
        contents = pdf_dict_get(ctx_, page, PDF_NAME(Contents));
        one_stream = pdf_is_stream(ctx_, contents);
    });
    Buffer data(nullptr, BufferDrop{ctx_});
    Obj form(nullptr, ObjDrop{ctx_});
    if (one_stream) {
        // One stream is taken over still encoded, with its filters: decoding it only to have the save
        // encode it again costs a good part of the merge.
        guarded(ctx_, [&] {
            data.reset(pdf_load_raw_stream(ctx_, contents));
            form.reset(pdf_new_xobject(ctx_, dst_, crop, fz_identity, resources.get(), data.get()));
            copy_filters(ctx_, map_.get(), src_, contents, form.get());
        });
        return form;
    }
    data = join_contents(ctx_, contents);
    guarded(ctx_,
            [&] { form.reset(pdf_new_xobject(ctx_, dst_, crop, fz_identity, resources.get(), data.get())); });
    return form;
}

// The annotations of a page that several pages share are drawn once, into one layer.
Obj PageForms::layer_of(pdf_obj* page) {
    pdf_obj* annots = nullptr;
    guarded(ctx_, [&] {
        annots = pdf_resolve_indirect_chain(ctx_, pdf_dict_get(ctx_, page, PDF_NAME(Annots)));
        if (!pdf_is_array(ctx_, annots)) annots = nullptr;
    });
    if (annots == nullptr) return Obj(nullptr, ObjDrop{ctx_});
    auto [layer, fresh] = layers_.try_emplace(annots, nullptr, ObjDrop{ctx_});
    if (fresh) layer->second = annotation_layer(annots);
    return Obj(layer->second ? pdf_keep_obj(ctx_, layer->second.get()) : nullptr, ObjDrop{ctx_});
}

// A form that draws, in their order, the appearances of the annotations a viewer prints, each where
// the viewer puts it; nullptr when there is none.
Obj PageForms::annotation_layer(pdf_obj* annots) {
    int count = 0;
    Obj resources(nullptr, ObjDrop{ctx_});
    pdf_obj* xobjects = nullptr;
    guarded(ctx_, [&] {
        count = pdf_array_len(ctx_, annots);
        resources.reset(pdf_new_dict(ctx_, dst_, 1));
        xobjects = pdf_dict_put_dict(ctx_, resources.get(), PDF_NAME(XObject), 4);
    });
    std::string drawing;
    fz_rect area = fz_empty_rect;
    int drawn = 0;
    for (int i = 0; i < count; ++i) {
        const Printed p = printed(ctx_, src_.doc(), annots, i);
        if (p.appearance == nullptr || !finite(p.placement)) continue;
        const std::string name = "A" + std::to_string(drawn++);
        guarded(ctx_, [&] {
            pdf_obj* source = src_.without_missing_references(p.appearance);
            pdf_obj* copy = pdf_graft_mapped_object(ctx_, map_.get(), source);
            pdf_dict_puts_drop(ctx_, xobjects, name.c_str(), copy);
            // A viewer draws an appearance whatever its dictionary says; a form object needs to say so.
            if (!pdf_name_eq(ctx_, pdf_dict_get(ctx_, copy, PDF_NAME(Subtype)), PDF_NAME(Form)))
                pdf_dict_put(ctx_, copy, PDF_NAME(Subtype), PDF_NAME(Form));
        });
        drawing += draw_command(p.placement, name);
        area = fz_union_rect(area, p.rect);
    }
    Obj layer(nullptr, ObjDrop{ctx_});
    if (drawn == 0) return layer;
    const Buffer data = copied_buffer(ctx_, drawing);
    guarded(ctx_, [&] {
        layer.reset(pdf_new_xobject(ctx_, dst_, area, fz_identity, resources.get(), data.get()));
    });
    return layer;
}

}  // namespace brenvik
