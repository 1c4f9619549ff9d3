#include "merge/merger.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "merge/job_progress.h"
#include "merge/page_forms.h"
#include "merge/pdf_build.h"
#include "merge/pdf_context.h"
#include "merge/pdf_save.h"
#include "merge/print_layers.h"
#include "merge/printed_area.h"
#include "merge/source_pdf.h"
#include "platform/utf8_path.h"

namespace brenvik {

std::pair<int, int> get_grid(int nup) {
    switch (nup) {
        case 4:
            return {2, 2};
        case 6:
            return {2, 3};
        case 9:
            return {3, 3};
        default:
            return {1, 1};
    }
}

std::pair<double, double> cell_size(int nup) {
    const auto [columns, rows] = get_grid(nup);
    const double width = (A4_W - 2 * SHEET_MARGIN - SHEET_GAP * (columns - 1)) / columns;
    const double height = (A4_H - 2 * SHEET_MARGIN - SHEET_GAP * (rows - 1)) / rows;
    return {width, height};
}

namespace {

// The output's page tree stays one flat list under the root, so appending a page and finding
// one by number take constant time; the library's own insert and lookup walk the whole list.
pdf_obj* page_tree(fz_context* ctx, pdf_document* doc) {
    return pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(Pages));
}

void append_flat_page(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    pdf_obj* tree = page_tree(ctx, doc);
    pdf_obj* kids = pdf_dict_get(ctx, tree, PDF_NAME(Kids));
    pdf_dict_put(ctx, page, PDF_NAME(Parent), tree);
    pdf_array_push(ctx, kids, page);
    pdf_dict_put_int(ctx, tree, PDF_NAME(Count), pdf_array_len(ctx, kids));
}

pdf_obj* flat_page(fz_context* ctx, pdf_document* doc, int index) {
    return pdf_array_get(ctx, pdf_dict_get(ctx, page_tree(ctx, doc), PDF_NAME(Kids)), index);
}

// ---- Layout 1: whole pages, annotations and links included ----

// A link or annotation that points at a page of its own file holds that page object; copying it
// as it stands would drag the source's whole page tree along. Before copying, such references
// become page numbers (and the annotation's back-reference /P is dropped); after copying they
// are turned into references to the copied pages.
bool is_page_ref(fz_context* ctx, pdf_obj* obj) {
    return pdf_is_indirect(ctx, obj) &&
           pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Page));
}

pdf_obj* explicit_destination(fz_context* ctx, pdf_document* src, pdf_obj* dest) {
    if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest)) dest = pdf_lookup_dest(ctx, src, dest);
    if (pdf_is_dict(ctx, dest)) dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
    return pdf_is_array(ctx, dest) ? dest : nullptr;
}

// Page numbers by object number, from the walk of the page tree; -1 for an object that is no page.
class PageNumbers {
public:
    PageNumbers(fz_context* ctx, const PageList& pages) {
        std::vector<int> objects(pages.size());
        guarded(ctx, [&] {
            for (size_t i = 0; i < pages.size(); ++i) objects[i] = pdf_to_num(ctx, pages[i].get());
        });
        for (size_t i = objects.size(); i-- > 0;) numbers_[objects[i]] = static_cast<int>(i);
    }

    int of(fz_context* ctx, pdf_obj* page) const {
        const auto found = numbers_.find(pdf_to_num(ctx, page));
        return found == numbers_.end() ? -1 : found->second;
    }

private:
    std::unordered_map<int, int> numbers_;
};

void number_destination(fz_context* ctx, pdf_document* src, const PageNumbers& numbers, pdf_obj* holder,
                        pdf_obj* key) {
    pdf_obj* dest = explicit_destination(ctx, src, pdf_dict_get(ctx, holder, key));
    if (dest == nullptr || !is_page_ref(ctx, pdf_array_get(ctx, dest, 0))) return;
    const int number = numbers.of(ctx, pdf_array_get(ctx, dest, 0));
    pdf_obj* copy = pdf_copy_array(ctx, dest);
    pdf_array_put_drop(ctx, copy, 0, pdf_new_int(ctx, number));
    pdf_dict_put_drop(ctx, holder, key, copy);
}

// Entries of /Annots that are no dictionary are no annotation; readers pass over them.
void detach_annotation(fz_context* ctx, pdf_document* src, const PageNumbers& numbers, pdf_obj* annot) {
    if (!pdf_is_dict(ctx, annot)) return;
    pdf_dict_del(ctx, annot, PDF_NAME(P));
    pdf_obj* popup = pdf_dict_get(ctx, annot, PDF_NAME(Popup));
    if (pdf_is_dict(ctx, popup)) pdf_dict_del(ctx, popup, PDF_NAME(P));
    number_destination(ctx, src, numbers, annot, PDF_NAME(Dest));
    pdf_obj* action = pdf_dict_get(ctx, annot, PDF_NAME(A));
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
        number_destination(ctx, src, numbers, action, PDF_NAME(D));
}

// Calls `visit` with each annotation of `pages` once, however many pages list it or its /Annots.
template <class Visit>
void each_annotation_once(fz_context* ctx, const std::vector<pdf_obj*>& pages, Visit&& visit) {
    std::unordered_set<pdf_obj*> done;
    for (pdf_obj* page : pages) {
        pdf_obj* annots = nullptr;
        int count = 0;
        guarded(ctx, [&] {
            annots = pdf_resolve_indirect_chain(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots)));
            count = pdf_array_len(ctx, annots);
        });
        if (count == 0 || !done.insert(annots).second) continue;
        for (int k = 0; k < count; ++k) {
            pdf_obj* annot = nullptr;
            guarded(ctx, [&] { annot = pdf_resolve_indirect_chain(ctx, pdf_array_get(ctx, annots, k)); });
            if (done.insert(annot).second) guarded(ctx, [&] { visit(page, annot); });
        }
    }
}

void detach_annotations(fz_context* ctx, const SourcePdf& src, const PageNumbers& numbers) {
    std::vector<pdf_obj*> pages;
    for (size_t i = 0; i < src.pages().size(); ++i) {
        if (src.first_listing(i) == i) pages.push_back(src.pages()[i].get());
    }
    each_annotation_once(
        ctx, pages, [&](pdf_obj*, pdf_obj* annot) { detach_annotation(ctx, src.doc(), numbers, annot); });
}

void link_destination(fz_context* ctx, pdf_document* dst, int first, int count, pdf_obj* holder,
                      pdf_obj* key) {
    pdf_obj* dest = pdf_dict_get(ctx, holder, key);
    if (!pdf_is_array(ctx, dest) || !pdf_is_int(ctx, pdf_array_get(ctx, dest, 0))) return;
    const int number = pdf_to_int(ctx, pdf_array_get(ctx, dest, 0));
    if (number < 0 || number >= count) return;
    pdf_array_put(ctx, dest, 0, flat_page(ctx, dst, first + number));
}

// An annotation that several pages list (the tree lists its page again, or pages share it) belongs
// to the first of them.
void attach_annotation(fz_context* ctx, pdf_document* dst, int first, int count, pdf_obj* page,
                       pdf_obj* annot) {
    if (!pdf_is_dict(ctx, annot)) return;
    pdf_dict_put(ctx, annot, PDF_NAME(P), page);
    pdf_obj* popup = pdf_dict_get(ctx, annot, PDF_NAME(Popup));
    if (pdf_is_dict(ctx, popup)) pdf_dict_put(ctx, popup, PDF_NAME(P), page);
    link_destination(ctx, dst, first, count, annot, PDF_NAME(Dest));
    pdf_obj* action = pdf_dict_get(ctx, annot, PDF_NAME(A));
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
        link_destination(ctx, dst, first, count, action, PDF_NAME(D));
}

void attach_annotations(fz_context* ctx, pdf_document* dst, int first, int count) {
    std::vector<pdf_obj*> pages(static_cast<size_t>(count));
    guarded(ctx, [&] {
        for (int i = 0; i < count; ++i) pages[i] = flat_page(ctx, dst, first + i);
    });
    each_annotation_once(ctx, pages, [&](pdf_obj* page, pdf_obj* annot) {
        attach_annotation(ctx, dst, first, count, page, annot);
    });
}

// Copies one page with its own (and inherited) boxes, rotation, resources and annotations.
// Keys that tie a page to its old document (Parent, structure, thumbnails) stay behind.
void copy_page(fz_context* ctx, pdf_graft_map* map, pdf_document* dst, SourcePdf& src, pdf_obj* src_page,
               Obj& page) {
    static pdf_obj* const own_keys[] = {PDF_NAME(Contents), PDF_NAME(Annots), PDF_NAME(Group),
                                        PDF_NAME(UserUnit), PDF_NAME(Metadata)};
    static pdf_obj* const inherited_keys[] = {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox),
                                              PDF_NAME(BleedBox),  PDF_NAME(TrimBox),  PDF_NAME(ArtBox),
                                              PDF_NAME(Rotate)};
    page.reset(pdf_new_dict(ctx, dst, 12));
    pdf_dict_put(ctx, page.get(), PDF_NAME(Type), PDF_NAME(Page));
    for (pdf_obj* key : inherited_keys) {
        pdf_obj* value = src.without_missing_references(pdf_dict_get_inheritable(ctx, src_page, key));
        if (value) pdf_dict_put_drop(ctx, page.get(), key, pdf_graft_mapped_object(ctx, map, value));
    }
    for (pdf_obj* key : own_keys) {
        pdf_obj* value = src.without_missing_references(pdf_dict_get(ctx, src_page, key));
        if (value) pdf_dict_put_drop(ctx, page.get(), key, pdf_graft_mapped_object(ctx, map, value));
    }
}

void append_document(fz_context* ctx, pdf_document* dst, SourcePdf& src) {
    GraftMap map(nullptr, GraftMapDrop{ctx});
    Obj page(nullptr, ObjDrop{ctx});
    Obj ref(nullptr, ObjDrop{ctx});
    int first = 0;
    const PageNumbers numbers(ctx, src.pages());
    guarded(ctx, [&] {
        first = pdf_count_pages(ctx, dst);
        map.reset(pdf_new_graft_map(ctx, dst));
        carry_print_layers(ctx, dst, map.get(), src.doc());
    });
    detach_annotations(ctx, src, numbers);
    for (const Obj& src_page : src.pages()) {
        guarded(ctx, [&] {
            copy_page(ctx, map.get(), dst, src, src_page.get(), page);
            ref.reset(pdf_add_object(ctx, dst, page.get()));
            append_flat_page(ctx, dst, ref.get());
        });
    }
    attach_annotations(ctx, dst, first, src.page_count());
}

// ---- Layouts 4, 6, 9: pages drawn as form objects into the cells of A4 sheets ----

struct Cell {
    double x, y, width, height;  // from the sheet's top-left corner, y downwards
};

Cell cell_at(int nup, int position) {
    const auto [columns, rows] = get_grid(nup);
    const auto [width, height] = cell_size(nup);
    const int column = position % columns;
    const int row = position / columns;
    return {SHEET_MARGIN + column * (width + SHEET_GAP), SHEET_MARGIN + row * (height + SHEET_GAP), width,
            height};
}

double fit_scale(double w, double h, const Cell& cell) {
    return std::min(cell.width / w, cell.height / h);
}

// Whether a page of `bounds` comes out larger in the cell turned a quarter. A page that fits as well
// either way stays upright.
bool larger_turned(const fz_rect& bounds, const Cell& cell) {
    const double w = bounds.x1 - bounds.x0;
    const double h = bounds.y1 - bounds.y0;
    return fit_scale(h, w, cell) > fit_scale(w, h, cell) * (1 + 1e-6);
}

// Maps the form's space onto the sheet: upright as a viewer shows the page (or, where `may_turn` and
// that shows it larger, turned a quarter clockwise), scaled uniformly to fit the cell and centred in
// it, then flipped into the sheet's bottom-up PDF space.
fz_matrix placement(const Form& form, const Cell& cell, bool may_turn) {
    fz_matrix view = form.to_view;
    fz_rect bounds = form.bounds;
    if (may_turn && larger_turned(bounds, cell)) {
        // In the top-down view space fz_rotate(90) turns clockwise.
        view = fz_concat(view, fz_rotate(90));
        bounds = fz_transform_rect(bounds, fz_rotate(90));
    }
    const double w = bounds.x1 - bounds.x0;
    const double h = bounds.y1 - bounds.y0;
    const double s = fit_scale(w, h, cell);
    const double dx = cell.x + (cell.width - w * s) / 2 - bounds.x0 * s;
    const double dy = cell.y + (cell.height - h * s) / 2 - bounds.y0 * s;
    const fz_matrix fit = fz_make_matrix(s, 0, 0, s, dx, dy);
    const fz_matrix flip = fz_make_matrix(1, 0, 0, -1, 0, A4_H);
    return fz_concat(fz_concat(view, fit), flip);
}

std::string guide_number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Light grey dashed lines down the middle of every gap between the cells of a layout, each as long as
// the grid: 0.4 points wide in a gap of SHEET_GAP, they keep 3.3 points from every cell.
std::string cut_guides(int nup) {
    const auto [columns, rows] = get_grid(nup);
    if (columns * rows == 1) return {};
    const auto [width, height] = cell_size(nup);
    const std::string top = guide_number(A4_H - SHEET_MARGIN);
    const std::string bottom = guide_number(SHEET_MARGIN);
    const std::string left = guide_number(SHEET_MARGIN);
    const std::string right = guide_number(A4_W - SHEET_MARGIN);
    std::string lines = "q 0.7 G 0.4 w [3 3] 0 d\n";
    for (int column = 1; column < columns; ++column) {
        const std::string x = guide_number(SHEET_MARGIN + column * (width + SHEET_GAP) - SHEET_GAP / 2);
        lines += x + " " + bottom + " m " + x + " " + top + " l S\n";
    }
    for (int row = 1; row < rows; ++row) {
        // Rows count from the top of the sheet; PDF's y from its bottom.
        const std::string y =
            guide_number(A4_H - (SHEET_MARGIN + row * (height + SHEET_GAP) - SHEET_GAP / 2));
        lines += left + " " + y + " m " + right + " " + y + " l S\n";
    }
    return lines + "Q\n";
}

void add_sheet(fz_context* ctx, pdf_document* dst, const std::string& content,
               const std::vector<Form>& forms) {
    Obj resources(nullptr, ObjDrop{ctx});
    const Buffer buffer = copied_buffer(ctx, content);
    Obj page(nullptr, ObjDrop{ctx});
    guarded(ctx, [&] {
        resources.reset(pdf_new_dict(ctx, dst, 1));
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources.get(), PDF_NAME(XObject), 9);
        for (size_t i = 0; i < forms.size(); ++i) {
            char name[16];
            fz_snprintf(name, sizeof name, "P%d", static_cast<int>(i));
            pdf_dict_puts(ctx, xobjects, name, forms[i].object.get());
        }
        page.reset(pdf_add_page(ctx, dst, fz_make_rect(0, 0, A4_W, A4_H), 0, resources.get(), buffer.get()));
        append_flat_page(ctx, dst, page.get());
    });
}

// Collects the forms of one sheet and adds the sheet when its cells are full.
class SheetWriter {
public:
    SheetWriter(fz_context* ctx, pdf_document* dst, int nup, const SheetOptions& options)
        : ctx_(ctx), dst_(dst), nup_(nup), options_(options) {
        const auto [columns, rows] = get_grid(nup);
        per_sheet_ = static_cast<size_t>(columns * rows);
    }

    void add(const Form& form) {
        const int position = static_cast<int>(forms_.size());
        // Pages are turned only where trimmed: the plain rule keeps every page upright.
        const fz_matrix m = placement(form, cell_at(nup_, position), options_.trim_margins);
        content_ += draw_command(m, "P" + std::to_string(position));
        forms_.push_back(
            {Obj(pdf_keep_obj(ctx_, form.object.get()), ObjDrop{ctx_}), form.bounds, form.to_view, form.box});
        if (forms_.size() == per_sheet_) finish_sheet();
    }

    void finish_sheet() {
        if (forms_.empty()) return;
        add_sheet(ctx_, dst_, options_.cut_guides ? cut_guides(nup_) + content_ : content_, forms_);
        forms_.clear();
        content_.clear();
        ++sheets_;
    }

    int sheets() const { return sheets_; }

private:
    fz_context* ctx_;
    pdf_document* dst_;
    int nup_;
    SheetOptions options_;
    size_t per_sheet_;
    std::vector<Form> forms_;
    std::string content_;
    int sheets_ = 0;
};

void report_placed(JobProgress* progress, int sources) {
    if (progress) progress->set_done(sources);
}

// The box each page of `src` prints in, with its quiet zone, in the page's own PDF space. The forms it is
// found with go into a document of their own, so the output gets nothing but the boxes.
std::vector<fz_rect> trimmed_boxes(fz_context* ctx, PrintSearch& search, SourcePdf& src) {
    const Document scratch = new_pdf(ctx);
    PageForms forms(ctx, scratch.get(), src, &search);
    std::vector<fz_rect> boxes;
    for (size_t i = 0; i < src.pages().size(); ++i) boxes.push_back(forms.form(i).box);
    return boxes;
}

// Layout 1, trimmed: each page appended from `first` on becomes the size of what prints on it, so a
// label printer is given the label and not the sheet it sits on.
void cut_pages_to(fz_context* ctx, pdf_document* dst, int first, const std::vector<fz_rect>& boxes) {
    guarded(ctx, [&] {
        for (size_t i = 0; i < boxes.size(); ++i) {
            pdf_obj* page = flat_page(ctx, dst, first + static_cast<int>(i));
            pdf_dict_put_rect(ctx, page, PDF_NAME(MediaBox), boxes[i]);
            pdf_dict_put_rect(ctx, page, PDF_NAME(CropBox), boxes[i]);
        }
    });
}

}  // namespace

BuiltMerge build_1up(fz_context* ctx, const std::vector<std::filesystem::path>& pdf_files,
                     const std::vector<std::string>& names, JobProgress* progress,
                     const SheetOptions& options) {
    BuiltMerge built{new_pdf(ctx), 0, 0};
    PrintSearch search(ctx);
    int placed = 0;
    for (std::size_t i = 0; i < pdf_files.size(); ++i) {
        const std::string name = waybill_name(pdf_files, names, i);
        SourcePdf src = load_source(ctx, pdf_files[i], name);
        naming_waybill(name, [&] {
            // The boxes are found before the append changes the source's annotations.
            const std::vector<fz_rect> boxes =
                options.trim_margins ? trimmed_boxes(ctx, search, src) : std::vector<fz_rect>{};
            append_document(ctx, built.doc.get(), src);
            if (options.trim_margins) cut_pages_to(ctx, built.doc.get(), built.pages, boxes);
        });
        built.pages += src.page_count();
        report_placed(progress, ++placed);
    }
    built.sheets = built.pages;
    return built;
}

BuiltMerge build_nup(fz_context* ctx, const std::vector<std::filesystem::path>& pdf_files, int nup,
                     const std::vector<std::string>& names, JobProgress* progress,
                     const SheetOptions& options) {
    BuiltMerge built{new_pdf(ctx), 0, 0};
    SheetWriter sheets(ctx, built.doc.get(), nup, options);
    PrintSearch search(ctx);
    int placed = 0;
    // Each source is read once; its pages are copied into the output before it is closed.
    for (std::size_t i = 0; i < pdf_files.size(); ++i) {
        const std::string name = waybill_name(pdf_files, names, i);
        SourcePdf src = load_source(ctx, pdf_files[i], name);
        naming_waybill(name, [&] {
            PageForms forms(ctx, built.doc.get(), src, options.trim_margins ? &search : nullptr);
            for (size_t i = 0; i < src.pages().size(); ++i) sheets.add(forms.form(i));
        });
        built.pages += src.page_count();
        report_placed(progress, ++placed);
    }
    sheets.finish_sheet();
    built.sheets = sheets.sheets();
    return built;
}

namespace {

// With no page there is no sheet and nothing is written: a PDF without pages is refused by
// printers and many viewers.
MergeOutcome save_built(fz_context* ctx, const BuiltMerge& built, const std::filesystem::path& output_path,
                        JobProgress* progress) {
    if (progress) progress->set_stage(JobStage::saving);
    if (built.sheets > 0) save_merged(ctx, built.doc.get(), output_path);
    return {built.pages, built.sheets};
}

}  // namespace

// ---- Checks before and after a merge ----

namespace {

// One failure for several waybills: every name, one kind, and each waybill's own reason.
JobFailure combined(const std::vector<JobFailure>& failures) {
    if (failures.size() == 1) return failures.front();
    FailureKind kind = failures.front().kind();
    std::vector<std::string> names;
    std::string reasons;
    for (const JobFailure& failure : failures) {
        if (failure.kind() != kind) kind = FailureKind::waybill_damaged;
        names.insert(names.end(), failure.files().begin(), failure.files().end());
        if (!reasons.empty()) reasons += "\n";
        reasons += failure.what();
    }
    return JobFailure(kind, std::move(names), std::move(reasons));
}

// The sheets of a written output, counted by its page tree: -1 when the tree and its count differ.
int sheets_written(const std::filesystem::path& output) {
    PdfContext context;
    const Document doc = open_pdf(context.get(), output);
    const int count = count_pages(context.get(), doc.get());
    return walk_page_tree(context.get(), doc.get()).size() == static_cast<size_t>(count) ? count : -1;
}

std::string output_problem(const std::filesystem::path& output, const MergeOutcome& outcome,
                           int expected_pages, int nup) {
    const auto [columns, rows] = get_grid(nup);
    const int expected_sheets = (expected_pages + columns * rows - 1) / (columns * rows);
    if (outcome.pages != expected_pages)
        return "the merge took " + std::to_string(outcome.pages) + " of " + std::to_string(expected_pages) +
               " pages";
    if (outcome.sheets != expected_sheets)
        return "the merge reports " + std::to_string(outcome.sheets) + " sheets for " +
               std::to_string(expected_pages) + " pages";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(output, ec)) return "the output file is not there";
    const int written = sheets_written(output);
    if (written != outcome.sheets)
        return "the output holds " + std::to_string(written) + " sheets, the merge reports " +
               std::to_string(outcome.sheets);
    return {};
}

}  // namespace

std::vector<int> check_waybills(const std::vector<std::filesystem::path>& pdf_files,
                                const std::vector<std::string>& names) {
    PdfContext context;
    std::vector<int> pages;
    std::vector<JobFailure> failures;
    for (std::size_t i = 0; i < pdf_files.size(); ++i) {
        try {
            pages.push_back(
                load_source(context.get(), pdf_files[i], waybill_name(pdf_files, names, i)).page_count());
        } catch (const JobFailure& failure) {
            // Memory that ran out is no fault of the waybill; the check stops there.
            if (failure.kind() == FailureKind::out_of_memory) throw;
            failures.push_back(failure);
            pages.push_back(0);
        }
    }
    if (!failures.empty()) throw combined(failures);
    return pages;
}

void check_merge_output(const std::filesystem::path& output, const MergeOutcome& outcome, int expected_pages,
                        int nup) {
    std::string problem;
    try {
        problem = output_problem(output, outcome, expected_pages, nup);
    } catch (const PdfError& e) {
        if (e.out_of_memory()) throw;
        problem = e.what();
    }
    if (!problem.empty())
        throw JobFailure(FailureKind::output_check_failed, {path_to_utf8(output)}, std::move(problem));
}

MergeOutcome merge_1up(const std::vector<std::filesystem::path>& pdf_files,
                       const std::filesystem::path& output_path, const std::vector<std::string>& names,
                       JobProgress* progress, const SheetOptions& options) {
    PdfContext context;
    return save_built(context.get(), build_1up(context.get(), pdf_files, names, progress, options),
                      output_path, progress);
}

MergeOutcome merge_nup(const std::vector<std::filesystem::path>& pdf_files,
                       const std::filesystem::path& output_path, int nup,
                       const std::vector<std::string>& names, JobProgress* progress,
                       const SheetOptions& options) {
    PdfContext context;
    return save_built(context.get(), build_nup(context.get(), pdf_files, nup, names, progress, options),
                      output_path, progress);
}

MergeOutcome merge_selected(const std::vector<std::filesystem::path>& pdf_files,
                            const std::filesystem::path& output_path, int nup,
                            const std::vector<std::string>& names, JobProgress* progress,
                            const SheetOptions& options) {
    if (nup == 1) return merge_1up(pdf_files, output_path, names, progress, options);
    return merge_nup(pdf_files, output_path, nup, names, progress, options);
}

}  // namespace brenvik
