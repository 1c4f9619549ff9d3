// brenvik-bench merge LAYOUT OUT.pdf IN.pdf...: one merge as the program runs it, timed.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "merge/merger.h"

namespace brenvik::bench {
namespace {

int merge(const std::vector<std::string>& args) {
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: brenvik-bench merge LAYOUT OUT.pdf IN.pdf...\n");
        return 2;
    }
    // This conversion is outside the try below, so a layout that is not a number is reported by
    // main, also with status 1.
    const int layout = std::stoi(args[0]);
    const std::filesystem::path output = args[1];
    const std::vector<std::filesystem::path> inputs(args.begin() + 2, args.end());
    try {
        // The clock covers merge_selected alone; reading the file size and printing come after it
        // has been stopped. The clock is steady, so a change of system time cannot distort the
        // figure.
        const auto start = std::chrono::steady_clock::now();
        const MergeOutcome outcome = merge_selected(inputs, output, layout);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        // Without sheets the size is given as 0 and the path is not looked up, since file_size
        // throws for a file that does not exist.
        const auto bytes = outcome.sheets > 0 ? std::filesystem::file_size(output) : 0;
        std::printf("pages=%d sheets=%d seconds=%.3f bytes=%llu\n", outcome.pages, outcome.sheets,
                    seconds.count(), static_cast<unsigned long long>(bytes));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

}  // namespace

BRENVIK_BENCH_COMMAND(merge, "LAYOUT OUT.pdf IN.pdf...", merge);

}  // namespace brenvik::bench
