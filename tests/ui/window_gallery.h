#pragma once
// What the window gallery (window_gallery.cpp) shows: one window of the program with fixed, realistic
// content, and every text that window has to show, taken from the texts catalogue and that content. The
// gallery and the test that reads its windows back from the screen (window_text_test.cpp) share it.

#include <array>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_name.h"
#include "foundation/app_info.h"
#include "foundation/failure_text.h"
#include "foundation/old_sheets.h"
#include "foundation/result_details.h"
#include "foundation/texts.h"
#include "merge/archive_job.h"
#include "merge/job_failure.h"
#include "merge/output_names.h"

namespace brenvik::testutil {

// The windows the gallery opens, by the name it is given on its command line.
inline constexpr std::array<std::string_view, 9> GALLERY_WINDOWS = {
    "language",        // the language window of the first start
    "choice",          // the layout choice window of a start without an archive
    "progress",        // the "please wait" window while the job runs
    "error_archive",   // the error window for a damaged archive deep below folders with long names
    "error_waybills",  // the error window for eight damaged waybills
    "result_new",      // the result window of a run with new waybills
    "result_none",     // the result window of a run without new waybills
    "question",        // the question of the old sheets cleanup, from the result window
    "preview",         // the print preview of examples/orders.zip merged in layout 4
};

// Where the seller keeps the archive: three folders deep, with Cyrillic letters and blanks.
inline const std::filesystem::path GALLERY_FOLDER =
    "/home/айгерим/Документы/Заказы Kaspi за декабрь/Склад Алматы";
inline const std::filesystem::path GALLERY_ARCHIVE = GALLERY_FOLDER / "накладные_16.12.zip";
// The error log as a program folder in the seller's home names it.
inline const std::filesystem::path GALLERY_LOG = "/home/айгерим/Brenvik/logs/error.log";

// The failure each error window reports, as the archive job raises it.
inline JobFailure gallery_failure(std::string_view window) {
    if (window == "error_archive") {
        return JobFailure(FailureKind::archive_damaged, {GALLERY_ARCHIVE.string()},
                          "Zip archive inconsistent");
    }
    std::vector<std::string> waybills;
    for (const char* number : {"548213907", "548213911", "548214026", "548214117", "548214230", "548214398",
                               "548214402", "548214555"}) {
        waybills.push_back(std::string("Накладная_") + number + ".pdf");
    }
    return JobFailure(FailureKind::waybill_damaged, waybills, "cannot find startxref");
}

inline FailureWords gallery_failure_words(std::string_view window, std::string_view lang) {
    return failure_words(std::make_exception_ptr(gallery_failure(window)), lang, GALLERY_ARCHIVE.string());
}

// The progress window's record: part of a large archive merged.
inline constexpr int GALLERY_DONE = 1234;
inline constexpr int GALLERY_TOTAL = 2000;

// A run of 46 waybills in layout 4: 14 of them new, or none. The run with new waybills had margins kept on
// labels that fill a third of their cells, so its details end in the hint to trim them; the other had
// them trimmed.
inline MergeResult gallery_result(bool with_new) {
    MergeResult result;
    result.nup = 4;
    result.margins_trimmed = !with_new;
    if (with_new) result.content_fill = 0.31;
    result.out_pdf_all = GALLERY_FOLDER / output_file_name("накладные_16.12", 4, false);
    result.file_count_all = 46;
    result.total_pages_all = 46;
    result.final_sheets_all = 12;
    if (with_new) {
        result.out_pdf_new = GALLERY_FOLDER / output_file_name("накладные_16.12", 4, true);
        result.file_count_new = 14;
        result.total_pages_new = 14;
        result.final_sheets_new = 4;
    }
    return result;
}

// Old sheets in a folder of the seller, already in the order the cleanup names them.
inline std::vector<std::filesystem::path> gallery_old_sheets() {
    std::vector<std::filesystem::path> names;
    for (int day = 1; day <= 7; ++day) {
        names.push_back(output_file_name("накладные_0" + std::to_string(day) + ".12", 4, false));
    }
    return names;
}

// The print preview's archive as the seller saved it, and the sheets its six waybills fill in layout 4.
inline const std::string GALLERY_PREVIEW_ARCHIVE = "накладные_16.12";
inline constexpr int GALLERY_PREVIEW_SHEETS = 2;

// The title of the window's frame, by which it is found on the screen.
inline std::string gallery_title(std::string_view window, std::string_view lang) {
    if (window == "progress") return t("merging_title", lang);
    if (window == "preview") {
        return t("print_title", lang, {{"name", output_file_name(GALLERY_PREVIEW_ARCHIVE, 4, false)}});
    }
    return std::string(APP_TITLE);
}

// Every text the window shows, each as one piece; the window may break a piece into lines.
inline std::vector<std::string> gallery_texts(std::string_view window, std::string_view lang) {
    if (window == "language") {
        // The prompt in Russian whatever the language, each button in its own language.
        return {t("choose_language", "ru"), t("language_ru", "ru"), t("language_kk", "kk")};
    }
    if (window == "choice") {
        // The question, the layouts and the sheet options' boxes.
        std::vector<std::string> texts = {t("choose_mode", lang)};
        for (const int nup : {1, 4, 6, 9}) texts.push_back(mode_name(nup, lang));
        texts.push_back(t("sheet_trim_margins", lang));
        texts.push_back(t("sheet_cut_guides", lang));
        return texts;
    }
    if (window == "progress") {
        return {t("merging_title", lang), t("merging_hint", lang),
                t("merging_count", lang,
                  {{"done", std::to_string(GALLERY_DONE)}, {"total", std::to_string(GALLERY_TOTAL)}})};
    }
    if (window == "error_archive" || window == "error_waybills") {
        const FailureWords words = gallery_failure_words(window, lang);
        return {t("error_pdf_failed", lang),
                words.what,
                words.advice,
                t("error_log_saved", lang),
                GALLERY_LOG.string(),
                t("error_send_log", lang, {{"url", telegram_url()}}),
                t("error_open_log_folder", lang),
                "OK"};
    }
    if (window == "result_new" || window == "result_none") {
        const bool with_new = window == "result_new";
        std::vector<std::string> texts = {t(with_new ? "done_title" : "done_title_nothing_new", lang),
                                          t(with_new ? "done_hint" : "done_hint_nothing_new", lang),
                                          build_details(gallery_result(window == "result_new"), lang),
                                          t("telegram_line", lang, {{"url", telegram_url()}})};
        for (const char* key : {"btn_open_all", "btn_open_new", "btn_print", "btn_open_folder",
                                "clean_old_sheets", "open_help", "change_language", "btn_close"}) {
            texts.push_back(t(key, lang));
        }
        return texts;
    }
    if (window == "question") {
        return {t("old_sheets_confirm", lang, {{"names", describe_old_sheets(gallery_old_sheets(), lang)}}),
                t("answer_yes", lang), t("answer_no", lang)};
    }
    if (window == "preview") {
        return {t("print_sheet_of", lang, {{"number", 1}, {"total", GALLERY_PREVIEW_SHEETS}}),
                t("print_previous", lang),
                t("print_next", lang),
                t("print_zoom_out", lang),
                t("print_zoom_in", lang),
                t("print_zoom_fit", lang),
                t("print_start", lang),
                t("btn_close", lang)};
    }
    throw std::invalid_argument("no such window in the gallery: " + std::string(window));
}

// The text of gallery_texts that scrolls inside the window on a screen too small for all of it; empty
// for a window that has none.
inline std::string gallery_scrolling_text(std::string_view window, std::string_view lang) {
    if (window == "result_new" || window == "result_none")
        return build_details(gallery_result(window == "result_new"), lang);
    return {};
}

}  // namespace brenvik::testutil
