// Opens one window of the program with the fixed content of window_gallery.h and keeps it open until it
// is closed or the process is killed, so that a test can look at it on the screen as a seller sees it.
//
//   window_gallery WINDOW LANG             WINDOW one of GALLERY_WINDOWS, LANG ru or kk; the window's
//                                          language is saved in a fresh home folder first
//   window_gallery text LANG KEY [NAME=VALUE]...
//                                          prints the catalogue's text of KEY in LANG, {url} filled with
//                                          the support chat's address, for the tests of the Windows
//                                          program, whose windows show the same texts
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <wx/frame.h>

#include "foundation/settings.h"
#include "merge/archive_job.h"
#include "merge/job_progress.h"
#include "platform/app_path.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"
#include "ui/choice_window.h"
#include "ui/controls.h"
#include "ui/error_window.h"
#include "ui/language_window.h"
#include "ui/print_preview.h"
#include "ui/progress_window.h"
#include "ui/result_window.h"
#include "ui/window_gallery.h"
#include "ui/wx_dialogs.h"

namespace brenvik::testutil {
namespace {

namespace fs = std::filesystem;

int print_text(int argc, char** argv) {
    TextValues values = {{"url", telegram_url()}};
    for (int i = 4; i < argc; ++i) {
        const std::string pair = argv[i];
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos) {
            std::cerr << "not NAME=VALUE: " << pair << "\n";
            return 2;
        }
        values.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    }
    std::cout << t(argv[3], argv[2], values) << "\n";
    return 0;
}

// Sheets the program wrote five days ago into `folder`, which the cleanup offers to delete.
void write_old_sheets(const fs::path& folder) {
    const auto written = fs::file_time_type::clock::now() - std::chrono::days(5);
    for (const fs::path& name : gallery_old_sheets()) {
        write_file(folder / name, "%PDF-1.4\n");
        fs::last_write_time(folder / name, written);
    }
}

void show(std::string_view window, std::string_view lang, const fs::path& sheets) {
    FakeDialogs desktop;
    if (window == "language") {
        choose_language_window();
    } else if (window == "choice") {
        // As at a start without an archive, for a seller who has turned trimming on: owned by a window
        // that is never shown.
        write_flag(data_dir(), TRIM_MARGINS_FLAG, true);
        auto* root = new wxFrame(nullptr, wxID_ANY, wxString());
        simple_choice(root);
        root->Destroy();
    } else if (window == "progress") {
        JobProgress progress;
        progress.set_total(GALLERY_TOTAL);
        progress.set_done(GALLERY_DONE);
        progress.set_stage(JobStage::merging);
        show_progress_until([] { return false; }, &progress);
    } else if (window == "error_archive" || window == "error_waybills") {
        show_error_window(t("error_pdf_failed", lang), gallery_failure_words(window, lang), GALLERY_LOG,
                          desktop);
    } else if (window == "result_new" || window == "result_none") {
        const ResultServices services{
            desktop, [](wxWindow*) { return std::optional<std::string>(); }, [] {},
            [](wxWindow*, const fs::path&, int) { return PrintOutcome::cancelled; }};
        show_done(gallery_result(window == "result_new"), services);
    } else if (window == "question") {
        // The cleanup as the result window starts it, with its question window.
        write_old_sheets(sheets);
        WxDialogs dialogs;
        clean_old_sheets(sheets, lang, dialogs);
    } else if (window == "preview") {
        // The example archive merged by the program as a seller's run would, then its preview.
        const fs::path zip = sheets / (GALLERY_PREVIEW_ARCHIVE + ".zip");
        fs::copy_file(fs::path(BRENVIK_SOURCE_DIR) / "examples" / "orders.zip", zip);
        const MergeResult result = process_zip(zip, 4);
        show_print_preview(
            nullptr, result.out_pdf_all, result.nup,
            [](wxWindow*, const fs::path&, int) { return PrintOutcome::cancelled; }, desktop);
    }
}

int run(int argc, char** argv) {
    const std::string_view window = argv[1];
    const std::string_view lang = argv[2];
    if (std::find(GALLERY_WINDOWS.begin(), GALLERY_WINDOWS.end(), window) == GALLERY_WINDOWS.end() ||
        std::find(LANGUAGES.begin(), LANGUAGES.end(), lang) == LANGUAGES.end()) {
        std::cerr << "no such window or language: " << window << " " << lang << "\n";
        return 2;
    }
    TempDir home;
    TempDir program;
    TempDir sheets;
    setenv("HOME", home.path().c_str(), 1);
    platform::set_app_dir_for_testing(program.path());
    write_language(data_dir(), lang);
    GuiSession session(argc, argv);
    show(window, lang, sheets.path());
    return 0;
}

}  // namespace
}  // namespace brenvik::testutil

int main(int argc, char** argv) {
    if (argc >= 4 && std::string_view(argv[1]) == "text") return brenvik::testutil::print_text(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: window_gallery WINDOW LANG | window_gallery text LANG KEY [NAME=VALUE]...\n";
        return 2;
    }
    return brenvik::testutil::run(argc, argv);
}
