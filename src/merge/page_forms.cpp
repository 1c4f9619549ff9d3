#include "merge/page_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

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
        if (fresh) guarded(ctx, [&] { stream->second.reset(decoded(ctx, pdf_array_get(ctx, contents, i))); });
        listed[i] = stream->second.get();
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

}  // namespace

PageForms::PageForms(fz_context* ctx, pdf_document* dst, SourcePdf& src)
    : ctx_(ctx), dst_(dst), src_(src), map_(nullptr, GraftMapDrop{ctx}), forms_(src.pages().size()) {
    guarded(ctx_, [&] { map_.reset(pdf_new_graft_map(ctx_, dst_)); });
}

const Form& PageForms::form(size_t index) {
    std::optional<Form>& form = forms_[src_.first_listing(index)];
    if (!form) form = convert(src_.pages()[src_.first_listing(index)].get());
    return *form;
}

Form PageForms::convert(pdf_obj* page) {
    Form form{Obj(nullptr, ObjDrop{ctx_}), fz_empty_rect, fz_identity};
    fz_rect crop = fz_empty_rect;
    guarded(ctx_, [&] {
        pdf_page_obj_transform(ctx_, page, &crop, &form.to_view);
        form.bounds = fz_transform_rect(crop, form.to_view);
    });
    form.object = content_form(page, crop);
    return form;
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

}  // namespace brenvik
