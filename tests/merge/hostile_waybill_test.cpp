// Waybills built to make their reader spend: each ends merged whole or refused naming it, in every
// way the job reads a waybill. What they cost is shown by the benchmark of
// tests/support/hostile_waybills.py (see README.md), not here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <optional>
#include <ostream>
#include <random>

#include "merge/job_failure.h"
#include "merge/merger.h"
#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::raw_pdf;
using testutil::stream_object;

const std::string CATALOG = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string FONT = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
const std::string LABEL = "BT /F1 12 Tf 20 100 Td (HOSTILE) Tj ET";

std::string ref(size_t number) {
    return std::to_string(number) + " 0 R";
}

std::string refs(size_t first, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += ref(first + i) + " ";
    return text;
}

std::string repeated(const std::string& text, size_t times) {
    std::string all;
    for (size_t i = 0; i < times; ++i) all += text + " ";
    return all;
}

std::string pages_node(const std::string& kids, size_t count, const std::string& more = "") {
    return "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " " + more + ">>";
}

std::string page(const std::string& parent, const std::string& contents, const std::string& more = "") {
    return "<< /Type /Page /Parent " + parent + " /MediaBox [0 0 283 425] /Contents " + contents +
           " /Resources " + FONT + " " + more + ">>";
}

std::string deflated(const std::string& data) {
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              data.size(), 9);
    out.resize(size);
    return out;
}

// The one page beside inner nodes of /Count 0, each listing the next one twice: 2^40 paths through
// nodes that hold no page, which a reader skips by their counts.
std::string shared_empty_nodes() {
    const int depth = 40;
    std::vector<std::string> objects = {CATALOG, pages_node(ref(5) + " " + ref(3), 1), page(ref(2), ref(4)),
                                        stream_object(LABEL)};
    for (int level = 0; level < depth; ++level) {
        const size_t number = 5 + level;
        const std::string below = level + 1 < depth ? ref(number + 1) + " " + ref(number + 1) : "";
        objects.push_back(pages_node(below, 0, "/Parent " + ref(level ? number - 1 : 2) + " "));
    }
    return raw_pdf(objects);
}

// A page whose /Contents lists one stream `times` times besides the label; the stream inflates to
// `mib` MiB of blanks, deflated twice, so the file stays small.
std::string repeated_content(size_t mib, size_t times) {
    const std::string bomb = deflated(testutil::deflated_blanks(mib));
    return raw_pdf({CATALOG, pages_node(ref(3), 1),
                    page(ref(2), "[" + ref(5) + " " + repeated(ref(4), times) + "]"),
                    stream_object(bomb, "/Filter [/FlateDecode /FlateDecode]"), stream_object(LABEL)});
}

// One content stream that inflates to `mib` MiB of blanks and then draws the label.
std::string far_expanding_content(size_t mib) {
    const std::string bomb = testutil::deflated_blanks(mib);
    return raw_pdf({CATALOG, pages_node(ref(3), 1), page(ref(2), "[" + ref(4) + " " + ref(5) + "]"),
                    stream_object(bomb, "/Filter /FlateDecode"), stream_object(LABEL)});
}

// One page listed 2^levels times: the root lists a node twice, that node the next twice, and the
// last one the page twice. The file holds as many objects as listings, as a reader requires.
std::string listed_again(int levels) {
    const size_t nodes = static_cast<size_t>(levels) - 1, first = 3, page_number = first + nodes;
    std::vector<std::string> objects = {CATALOG,
                                        pages_node(ref(first) + " " + ref(first), size_t{1} << levels)};
    for (size_t i = 0; i < nodes; ++i) {
        const size_t below = first + i + 1;
        objects.push_back(pages_node(ref(below) + " " + ref(below), size_t{1} << (levels - 1 - i),
                                     "/Parent " + ref(i ? first + i - 1 : 2) + " "));
    }
    objects.push_back(page(ref(page_number - 1), ref(page_number + 1)));
    objects.push_back(stream_object(LABEL));
    objects.resize(objects.size() + (size_t{1} << levels), "null");
    return raw_pdf(objects);
}

// `pages` page objects that share one content stream: the label, deflated, and then `stored` bytes
// that are never decoded.
std::string shared_stored_content(size_t pages, size_t stored) {
    std::string tail(stored, '\0');
    std::mt19937 random(7);
    for (char& c : tail) c = static_cast<char>(random());
    std::vector<std::string> objects = {CATALOG, pages_node(refs(4, pages), pages),
                                        stream_object(deflated(LABEL) + tail, "/Filter /FlateDecode")};
    objects.resize(objects.size() + pages, page(ref(2), ref(3)));
    return raw_pdf(objects);
}

// `pages` pages whose parent is the first of a chain of `chain` nodes outside the page tree; the
// last node holds the resources and the media box that every page inherits.
std::string inherited_through_chain(size_t pages, size_t chain) {
    const size_t first_node = 4 + pages;
    std::vector<std::string> objects = {CATALOG, pages_node(refs(4, pages), pages), stream_object(LABEL)};
    for (size_t i = 0; i < pages; ++i)
        objects.push_back("<< /Type /Page /Parent " + ref(first_node) + " /Contents " + ref(3) + " >>");
    for (size_t i = 0; i + 1 < chain; ++i)
        objects.push_back("<< /Type /Pages /Parent " + ref(first_node + i + 1) + " >>");
    objects.push_back("<< /Type /Pages /MediaBox [0 0 283 425] /Resources " + FONT + " >>");
    return raw_pdf(objects);
}

// `pages` pages that inherit a /Resources dictionary of `fonts` fonts written into the root.
std::string inherited_fonts(size_t pages, size_t fonts) {
    std::string resources = "<< /Font << ";
    for (size_t i = 1; i <= fonts; ++i)
        resources += "/F" + std::to_string(i) + " << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> ";
    std::vector<std::string> objects = {
        CATALOG,
        pages_node(refs(4, pages), pages, "/MediaBox [0 0 283 425] /Resources " + resources + ">> >> "),
        stream_object(LABEL)};
    objects.resize(objects.size() + pages, "<< /Type /Page /Parent 2 0 R /Contents 3 0 R >>");
    return raw_pdf(objects);
}

// `pages` pages sharing one /Annots array of `notes` printed squares with one appearance.
std::string shared_annotations(size_t pages, size_t notes) {
    const size_t first_note = 6, first_page = first_note + notes;
    std::vector<std::string> objects = {
        CATALOG, pages_node(refs(first_page, pages), pages), stream_object(LABEL),
        "[" + refs(first_note, notes) + "]",
        stream_object("0 g 0 0 10 10 re f", "/Type /XObject /Subtype /Form /BBox [0 0 10 10]")};
    for (size_t i = 0; i < notes; ++i) {
        const std::string x = std::to_string(10 + i % 200), y = std::to_string(200 + i / 200 * 12);
        objects.push_back("<< /Type /Annot /Subtype /Square /F 4 /Rect [" + x + " " + y + " " + x + " " + y +
                          "] /AP << /N " + ref(5) + " >> >>");
    }
    objects.resize(objects.size() + pages, page(ref(2), ref(3), "/Annots " + ref(4) + " "));
    return raw_pdf(objects);
}

// `pages` pages, each with an /Annots array of its own that lists one printed square `times` times.
std::string listed_annotations(size_t pages, size_t times) {
    const std::string annots = "/Annots [" + repeated(ref(5), times) + "] ";
    std::vector<std::string> objects = {
        CATALOG, pages_node(refs(6, pages), pages), stream_object(LABEL),
        stream_object("0 g 0 0 10 10 re f", "/Type /XObject /Subtype /Form /BBox [0 0 10 10]"),
        "<< /Type /Annot /Subtype /Square /F 4 /Rect [10 200 20 210] /AP << /N " + ref(4) + " >> >>"};
    objects.resize(objects.size() + pages, page(ref(2), ref(3), annots));
    return raw_pdf(objects);
}

// A /Contents array that lists one small stream `times` times besides the label.
std::string many_parts(size_t times) {
    return raw_pdf({CATALOG, pages_node(ref(3), 1),
                    page(ref(2), "[" + ref(5) + " " + repeated(ref(4), times) + "]"),
                    stream_object("0 g 1 1 1 1 re f"), stream_object(LABEL)});
}

struct Hostile {
    std::string title;
    std::function<std::string()> make;
    std::optional<int> pages;  // merged whole: the waybill's pages
    std::string refusal;       // refused as damaged: part of the reason
};

std::ostream& operator<<(std::ostream& out, const Hostile& h) {
    return out << h.title;
}

const std::string TOO_MUCH = "the content and annotations of the pages come to more than 64 MiB";

const Hostile HOSTILE[] = {
    {"empty inner nodes shared along 2^40 paths", shared_empty_nodes, 1, ""},
    {"a stream inflating to 256 MiB listed 16 times", [] { return repeated_content(256, 16); }, {}, TOO_MUCH},
    {"a stream inflating to 24 MiB listed 3 times", [] { return repeated_content(24, 3); }, {}, TOO_MUCH},
    {"a stream inflating to 80 MiB", [] { return far_expanding_content(80); }, {}, TOO_MUCH},
    {"a stream inflating to 48 MiB", [] { return far_expanding_content(48); }, 1, ""},
    {"a page listed 16,384 times through a shared subtree", [] { return listed_again(14); }, 16384, ""},
    {"2,000 pages sharing one stream stored as 40 KB",
     [] { return shared_stored_content(2000, 40000); },
     {},
     TOO_MUCH},
    {"2,000 pages inheriting through a chain of 100 nodes", [] { return inherited_through_chain(2000, 100); },
     2000, ""},
    {"a page inheriting through a chain of 101 nodes, more than a viewer follows",
     [] { return inherited_through_chain(1, 101); },
     {},
     "too much recursion in tree (parents)"},
    {"2,000 pages inheriting resources of 2,000 fonts", [] { return inherited_fonts(2000, 2000); }, 2000, ""},
    {"20 pages each listing one printed note 1,000 times",
     [] { return listed_annotations(20, 1000); },
     {},
     TOO_MUCH},
    {"1,000 pages sharing 1,000 printed notes", [] { return shared_annotations(1000, 1000); }, 1000, ""},
    {"a content array listing one stream 10,000 times", [] { return many_parts(10000); }, 1, ""},
};

class HostileWaybillTest : public testing::TestWithParam<Hostile> {};

TEST_P(HostileWaybillTest, EndsMergedWholeOrRefusedNamingIt) {
    const Hostile& h = GetParam();
    testutil::TempDir dir;
    testutil::make_labelled_pdf(dir / "good.pdf", "g", 1);
    testutil::write_file(dir / "orders" / "hostile.pdf", h.make());
    const std::vector<fs::path> files = {dir / "good.pdf", dir / "orders" / "hostile.pdf"};
    // As the archive names them.
    const std::vector<std::string> names = {"good.pdf", "orders/hostile.pdf"};
    auto expect_refusal = [&](const JobFailure& e) {
        EXPECT_FALSE(h.pages) << e.what();
        EXPECT_EQ(e.kind(), FailureKind::waybill_damaged);
        EXPECT_EQ(e.files(), std::vector<std::string>{"orders/hostile.pdf"});
        EXPECT_THAT(e.original(), testing::HasSubstr(h.refusal));
    };
    try {
        EXPECT_EQ(check_waybills(files, names), (std::vector<int>{1, h.pages.value_or(-1)}));
    } catch (const JobFailure& e) {
        expect_refusal(e);
    }
    for (int nup : {1, 4}) {
        SCOPED_TRACE(nup);
        const fs::path out = dir / ("out" + std::to_string(nup) + ".pdf");
        try {
            const MergeOutcome outcome = merge_selected(files, out, nup, names);
            ASSERT_TRUE(h.pages) << "merged";
            EXPECT_EQ(outcome.pages, 1 + *h.pages);
            const int sheets = nup == 1 ? outcome.pages : (outcome.pages + 3) / 4;
            EXPECT_EQ(outcome.sheets, sheets);
            EXPECT_EQ(testutil::count_pdf_pages(out), sheets);
            // The waybill's first page shows its label: nothing it needs was left behind.
            EXPECT_TRUE(testutil::find_text(out, nup == 1 ? 1 : 0, "HOSTILE").has_value());
        } catch (const JobFailure& e) {
            expect_refusal(e);
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Waybills, HostileWaybillTest, testing::ValuesIn(HOSTILE));

}  // namespace
}  // namespace brenvik
