// Waybills with layers (optional content) on the sheets, in every layout, plain and trimmed.
#include <gtest/gtest.h>

#include <string>

#include "merge/sheet_options.h"
#include "support/print_layers.h"
#include "support/temp_dir.h"

namespace brenvik {
namespace {

struct LayerCase {
    int nup;
    bool trim;
};

class PrintLayers : public ::testing::TestWithParam<LayerCase> {};

TEST_P(PrintLayers, EachSheetShowsWhatItsWaybillsPrintOnScreenAndOnPaper) {
    testutil::TempDir dir;
    SheetOptions options;
    // Trimming is the one option the cases vary; the others keep their defaults.
    options.trim_margins = GetParam().trim;
    // The body asserts nothing itself, so a case can fail only through this shared check.
    testutil::check_print_layers(dir.path(), GetParam().nup, options);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PrintLayers,
                         ::testing::Values(LayerCase{1, false}, LayerCase{4, false}, LayerCase{6, false},
                                           LayerCase{9, false}, LayerCase{1, true}, LayerCase{4, true}),
                         [](const auto& info) {
                             // GoogleTest needs names that are unique and free of spaces and
                             // punctuation: {4, true} becomes layout4_trimmed, and without the
                             // suffix it would clash with {4, false}, which is layout4.
                             return "layout" + std::to_string(info.param.nup) +
                                    (info.param.trim ? "_trimmed" : "");
                         });

}  // namespace
}  // namespace brenvik
