#include "merge/pdf_dedupe.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace brenvik {

namespace {

// The accessors used while writing canonical forms (pdf_is_*, pdf_to_*, pdf_dict_get_key/val,
// pdf_array_get) never fail on direct objects held in memory, and references are never followed
// here, so this part runs outside the library's error handling.
void append_number(std::string& out, char tag, long long value) {
    out += tag;
    out += std::to_string(value);
    out += ';';
}

void append_bytes(std::string& out, char tag, const char* data, size_t size) {
    append_number(out, tag, static_cast<long long>(size));
    out.append(data, size);
}

// Which object each object was merged into; an object merged into one that was merged away in
// turn follows it, so every chain ends at a survivor.
class Survivors {
public:
    void reset(int count) {
        rep_.resize(count);
        for (int num = 0; num < count; ++num) rep_[num] = num;
    }

    int of(int num) {
        if (num <= 0 || num >= static_cast<int>(rep_.size())) return num;
        while (rep_[num] != num) {
            rep_[num] = rep_[rep_[num]];
            num = rep_[num];
        }
        return num;
    }

    bool survives(int num) const { return rep_[num] == num; }
    void merge(int num, int into) { rep_[num] = into; }

private:
    std::vector<int> rep_;
};

class Canonicalizer {
public:
    Canonicalizer(fz_context* ctx, Survivors& survivors) : ctx_(ctx), survivors_(survivors) {}

    void write(std::string& out, pdf_obj* obj) const {
        if (pdf_is_indirect(ctx_, obj)) {
            append_number(out, 'R', survivors_.of(pdf_to_num(ctx_, obj)));
        } else if (pdf_is_dict(ctx_, obj)) {
            write_dict(out, obj);
        } else if (pdf_is_array(ctx_, obj)) {
            out += '[';
            for (int i = 0; i < pdf_array_len(ctx_, obj); ++i) write(out, pdf_array_get(ctx_, obj, i));
            out += ']';
        } else {
            write_simple(out, obj);
        }
    }

private:
    void write_simple(std::string& out, pdf_obj* obj) const {
        if (pdf_is_name(ctx_, obj)) {
            const char* name = pdf_to_name(ctx_, obj);
            append_bytes(out, 'N', name, std::strlen(name));
        } else if (pdf_is_string(ctx_, obj)) {
            append_bytes(out, 'S', pdf_to_str_buf(ctx_, obj), pdf_to_str_len(ctx_, obj));
        } else if (pdf_is_int(ctx_, obj)) {
            append_number(out, 'I', pdf_to_int64(ctx_, obj));
        } else if (pdf_is_real(ctx_, obj)) {
            const float value = pdf_to_real(ctx_, obj);
            append_bytes(out, 'F', reinterpret_cast<const char*>(&value), sizeof value);
        } else if (pdf_is_bool(ctx_, obj)) {
            out += pdf_to_bool(ctx_, obj) ? 'T' : 'f';
        } else {
            out += '0';
        }
    }

    // Keys in name order: a dictionary's meaning does not depend on the order of its entries.
    void write_dict(std::string& out, pdf_obj* dict) const {
        std::vector<int> order(pdf_dict_len(ctx_, dict));
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return std::strcmp(pdf_to_name(ctx_, pdf_dict_get_key(ctx_, dict, a)),
                               pdf_to_name(ctx_, pdf_dict_get_key(ctx_, dict, b))) < 0;
        });
        out += '<';
        for (int i : order) {
            write_simple(out, pdf_dict_get_key(ctx_, dict, i));
            write(out, pdf_dict_get_val(ctx_, dict, i));
        }
        out += '>';
    }

    fz_context* ctx_;
    Survivors& survivors_;
};

std::string_view view(fz_context* ctx, fz_buffer* buffer) {
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx, buffer, &data);
    return {reinterpret_cast<const char*>(data), size};
}

// What the passes keep per object is small on purpose: the object itself stays in the document
// (borrowed, not copied), canonical forms are rebuilt when two hashes meet instead of stored.
class Deduplicator {
public:
    Deduplicator(fz_context* ctx, pdf_document* doc) : ctx_(ctx), doc_(doc) {}

    int run() {
        load_objects();
        int merged = 0;
        for (int found = merge_pass(); found > 0; found = merge_pass()) merged += found;
        if (merged > 0) {
            redirect_references();
            drop_merged();
        }
        return merged;
    }

private:
    enum Kind : unsigned char { ABSENT, KEPT, PLAIN, STREAM };

    void load_objects() {
        int count = 0;
        guarded(ctx_, [&] { count = pdf_xref_len(ctx_, doc_); });
        objects_.assign(count, nullptr);
        kinds_.assign(count, ABSENT);
        hashes_.assign(count, 0);
        stream_hashes_.assign(count, 0);
        survivors_.reset(count);
        for (int num = 1; num < count; ++num) load_object(num);
    }

    // Objects are held by the document's table; pdf_load_object's extra reference is given
    // back at once, the pointer stays valid for as long as the document is not changed.
    void load_object(int num) {
        Buffer raw(nullptr, BufferDrop{ctx_});
        guarded(ctx_, [&] {
            const pdf_xref_entry* x = pdf_get_xref_entry_no_null(ctx_, doc_, num);
            if (x->type != 'n' && x->type != 'o') return;
            pdf_obj* obj = pdf_load_object(ctx_, doc_, num);
            pdf_drop_obj(ctx_, obj);
            objects_[num] = obj;
            pdf_obj* type = pdf_dict_get(ctx_, obj, PDF_NAME(Type));
            const bool page =
                pdf_name_eq(ctx_, type, PDF_NAME(Page)) || pdf_name_eq(ctx_, type, PDF_NAME(Pages));
            kinds_[num] = page ? KEPT : pdf_obj_num_is_stream(ctx_, doc_, num) ? STREAM : PLAIN;
            if (kinds_[num] == STREAM) raw.reset(pdf_load_raw_stream_number(ctx_, doc_, num));
        });
        if (raw) stream_hashes_[num] = std::hash<std::string_view>{}(view(ctx_, raw.get()));
    }

    void write_form(std::string& form, int num) {
        form.clear();
        form += kinds_[num] == STREAM ? 's' : 'o';
        Canonicalizer(ctx_, survivors_).write(form, objects_[num]);
        if (kinds_[num] == STREAM) append_number(form, 'H', static_cast<long long>(stream_hashes_[num]));
    }

    bool same_stream_bytes(int a, int b) {
        Buffer first(nullptr, BufferDrop{ctx_}), second(nullptr, BufferDrop{ctx_});
        guarded(ctx_, [&] {
            first.reset(pdf_load_raw_stream_number(ctx_, doc_, a));
            second.reset(pdf_load_raw_stream_number(ctx_, doc_, b));
        });
        return view(ctx_, first.get()) == view(ctx_, second.get());
    }

    bool equal(int earlier, int num, const std::string& form) {
        if (hashes_[earlier] != hashes_[num]) return false;
        write_form(other_form_, earlier);
        return other_form_ == form && (kinds_[num] != STREAM || same_stream_bytes(earlier, num));
    }

    // One pass over the surviving objects; of two equal objects the one with the lower number
    // survives. Copied objects are numbered after the objects that refer to them, so going from
    // the highest number down meets children before their parents and one pass merges most of a
    // chain. Survivors are found through an open-addressing table of object numbers keyed by hash.
    int merge_pass() {
        size_t capacity = 16;
        while (capacity < 2 * objects_.size()) capacity *= 2;
        std::vector<int> table(capacity, 0);
        std::string form;
        int merged = 0;
        for (int num = static_cast<int>(objects_.size()) - 1; num > 0; --num) {
            if (kinds_[num] == ABSENT || kinds_[num] == KEPT || !survivors_.survives(num)) continue;
            write_form(form, num);
            const size_t hash = std::hash<std::string>{}(form);
            hashes_[num] = static_cast<uint32_t>(hash);
            size_t slot = hash & (capacity - 1);
            while (table[slot] != 0 && !equal(table[slot], num, form)) slot = (slot + 1) & (capacity - 1);
            if (table[slot] != 0) {
                survivors_.merge(table[slot], num);
                ++merged;
            }
            table[slot] = num;
        }
        return merged;
    }

    void redirect(pdf_obj* obj) {
        if (pdf_is_dict(ctx_, obj)) {
            for (int i = 0; i < pdf_dict_len(ctx_, obj); ++i) {
                pdf_obj* value = pdf_dict_get_val(ctx_, obj, i);
                if (pdf_obj* target = replacement(value)) {
                    pdf_dict_put_drop(ctx_, obj, pdf_dict_get_key(ctx_, obj, i), target);
                } else if (!pdf_is_indirect(ctx_, value)) {
                    redirect(value);
                }
            }
        } else if (pdf_is_array(ctx_, obj)) {
            for (int i = 0; i < pdf_array_len(ctx_, obj); ++i) {
                pdf_obj* value = pdf_array_get(ctx_, obj, i);
                if (pdf_obj* target = replacement(value)) {
                    pdf_array_put_drop(ctx_, obj, i, target);
                } else if (!pdf_is_indirect(ctx_, value)) {
                    redirect(value);
                }
            }
        }
    }

    // A new reference to the object `value` was merged into, or null when it stays as it is.
    pdf_obj* replacement(pdf_obj* value) {
        if (!pdf_is_indirect(ctx_, value)) return nullptr;
        const int num = pdf_to_num(ctx_, value);
        const int survivor = survivors_.of(num);
        if (survivor == num) return nullptr;
        return pdf_new_indirect(ctx_, doc_, survivor, 0);
    }

    void redirect_references() {
        guarded(ctx_, [&] {
            redirect(pdf_trailer(ctx_, doc_));
            for (size_t num = 1; num < objects_.size(); ++num)
                if (objects_[num] && survivors_.survives(static_cast<int>(num))) redirect(objects_[num]);
        });
    }

    // Nothing refers to a merged-away object any more; freeing it now keeps the save's memory low.
    void drop_merged() {
        guarded(ctx_, [&] {
            for (size_t num = 1; num < objects_.size(); ++num)
                if (!survivors_.survives(static_cast<int>(num)))
                    pdf_delete_object(ctx_, doc_, static_cast<int>(num));
        });
    }

    fz_context* ctx_;
    pdf_document* doc_;
    std::vector<pdf_obj*> objects_;
    std::vector<Kind> kinds_;
    std::vector<uint32_t> hashes_;       // of the canonical form in the current pass, for a quick reject
    std::vector<size_t> stream_hashes_;  // of the raw bytes
    Survivors survivors_;
    std::string other_form_;
};

}  // namespace

int merge_duplicate_objects(fz_context* ctx, pdf_document* doc) {
    return Deduplicator(ctx, doc).run();
}

}  // namespace brenvik
