#include "support/print_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "merge/merger.h"
#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace brenvik::testutil {

namespace {

// One black square of the waybill: where it stands and what marks it.
struct Square {
    std::string place;  // x y of its lower-left corner; 90 points a side
    std::string mark;   // a name under /Properties, or "" for content outside any layer
    bool printed;
};

// Objects 4 to 7 are layers, 9 a membership of the screen-only layer, 10 a form in that layer:
// - 4 "for paper": off on screen, printed by its usage;
// - 5 "for the screen": on in the default settings, not printed by its usage;
// - 6 without usage, as the default settings say (off where `default_off` lists it);
// - 7 without usage, on unless the default settings say otherwise.
// `flat`: the squares that print, and nothing else: no layer, no membership, no form.
std::string waybill(bool flat, const std::string& default_off, const std::vector<Square>& squares) {
    std::string content = "0 g\n";
    for (const Square& square : squares) {
        if (flat && !square.printed) continue;
        const std::string fill = square.place + " 90 90 re f\n";
        content += flat || square.mark.empty() ? fill : "/OC /" + square.mark + " BDC " + fill + "EMC\n";
    }
    if (!flat) content += "/Screen Do\n";
    const std::string layers =
        flat ? ""
             : " /OCProperties << /OCGs [4 0 R 5 0 R 6 0 R 7 0 R] /D << /OFF [" + default_off + "] >> >>";
    return raw_pdf({
        "<< /Type /Catalog /Pages 2 0 R" + layers + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 8 0 R /Resources << /Properties "
        "<< /Paper 4 0 R /Screen 5 0 R /Default 6 0 R /On 7 0 R /ScreenMember 9 0 R >> /XObject << /Screen "
        "10 0 R >> >> >>",
        "<< /Type /OCG /Name (For paper) /Usage << /Print << /PrintState /ON >> /View << /ViewState /OFF >> "
        ">> >>",
        "<< /Type /OCG /Name (For the screen) /Usage << /Print << /PrintState /OFF >> >> >>",
        "<< /Type /OCG /Name (Default) >>",
        "<< /Type /OCG /Name (On) >>",
        stream_object(content),
        "<< /Type /OCMD /OCGs [5 0 R] /P /AnyOn >>",
        stream_object("0 g 400 100 90 90 re f",
                      "/Type /XObject /Subtype /Form /BBox [0 0 595 842] /OC 5 0 R"),
    });
}

std::vector<Square> squares(bool default_printed, bool on_printed) {
    return {{"50 700", "", true},          {"200 700", "Paper", true},
            {"350 700", "Screen", false},  {"50 500", "Default", default_printed},
            {"200 500", "On", on_printed}, {"350 500", "ScreenMember", false}};
}

// How many pixels of two renderings differ; all of them when the sizes do.
std::size_t differing(const testutil::Raster& a, const testutil::Raster& b) {
    if (a.width != b.width || a.height != b.height) return std::max(a.pixels.size(), b.pixels.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
    return count;
}

std::size_t differing(const fs::path& a, const fs::path& b, int page, const char* usage) {
    return differing(render_page_for(a, page, 0.5, usage), render_page_for(b, page, 0.5, usage));
}

}  // namespace

void check_print_layers(const fs::path& folder, int nup, const SheetOptions& options) {
    fs::create_directories(folder);
    const auto write = [&](const std::string& name, const std::string& bytes) {
        write_file(folder / name, bytes);
        return folder / name;
    };
    const auto merge = [&](const std::string& name, const std::vector<fs::path>& sources) {
        merge_selected(sources, folder / name, nup, {}, nullptr, options);
        return folder / name;
    };
    // The second waybill turns layer 7 off and layer 6 on.
    const std::vector<Square> first = squares(false, true);
    const std::vector<Square> second = squares(true, false);
    const fs::path a = write("a.pdf", waybill(false, "4 0 R 6 0 R", first));
    const fs::path b = write("b.pdf", waybill(false, "4 0 R 7 0 R", second));
    const fs::path flat_a = write("flat_a.pdf", waybill(true, "", first));
    const fs::path flat_b = write("flat_b.pdf", waybill(true, "", second));
    // The fixture prints as intended: the waybill on paper is its flat copy.
    EXPECT_EQ(differing(a, flat_a, 0, "Print"), 0u);
    EXPECT_EQ(differing(b, flat_b, 0, "Print"), 0u);
    // Once layers are left out the sheets differ: all of them showing is no pass.
    ASSERT_GT(differing(a, flat_a, 0, "View"), 0u);

    const fs::path sheets = merge("sheets.pdf", {a, b});
    const fs::path expected = merge("expected.pdf", {flat_a, flat_b});
    const int count = count_pdf_pages(expected);
    ASSERT_EQ(count_pdf_pages(sheets), count);
    for (int page = 0; page < count; ++page) {
        for (const char* usage : {"View", "Print"}) {
            EXPECT_EQ(differing(sheets, expected, page, usage), 0u) << "sheet " << page << ", " << usage;
        }
    }
}

}  // namespace brenvik::testutil
