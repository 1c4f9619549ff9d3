// brenvik-bench print SHEETS.pdf [DPI]: every sheet of a merged file rendered at DPI (300 unless given)
// band by band as printing renders it, without drawing the bands anywhere: the time, the sheets per
// second, the peak resident memory and the most rendered pixels held at once. First, what the print preview
// does before it shows anything: the file opened and its first sheet rendered whole at the screen's 96 dpi.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "merge/sheet_render.h"
#include "platform/process.h"

namespace brenvik::bench {
namespace {

int print(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2)
        throw std::runtime_error("usage: brenvik-bench print SHEETS.pdf [DPI]");
    const std::filesystem::path pdf = args[0];
    const double dpi = args.size() > 1 ? std::stod(args[1]) : 300;
    const auto since = [](auto start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const auto start = std::chrono::steady_clock::now();
    const SheetReader reader(pdf);
    reader.render(0, 96);
    const double preview_seconds = since(start);
    long long peak_pixels = 0;
    for (int index = 0; index < reader.count(); ++index) {
        for (const Band& band : sheet_bands(reader.pixel_size(index, dpi).height)) {
            const SheetPixels pixels = reader.render(index, dpi, band.top, band.rows);
            peak_pixels = std::max(peak_pixels, static_cast<long long>(pixels.width) * pixels.height);
        }
    }
    const double seconds = since(start);
    std::printf(
        "sheets=%d preview_seconds=%.3f dpi=%g seconds=%.3f sheets_per_second=%.2f peak_kb=%ld "
        "peak_band_pixels=%lld\n",
        reader.count(), preview_seconds, dpi, seconds, reader.count() / seconds, platform::peak_memory_kb(),
        peak_pixels);
    return 0;
}

}  // namespace

BRENVIK_BENCH_COMMAND(print, "SHEETS.pdf [DPI]", print);

}  // namespace brenvik::bench
