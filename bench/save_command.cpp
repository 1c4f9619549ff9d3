// Measuring the save of a merge on its own:
//   brenvik-bench save MODE LAYOUT OUT.pdf IN.pdf...   MODE: fast, level4 or level4x2
//   brenvik-bench compare A.pdf B.pdf                  same page count and pixels, MuPDF warnings
// "level4x2" saves with the library's level 4 and then opens and saves the result once more the
// same way, which is how far repeated level-4 passes shrink a file.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "merge/pdf_build.h"
#include "merge/pdf_save.h"
#include "platform/process.h"

namespace brenvik::bench {
namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void save_again_with_library_dedupe(fz_context* ctx, const std::filesystem::path& path) {
    const Document doc = open_pdf(ctx, path);
    save_with_library_dedupe(ctx, doc.get(), path);
}

int save(const std::vector<std::string>& args) {
    if (args.size() < 4) throw std::runtime_error("usage: brenvik-bench save MODE LAYOUT OUT.pdf IN.pdf...");
    const std::string mode = args[0];
    const int layout = std::stoi(args[1]);
    const std::filesystem::path output = args[2];
    const std::vector<std::filesystem::path> inputs(args.begin() + 3, args.end());
    // Must outlive `built`, whose document belongs to this context; locals are destroyed in
    // reverse order, so it is declared first.
    PdfContext context;
    fz_context* ctx = context.get();
    auto start = std::chrono::steady_clock::now();
    BuiltMerge built = layout == 1 ? build_1up(ctx, inputs) : build_nup(ctx, inputs, layout);
    const double build_seconds = seconds_since(start);
    // Restarted so that building and saving are measured apart.
    start = std::chrono::steady_clock::now();
    if (mode == "fast") {
        save_merged(ctx, built.doc.get(), output);
    } else if (mode == "level4" || mode == "level4x2") {
        save_with_library_dedupe(ctx, built.doc.get(), output);
        // Both passes count towards save_seconds, including reopening the file, and the size
        // printed below is that of the second result.
        if (mode == "level4x2") save_again_with_library_dedupe(ctx, output);
    } else {
        throw std::runtime_error("unknown mode " + mode);
    }
    const double save_seconds = seconds_since(start);
    std::printf("mode=%s pages=%d sheets=%d build_seconds=%.3f save_seconds=%.3f bytes=%llu peak_kb=%ld\n",
                mode.c_str(), built.pages, built.sheets, build_seconds, save_seconds,
                static_cast<unsigned long long>(std::filesystem::file_size(output)),
                platform::peak_memory_kb());
    return 0;
}

// MuPDF passes back the pointer registered with the callback, here the counter in compare. The
// text of the warning is ignored.
void count_warning(void* user, const char*) {
    ++*static_cast<int*>(user);
}

struct Opened {
    Document doc;
    int pages = 0;
};

Opened open_counted(fz_context* ctx, const std::filesystem::path& path) {
    Opened opened{open_pdf(ctx, path), 0};
    opened.pages = count_pages(ctx, opened.doc.get());
    return opened;
}

bool same_pixels(fz_context* ctx, pdf_document* a, pdf_document* b, int page, double zoom) {
    // Set to null and kept outside the guarded lambda, so that both can be dropped after it;
    // fz_drop_pixmap accepts null.
    fz_pixmap* first = nullptr;
    fz_pixmap* second = nullptr;
    bool same = false;
    guarded(ctx, [&] {
        // At scale 1 a point becomes one pixel, so with the 0.5 that compare passes, a page of 595
        // by 842 points is rendered at about 298 by 421.
        const fz_matrix m = fz_scale(zoom, zoom);
        first = fz_new_pixmap_from_page_number(ctx, &a->super, page, m, fz_device_rgb(ctx), 0);
        second = fz_new_pixmap_from_page_number(ctx, &b->super, page, m, fz_device_rgb(ctx), 0);
        const size_t size = static_cast<size_t>(fz_pixmap_stride(ctx, first)) * fz_pixmap_height(ctx, first);
        // `size` comes from the first pixmap only. The && chain reaches memcmp just when width and
        // height agree, and as both are RGB without alpha, the second then holds as many bytes.
        same = fz_pixmap_width(ctx, first) == fz_pixmap_width(ctx, second) &&
               fz_pixmap_height(ctx, first) == fz_pixmap_height(ctx, second) &&
               std::memcmp(fz_pixmap_samples(ctx, first), fz_pixmap_samples(ctx, second), size) == 0;
    });
    fz_drop_pixmap(ctx, first);
    fz_drop_pixmap(ctx, second);
    return same;
}

int compare(const std::vector<std::string>& args) {
    if (args.size() != 2) throw std::runtime_error("usage: brenvik-bench compare A.pdf B.pdf");
    PdfContext context;
    fz_context* ctx = context.get();
    int warnings = 0;
    // Registered before the files are opened, so that warnings raised while opening them are
    // counted too.
    fz_set_warning_callback(ctx, count_warning, &warnings);
    const Opened a = open_counted(ctx, args[0]);
    const Opened b = open_counted(ctx, args[1]);
    int differing = 0;
    // Only pages present in both files are compared; a difference in page count is caught by the
    // return value instead.
    for (int page = 0; page < std::min(a.pages, b.pages); ++page)
        if (!same_pixels(ctx, a.doc.get(), b.doc.get(), page, 0.5)) ++differing;
    // MuPDF holds back repeats of a warning and reports them together later; flushing brings that
    // pending report into the count before it is printed.
    fz_flush_warnings(ctx);
    std::printf("pages_a=%d pages_b=%d differing_pages=%d warnings=%d\n", a.pages, b.pages, differing,
                warnings);
    // The whole && chain is the condition, so the status is 0 only when all three hold: equal
    // files of 3 pages with one warning still give 1.
    return a.pages == b.pages && differing == 0 && warnings == 0 ? 0 : 1;
}

}  // namespace

BRENVIK_BENCH_COMMAND(save, "fast|level4|level4x2 LAYOUT OUT.pdf IN.pdf...", save);
BRENVIK_BENCH_COMMAND(compare, "A.pdf B.pdf", compare);

}  // namespace brenvik::bench
