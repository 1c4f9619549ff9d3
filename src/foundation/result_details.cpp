#include "foundation/result_details.h"

#include <vector>

#include "foundation/app_info.h"
#include "foundation/texts.h"

namespace brenvik {

namespace {

// How many of the names of the files not taken are shown before "and N more".
constexpr std::size_t NOT_TAKEN_SHOWN = 5;

// Below this share of their cells the waybills print small enough that trimming is worth a word: a label
// in the corner of an A4 page fills about a quarter.
constexpr double SMALL_CONTENT_FILL = 0.5;

// Waybills that print small where trimming was off: trimming would make them larger. An unmeasured fill
// says nothing.
bool content_small(const MergeResult& result) {
    return !result.margins_trimmed && result.content_fill && *result.content_fill < SMALL_CONTENT_FILL;
}

}  // namespace

std::string build_details(const MergeResult& result, std::string_view lang) {
    const TextValue new_file =
        result.out_pdf_new ? TextValue(*result.out_pdf_new) : TextValue(t("detail_no_new_file", lang));
    std::vector<std::string> lines = {
        t("detail_version", lang, {{"version", APP_VERSION}}),
        t("detail_file_all", lang, {{"path", result.out_pdf_all}}),
        t("detail_file_new", lang, {{"path", new_file}}),
        t("detail_mode", lang, {{"mode", mode_name(result.nup, lang)}}),
        // Said for every run, so that the seller sees what the check box of the layout choice did.
        t(result.margins_trimmed ? "detail_margins_trimmed" : "detail_margins_kept", lang),
        t("files_taken", lang, {{"count", result.file_count_all}}),
    };
    // Files the seller may have meant as waybills (an unfinished download, a nested archive) are named.
    if (!result.not_taken.empty()) {
        lines.push_back(t("detail_not_taken", lang,
                          {{"count", result.not_taken.size()},
                           {"names", list_names(result.not_taken, lang, NOT_TAKEN_SHOWN, ", ")}}));
    }
    lines.push_back(t("detail_new_count", lang, {{"count", result.file_count_new}}));
    lines.push_back(t("detail_pages", lang, {{"count", result.total_pages_all}}));
    // Sheet counts say nothing new when every page stays a sheet of its own.
    if (result.nup > 1) {
        lines.push_back(t("detail_sheets_all", lang, {{"count", result.final_sheets_all}}));
        if (result.out_pdf_new) {
            lines.push_back(t("detail_sheets_new", lang, {{"count", result.final_sheets_new}}));
        }
    }
    // The hint names the check box as the layout choice window shows it.
    if (content_small(result)) {
        lines.push_back(t("detail_small_content", lang, {{"option", t("sheet_trim_margins", lang)}}));
    }
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

}  // namespace brenvik
