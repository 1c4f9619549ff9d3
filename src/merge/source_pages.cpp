#include "merge/source_pages.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace brenvik {

namespace {

// ---- What pages inherit ----

// The keys a page takes from its ancestors where it lacks them, as MuPDF looks them up.
pdf_obj* const INHERITED_KEYS[] = {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox),
                                   PDF_NAME(BleedBox),  PDF_NAME(TrimBox),  PDF_NAME(ArtBox),
                                   PDF_NAME(Rotate)};

// A dictionary or array written into `holder` under `key` becomes an object of its own there, so
// that whatever copies it through a graft map copies it once. A MuPDF call sequence.
pdf_obj* shared_value(fz_context* ctx, pdf_document* doc, pdf_obj* holder, pdf_obj* key) {
    pdf_obj* value = pdf_dict_get(ctx, holder, key);
    if (!pdf_is_indirect(ctx, value) && (pdf_is_dict(ctx, value) || pdf_is_array(ctx, value))) {
        pdf_dict_put_drop(ctx, holder, key, pdf_add_object(ctx, doc, value));
        value = pdf_dict_get(ctx, holder, key);
    }
    return value;
}

// The first of `page` and its ancestors that holds `key`, as MuPDF's lookup finds it.
pdf_obj* holder_of(fz_context* ctx, pdf_obj* page, pdf_obj* key) {
    pdf_obj* node = page;
    while (node != nullptr && pdf_dict_get(ctx, node, key) == nullptr)
        node = pdf_dict_get(ctx, node, PDF_NAME(Parent));
    return node;
}

// Puts on `page` what it inherits and cuts it from its parent, so that nothing walks up its
// ancestors for it again. The values are found by MuPDF's own lookup, so a page whose ancestors a
// viewer cannot follow (a loop, or more of them than it follows) fails here as it fails there; the
// walk to the holder after it is as long as that lookup's.
void settle_inheritance(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    guarded(ctx, [&] {
        for (pdf_obj* key : INHERITED_KEYS) {
            if (pdf_dict_get(ctx, page, key) || !pdf_dict_get_inheritable(ctx, page, key)) continue;
            pdf_dict_put(ctx, page, key, shared_value(ctx, doc, holder_of(ctx, page, key), key));
        }
        pdf_dict_del(ctx, page, PDF_NAME(Parent));
    });
}

// A page listed several times keeps its dictionaries and arrays as objects of their own.
void share_values(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    guarded(ctx, [&] {
        for (int i = 0; i < pdf_dict_len(ctx, page); ++i)
            shared_value(ctx, doc, page, pdf_dict_get_key(ctx, page, i));
    });
}

// ---- Boxes ----

// The standard leaves the range of /UserUnit to the reader; outside these bounds nothing sensible
// prints, and the unit is taken as 1 point. A page side may be up to the standard's largest, 14,400
// units, of the largest unit; under one unit it is empty to MuPDF.
constexpr float MIN_USER_UNIT = 1;
constexpr float MAX_USER_UNIT = 75000;
constexpr double MAX_PAGE_SIDE = 14400.0 * MAX_USER_UNIT;
constexpr float MIN_PAGE_SIDE = 1;

// MuPDF's default page when a page has no usable media box: US Letter.
constexpr fz_rect DEFAULT_MEDIA_BOX = {0, 0, 612, 792};

float user_unit(fz_context* ctx, pdf_obj* page) {
    pdf_obj* value = pdf_dict_get(ctx, page, PDF_NAME(UserUnit));
    if (value == nullptr) return 1;
    const float unit = pdf_to_real(ctx, value);
    if (pdf_is_number(ctx, value) && std::isfinite(unit) && unit >= MIN_USER_UNIT && unit <= MAX_USER_UNIT)
        return unit;
    pdf_dict_del(ctx, page, PDF_NAME(UserUnit));
    return 1;
}

bool usable_side(float low, float high, float unit) {
    return std::isfinite(low) && std::isfinite(high) && high - low >= MIN_PAGE_SIDE &&
           static_cast<double>(high - low) * unit <= MAX_PAGE_SIDE;
}

// A box with four finite numbers and sensible sides, corners in order; nothing otherwise.
std::optional<fz_rect> usable_box(fz_context* ctx, pdf_obj* box, float unit) {
    if (!pdf_is_array(ctx, box) || pdf_array_len(ctx, box) < 4) return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (!pdf_is_number(ctx, pdf_array_get(ctx, box, i))) return std::nullopt;
    const fz_rect r = pdf_to_rect(ctx, box);
    const fz_rect ordered = {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1),
                             std::max(r.y0, r.y1)};
    if (!usable_side(ordered.x0, ordered.x1, unit) || !usable_side(ordered.y0, ordered.y1, unit))
        return std::nullopt;
    return ordered;
}

// Boxes are read as the standard reads them; where one is replaced, the page gets its own.
void settle_boxes(fz_context* ctx, pdf_obj* page) {
    const float unit = user_unit(ctx, page);
    const std::optional<fz_rect> media =
        usable_box(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)), unit);
    if (!media) pdf_dict_put_rect(ctx, page, PDF_NAME(MediaBox), DEFAULT_MEDIA_BOX);
    pdf_obj* crop_box = pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox));
    if (crop_box == nullptr) return;
    const fz_rect media_box = media.value_or(DEFAULT_MEDIA_BOX);
    const std::optional<fz_rect> crop = usable_box(ctx, crop_box, unit);
    const fz_rect visible = crop ? fz_intersect_rect(*crop, media_box) : fz_empty_rect;
    if (!crop || !usable_side(visible.x0, visible.x1, unit) || !usable_side(visible.y0, visible.y1, unit))
        pdf_dict_put_rect(ctx, page, PDF_NAME(CropBox), media_box);
}

// ---- Content ----

bool opens(fz_context* ctx, pdf_obj* stream) {
    bool opened = false;
    fz_var(opened);
    fz_try(ctx) {
        fz_drop_stream(ctx, pdf_open_stream(ctx, stream));
        opened = true;
    }
    fz_catch(ctx) {
        fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
        fz_warn(ctx, "%s", fz_caught_message(ctx));
    }
    return opened;
}

enum class ContentProblem { none, not_a_stream, no_part };

// A page's /Contents as found: nothing, one stream, an array of `parts`, or something else.
struct Contents {
    pdf_obj* value = nullptr;  // borrowed from the page
    bool none = false, stream = false, array = false;
    int parts = 0;
};

Contents contents_of(fz_context* ctx, pdf_obj* page) {
    Contents c;
    guarded(ctx, [&] {
        c.value = pdf_dict_get(ctx, page, PDF_NAME(Contents));
        // No content, or a null written in its place, is an empty page.
        c.none = c.value == nullptr || (!pdf_is_indirect(ctx, c.value) && pdf_is_null(ctx, c.value));
        c.stream = pdf_is_stream(ctx, c.value);
        c.array = pdf_is_array(ctx, c.value);
        c.parts = c.stream ? 1 : pdf_array_len(ctx, c.value);
    });
    return c;
}

// Part `index` of the content and its object number; 0 for a part that is no stream.
pdf_obj* content_part(fz_context* ctx, const Contents& contents, int index, int& number) {
    pdf_obj* part = nullptr;
    guarded(ctx, [&] {
        part = contents.stream ? contents.value : pdf_array_get(ctx, contents.value, index);
        number = pdf_is_stream(ctx, part) ? pdf_to_num(ctx, part) : 0;
    });
    return part;
}

// Like MuPDF when it draws a page, parts of a /Contents array that are no stream or cannot be
// opened are left out; a page whose content is there but of which nothing can be opened has none.
// Each stream is tried once, however often the array lists it.
ContentProblem settle_contents(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    const Contents contents = contents_of(ctx, page);
    if (contents.none) return ContentProblem::none;
    if (contents.stream) {
        // Its failure is the page's.
        guarded(ctx, [&] { fz_drop_stream(ctx, pdf_open_stream(ctx, contents.value)); });
        return ContentProblem::none;
    }
    if (!contents.array) return ContentProblem::not_a_stream;
    std::vector<int> usable;
    std::unordered_map<int, bool> opened;  // by object number
    for (int i = 0; i < contents.parts; ++i) {
        int number = 0;
        pdf_obj* part = content_part(ctx, contents, i, number);
        if (number == 0) continue;
        const auto [verdict, fresh] = opened.try_emplace(number, false);
        bool& usable_part = verdict->second;  // clang 14 cannot capture a structured binding
        if (fresh) guarded(ctx, [&] { usable_part = opens(ctx, part); });
        if (usable_part) usable.push_back(i);
    }
    if (usable.size() < static_cast<size_t>(contents.parts)) {
        guarded(ctx, [&] {
            pdf_obj* kept = pdf_new_array(ctx, doc, static_cast<int>(usable.size()));
            fz_try(ctx) {
                for (int i : usable) pdf_array_push(ctx, kept, pdf_array_get(ctx, contents.value, i));
                pdf_dict_put(ctx, page, PDF_NAME(Contents), kept);
            }
            fz_always(ctx) {
                pdf_drop_obj(ctx, kept);
            }
            fz_catch(ctx) {
                fz_rethrow(ctx);
            }
        });
    }
    return contents.parts > 0 && usable.empty() ? ContentProblem::no_part : ContentProblem::none;
}

// The bytes a stream gives, as stored or decoded, counted up to `most`. A damaged end is the end,
// as when MuPDF draws the page.
size_t readable(fz_context* ctx, pdf_obj* stream, bool decoded, size_t most) {
    size_t total = 0;
    guarded(ctx, [&] {
        fz_stream* input = decoded ? pdf_open_stream(ctx, stream) : pdf_open_raw_stream(ctx, stream);
        fz_try(ctx) {
            size_t step = 0;
            while (total < most && (step = fz_skip(ctx, input, std::min<size_t>(most - total, 1 << 20))) > 0)
                total += step;
        }
        fz_always(ctx) {
            fz_drop_stream(ctx, input);
        }
        fz_catch(ctx) {
            fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
            fz_warn(ctx, "%s", fz_caught_message(ctx));
        }
    });
    return total;
}

// The content of a waybill's pages, counted as ready_pages says; each stream is read once, and no
// further than the bound needs.
class ContentBudget {
public:
    explicit ContentBudget(fz_context* ctx) : ctx_(ctx) {}

    void spend(pdf_obj* page, int number) {
        const Contents contents = contents_of(ctx_, page);
        for (int i = 0; i < contents.parts; ++i) {
            int object = 0;
            pdf_obj* part = content_part(ctx_, contents, i, object);
            if (object != 0) add(size_of(part, object), number);
        }
        pdf_obj* annots = nullptr;
        int count = 0;
        guarded(ctx_, [&] {
            annots = pdf_resolve_indirect_chain(ctx_, pdf_dict_get(ctx_, page, PDF_NAME(Annots)));
            count = pdf_array_len(ctx_, annots);
        });
        if (count > 0 && annotations_.insert(annots).second)
            add(static_cast<size_t>(count) * ANNOTATION_CONTENT, number);
    }

private:
    void add(size_t bytes, int number) {
        spent_ += bytes;
        if (spent_ <= MAX_WAYBILL_CONTENT) return;
        throw PdfError("page " + std::to_string(number) +
                       ": the content and annotations of the pages come to more than " +
                       std::to_string(MAX_WAYBILL_CONTENT >> 20) + " MiB");
    }

    size_t size_of(pdf_obj* stream, int object) {
        const auto known = sizes_.find(object);
        if (known != sizes_.end()) return known->second;
        const size_t most = MAX_WAYBILL_CONTENT - spent_ + 1;
        const size_t size = std::max(readable(ctx_, stream, false, most), readable(ctx_, stream, true, most));
        if (size < most) sizes_.emplace(object, size);
        return size;
    }

    fz_context* ctx_;
    size_t spent_ = 0;
    std::unordered_map<int, size_t> sizes_;     // by object number, of the streams read to their end
    std::unordered_set<pdf_obj*> annotations_;  // the /Annots arrays counted
};

void ready_page(fz_context* ctx, pdf_document* doc, pdf_obj* page, int number) {
    guarded(ctx, [&] { settle_boxes(ctx, page); });
    const ContentProblem problem = settle_contents(ctx, doc, page);
    int object = 0;
    guarded(ctx, [&] { object = pdf_to_num(ctx, pdf_dict_get(ctx, page, PDF_NAME(Contents))); });
    const std::string where = "page " + std::to_string(number) + ": ";
    if (problem == ContentProblem::not_a_stream) {
        throw PdfError(where + "content " + (object ? "object " + std::to_string(object) + " " : "") +
                       "is missing or not a stream");
    }
    if (problem == ContentProblem::no_part) throw PdfError(where + "none of its content streams can be read");
}

// For each listing, the index of the first listing of the same page object.
std::vector<size_t> first_listings(fz_context* ctx, const PageList& pages) {
    std::vector<pdf_obj*> objects(pages.size());
    guarded(ctx, [&] {
        for (size_t i = 0; i < pages.size(); ++i)
            objects[i] = pdf_resolve_indirect_chain(ctx, pages[i].get());
    });
    std::unordered_map<pdf_obj*, size_t> first;
    std::vector<size_t> listings;
    listings.reserve(pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        listings.push_back(first.try_emplace(objects[i], i).first->second);
    return listings;
}

}  // namespace

std::vector<size_t> ready_pages(fz_context* ctx, pdf_document* doc, const PageList& pages) {
    const std::vector<size_t> listings = first_listings(ctx, pages);
    std::vector<bool> repeated(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        if (listings[i] != i) repeated[listings[i]] = true;
    }
    ContentBudget budget(ctx);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (listings[i] != i) continue;
        pdf_obj* page = pages[i].get();
        const int number = static_cast<int>(i) + 1;
        settle_inheritance(ctx, doc, page);
        ready_page(ctx, doc, page, number);
        budget.spend(page, number);
        if (repeated[i]) share_values(ctx, doc, page);
    }
    return listings;
}

}  // namespace brenvik
