#pragma once

// A waybill's pages as form objects for the sheets of layouts 4, 6 and 9: each page object is
// converted once, however often its tree lists it, and carries what a viewer prints of its
// annotations.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "merge/pdf_context.h"
#include "merge/source_pdf.h"

namespace brenvik {

class PrintSearch;

struct Form {
    Obj object;
    fz_rect bounds;     // the visible page as a viewer shows it, in the library's top-down page space
    fz_matrix to_view;  // from the page's own PDF space to that top-down space (rotation included)
    fz_rect box;        // the form's bounding box in the page's own PDF space: `bounds` before to_view
};

// The content-stream operators that draw the form object `name` through `m`, inside q ... Q.
// Throws PdfError when `m` holds a number that is not finite.
std::string draw_command(const fz_matrix& m, const std::string& name);

class PageForms {
public:
    // Pages of one source share a graft map, so resources they share are copied once; its layers come
    // along as the source prints them (carry_print_layers). With `trim`, each form is cut to what prints
    // on its page, as `trim` finds it (see trimmed_bounds).
    PageForms(fz_context* ctx, pdf_document* dst, SourcePdf& src, PrintSearch* trim = nullptr);

    // The form of the page listed at `index` of the source's pages. Its bounding box is the page's
    // crop box, or with `trim` the part of it that prints with its quiet zone, so content outside it is
    // clipped away. The reference stays valid while this lives.
    const Form& form(size_t index);

private:
    Form convert(pdf_obj* page);
    void trim(Form& form);
    Obj content_form(pdf_obj* page, const fz_rect& crop);
    Obj annotation_layer(pdf_obj* annots);
    Obj layer_of(pdf_obj* page);

    fz_context* ctx_;
    pdf_document* dst_;
    SourcePdf& src_;
    PrintSearch* trim_;
    GraftMap map_;
    std::vector<std::optional<Form>> forms_;    // by first listing
    std::unordered_map<pdf_obj*, Obj> layers_;  // by /Annots array: its printed appearances, or none
};

}  // namespace brenvik
