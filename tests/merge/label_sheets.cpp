// Draws the sheets the README shows for the sheet options: four label waybills (a 100 x 150 mm label in
// the top-left corner of an A4 page, as marketplaces hand them out) merged in layout 4, once by the plain
// rule and once with margins trimmed. scripts/sheet-pictures turns them into pictures.
//
//   label_sheets FOLDER    writes FOLDER/plain.pdf and FOLDER/trimmed.pdf
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "merge/merger.h"
#include "support/label_fixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr int LABELS = 4;
constexpr int LAYOUT = 4;

void write_sheets(const fs::path& folder) {
    fs::create_directories(folder / "labels");
    std::vector<fs::path> waybills;
    for (int i = 1; i <= LABELS; ++i) {
        waybills.push_back(folder / "labels" / ("label_" + std::to_string(i) + ".pdf"));
        brenvik::testutil::make_label_pdf(waybills.back(), brenvik::testutil::LabelPage::a4_corner,
                                          "33010000000" + std::to_string(i));
    }
    brenvik::merge_nup(waybills, folder / "plain.pdf", LAYOUT);
    brenvik::SheetOptions trimmed;
    trimmed.trim_margins = true;
    brenvik::merge_nup(waybills, folder / "trimmed.pdf", LAYOUT, {}, nullptr, trimmed);
    fs::remove_all(folder / "labels");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: label_sheets FOLDER\n");
        return 2;
    }
    try {
        write_sheets(argv[1]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
