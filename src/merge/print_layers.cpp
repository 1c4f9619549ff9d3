#include "merge/print_layers.h"

namespace brenvik {

namespace {

// The output's layer settings, made on the first waybill with layers. Their intent is every intent, so
// that a layer shows exactly as its state says: what the waybill's own intent would hide is off already.
pdf_obj* output_settings(fz_context* ctx, pdf_document* dst) {
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, dst), PDF_NAME(Root));
    pdf_obj* properties = pdf_dict_get(ctx, root, PDF_NAME(OCProperties));
    if (properties) return properties;
    properties = pdf_dict_put_dict(ctx, root, PDF_NAME(OCProperties), 2);
    pdf_dict_put_array(ctx, properties, PDF_NAME(OCGs), 8);
    pdf_obj* config = pdf_dict_put_dict(ctx, properties, PDF_NAME(D), 3);
    pdf_dict_put(ctx, config, PDF_NAME(Intent), PDF_NAME(All));
    pdf_dict_put_array(ctx, config, PDF_NAME(ON), 8);
    pdf_dict_put_array(ctx, config, PDF_NAME(OFF), 8);
    return properties;
}

// The copied layer says its state for printing and for viewing too, over whatever the waybill's usage
// said: a viewer that reads usage shows it as the settings do, and two copies of one layer dictionary
// that two waybills set apart stay two layers when the save merges equal objects.
void set_usage(fz_context* ctx, pdf_document* dst, pdf_obj* layer, bool shown) {
    pdf_obj* state = shown ? PDF_NAME(ON) : PDF_NAME(OFF);
    pdf_obj* old = pdf_dict_get(ctx, layer, PDF_NAME(Usage));
    pdf_obj* usage = pdf_is_dict(ctx, old) ? pdf_copy_dict(ctx, old) : pdf_new_dict(ctx, dst, 2);
    pdf_dict_put_drop(ctx, layer, PDF_NAME(Usage), usage);
    pdf_obj* print = pdf_dict_put_dict(ctx, usage, PDF_NAME(Print), 1);
    pdf_dict_puts(ctx, print, "PrintState", state);
    pdf_obj* view = pdf_dict_put_dict(ctx, usage, PDF_NAME(View), 1);
    pdf_dict_puts(ctx, view, "ViewState", state);
}

}  // namespace

void carry_print_layers(fz_context* ctx, pdf_document* dst, pdf_graft_map* map, pdf_document* src) {
    pdf_obj* layers = pdf_dict_getp(ctx, pdf_trailer(ctx, src), "Root/OCProperties/OCGs");
    const int count = pdf_array_len(ctx, layers);
    if (count == 0) return;
    pdf_obj* settings = nullptr;
    for (int i = 0; i < count; ++i) {
        pdf_obj* layer = pdf_array_get(ctx, layers, i);
        // The library knows a layer by its reference; a layer written in place is none.
        if (!pdf_is_indirect(ctx, layer) || !pdf_is_dict(ctx, layer)) continue;
        const bool shown = !pdf_is_ocg_hidden(ctx, src, nullptr, "Print", layer);
        if (!settings) settings = output_settings(ctx, dst);
        pdf_obj* copy = pdf_graft_mapped_object(ctx, map, layer);
        set_usage(ctx, dst, copy, shown);
        pdf_array_push(ctx, pdf_dict_get(ctx, settings, PDF_NAME(OCGs)), copy);
        pdf_obj* config = pdf_dict_get(ctx, settings, PDF_NAME(D));
        pdf_array_push_drop(ctx, pdf_dict_get(ctx, config, shown ? PDF_NAME(ON) : PDF_NAME(OFF)), copy);
    }
    // The library reads a document's layer settings once and keeps them; these have changed.
    pdf_drop_ocg(ctx, dst);
    dst->ocg = nullptr;
}

}  // namespace brenvik
