/*
 * Builds small PDFs for tests and reads back facts, text and pixels from PDFs on disk. make_pdf
 * turns page descriptions into MuPDF objects in a fixed order: pages, then annotations, then the
 * caller's edit, then encryption and saving. Shapes that need exact bytes are put together as text
 * by raw_pdf and stream_object, with object numbers given by list position. The functions that
 * inspect a path open the file afresh in a MuPDF context of their own, so they share no state, and
 * they copy their results out before that context closes.
 */
#include "support/pdf_fixtures.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "merge/pdf_context.h"
#include "support/temp_dir.h"

namespace brenvik::testutil {

namespace {

// Fixed notation, because PDF syntax has no exponents: 595.275590551 becomes "595.275591", and a
// tiny value becomes "0.000000" rather than "1e-09".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// Writes the operators in painting order, the full-page fill first. Every piece ends in a newline,
// which the split form in store_content relies on to cut between whole operators. Everything is
// painted black, so on a dark page marks and label can't be seen, though the label's text can
// still be extracted. A page with nothing to draw gives an empty string.
std::string page_content(const PageSpec& spec) {
    std::string content;
    if (spec.dark) content += "0 g 0 0 " + number(spec.width) + " " + number(spec.height) + " re f\n";
    for (const Box& m : spec.marks)
        content += "0 g " + number(m.x0) + " " + number(m.y0) + " " + number(m.width()) + " " +
                   number(m.height()) + " re f\n";
    // The label goes unescaped into a PDF literal string, so angle brackets are fine but
    // parentheses must balance and a backslash would start an escape. On an A4 page the text
    // starts at x = 595.28 / 2 - 30, about 267.64.
    if (!spec.label.empty())
        content += "0 g BT /F1 12 Tf " + number(spec.width / 2 - 30) + " " + number(spec.height / 2) +
                   " Td (" + spec.label + ") Tj ET\n";
    return content;
}

}  // namespace

// The caller owns the returned reference and must drop it or hand it to a MuPDF call whose name
// ends in _drop. A syntax error is passed on as a MuPDF error, after the lexer buffer and stream
// have been released.
pdf_obj* parse_pdf_object(fz_context* ctx, pdf_document* doc, const std::string& text) {
    // The stream reads the string's own memory without copying it, so text has to outlive the
    // stream; it does, since the stream is dropped before returning.
    fz_stream* stream = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    pdf_lexbuf lexbuf;
    pdf_lexbuf_init(ctx, &lexbuf, PDF_LEXBUF_SMALL);
    pdf_obj* result = nullptr;
    fz_try(ctx) {
        result = pdf_parse_stm_obj(ctx, doc, stream, &lexbuf);
    }
    // Runs on success and on failure alike, so neither path leaks the buffer or the stream.
    fz_always(ctx) {
        pdf_lexbuf_fin(ctx, &lexbuf);
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return result;
}

namespace {

// The content deflated and then written as hexadecimal digits.
std::string hex_of_deflated(fz_context* ctx, const std::string& content) {
    std::string packed;
    guarded(ctx, [&] {
        // length is the capacity going in and the number of bytes written coming out, hence the
        // second resize to cut off the unused tail.
        size_t length = fz_deflate_bound(ctx, content.size());
        packed.resize(length);
        fz_deflate(ctx, reinterpret_cast<unsigned char*>(packed.data()), &length,
                   reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                   FZ_DEFLATE_DEFAULT);
        packed.resize(length);
    });
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The unsigned type keeps bytes above 127 from turning negative and indexing before the table.
    // Byte 0xA5 gives c >> 4 = 10 and c & 15 = 5, so "a5".
    for (unsigned char c : packed) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    // The ">" is the end-of-data mark of ASCIIHexDecode.
    return hex + ">";
}

// Stores the page's content as PageSpec::content_form says.
void store_content(fz_context* ctx, pdf_document* doc, pdf_obj* page, const std::string& content,
                   ContentForm form) {
    // The page already has its plain stream from pdf_add_page, so the plain form matches neither
    // branch and leaves it alone.
    if (form == ContentForm::encoded) {
        const Buffer encoded = copied_buffer(ctx, hex_of_deflated(ctx, content));
        guarded(ctx, [&] {
            pdf_obj* stream = pdf_dict_get(ctx, page, PDF_NAME(Contents));
            // The last argument says the bytes are already encoded, so MuPDF stores them as they
            // are. The dictionary must then name the filters itself, in decoding order:
            // hexadecimal first, then Flate. DecodeParms runs parallel to that array, with null
            // for the hexadecimal filter; Predictor 1 means no prediction, so it changes nothing
            // in the data.
            pdf_update_stream(ctx, doc, stream, encoded.get(), 1);
            pdf_dict_put_drop(ctx, stream, PDF_NAME(Filter),
                              parse_pdf_object(ctx, doc, "[/ASCIIHexDecode /FlateDecode]"));
            pdf_dict_put_drop(ctx, stream, PDF_NAME(DecodeParms),
                              parse_pdf_object(ctx, doc, "[null << /Predictor 1 >>]"));
        });
    } else if (form == ContentForm::split) {
        // Two streams of whole operators, split after the first line.
        const size_t cut = content.find('\n') + 1;
        // If the content has no newline, find gives npos and adding 1 wraps to 0: the first stream
        // is then empty and the second holds everything.
        const Buffer first = copied_buffer(ctx, content.substr(0, cut));
        const Buffer second = copied_buffer(ctx, content.substr(cut));
        guarded(ctx, [&] {
            // Replaces the page's single stream reference with an array written directly in the
            // page dictionary. The pushes hand over the references that pdf_add_stream returned,
            // so nothing is left to drop here.
            pdf_obj* parts = pdf_dict_put_array(ctx, page, PDF_NAME(Contents), 2);
            pdf_array_push_drop(ctx, parts, pdf_add_stream(ctx, doc, first.get(), nullptr, 0));
            pdf_array_push_drop(ctx, parts, pdf_add_stream(ctx, doc, second.get(), nullptr, 0));
        });
    }
}

// Creates the page object, rewrites its content if asked, and only then links it into the page
// tree. The content is changed through the page object itself, so it needs no page number.
void add_page(fz_context* ctx, pdf_document* doc, const PageSpec& spec) {
    const std::string content = page_content(spec);
    const std::string resources =
        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
    // The handles live outside the guarded calls because a MuPDF error jumps out with longjmp,
    // which runs no destructors on its way; out here they still drop their references.
    Obj res(nullptr, ObjDrop{ctx});
    const Buffer buffer = copied_buffer(ctx, content);
    Obj page(nullptr, ObjDrop{ctx});
    guarded(ctx, [&] {
        res.reset(parse_pdf_object(ctx, doc, resources));
        page.reset(pdf_add_page(ctx, doc, fz_make_rect(0, 0, spec.width, spec.height), spec.rotate, res.get(),
                                buffer.get()));
        if (spec.crop_box) {
            const Box& c = *spec.crop_box;
            pdf_dict_put_rect(ctx, page.get(), PDF_NAME(CropBox), fz_make_rect(c.x0, c.y0, c.x1, c.y1));
        }
    });
    store_content(ctx, doc, page.get(), content, spec.content_form);
    // Index -1 appends, so the pages end up in the order of the add_page calls.
    guarded(ctx, [&] { pdf_insert_page(ctx, doc, -1, page.get()); });
}

// Returns the annotations as PDF text for add_annotations to parse. A link to another page needs
// that page's object number, so the target must already be in the tree: if page 2 is object 9, the
// entry reads "/Dest [9 0 R /Fit]".
std::vector<std::string> annotation_texts(fz_context* ctx, pdf_document* doc, const PageSpec& spec) {
    std::vector<std::string> texts;
    if (spec.annotations) {
        texts.push_back("<< /Type /Annot /Subtype /Square /Rect [40 40 140 140] /C [1 0 0] >>");
        texts.push_back(
            "<< /Type /Annot /Subtype /Link /Rect [40 160 140 200] /A << /S /URI /URI (https://example.com) "
            ">> >>");
    }
    if (spec.link_to) {
        int target = 0;
        guarded(ctx, [&] { target = pdf_to_num(ctx, pdf_lookup_page_obj(ctx, doc, *spec.link_to)); });
        texts.push_back("<< /Type /Annot /Subtype /Link /Rect [40 220 140 260] /Dest [" +
                        std::to_string(target) + " 0 R /Fit] >>");
    }
    return texts;
}

void add_annotations(fz_context* ctx, pdf_document* doc, int index, const PageSpec& spec) {
    const std::vector<std::string> texts = annotation_texts(ctx, doc, spec);
    // A page without annotations gets no /Annots entry at all, not an empty array.
    if (texts.empty()) return;
    Obj annot(nullptr, ObjDrop{ctx});
    guarded(ctx, [&] {
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
        // The 2 is an initial capacity, not a limit: a page with both annotations and link_to gets
        // three entries.
        pdf_obj* annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 2);
        for (const std::string& text : texts) {
            // Makes the parsed dictionary an object of its own, and annot holds our reference to
            // it. The array takes its own reference when pushed, so the next reset drops just
            // ours.
            annot.reset(pdf_add_object_drop(ctx, doc, parse_pdf_object(ctx, doc, text)));
            pdf_dict_put(ctx, annot.get(), PDF_NAME(P), page);
            pdf_array_push(ctx, annots, annot.get());
        }
    });
}

// Keeps a context and a document opened in it together. The member order matters: doc is built
// from context, and members are destroyed in reverse, so the document is dropped while its context
// still exists.
struct Opened {
    PdfContext context;
    Document doc;
    explicit Opened(const std::filesystem::path& path) : doc(open_pdf(context.get(), path)) {}
    fz_context* ctx() const { return context.get(); }
    // A pdf_document starts with its fz_document base, which is what makes this cast valid for
    // MuPDF's general document calls.
    fz_document* fz() const { return reinterpret_cast<fz_document*>(doc.get()); }
};

Box to_box(fz_rect r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

}  // namespace

void make_pdf(const std::filesystem::path& path, const std::vector<PageSpec>& pages,
              const PdfOptions& options) {
    PdfContext context;
    fz_context* ctx = context.get();
    const Document doc = new_pdf(ctx);
    for (const PageSpec& spec : pages) add_page(ctx, doc.get(), spec);
    // A second pass, because link_to may point at a later page: page 0 can link to page 3 only
    // once page 3 is in the tree.
    for (size_t i = 0; i < pages.size(); ++i) add_annotations(ctx, doc.get(), static_cast<int>(i), pages[i]);
    // The edit comes last, so it finds the finished pages and annotations and nothing here
    // overwrites its changes.
    if (options.edit) guarded(ctx, [&] { options.edit(ctx, doc.get()); });
    pdf_write_options write = pdf_default_write_options;
    write.do_encrypt = options.encryption;
    // Takes effect only with encryption, as permissions are stored in the encryption dictionary;
    // printing is then the one right granted to someone who opens the file with the user password.
    write.permissions = PDF_PERM_PRINT;
    // string::copy writes no terminator. Stopping one byte short of the array leaves the zero from
    // the default options in place, and a longer password is cut there.
    options.user_password.copy(write.upwd_utf8, sizeof write.upwd_utf8 - 1);
    options.owner_password.copy(write.opwd_utf8, sizeof write.opwd_utf8 - 1);
    save_pdf(ctx, doc.get(), path, write);
}

PdfOptions edited(PdfEdit edit) {
    PdfOptions options;
    options.edit = std::move(edit);
    return options;
}

PdfOptions encrypted(int encryption, const std::string& user_password, const std::string& owner_password) {
    PdfOptions options;
    options.encryption = encryption;
    options.user_password = user_password;
    options.owner_password = owner_password;
    return options;
}

// Returns an edit that runs later, inside make_pdf, so the text is captured by value. A key the
// target already has is replaced. References are parsed without being looked up, which lets an
// entry such as "/Group 999 0 R" point at an object that doesn't exist.
PdfEdit put_entries(int index, const std::string& entries) {
    return [index, text = "<< " + entries + " >>"](fz_context* ctx, pdf_document* doc) {
        pdf_obj* target = index < 0 ? pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages")
                                    : pdf_lookup_page_obj(ctx, doc, index);
        pdf_obj* parsed = parse_pdf_object(ctx, doc, text);
        for (int i = 0; i < pdf_dict_len(ctx, parsed); ++i)
            pdf_dict_put(ctx, target, pdf_dict_get_key(ctx, parsed, i), pdf_dict_get_val(ctx, parsed, i));
        // The target holds its own references to the values, so dropping the parsed dictionary
        // doesn't take them away.
        pdf_drop_obj(ctx, parsed);
    };
}

PdfEdit delete_content_object(int index) {
    return [index](fz_context* ctx, pdf_document* doc) {
        pdf_obj* contents = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, index), PDF_NAME(Contents));
        // Only a reference has an object number to delete. A page in split form holds a direct
        // array here, so it is refused just like a page without contents.
        if (!pdf_is_indirect(ctx, contents))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the page has no content object");
        pdf_delete_object(ctx, doc, pdf_to_num(ctx, contents));
    };
}

namespace {

// RGB samples that change from each pixel to the next, as a photograph's do.
std::string photo_samples(int width, int height, int seed) {
    std::string samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red rises from left to right and green from top to bottom; at width 120 the last
            // column gets 119 * 255 / 120 = 252. Blue wraps at 256 and jumps between neighbours:
            // with seed 1, pixel (3, 2) gets 42 + 31 = 73 and pixel (4, 2) gets 56 + 31 = 87.
            samples += static_cast<char>(x * 255 / width);
            samples += static_cast<char>(y * 255 / height);
            samples += static_cast<char>((x * y * 7 + seed * 31) & 255);
        }
    }
    return samples;
}

}  // namespace

// The file's bytes depend on the size and seed alone. On a 600 x 800 page the image covers 420 x
// 320 points from (90, 240), so each of its 120 columns is stretched over 3.5 points.
void make_drawn_pdf(const std::filesystem::path& path, double width, double height, int seed) {
    const std::string w = number(width), h = number(height);
    const std::string content =
        "q " + number(width * 0.7) + " 0 0 " + number(height * 0.4) + " " + number(width * 0.15) + " " +
        number(height * 0.3) + " cm /Im Do Q " + "BT /F 16 Tf 12 " + number(height - 30) + " Td (WAYBILL " +
        std::to_string(seed) + " Kaspi) Tj ET 0 0 0.6 RG 2.5 w 10 10 m " + number(width - 10) + " " +
        number(height - 10) + " l S 0.8 0.1 0 rg 20 20 " + number(width * 0.3) + " 40 re f";
    // The position in this list is the object number, so the references in the text (2 0 R, 3 0 R,
    // 4 0 R, 5 0 R) must be changed along with any reordering.
    const std::string pdf = raw_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
            "] /Contents 4 0 R /Resources << /XObject << /Im 5 0 R >> /Font << /F << /Type /Font /Subtype "
            "/Type1 /BaseFont /Helvetica >> >> >> >>",
        stream_object(content),
        stream_object(photo_samples(120, 90, seed),
                      "/Type /XObject /Subtype /Image /Width 120 /Height 90 /ColorSpace /DeviceRGB "
                      "/BitsPerComponent 8"),
    });
    write_file(path, pdf);
}

// With prefix "A" and count 2 the pages read "<A-1>" and "<A-2>"; page_labels looks for the "A-1"
// part.
void make_labelled_pdf(const std::filesystem::path& path, const std::string& prefix, int count) {
    std::vector<PageSpec> pages(count);
    for (int i = 0; i < count; ++i) pages[i].label = "<" + prefix + "-" + std::to_string(i + 1) + ">";
    make_pdf(path, pages);
}

std::string labelled_pdf(const std::filesystem::path& scratch, const std::string& prefix) {
    // The name is fixed, so calls that share a scratch folder use the same file; the returned
    // bytes are a copy and don't depend on it afterwards.
    const std::filesystem::path file = scratch / "labelled.pdf";
    make_labelled_pdf(file, prefix, 1);
    return read_file(file);
}

int count_pdf_pages(const std::filesystem::path& path) {
    Opened pdf(path);
    return count_pages(pdf.ctx(), pdf.doc.get());
}

std::vector<std::string> page_labels(const std::filesystem::path& pdf,
                                     const std::vector<std::string>& candidates) {
    std::vector<std::string> labels;
    for (int i = 0; i < count_pdf_pages(pdf); ++i) {
        const std::string text = page_text(pdf, i);
        std::string found = "?";
        for (const auto& c : candidates) {
            // There is no break, so the last matching candidate wins. This is a plain substring
            // search: "A" is also found in "BA-1" and "A-10", so prefixes should not be endings of
            // one another. A page reading "<A-2>" gives "?".
            if (text.find(c + "-1") != std::string::npos) found = c;
        }
        labels.push_back(found);
    }
    return labels;
}

PageFacts page_facts(const std::filesystem::path& path, int index) {
    Opened pdf(path);
    fz_context* ctx = pdf.ctx();
    pdf_document* doc = pdf.doc.get();
    PageFacts facts;
    std::vector<std::string> types;
    guarded(ctx, [&] {
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
        // The boxes and the rotation may be set on a parent node of the page tree, so the lookup
        // climbs to it. Without a crop box the media box counts as one, and a missing rotation
        // reads as 0.
        facts.media_box = to_box(pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox))));
        pdf_obj* crop = pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox));
        facts.crop_box = crop ? to_box(pdf_to_rect(ctx, crop)) : facts.media_box;
        facts.rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
    });
    int count = 0;
    guarded(ctx, [&] {
        count = pdf_array_len(ctx, pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, index), PDF_NAME(Annots)));
    });
    for (int k = 0; k < count; ++k) {
        const char* subtype = nullptr;
        // -2 marks an annotation without a /Dest array. A link whose destination sits in an
        // action, such as the web link from annotations, adds its type but no target. A page made
        // with annotations and link_to 0 gives Square, Link, Link and the single target 0.
        int target = -2;
        guarded(ctx, [&] {
            pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, index), PDF_NAME(Annots));
            pdf_obj* annot = pdf_array_get(ctx, annots, k);
            subtype = pdf_to_name(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)));
            pdf_obj* dest = pdf_dict_get(ctx, annot, PDF_NAME(Dest));
            if (pdf_is_array(ctx, dest))
                target = pdf_lookup_page_number(ctx, doc, pdf_array_get(ctx, dest, 0));
        });
        facts.annotation_types.push_back(subtype);
        if (target != -2) facts.link_targets.push_back(target);
    }
    return facts;
}

std::string page_text(const std::filesystem::path& path, int index) {
    Opened pdf(path);
    fz_context* ctx = pdf.ctx();
    std::string text;
    fz_page* page = nullptr;
    fz_stext_page* stext = nullptr;
    fz_buffer* buffer = nullptr;
    guarded(ctx, [&] {
        page = fz_load_page(ctx, pdf.fz(), index);
        stext = fz_new_stext_page_from_page(ctx, page, nullptr);
        buffer = fz_new_buffer_from_stext_page(ctx, stext);
    });
    unsigned char* data = nullptr;
    // data points into the buffer and isn't zero-terminated, so the text is copied by its size
    // before the buffer is dropped.
    const size_t size = fz_buffer_storage(ctx, buffer, &data);
    text.assign(reinterpret_cast<const char*>(data), size);
    fz_drop_buffer(ctx, buffer);
    fz_drop_stext_page(ctx, stext);
    fz_drop_page(ctx, page);
    return text;
}

std::optional<Box> find_text(const std::filesystem::path& path, int index, const std::string& needle) {
    Opened pdf(path);
    fz_context* ctx = pdf.ctx();
    fz_page* page = nullptr;
    fz_stext_page* stext = nullptr;
    fz_quad hit;
    int hits = 0;
    guarded(ctx, [&] {
        page = fz_load_page(ctx, pdf.fz(), index);
        stext = fz_new_stext_page_from_page(ctx, page, nullptr);
        // There is room for one quad, so only the first match is reported. hit stays unset when
        // nothing is found, which is why hits is tested before it is read.
        hits = fz_search_stext_page(ctx, stext, needle.c_str(), nullptr, &hit, 1);
    });
    fz_drop_stext_page(ctx, stext);
    fz_drop_page(ctx, page);
    if (hits == 0) return std::nullopt;
    return to_box(fz_rect_from_quad(hit));
}

Raster render_page(const std::filesystem::path& path, int index, double zoom, Colours colours) {
    Opened pdf(path);
    fz_context* ctx = pdf.ctx();
    fz_pixmap* pixmap = nullptr;
    // The device colour spaces belong to the context and are borrowed here, so they are not
    // dropped.
    fz_colorspace* space = colours == Colours::rgb ? fz_device_rgb(ctx) : fz_device_gray(ctx);
    guarded(ctx, [&] {
        pixmap = fz_new_pixmap_from_page_number(ctx, pdf.fz(), index, fz_scale(zoom, zoom), space, 0);
    });
    Raster raster;
    raster.width = fz_pixmap_width(ctx, pixmap);
    raster.height = fz_pixmap_height(ctx, pixmap);
    raster.components = fz_pixmap_components(ctx, pixmap);
    const unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
    const int stride = static_cast<int>(fz_pixmap_stride(ctx, pixmap));
    const int row = raster.width * raster.components;
    // A pixmap row may be longer than its pixels. Copying row by row leaves out that padding, so
    // component c of pixel (x, y) sits at (y * width + x) * components + c, which match_rendering
    // and dark_bounds rely on.
    for (int y = 0; y < raster.height; ++y)
        raster.pixels.insert(raster.pixels.end(), samples + y * stride, samples + y * stride + row);
    fz_drop_pixmap(ctx, pixmap);
    return raster;
}

// Draws through a device by hand, since the usage is an argument of pdf_run_page_with_usage. The
// raster keeps its default of one component, matching the grey pixmap without alpha.
Raster render_page_for(const std::filesystem::path& path, int index, double zoom, const char* usage) {
    Opened pdf(path);
    fz_context* ctx = pdf.ctx();
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    pdf_page* page = nullptr;
    guarded(ctx, [&] {
        page = pdf_load_page(ctx, pdf.doc.get(), index);
        const fz_matrix ctm = fz_scale(zoom, zoom);
        const fz_irect area = fz_round_rect(fz_transform_rect(pdf_bound_page(ctx, page), ctm));
        pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), area, nullptr, 0);
        // A new pixmap's samples are not initialised and the page paints only its own marks, so
        // the white paper has to be laid down first.
        fz_clear_pixmap_with_value(ctx, pixmap, 0xFF);
        // The scale is passed when the page is run, so the device gets the identity; giving it to
        // both would apply the zoom twice.
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        pdf_run_page_with_usage(ctx, page, device, ctm, usage, nullptr);
        // Closing finishes any drawing still pending, so it must come before the samples are read.
        fz_close_device(ctx, device);
    });
    Raster raster;
    raster.width = fz_pixmap_width(ctx, pixmap);
    raster.height = fz_pixmap_height(ctx, pixmap);
    const unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
    const auto stride = static_cast<std::size_t>(fz_pixmap_stride(ctx, pixmap));
    for (int y = 0; y < raster.height; ++y)
        raster.pixels.insert(raster.pixels.end(), samples + y * stride, samples + y * stride + raster.width);
    fz_drop_device(ctx, device);
    fz_drop_pixmap(ctx, pixmap);
    fz_drop_page(ctx, &page->super);
    return raster;
}

// Compares colour values, not pixels: a 100 x 50 area counts 15000 values. Those that match are
// counted in values alone, so their number is values - moved - unmatched.
RasterMatch match_rendering(const unsigned char* rgb, std::size_t stride, int width, int height,
                            const Raster& rendering) {
    if (rendering.components != 3 || width > rendering.width || height > rendering.height)
        throw std::invalid_argument("the pixels are not part of the rendering");
    const auto value = [&](int x, int y, int c) {
        return int(rendering.pixels[(std::size_t(y) * rendering.width + x) * 3 + c]);
    };
    RasterMatch match;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int drawn = rgb[y * stride + std::size_t(x) * 3 + c];
                ++match.values;
                if (std::abs(drawn - value(x, y, c)) <= 2) continue;
                int low = 255, high = 0;
                // The neighbourhood is up to 3 x 3 pixels, clamped to the rendering and not to the
                // compared area, so the last row of a band still sees the row below it.
                for (int row = std::max(y - 1, 0); row <= std::min(y + 1, rendering.height - 1); ++row) {
                    for (int column = std::max(x - 1, 0); column <= std::min(x + 1, rendering.width - 1);
                         ++column)
                        low = std::min(low, value(column, row, c)),
                        high = std::max(high, value(column, row, c));
                }
                // If the surrounding values run from 95 to 110, then 71 to 134 counts as moved: a
                // drawn 130 where the rendering has 100 is moved, while 140 is unmatched.
                const bool near = drawn >= low - 24 && drawn <= high + 24;
                ++(near ? match.moved : match.unmatched);
            }
        }
    }
    return match;
}

std::optional<Box> dark_bounds(const std::filesystem::path& path, int index, double zoom,
                               std::optional<Box> area) {
    const Raster r = render_page(path, index, zoom);
    const Box a = area.value_or(Box{0, 0, r.width / zoom, r.height / zoom});
    // The bounds start inside out so that the first dark pixel sets all four; x1 still at -1
    // afterwards means none was found.
    int x0 = r.width, y0 = r.height, x1 = -1, y1 = -1;
    // Pixels the area covers partly are included. At zoom 2, an area from x = 10.3 to 20.3 scans
    // columns int(20.6) = 20 up to, but not including, int(41.6) = 41.
    for (int y = std::max(0, int(a.y0 * zoom)); y < std::min(r.height, int(a.y1 * zoom + 1)); ++y) {
        for (int x = std::max(0, int(a.x0 * zoom)); x < std::min(r.width, int(a.x1 * zoom + 1)); ++x) {
            if (r.pixels[size_t(y) * r.width + x] >= 128) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return std::nullopt;
    // x1 and y1 are the last dark pixels, so 1 is added to reach their far edge: columns 20 to 39
    // at zoom 2 give 10 to 20 points.
    return Box{x0 / zoom, y0 / zoom, (x1 + 1) / zoom, (y1 + 1) / zoom};
}

namespace {

void collect_warning(void* user, const char* message) {
    static_cast<std::vector<std::string>*>(user)->push_back(message);
}

}  // namespace

// Stops at the first page that fails and returns that message. Only PdfError is turned into a
// result; other exceptions reach the caller.
std::string pdf_problem(const std::filesystem::path& path, std::vector<std::string>* warnings) {
    PdfContext context;
    fz_context* ctx = context.get();
    std::vector<std::string> seen;
    fz_set_warning_callback(ctx, collect_warning, &seen);
    std::string problem;
    try {
        const Document doc = open_pdf(ctx, path);
        fz_document* fz = reinterpret_cast<fz_document*>(doc.get());
        const int count = count_pages(ctx, doc.get());
        for (int i = 0; i < count; ++i) {
            fz_pixmap* pixmap = nullptr;
            guarded(ctx, [&] {
                // At a quarter of the size the page's content is still interpreted in full, but
                // with a sixteenth of the pixels to fill.
                pixmap =
                    fz_new_pixmap_from_page_number(ctx, fz, i, fz_scale(0.25, 0.25), fz_device_gray(ctx), 0);
            });
            fz_drop_pixmap(ctx, pixmap);
        }
    } catch (const PdfError& e) {
        problem = e.what();
    }
    // MuPDF holds back the count of a repeated warning until it is flushed, so this has to come
    // before seen is copied. The document is already closed here, so warnings from closing it are
    // collected too.
    fz_flush_warnings(ctx);
    if (warnings) warnings->insert(warnings->end(), seen.begin(), seen.end());
    return problem;
}

std::string raw_pdf(const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is where "N 0 obj" begins. The header takes 9 bytes, so object 1 is at 9 and
        // its table line starts with "0000000009".
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The table also counts object 0, the head of the free list, so five objects give "0 6" and
    // /Size 6.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // An entry must be exactly 20 bytes, as readers find entry N by multiplying; the space
        // before the newline makes up the length.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

// /Length counts the data alone, not the newline before endstream, and the data may hold zero
// bytes. entries must not bring a /Length of its own.
std::string stream_object(const std::string& data, const std::string& entries) {
    return "<< /Length " + std::to_string(data.size()) + " " + entries + " >>\nstream\n" + data +
           "\nendstream";
}

std::string deflated_blanks(size_t mib) {
    const std::string blanks(size_t{1} << 20, ' ');
    // A block ended by a full flush refers to nothing before it, so the same bytes may follow each
    // other; the stream's end block and the checksum of all the blanks close it.
    z_stream stream{};
    deflateInit(&stream, 9);
    // The spare 64 bytes leave room for the flush marker, so that one deflate call can finish the
    // block.
    std::string block(deflateBound(&stream, blanks.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(blanks.data()));
    stream.avail_in = static_cast<uInt>(blanks.size());
    stream.next_out = reinterpret_cast<Bytef*>(block.data());
    stream.avail_out = static_cast<uInt>(block.size());
    deflate(&stream, Z_FULL_FLUSH);
    block.resize(stream.total_out);
    std::string end(64, '\0');
    stream.next_out = reinterpret_cast<Bytef*>(end.data());
    stream.avail_out = static_cast<uInt>(end.size());
    // With no input left, this writes just the closing block and the four checksum bytes.
    // total_out runs on from the first call, so the block's size is subtracted as well.
    deflate(&stream, Z_FINISH);
    end.resize(stream.total_out - block.size() - 4);  // without the checksum of one MiB
    deflateEnd(&stream);

    // The two-byte zlib header may appear once, so it is split off and only the rest is repeated.
    const std::string header = block.substr(0, 2);
    const std::string body = block.substr(2);
    const uLong one =
        ::adler32(1L, reinterpret_cast<const Bytef*>(blanks.data()), static_cast<uInt>(blanks.size()));
    // 1 is the Adler-32 of no data. Each round extends the sum by another MiB without reading the
    // blanks again; with mib 0 it stays 1 and the result is a valid empty stream.
    uLong checksum = 1L;
    std::string data = header;
    for (size_t i = 0; i < mib; ++i) {
        data += body;
        checksum = ::adler32_combine(checksum, one, static_cast<z_off_t>(blanks.size()));
    }
    data += end;
    // zlib stores the checksum with its highest byte first: 0x01020304 is written as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>((checksum >> shift) & 0xFF);
    return data;
}

}  // namespace brenvik::testutil
