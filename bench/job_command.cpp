// brenvik-bench job ARCHIVE.zip LAYOUT [--phases] [--progress] [--trim-margins] [--cut-guides]: one archive
// run as the program makes it, timed, with the archive's files that were not taken (not PDF files), counted
// and named. The history is the one beside this executable. The sheet options are those the program reads
// from the settings of the data folder; --trim-margins and --cut-guides turn one on for this run as well.
// With --progress the job keeps a progress record that another thread reads as often as the progress window
// does, as in the program; without it, none. With --phases the steps are then timed one by one (unpacking,
// checking the waybills, keys, merging, checking the output) on a second pass that writes to a scratch folder
// and leaves the history alone. A failure prints the words the error window would show, in the language of
// the settings, then the original message.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "bench_commands.h"
#include "foundation/failure_text.h"
#include "foundation/settings.h"
#include "merge/archive_job.h"
#include "merge/history.h"
#include "merge/job_progress.h"
#include "merge/merger.h"
#include "merge/printed_area.h"
#include "platform/utf8_path.h"

namespace fs = std::filesystem;

namespace brenvik::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* USAGE = "ARCHIVE.zip LAYOUT [--phases] [--progress] [--trim-margins] [--cut-guides]";

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of this process, which other work on a busy machine does not inflate.
double cpu_seconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Runs one phase and prints its wall-clock and processor time.
template <typename Step>
void timed(const char* name, Step step) {
    const auto start = Clock::now();
    const double cpu = cpu_seconds();
    step();
    std::printf("phase %s=%.3f cpu=%.3f\n", name, seconds_since(start), cpu_seconds() - cpu);
}

void print_phases(const fs::path& zip, int nup, const SheetOptions& options) {
    fs::path scratch = fs::temp_directory_path() / "brenvik-bench-phases";
    fs::remove_all(scratch);
    fs::create_directories(scratch / "unpacked");

    std::vector<PdfMember> pdfs;
    timed("extract", [&] { pdfs = extract_pdfs(zip, scratch / "unpacked").pdfs; });
    std::vector<int> pages;
    timed("check", [&] { pages = check_waybills(files_of(pdfs), names_of(pdfs)); });
    timed("keys", [&] { keys_for_files(pdfs, nup); });
    MergeOutcome outcome;
    timed("merge", [&] {
        outcome = merge_selected(files_of(pdfs), scratch / "all.pdf", nup, names_of(pdfs), nullptr, options);
    });
    if (!options.trim_margins) timed("content_fill", [&] { content_fill(files_of(pdfs), nup); });
    timed("output_check", [&] {
        check_merge_output(scratch / "all.pdf", outcome, std::accumulate(pages.begin(), pages.end(), 0), nup);
    });
    fs::remove_all(scratch);
}

// Processor time of the calling thread alone.
double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The job, with a record read every 40 ms on another thread when `watched`, as the progress window reads
// it; the reads and the reader's own processor time are printed. The reader stops at once when the job
// ends, so its wait adds nothing to the time.
MergeResult run_job(const fs::path& zip, int layout, bool watched, const SheetOptions& options) {
    if (!watched) return process_zip(zip, layout, nullptr, options);
    JobProgress progress;
    int reads = 0;
    double reader_cpu = 0;
    std::jthread reader([&](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any tick;
        std::unique_lock lock(mutex);
        while (!stop.stop_requested()) {
            // What the window reads on each beat, counted so that the reads are used.
            if (progress.done() <= progress.total() || progress.stage() == JobStage::unpacking) ++reads;
            tick.wait_for(lock, stop, std::chrono::milliseconds(40), [] { return false; });
        }
        reader_cpu = thread_cpu_seconds();
    });
    MergeResult result = process_zip(zip, layout, &progress, options);
    reader = {};
    std::printf("progress=%d/%d reads=%d reader_cpu=%.6f\n", progress.done(), progress.total(), reads,
                reader_cpu);
    return result;
}

int job(const std::vector<std::string>& args) {
    const auto has = [&](const char* option) {
        return std::find(args.begin() + std::min<std::size_t>(2, args.size()), args.end(), option) !=
               args.end();
    };
    std::size_t switches = 0;
    for (const char* option : {"--phases", "--progress", "--trim-margins", "--cut-guides"})
        switches += has(option);
    if (args.size() < 2 || args.size() != 2 + switches) {
        std::fprintf(stderr, "usage: brenvik-bench job %s\n", USAGE);
        return 2;
    }
    const fs::path zip = utf8_to_path(args[0]);
    const int layout = std::stoi(args[1]);
    try {
        SheetOptions options = read_sheet_options(data_dir());
        options.trim_margins = options.trim_margins || has("--trim-margins");
        options.cut_guides = options.cut_guides || has("--cut-guides");
        std::printf("trim_margins=%d cut_guides=%d\n", options.trim_margins, options.cut_guides);
        const auto start = Clock::now();
        const double cpu = cpu_seconds();
        const MergeResult result = run_job(zip, layout, has("--progress"), options);
        const double seconds = seconds_since(start);
        const double job_cpu = cpu_seconds() - cpu;
        std::printf("files=%d new=%d pages=%d sheets=%d seconds=%.3f\n", result.file_count_all,
                    result.file_count_new, result.total_pages_all, result.final_sheets_all, seconds);
        std::printf("out_all=%s\n", path_to_utf8(result.out_pdf_all).c_str());
        if (result.out_pdf_new) std::printf("out_new=%s\n", path_to_utf8(*result.out_pdf_new).c_str());
        std::printf("margins_trimmed=%d", result.margins_trimmed);
        if (result.content_fill) std::printf(" content_fill=%.3f", *result.content_fill);
        std::printf("\nnot_taken=%zu\n", result.not_taken.size());
        for (const std::string& name : result.not_taken) std::printf("not_taken_name=%s\n", name.c_str());
        if (has("--phases")) {
            std::printf("cpu=%.3f\n", job_cpu);
            print_phases(zip, result.nup, options);
        }
        return 0;
    } catch (...) {
        // The words the error window would show, then the original message when it says more.
        const std::string words = failure_text(std::current_exception(), current_language(), args[0]);
        const std::string original = as_job_failure(std::current_exception()).original();
        std::fprintf(stderr, "%s\n", words.c_str());
        if (original != words) std::fprintf(stderr, "%s\n", original.c_str());
        return 1;
    }
}

}  // namespace

BRENVIK_BENCH_COMMAND(job, USAGE, job);

}  // namespace brenvik::bench
