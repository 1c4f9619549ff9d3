#include "merge/source_pdf.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "merge/source_pages.h"
#include "platform/utf8_path.h"

namespace fs = std::filesystem;

namespace brenvik {

std::string waybill_name(const std::vector<fs::path>& files, const std::vector<std::string>& names,
                         std::size_t i) {
    return names.empty() ? path_to_utf8(files[i].filename()) : names[i];
}

// ---- The page tree, walked once ----

namespace {

// An inner node of the page tree being walked.
struct TreeNode {
    Obj node;
    int number;  // its object number, 0 when it is not an object of its own
    int kids;
    int next;      // the kid to look at next
    size_t first;  // pages found before it
    int declared;  // its /Count; the root's is checked against the document's page count instead
};

// What one kid of a node is, read the way MuPDF's page lookup reads it.
struct Kid {
    Obj obj;
    bool inner = false;
    bool dict = false;
    int number = 0;
    int count = 0;
    int kids = 0;
};

Kid read_kid(fz_context* ctx, pdf_obj* node, int index) {
    Kid kid{Obj(nullptr, ObjDrop{ctx})};
    guarded(ctx, [&] {
        pdf_obj* obj = pdf_array_get(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids)), index);
        kid.obj.reset(pdf_keep_obj(ctx, obj));
        pdf_obj* type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
        kid.inner =
            type ? pdf_name_eq(ctx, type, PDF_NAME(Pages))
                 : pdf_dict_get(ctx, obj, PDF_NAME(Kids)) && !pdf_dict_get(ctx, obj, PDF_NAME(MediaBox));
        kid.dict = pdf_is_dict(ctx, obj);
        kid.number = pdf_to_num(ctx, obj);
        kid.count = pdf_dict_get_int(ctx, obj, PDF_NAME(Count));
        kid.kids = pdf_array_len(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Kids)));
    });
    return kid;
}

// MuPDF finds a page by skipping whole subtrees by their /Count; where a count is wrong, it shows
// other pages than the tree holds.
void check_node_count(const TreeNode& node, size_t found) {
    const size_t below = found - node.first;
    if (node.declared >= 0 && below == static_cast<size_t>(node.declared)) return;
    throw PdfError("page tree node with /Count " + std::to_string(node.declared) + " holds " +
                   std::to_string(below) + " pages");
}

// A page may be listed twice, but a tree that lists more pages than the file holds objects
// repeats whole subtrees and could grow without end.
void add_page(PageList& pages, Obj page, int objects) {
    if (pages.size() >= static_cast<size_t>(objects))
        throw PdfError("page tree lists more pages than objects");
    pages.push_back(std::move(page));
}

// The pages an inner node listed when it was walked, listed again where the tree lists it again.
struct Walked {
    size_t first;
    size_t count;
};

void repeat_pages(fz_context* ctx, PageList& pages, const Walked& node, int objects) {
    for (size_t i = node.first; i < node.first + node.count; ++i)
        add_page(pages, Obj(pdf_keep_obj(ctx, pages[i].get()), ObjDrop{ctx}), objects);
}

}  // namespace

// Each inner node is walked once: a node the tree lists again repeats the pages found below it
// the first time, so subtrees shared along many paths cost no more than their pages.
PageList walk_page_tree(fz_context* ctx, pdf_document* doc) {
    PageList pages;
    std::vector<TreeNode> path;
    std::unordered_set<int> on_path;         // object numbers of the inner nodes on the path
    std::unordered_map<int, Walked> walked;  // by object number, the inner nodes walked to their end
    int objects = 0;
    Obj root(nullptr, ObjDrop{ctx});
    int root_number = 0, root_kids = 0;
    guarded(ctx, [&] {
        objects = pdf_xref_len(ctx, doc);
        root.reset(pdf_keep_obj(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages")));
        root_number = pdf_to_num(ctx, root.get());
        root_kids = pdf_array_len(ctx, pdf_dict_get(ctx, root.get(), PDF_NAME(Kids)));
    });
    if (!root) return pages;
    on_path.insert(root_number);
    path.push_back({std::move(root), root_number, root_kids, 0, 0, -1});
    while (!path.empty()) {
        TreeNode& top = path.back();
        if (top.next == top.kids) {
            if (path.size() > 1) check_node_count(top, pages.size());
            if (top.number > 0) walked[top.number] = {top.first, pages.size() - top.first};
            on_path.erase(top.number);
            path.pop_back();
            continue;
        }
        Kid kid = read_kid(ctx, top.node.get(), top.next++);
        if (kid.inner) {
            if (kid.number > 0 && !on_path.insert(kid.number).second) throw PdfError("cycle in page tree");
            const auto found = walked.find(kid.number);
            if (found != walked.end()) {
                on_path.erase(kid.number);
                repeat_pages(ctx, pages, found->second, objects);
                continue;
            }
            path.push_back({std::move(kid.obj), kid.number, kid.kids, 0, pages.size(), kid.count});
            continue;
        }
        if (!kid.dict) throw PdfError("page " + std::to_string(pages.size() + 1) + " is not a page object");
        add_page(pages, std::move(kid.obj), objects);
    }
    return pages;
}

// ---- References to objects the file does not hold ----

namespace {

// A stack of objects in MuPDF's memory, so that running out of it is a MuPDF failure like any other.
struct ObjStack {
    fz_context* ctx;
    pdf_obj** items = nullptr;
    int len = 0, cap = 0;

    void push(pdf_obj* obj) {
        if (len == cap) {
            const int grown = cap ? cap * 2 : 64;
            items = static_cast<pdf_obj**>(fz_realloc(ctx, items, sizeof(pdf_obj*) * grown));
            cap = grown;
        }
        items[len++] = pdf_keep_obj(ctx, obj);
    }
    pdf_obj* pop() { return items[--len]; }  // the caller drops it
    void clear() {
        while (len > 0) pdf_drop_obj(ctx, pop());
        fz_free(ctx, items);
    }
};

}  // namespace

SourcePdf::SourcePdf(fz_context* ctx, Document doc, PageList pages, std::vector<size_t> first_listings)
    : ctx_(ctx), doc_(std::move(doc)), pages_(std::move(pages)), first_listings_(std::move(first_listings)) {
    int objects = 0;
    guarded(ctx_, [&] { objects = pdf_xref_len(ctx_, doc_.get()); });
    checked_.assign(static_cast<size_t>(objects), 0);
}

bool SourcePdf::missing(pdf_obj* obj) const {
    const int number = pdf_is_indirect(ctx_, obj) ? pdf_to_num(ctx_, obj) : 1;
    return number < 1 || static_cast<size_t>(number) >= checked_.size();
}

// Objects reached for the first time are worth a visit; dictionaries and arrays inside an object are
// part of it and are visited every time.
bool SourcePdf::worth_a_visit(pdf_obj* obj) {
    if (!pdf_is_indirect(ctx_, obj)) return pdf_is_dict(ctx_, obj) || pdf_is_array(ctx_, obj);
    unsigned char& seen = checked_[static_cast<size_t>(pdf_to_num(ctx_, obj))];
    if (seen) return false;
    seen = 1;
    return true;
}

pdf_obj* SourcePdf::without_missing_references(pdf_obj* value) {
    if (missing(value)) return nullptr;
    if (worth_a_visit(value)) clear_missing_below(value);
    return value;
}

void SourcePdf::clear_missing_below(pdf_obj* start) {
    ObjStack stack{ctx_};
    pdf_obj* current = nullptr;
    fz_var(current);
    fz_try(ctx_) {
        stack.push(start);
        while (stack.len > 0) {
            current = stack.pop();
            pdf_obj* obj = pdf_resolve_indirect_chain(ctx_, current);
            // Backwards, so that replacing an entry never moves one still to come.
            for (int i = pdf_dict_len(ctx_, obj) - 1; i >= 0; --i) {
                pdf_obj* item = pdf_dict_get_val(ctx_, obj, i);
                if (missing(item)) {
                    pdf_dict_put(ctx_, obj, pdf_dict_get_key(ctx_, obj, i), PDF_NULL);
                } else if (worth_a_visit(item)) {
                    stack.push(item);
                }
            }
            for (int i = pdf_array_len(ctx_, obj) - 1; i >= 0; --i) {
                pdf_obj* item = pdf_array_get(ctx_, obj, i);
                if (missing(item)) {
                    pdf_array_put(ctx_, obj, i, PDF_NULL);
                } else if (worth_a_visit(item)) {
                    stack.push(item);
                }
            }
            pdf_drop_obj(ctx_, current);
            current = nullptr;
        }
    }
    fz_always(ctx_) {
        pdf_drop_obj(ctx_, current);
        stack.clear();
    }
    fz_catch(ctx_) {
        fz_rethrow(ctx_);
    }
}

// ---- Opening a waybill ----

namespace {

void check_password(fz_context* ctx, pdf_document* doc, const std::string& name) {
    int needed = 0;
    guarded(ctx, [&] { needed = pdf_needs_password(ctx, doc); });
    if (needed)
        throw JobFailure(FailureKind::waybill_password, {name}, "the PDF needs a password to be opened");
}

int positive_page_count(fz_context* ctx, pdf_document* doc, const std::string& name) {
    const int count = count_pages(ctx, doc);
    if (count > 0) return count;
    throw JobFailure(FailureKind::waybill_no_pages, {name},
                     count == 0 ? "the PDF has no page" : "page count " + std::to_string(count));
}

}  // namespace

SourcePdf load_source(fz_context* ctx, const fs::path& file, const std::string& name) {
    std::optional<SourcePdf> source;
    naming_waybill(name, [&] {
        Document doc = open_pdf(ctx, file);
        check_password(ctx, doc.get(), name);
        const int count = positive_page_count(ctx, doc.get(), name);
        PageList pages = walk_page_tree(ctx, doc.get());
        if (pages.size() < static_cast<size_t>(count))
            throw PdfError("cannot find page " + std::to_string(pages.size() + 1) + " in page tree");
        if (pages.size() > static_cast<size_t>(count))
            throw PdfError("page tree holds " + std::to_string(pages.size()) + " pages, its /Count says " +
                           std::to_string(count));
        std::vector<size_t> first_listings = ready_pages(ctx, doc.get(), pages);
        source.emplace(ctx, std::move(doc), std::move(pages), std::move(first_listings));
    });
    return std::move(*source);
}

}  // namespace brenvik
