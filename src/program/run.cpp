#include "program/run.h"

#include <mupdf/fitz.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <future>
#include <optional>
#include <utility>

#include "common/unicode_text.h"
#include "foundation/failure_text.h"
#include "foundation/settings.h"
#include "foundation/texts.h"
#include "platform/utf8_path.h"

namespace brenvik {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::string pdf_library_problem() {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    if (!ctx) return "ERROR: MuPDF could not be started: no memory for its context";
    fz_drop_context(ctx);
    return {};
}

namespace {

// The decimal integer in `text` (blanks around it, a sign before it), as its sign and digits; nothing
// when the text is no such integer.
std::optional<std::pair<bool, std::string_view>> read_integer(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return std::pair{negative, text};
}

}  // namespace

int parse_layout(std::string_view text) {
    const auto number = read_integer(text);
    if (!number) return 1;
    const auto [negative, digits] = *number;
    long long value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Any integer that is no layout becomes layout 1 in the job; keep huge ones out of int's range there too.
    if (ec != std::errc() || end != digits.data() + digits.size() || value > 1'000'000) return 1;
    return static_cast<int>(negative ? -value : value);
}

std::string layout_as_given(std::string_view text) {
    const auto number = read_integer(text);
    if (!number) return "1";
    auto [negative, digits] = *number;
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return (negative && digits != "0" ? "-" : "") + std::string(digits);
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
// the system however long the job takes. Its result or failure comes back unchanged once the window is
// gone; should the window itself fail, the job is still waited for before the failure goes on.
MergeResult run_job(const std::filesystem::path& zip_path, int nup, RunSteps& steps) {
    std::future<MergeResult> job =
        std::async(std::launch::async, [&steps, zip_path, nup] { return steps.archive_job(zip_path, nup); });
    steps.show_progress_until(
        [&job] { return job.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return job.get();
}

}  // namespace

bool merge_run(const std::string& zip_argument, int nup, RunSteps& steps, const std::string& nup_as_given) {
    try {
        MergeResult result = run_job(utf8_to_path(zip_argument), nup, steps);
        steps.show_done(result);
        return true;
    } catch (...) {
        const std::string extra =
            "ZIP: " + zip_argument + "\nNUP: " + (nup_as_given.empty() ? std::to_string(nup) : nup_as_given);
        const std::string lang = current_language();
        steps.show_error_dialog(t("error_pdf_failed", lang),
                                failure_text(std::current_exception(), lang, zip_argument),
                                std::current_exception(), extra);
        return false;
    }
}

void run_interactive_start(RunSteps& steps) {
    std::optional<std::filesystem::path> zip_path =
        steps.dialogs().choose_file(t("choose_zip", current_language()), "ZIP archives", "*.zip");
    if (!zip_path) return;
    std::optional<int> nup = steps.simple_choice();
    if (!nup) return;
    merge_run(path_to_utf8(*zip_path), *nup, steps);
}

}  // namespace brenvik
