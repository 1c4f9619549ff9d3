/*
 * Builds small PDFs in memory with planted duplicates, merges the duplicates and checks both the
 * number merged and the file that is saved. Builder fills a document object by object, and the
 * tests pass it to merge_duplicate_objects for a count, to save_merged for a finished file, or to
 * both in that order. The saved file is then opened afresh, in a context of its own, so the checks
 * see what was written and not what is left in memory. Plain saves and the library's own
 * deduplication supply the files to compare with.
 */
#include "merge/pdf_dedupe.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "merge/merger.h"
#include "merge/pdf_save.h"
#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::TempDir;

// fz_buffer_storage only lends its pointer, so the bytes are copied into a string that may outlive
// the buffer. The explicit size keeps zero bytes, which binary stream data may contain.
std::string bytes_of(fz_context* ctx, fz_buffer* buffer) {
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx, buffer, &data);
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Builds documents object by object; "{name}" in a text stands for a reference to an object
// added earlier under that name.
class Builder {
public:
    // The context is borrowed: it must outlive the Builder, whose document is released through it.
    // The tests declare the PdfContext first for that reason.
    explicit Builder(fz_context* ctx) : ctx_(ctx), doc_(new_pdf(ctx)) {}

    // A reference in the text works only if its name was added before, because the new number is
    // recorded after the text is resolved. Reusing a name points it at the newer object; the older
    // one stays in the document.
    void object(const std::string& name, const std::string& text) {
        const std::string resolved = resolve(text);
        guarded(ctx_, [&] {
            // pdf_add_object_drop takes over the parsed object and returns a new reference, which
            // is needed only for its number and is then dropped.
            pdf_obj* ref =
                pdf_add_object_drop(ctx_, doc_.get(), testutil::parse_pdf_object(ctx_, doc_.get(), resolved));
            numbers_[name] = pdf_to_num(ctx_, ref);
            pdf_drop_obj(ctx_, ref);
        });
    }

    void stream(const std::string& name, const std::string& dict_text, const std::string& data) {
        const std::string resolved = resolve(dict_text);
        // The owners live outside the lambda, so the buffer and the dictionary are released even
        // when a call inside it fails.
        Buffer buffer(nullptr, BufferDrop{ctx_});
        Obj dict(nullptr, ObjDrop{ctx_});
        guarded(ctx_, [&] {
            buffer.reset(fz_new_buffer_from_copied_data(
                ctx_, reinterpret_cast<const unsigned char*>(data.data()), data.size()));
            dict.reset(testutil::parse_pdf_object(ctx_, doc_.get(), resolved));
            // The final 0 says that the data is not compressed, so no Filter entry is needed in
            // the dictionary.
            pdf_obj* ref = pdf_add_stream(ctx_, doc_.get(), buffer.get(), dict.get(), 0);
            numbers_[name] = pdf_to_num(ctx_, ref);
            pdf_drop_obj(ctx_, ref);
        });
    }

    void page(const std::string& resources, const std::string& content, double width = 300) {
        // An unknown name throws here, before anything is allocated.
        const int res = numbers_.at(resources);
        Buffer buffer(nullptr, BufferDrop{ctx_});
        Obj page(nullptr, ObjDrop{ctx_});
        guarded(ctx_, [&] {
            pdf_obj* ref = pdf_new_indirect(ctx_, doc_.get(), res, 0);
            buffer.reset(fz_new_buffer_from_copied_data(
                ctx_, reinterpret_cast<const unsigned char*>(content.data()), content.size()));
            // Each call makes a new page object and a new content stream, even for a text used
            // before. That is how pages with the same content come to hold duplicate streams.
            page.reset(pdf_add_page(ctx_, doc_.get(), fz_make_rect(0, 0, width, 200), 0, ref, buffer.get()));
            pdf_drop_obj(ctx_, ref);
            // The position -1 appends, so pages keep the order of the calls.
            pdf_insert_page(ctx_, doc_.get(), -1, page.get());
        });
    }

    // Gives an object added earlier a new value; so a parent can come before its children.
    void replace(const std::string& name, const std::string& text) {
        const std::string resolved = resolve(text);
        guarded(ctx_, [&] {
            pdf_obj* value = testutil::parse_pdf_object(ctx_, doc_.get(), resolved);
            // The object keeps its number, so references made earlier now lead to the new value.
            // The document holds its own reference to the value, which is why ours is dropped
            // next.
            pdf_update_object(ctx_, doc_.get(), numbers_.at(name), value);
            pdf_drop_obj(ctx_, value);
        });
    }

    // Makes an object reachable from the catalog under `key`.
    void keep(const std::string& key, const std::string& name) {
        guarded(ctx_, [&] {
            pdf_obj* root = pdf_dict_get(ctx_, pdf_trailer(ctx_, doc_.get()), PDF_NAME(Root));
            // The dictionary takes over the new reference, so there is nothing to drop afterwards.
            pdf_dict_puts_drop(ctx_, root, key.c_str(),
                               pdf_new_indirect(ctx_, doc_.get(), numbers_.at(name), 0));
        });
    }

    pdf_document* doc() const { return doc_.get(); }

private:
    std::string resolve(std::string text) const {
        // If "image1" has number 7, "{image1}" becomes "7 0 R". The search restarts from the front
        // after each replacement and still ends, because the inserted text has no braces. A name
        // not yet added stays in the text as it is.
        for (const auto& [name, num] : numbers_) {
            const std::string key = "{" + name + "}";
            for (size_t at = text.find(key); at != std::string::npos; at = text.find(key))
                text.replace(at, key.size(), std::to_string(num) + " 0 R");
        }
        return text;
    }

    fz_context* ctx_;
    Document doc_;
    std::map<std::string, int> numbers_;
};

// The length must match PICTURE_DICT: 50 x 60 pixels at one byte each is 3000.
const std::string PICTURE(3000, '\x80');  // a 50 x 60 grey image
const std::string PICTURE_DICT =
    "<< /Type /XObject /Subtype /Image /Width 50 /Height 60 /ColorSpace /DeviceGray /BitsPerComponent 8 >>";
// The page draws the form through /Fm, so its look depends on the whole chain below its resources.
// All three pages of build_chains use this text, which makes their content streams equal.
const std::string TEXT = "BT /F1 24 Tf 20 100 Td (same text) Tj ET q 1 0 0 1 100 20 cm /Fm Do Q\n";

// Three pages; the first two are drawn from chains of objects that are equal only once the
// objects below them have been merged: image -> form drawing it -> resources.
void build_chains(Builder& b) {
    // At first only the images of the two passes are equal: form1 refers to image1 and form2 to
    // image2. Once the images are one object the forms become equal, and after them the resources.
    for (const std::string i : {"1", "2"}) {
        b.stream("image" + i, PICTURE_DICT, PICTURE);
        b.stream("form" + i,
                 "<< /Type /XObject /Subtype /Form /BBox [0 0 50 60] /Resources << /XObject << /Im {image" +
                     i + "} >> >> >>",
                 "q 50 0 0 60 0 0 cm /Im Do Q");
        b.object("resources" + i,
                 "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
                 "/XObject << /Fm {form" +
                     i + "} >> >>");
        b.page("resources" + i, TEXT);
    }
    // The same chain with its keys in other orders but a different picture: only the order of
    // dictionary entries is irrelevant.
    b.stream("image3", PICTURE_DICT, std::string(3000, '\x40'));
    // Must stay apart from the other form even though it draws with the same content, since its
    // image has different bytes.
    b.stream(
        "form3",
        "<< /Resources << /XObject << /Im {image3} >> >> /BBox [0 0 50 60] /Subtype /Form /Type /XObject >>",
        "q 50 0 0 60 0 0 cm /Im Do Q");
    b.object("resources3",
             "<< /XObject << /Fm {form3} >> "
             "/Font << /F1 << /BaseFont /Helvetica /Subtype /Type1 /Type /Font >> >> >>");
    b.page("resources3", TEXT, 320);
    // Nothing leads here from the trailer, so a saved file that still holds it fails the reference
    // check.
    b.object("unreferenced", "<< /Note (nothing points here) >>");
}

// The context is declared before the document because members are built in that order and
// destroyed in reverse: open_pdf needs it, and so does releasing the document.
struct Opened {
    PdfContext context;
    Document doc;
    explicit Opened(const fs::path& path) : doc(open_pdf(context.get(), path)) {}
    fz_context* ctx() const { return context.get(); }
};

void collect_refs(fz_context* ctx, pdf_obj* obj, std::vector<int>& out) {
    // This test must come first, because the library's type checks look through a reference to its
    // target. Stopping at the reference also keeps the recursion finite where objects point back
    // at each other, as a page and its parent do.
    if (pdf_is_indirect(ctx, obj)) {
        out.push_back(pdf_to_num(ctx, obj));
    } else if (pdf_is_dict(ctx, obj)) {
        for (int i = 0; i < pdf_dict_len(ctx, obj); ++i)
            collect_refs(ctx, pdf_dict_get_val(ctx, obj, i), out);
    } else if (pdf_is_array(ctx, obj)) {
        for (int i = 0; i < pdf_array_len(ctx, obj); ++i) collect_refs(ctx, pdf_array_get(ctx, obj, i), out);
    }
}

// What the written file promises, checked on the file itself; each problem is one line.
std::vector<std::string> saved_file_problems(const fs::path& path) {
    Opened pdf(path);
    fz_context* ctx = pdf.ctx();
    pdf_document* doc = pdf.doc.get();
    int count = 0;
    guarded(ctx, [&] { count = pdf_xref_len(ctx, doc); });
    std::vector<std::string> problems;
    std::set<int> reached;
    std::vector<int> todo;
    guarded(ctx, [&] { collect_refs(ctx, pdf_trailer(ctx, doc), todo); });
    // Walks from the trailer through whatever can be reached. A number already in the set is
    // skipped, which ends cycles and loads each object once.
    while (!todo.empty()) {
        const int num = todo.back();
        todo.pop_back();
        if (!reached.insert(num).second) continue;
        Obj obj(nullptr, ObjDrop{ctx});
        guarded(ctx, [&] {
            obj.reset(pdf_load_object(ctx, doc, num));
            collect_refs(ctx, obj.get(), todo);
        });
    }
    // Number 0 is the reserved head of the free list and is left out. A gap in the numbering is
    // reported too, since no reference leads to it.
    for (int num = 1; num < count; ++num)
        if (!reached.count(num)) problems.push_back("object " + std::to_string(num) + " is not referenced");

    std::vector<Obj> objects;
    std::vector<std::string> raw(count);
    std::vector<bool> stream(count), page(count);
    for (int num = 0; num < count; ++num) {
        objects.emplace_back(nullptr, ObjDrop{ctx});
        Buffer buffer(nullptr, BufferDrop{ctx});
        // Stays true for slot 0 and for objects without a stream, where the lambda returns early,
        // so that only a stream lacking a Filter entry is reported.
        bool filtered = true;
        guarded(ctx, [&] {
            if (num == 0) return;
            objects[num].reset(pdf_load_object(ctx, doc, num));
            pdf_obj* type = pdf_dict_get(ctx, objects[num].get(), PDF_NAME(Type));
            page[num] = pdf_name_eq(ctx, type, PDF_NAME(Page)) || pdf_name_eq(ctx, type, PDF_NAME(Pages));
            stream[num] = pdf_obj_num_is_stream(ctx, doc, num);
            if (!stream[num]) return;
            // These are the bytes as stored, still compressed, so the comparison below is of what
            // the file really contains.
            buffer.reset(pdf_load_raw_stream_number(ctx, doc, num));
            filtered = pdf_dict_get(ctx, objects[num].get(), PDF_NAME(Filter)) != nullptr;
        });
        if (buffer) raw[num] = bytes_of(ctx, buffer.get());
        if (!filtered) problems.push_back("stream " + std::to_string(num) + " is stored without compression");
    }
    for (int a = 1; a < count; ++a) {
        for (int b = a + 1; b < count; ++b) {
            // Pages and page tree nodes are exempt because equal pages are meant to stay separate.
            // The cheap comparisons come first, so the dictionaries are compared only for pairs
            // that still match.
            if (page[a] || page[b] || stream[a] != stream[b] || raw[a] != raw[b]) continue;
            int differs = 1;
            // pdf_objcmp returns 0 for equal objects and compares references by number. Two
            // parents of different but equal children are thus not reported themselves; the
            // children are.
            guarded(ctx, [&] { differs = pdf_objcmp(ctx, objects[a].get(), objects[b].get()); });
            if (!differs)
                problems.push_back("objects " + std::to_string(a) + " and " + std::to_string(b) +
                                   " are equal");
        }
    }
    return problems;
}

// The length of the cross-reference table counts slot 0 as well, so the result is one more than
// the highest object number.
int object_count(const fs::path& path) {
    Opened pdf(path);
    int count = 0;
    guarded(pdf.ctx(), [&] { count = pdf_xref_len(pdf.ctx(), pdf.doc.get()); });
    return count;
}

// Objects other than pages: the library's level 4 also merges equal page objects (two pages then
// share one object), which the merge deliberately never does.
int non_page_object_count(const fs::path& path) {
    const int pages = testutil::count_pdf_pages(path);
    Opened pdf(path);
    // A set, because after a library pass several pages may share one object: three pages on two
    // objects must subtract 2, not 3.
    std::set<int> page_objects;
    for (int i = 0; i < pages; ++i)
        guarded(pdf.ctx(), [&] {
            page_objects.insert(pdf_to_num(pdf.ctx(), pdf_lookup_page_obj(pdf.ctx(), pdf.doc.get(), i)));
        });
    return object_count(path) - static_cast<int>(page_objects.size());
}

void save_plain(fz_context* ctx, pdf_document* doc, const fs::path& path) {
    save_pdf(ctx, doc, path, pdf_default_write_options);
}

void library_dedupe_again(const fs::path& from, const fs::path& to) {
    Opened pdf(from);
    save_with_library_dedupe(pdf.ctx(), pdf.doc.get(), to);
}

// The pages as they were: number, order, sizes, resources, content and the pixels they make.
void expect_same_pages(const fs::path& before, const fs::path& after) {
    const int pages = testutil::count_pdf_pages(before);
    // A failure leaves only this helper, before the loop asks for pages that one of the files
    // lacks.
    ASSERT_EQ(testutil::count_pdf_pages(after), pages);
    for (int i = 0; i < pages; ++i) {
        SCOPED_TRACE(i);
        const testutil::PageFacts a = testutil::page_facts(before, i), b = testutil::page_facts(after, i);
        EXPECT_EQ(a.media_box.width(), b.media_box.width());
        EXPECT_EQ(a.media_box.height(), b.media_box.height());
        EXPECT_EQ(testutil::page_text(before, i), testutil::page_text(after, i));
        const testutil::Raster x = testutil::render_page(before, i, 1),
                               y = testutil::render_page(after, i, 1);
        EXPECT_EQ(x.width, y.width);
        // Compared inside EXPECT_TRUE so that a mismatch does not print both pixel buffers.
        EXPECT_TRUE(x.pixels == y.pixels);
    }
}

TEST(MergeDuplicateObjects, MergesWholeChainsInOneSave) {
    TempDir dir;
    PdfContext context;
    fz_context* ctx = context.get();
    Builder b(ctx);
    build_chains(b);
    // Must be saved before the merge, which changes the document in place; otherwise there would
    // be no original to compare the pages with.
    save_plain(ctx, b.doc(), dir / "before.pdf");
    // Image, form and resources of the second page, and the content streams of the second and
    // the third page.
    EXPECT_EQ(merge_duplicate_objects(ctx, b.doc()), 5);
    save_merged(ctx, b.doc(), dir / "after.pdf");

    EXPECT_EQ(saved_file_problems(dir / "after.pdf"), std::vector<std::string>{});
    expect_same_pages(dir / "before.pdf", dir / "after.pdf");
    // Catalog, page tree, 3 pages, 1 content stream, 2 each of resources, form and image, plus
    // the unused slot 0.
    EXPECT_EQ(object_count(dir / "after.pdf"), 1 + 2 + 3 + 1 + 6);
}

TEST(MergeDuplicateObjects, ReachesWhatRepeatedLibraryPassesReach) {
    TempDir dir;
    PdfContext context;
    fz_context* ctx = context.get();
    // Two separate documents with the same content, since each way of saving may change the one it
    // is given.
    Builder once(ctx), ours(ctx);
    build_chains(once);
    build_chains(ours);
    save_with_library_dedupe(ctx, once.doc(), dir / "level4.pdf");
    // Each further pass starts from the file saved by the one before. Three passes match the three
    // links of the chain: image, form and resources.
    library_dedupe_again(dir / "level4.pdf", dir / "level4x2.pdf");
    library_dedupe_again(dir / "level4x2.pdf", dir / "level4x3.pdf");
    save_merged(ctx, ours.doc(), dir / "ours.pdf");
    library_dedupe_again(dir / "ours.pdf", dir / "ours_then_level4.pdf");

    EXPECT_LE(non_page_object_count(dir / "ours.pdf"), non_page_object_count(dir / "level4x3.pdf"));
    // Another library pass over our file must find nothing left to merge outside the pages.
    EXPECT_EQ(non_page_object_count(dir / "ours_then_level4.pdf"), non_page_object_count(dir / "ours.pdf"));
    EXPECT_LE(fs::file_size(dir / "ours.pdf"), fs::file_size(dir / "level4x2.pdf"));
}

TEST(MergeDuplicateObjects, ObjectsMergedIntoLaterMergedObjectsFollowThem) {
    // Parents numbered before their children: "a" and "x" are equal at once (same child), "b"
    // only once its child has joined theirs. Whatever held "x" must then reach the survivor of
    // all three, not an object that was merged away.
    TempDir dir;
    PdfContext context;
    fz_context* ctx = context.get();
    Builder b(ctx);
    // The null values only reserve numbers, so the parents come before the children they are given
    // below.
    for (const std::string name : {"b", "a", "x"}) b.object(name, "<< /Child null >>");
    b.object("child1", "<< /Kind /Leaf /Value 7 >>");
    b.object("child2", "<< /Kind /Leaf /Value 7 >>");
    b.replace("b", "<< /Child {child2} >>");
    b.replace("a", "<< /Child {child1} >>");
    b.replace("x", "<< /Child {child1} >>");
    b.object("holder", "[{x} {a} {b}]");
    // Links the array to the catalog, so that it and the objects it lists can be reached in the
    // saved file and read back.
    b.keep("Holder", "holder");
    // One child joins the other, which makes the three parents equal, and two of them join the
    // third: 1 + 2 = 3.
    EXPECT_EQ(merge_duplicate_objects(ctx, b.doc()), 3);
    save_merged(ctx, b.doc(), dir / "out.pdf");

    EXPECT_EQ(saved_file_problems(dir / "out.pdf"), std::vector<std::string>{});
    Opened pdf(dir / "out.pdf");
    std::vector<int> values, targets;
    guarded(pdf.ctx(), [&] {
        pdf_obj* root = pdf_dict_get(pdf.ctx(), pdf_trailer(pdf.ctx(), pdf.doc.get()), PDF_NAME(Root));
        pdf_obj* holder = pdf_dict_gets(pdf.ctx(), root, "Holder");
        for (int i = 0; i < pdf_array_len(pdf.ctx(), holder); ++i) {
            pdf_obj* item = pdf_array_get(pdf.ctx(), holder, i);
            // Reads the number of the reference itself, while the lookups below follow it to the
            // object.
            targets.push_back(pdf_to_num(pdf.ctx(), item));
            values.push_back(pdf_to_int(
                pdf.ctx(), pdf_dict_gets(pdf.ctx(), pdf_dict_gets(pdf.ctx(), item, "Child"), "Value")));
        }
    });
    // A reference to an object that was merged away would read as null and give 0 instead of 7.
    EXPECT_EQ(values, (std::vector<int>{7, 7, 7}));
    EXPECT_EQ(std::set<int>(targets.begin(), targets.end()).size(), 1u);
}

TEST(MergeDuplicateObjects, EqualPagesStayApart) {
    TempDir dir;
    PdfContext context;
    fz_context* ctx = context.get();
    Builder b(ctx);
    b.object("resources", "<< >>");
    // Size, resources and content are the same, so once the content streams are merged nothing but
    // their numbers tells the page objects apart.
    for (int i = 0; i < 3; ++i) b.page("resources", TEXT);
    save_merged(ctx, b.doc(), dir / "out.pdf");

    Opened pdf(dir / "out.pdf");
    std::set<int> numbers;
    for (int i = 0; i < 3; ++i)
        guarded(pdf.ctx(), [&] {
            numbers.insert(pdf_to_num(pdf.ctx(), pdf_lookup_page_obj(pdf.ctx(), pdf.doc.get(), i)));
        });
    EXPECT_EQ(numbers.size(), 3u);
    EXPECT_EQ(saved_file_problems(dir / "out.pdf"), std::vector<std::string>{});
}

TEST(MergeDuplicateObjects, StreamsDifferingOnlyInBytesOrDictionaryStay) {
    PdfContext context;
    fz_context* ctx = context.get();
    Builder b(ctx);
    b.stream("a", "<< /Kind /X >>", "abc");
    b.stream("b", "<< /Kind /X >>", "abd");
    b.stream("c", "<< /Kind /Y >>", "abc");
    b.object("d", "<< /Kind /X >>");  // a dictionary equal to a stream's dictionary
    b.stream("e", "<< /Kind /X >>", "abc");
    // The array is not linked to the catalog; this test looks only at the returned count and saves
    // nothing.
    b.object("holder", "[{a} {b} {c} {d} {e}]");
    EXPECT_EQ(merge_duplicate_objects(ctx, b.doc()), 1);  // only e joins a
}

// The merge itself: waybills that share an image (a logo) keep one copy of it in every layout.
TEST(MergeDuplicateObjects, MergedWaybillsShareOneImage) {
    TempDir dir;
    std::vector<fs::path> files;
    for (int i = 0; i < 5; ++i) {
        // Every waybill gets its own context and file, so the five pictures start out as unrelated
        // copies.
        PdfContext context;
        Builder b(context.get());
        b.stream("image", PICTURE_DICT, PICTURE);
        b.object("font", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        b.object("resources", "<< /Font << /F1 {font} >> /XObject << /Im {image} >> >>");
        b.page("resources", "q 50 0 0 60 10 10 cm /Im Do Q BT /F1 12 Tf 20 100 Td (<w-" +
                                std::to_string(i + 1) + ">) Tj ET");
        files.push_back(dir / ("w" + std::to_string(i) + ".pdf"));
        save_plain(context.get(), b.doc(), files.back());
    }
    for (int nup : SUPPORTED_NUP) {
        SCOPED_TRACE(nup);
        const fs::path out = dir / ("out" + std::to_string(nup) + ".pdf");
        merge_selected(files, out, nup);
        EXPECT_EQ(saved_file_problems(out), std::vector<std::string>{});
        Opened pdf(out);
        fz_context* ctx = pdf.ctx();
        int count = 0, pictures = 0;
        guarded(ctx, [&] { count = pdf_xref_len(ctx, pdf.doc.get()); });
        for (int num = 1; num < count; ++num) {
            Buffer data(nullptr, BufferDrop{ctx});
            guarded(ctx, [&] {
                if (pdf_obj_num_is_stream(ctx, pdf.doc.get(), num))
                    data.reset(pdf_load_stream_number(ctx, pdf.doc.get(), num));
            });
            if (data && bytes_of(ctx, data.get()) == PICTURE) ++pictures;
        }
        EXPECT_EQ(pictures, 1);
        for (int i = 0; i < 5; ++i) {
            // Waybills fill the sheets in the order of the files. With 4 to a sheet, i = 3 is on
            // sheet 0 and i = 4 on sheet 1, while the printed number is i + 1.
            const int sheet = nup == 1 ? i : i / nup;
            EXPECT_NE(testutil::page_text(out, sheet).find("<w-" + std::to_string(i + 1) + ">"),
                      std::string::npos);
        }
    }
}

}  // namespace
}  // namespace brenvik
