#include "program/run.h"

#include <chrono>
#include <exception>
#include <future>
#include <iostream>
#include <optional>

#include "common/program_name.h"
#include "common/unicode_text.h"
#include "foundation/app_info.h"
#include "foundation/error_log.h"
#include "foundation/failure_text.h"
#include "foundation/settings.h"
#include "foundation/texts.h"
#include "merge/layouts.h"
#include "platform/command_line.h"
#include "platform/special_folders.h"
#include "platform/utf8_path.h"
#include "program/pdf_library.h"

namespace brenvik {

std::string pdf_library_problem(const fz_alloc_context* alloc) {
    fz_context* ctx = fz_new_context(alloc, nullptr, FZ_STORE_UNLIMITED);
    if (!ctx) return "ERROR: MuPDF could not be started: no memory for its context";
    fz_drop_context(ctx);
    return {};
}

int report_pdf_library_problem(const std::string& problem) {
    std::cout << problem << std::endl;
    try {
        write_error_log(STARTUP_FAILED_TITLE, std::make_exception_ptr(std::runtime_error(problem)));
    } catch (...) {
        // The log's folder may be out of reach; the box is shown all the same.
    }
    std::string lang;
    try {
        lang = current_language();
    } catch (const std::exception&) {
        lang = system_language();
    }
    platform::show_startup_failure(
        std::string(APP_TITLE),
        t("pdf_library_failed", lang, {{"problem", problem}, {"url", telegram_url()}}));
    return EXIT_NO_PDF_LIBRARY;
}

MergeResult RunSteps::archive_job(const std::filesystem::path& zip_path, int nup, JobProgress& progress) {
    return process_zip(zip_path, nup, &progress, saved_sheet_options());
}

SheetOptions saved_sheet_options() {
    try {
        return read_sheet_options(data_dir());
    } catch (const std::exception&) {
        return {};
    }
}

int run_program(const std::vector<std::string>& args, RunSteps& steps) {
    if (!args.empty()) {
        const std::string first = ascii_lower(args[0]);
        if (first == "--install") return steps.install_mode();
        if (first == "--uninstall") return steps.uninstall_mode();
    }
    return run_main(args, steps);
}

int run_main(const std::vector<std::string>& args, RunSteps& steps) {
    steps.first_run_language_prompt();
    steps.workplace_check(current_language());
    if (args.empty()) {
        run_interactive_start(steps);
        return EXIT_OK;
    }
    const int nup = args.size() > 1 ? parse_layout(args[1]) : 1;
    return merge_run(args[0], nup, steps, args.size() > 1 ? layout_as_given(args[1]) : "1") ? EXIT_OK
                                                                                            : EXIT_FAILED;
}

namespace {

// The job runs on a thread of its own, so that the progress window on this one stays drawn and answers
// the system however long the job takes; the record of its progress is filled there and read here. Its
// result or failure comes back unchanged once the window is gone; should the window itself fail, the job
// is still waited for (by the future going) before the failure goes on, while the record still exists.
MergeResult run_job(const std::filesystem::path& zip_path, int nup, RunSteps& steps) {
    JobProgress progress;
    std::future<MergeResult> job = std::async(std::launch::async, [&steps, &progress, zip_path, nup] {
        return steps.archive_job(zip_path, nup, progress);
    });
    steps.show_progress_until(
        [&job] { return job.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, progress);
    return job.get();
}

// What the next start offers first: the last run's layout in the layout choice, its archive's folder in
// the picker. A settings file that cannot be written costs the seller a key press, never the run.
void remember_run(int nup, const std::filesystem::path& archive) {
    try {
        write_last_layout(data_dir(), nup);
        write_last_archive_folder(data_dir(), std::filesystem::absolute(archive).parent_path());
    } catch (...) {
    }
}

bool is_folder(const std::filesystem::path& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace

bool merge_run(const std::string& zip_argument, int nup, RunSteps& steps, const std::string& nup_as_given) {
    try {
        const std::filesystem::path archive = utf8_to_path(zip_argument);
        MergeResult result = run_job(archive, nup, steps);
        remember_run(result.nup, archive);
        steps.show_done(result);
        return true;
    } catch (...) {
        const std::string extra =
            "ZIP: " + zip_argument + "\nNUP: " + (nup_as_given.empty() ? std::to_string(nup) : nup_as_given);
        const std::string lang = current_language();
        steps.show_error_dialog(t("error_pdf_failed", lang),
                                failure_words(std::current_exception(), lang, zip_argument),
                                std::current_exception(), extra);
        return false;
    }
}

std::filesystem::path archive_picker_folder() {
    try {
        if (std::optional<std::filesystem::path> last = read_last_archive_folder(data_dir());
            last && is_folder(*last))
            return *last;
    } catch (const std::exception&) {
        // No settings to read: the downloads, as on a first start.
    }
    try {
        std::filesystem::path downloads = platform::special_folder(platform::SpecialFolder::downloads);
        if (is_folder(downloads)) return downloads;
    } catch (const std::exception&) {
        // No such folder here: the system's choice.
    }
    return {};
}

void run_interactive_start(RunSteps& steps) {
    const std::string lang = current_language();
    std::optional<std::filesystem::path> zip_path = steps.dialogs().choose_file(
        t("choose_zip", lang), t("zip_filter", lang), "*.zip", archive_picker_folder());
    if (!zip_path) return;
    std::optional<int> nup = steps.simple_choice();
    if (!nup) return;
    merge_run(path_to_utf8(*zip_path), *nup, steps);
}

}  // namespace brenvik
