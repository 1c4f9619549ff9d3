#include "merge/shared_fonts.h"

#include <cstring>
#include <unordered_set>
#include <vector>

namespace brenvik {

namespace {

// Fonts kept at most; a job of waybills from many sources forgets them all and starts over.
constexpr std::size_t MAX_SHARED_FONTS = 32;
// How far, and through how many objects, a font's fingerprint follows its references.
constexpr int FINGERPRINT_DEPTH = 8;
constexpr int FINGERPRINT_OBJECTS = 4096;
// Resource dictionaries looked into for the fonts of one page at most.
constexpr std::size_t MAX_RESOURCES = 4096;

// SHA-256 over everything a font is made of: its dictionaries, arrays and values, and the raw bytes of its
// streams (the font program among them). A digest that an archive cannot make collide on purpose: a font
// taken for another would measure its text with the other's glyphs.
struct FontPrint {
    fz_sha256 state;
    int objects = 0;

    FontPrint() { fz_sha256_init(&state); }
    void add(const void* data, std::size_t size) {
        fz_sha256_update(&state, static_cast<const unsigned char*>(data), size);
    }
    void add_tag(char tag) { add(&tag, 1); }
    SharedFonts::Fingerprint digest() {
        SharedFonts::Fingerprint print;
        fz_sha256_final(&state, print.data());
        return print;
    }
};

// The raw bytes of a stream, into `print`. A MuPDF call sequence.
void add_stream(fz_context* ctx, pdf_obj* stream, FontPrint& print) {
    fz_stream* raw = pdf_open_raw_stream(ctx, stream);
    fz_try(ctx) {
        unsigned char chunk[16384];
        std::size_t length;
        while ((length = fz_read(ctx, raw, chunk, sizeof chunk)) > 0) print.add(chunk, length);
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, raw);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

// `obj` and what it refers to, into `print`; false when that goes deeper or further than a font does. A
// MuPDF call sequence.
bool add_object(fz_context* ctx, pdf_obj* obj, FontPrint& print, int depth) {
    obj = pdf_resolve_indirect_chain(ctx, obj);
    if (depth > FINGERPRINT_DEPTH || ++print.objects > FINGERPRINT_OBJECTS) return false;
    if (pdf_is_name(ctx, obj)) {
        const char* name = pdf_to_name(ctx, obj);
        print.add_tag('/');
        print.add(name, std::strlen(name) + 1);
    } else if (pdf_is_string(ctx, obj)) {
        print.add_tag('(');
        const std::size_t length = pdf_to_str_len(ctx, obj);
        print.add(&length, sizeof length);
        print.add(pdf_to_str_buf(ctx, obj), length);
    } else if (pdf_is_int(ctx, obj)) {
        const std::int64_t value = pdf_to_int64(ctx, obj);
        print.add_tag('i');
        print.add(&value, sizeof value);
    } else if (pdf_is_real(ctx, obj)) {
        const float value = pdf_to_real(ctx, obj);
        print.add_tag('r');
        print.add(&value, sizeof value);
    } else if (pdf_is_array(ctx, obj)) {
        print.add_tag('[');
        for (int i = 0; i < pdf_array_len(ctx, obj); ++i)
            if (!add_object(ctx, pdf_array_get(ctx, obj, i), print, depth + 1)) return false;
        print.add_tag(']');
    } else if (pdf_is_dict(ctx, obj)) {
        print.add_tag('<');
        for (int i = 0; i < pdf_dict_len(ctx, obj); ++i) {
            if (!add_object(ctx, pdf_dict_get_key(ctx, obj, i), print, depth + 1)) return false;
            if (!add_object(ctx, pdf_dict_get_val(ctx, obj, i), print, depth + 1)) return false;
        }
        print.add_tag('>');
        if (pdf_is_stream(ctx, obj)) add_stream(ctx, obj, print);
    } else {
        print.add_tag(pdf_is_bool(ctx, obj) ? (pdf_to_bool(ctx, obj) ? 't' : 'f') : 'n');
    }
    return true;
}

// The values of the sub-dictionary `key` (Font, XObject, ...) of a resource dictionary.
std::vector<pdf_obj*> resources_named(fz_context* ctx, pdf_obj* resources, pdf_obj* key) {
    pdf_obj* dict = nullptr;
    int count = 0;
    guarded(ctx, [&] {
        dict = pdf_dict_get(ctx, resources, key);
        count = pdf_dict_len(ctx, dict);
    });
    std::vector<pdf_obj*> values(static_cast<std::size_t>(count));
    guarded(ctx, [&] {
        for (int i = 0; i < count; ++i) values[i] = pdf_dict_get_val(ctx, dict, i);
    });
    return values;
}

}  // namespace

SharedFonts::~SharedFonts() {
    forget();
}

void SharedFonts::forget() {
    for (auto& [print, font] : fonts_) pdf_drop_font(ctx_, font);
    fonts_.clear();
}

// Each resource dictionary is looked at once. Sharing only saves time: resources it cannot read are left to
// the drawing.
void SharedFonts::put_in_store(pdf_document* doc, pdf_obj* form) {
    try {
        put_fonts_of(doc, form);
    } catch (const PdfError& e) {
        if (e.out_of_memory()) throw;
    }
}

void SharedFonts::put_fonts_of(pdf_document* doc, pdf_obj* form) {
    std::vector<pdf_obj*> pending = {form};
    std::unordered_set<pdf_obj*> seen;
    while (!pending.empty() && seen.size() < MAX_RESOURCES) {
        pdf_obj* holder = pending.back();
        pending.pop_back();
        pdf_obj* resources = nullptr;
        guarded(ctx_, [&] {
            resources = pdf_resolve_indirect_chain(ctx_, pdf_dict_get(ctx_, holder, PDF_NAME(Resources)));
        });
        if (resources == nullptr || !seen.insert(resources).second) continue;
        for (pdf_obj* font : resources_named(ctx_, resources, PDF_NAME(Font))) share(doc, resources, font);
        for (pdf_obj* key : {PDF_NAME(XObject), PDF_NAME(Pattern)}) {
            const std::vector<pdf_obj*> drawn = resources_named(ctx_, resources, key);
            pending.insert(pending.end(), drawn.begin(), drawn.end());
        }
    }
}

void SharedFonts::share(pdf_document* doc, pdf_obj* resources, pdf_obj* font) {
    FontPrint print;
    Fingerprint fingerprint{};
    bool usable = false;
    pdf_font_desc* loaded = nullptr;
    try {
        guarded(ctx_, [&] {
            pdf_obj* dict = pdf_resolve_indirect_chain(ctx_, font);
            usable = pdf_is_indirect(ctx_, font) && pdf_is_dict(ctx_, dict) &&
                     !pdf_name_eq(ctx_, pdf_dict_get(ctx_, dict, PDF_NAME(Subtype)), PDF_NAME(Type3)) &&
                     add_object(ctx_, dict, print, 0);
        });
        if (!usable) return;
        fingerprint = print.digest();
        const auto known = fonts_.find(fingerprint);
        if (known != fonts_.end()) {
            pdf_font_desc* shared = known->second;
            guarded(ctx_, [&] { pdf_store_item(ctx_, font, shared, shared->size); });
            return;
        }
        guarded(ctx_, [&] { loaded = pdf_load_font(ctx_, doc, resources, font); });
    } catch (const PdfError& e) {
        if (e.out_of_memory()) throw;
        return;
    }
    if (fonts_.size() >= MAX_SHARED_FONTS) forget();
    try {
        fonts_.emplace(fingerprint, loaded);
    } catch (...) {
        pdf_drop_font(ctx_, loaded);
        throw;
    }
}

}  // namespace brenvik
