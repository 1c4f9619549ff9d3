/*
 * Finds output sheets in a folder that have gone unchanged for a set number of days and clears
 * them away once the user agrees. clean_old_sheets drives the run: old_sheets builds the list,
 * describe_old_sheets words the question, discard is called path by path, and describe_cleanup
 * words the closing message. The scan passes over what it cannot read, and a file that discard
 * refuses goes into that message with its reason while the run continues.
 */
#include "foundation/old_sheets.h"

#include <algorithm>
#include <system_error>

#include "common/unicode_text.h"
#include "foundation/texts.h"
#include "merge/history.h"
#include "merge/output_names.h"
#include "platform/file_access.h"
#include "platform/local_clock.h"
#include "platform/utf8_path.h"

namespace fs = std::filesystem;

namespace brenvik {
namespace {

// File clocks have their own epoch, so the time goes through the system clock to local time, the
// scale the age limit is counted in. A time that cannot be read gives nothing.
std::optional<SheetTime> modified_local_time(const fs::directory_entry& entry) {
    std::error_code ec;
    fs::file_time_type written = entry.last_write_time(ec);
    if (ec) return std::nullopt;
    auto moment =
        std::chrono::time_point_cast<std::chrono::microseconds>(fs::file_time_type::clock::to_sys(written));
    return platform::to_local_time(moment);
}

}  // namespace

std::vector<fs::path> old_sheets(const fs::path& folder, std::optional<SheetTime> now) {
    const SheetTime edge = now.value_or(platform::local_clock_now()) - std::chrono::days(OLD_SHEET_DAYS);
    std::vector<std::pair<std::string, fs::path>> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A folder that cannot be opened, or an error part way, ends the walk without an exception;
    // the sheets found up to then are still returned.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code kind_ec;
        if (!entry.is_regular_file(kind_ec) || kind_ec) continue;
        fs::path name = entry.path().filename();
        if (!is_output_file_name(name)) continue;
        std::optional<SheetTime> modified = modified_local_time(entry);
        // An unreadable time keeps the file out of the list. With a limit of three days and now at
        // noon on the 10th, edge is noon on the 7th: a sheet changed exactly then stays, one
        // changed a microsecond earlier is listed.
        if (!modified || *modified >= edge) continue;
        found.emplace_back(casefold(path_to_utf8(name)), entry.path());
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<fs::path> result;
    result.reserve(found.size());
    for (auto& item : found) result.push_back(std::move(item.second));
    return result;
}

std::string describe_old_sheets(const std::vector<fs::path>& paths, std::string_view lang,
                                std::size_t limit) {
    std::vector<std::string> names;
    names.reserve(paths.size());
    for (const fs::path& path : paths) names.push_back(path_to_utf8(path.filename()));
    return list_names(names, lang, limit);
}

namespace {

std::string kept_line(const KeptSheet& sheet, std::string_view lang) {
    using platform::FileErrorKind;
    const std::string name = path_to_utf8(sheet.path.filename());
    switch (sheet.why) {
        case FileErrorKind::in_use:
            return t("old_sheets_kept_in_use", lang, {{"name", name}});
        case FileErrorKind::access_denied:
        case FileErrorKind::read_only:
            return t("old_sheets_kept_denied", lang, {{"name", name}});
        default:
            return t("old_sheets_kept_other", lang, {{"name", name}});
    }
}

}  // namespace

std::string describe_cleanup(int discarded, const std::vector<KeptSheet>& kept, std::string_view lang,
                             std::size_t limit) {
    const char* key = platform::discards_to_recycle_bin() ? "old_sheets_discarded" : "old_sheets_deleted";
    std::string text = t(key, lang, {{"count", std::to_string(discarded)}});
    if (kept.empty()) return text;
    std::vector<std::string> lines;
    for (const KeptSheet& sheet : kept) lines.push_back(kept_line(sheet, lang));
    text += "\n\n" + t("old_sheets_kept", lang, {{"names", list_names(lines, lang, limit)}});
    // Looks through the whole of kept, not just the names shown: with six kept files, a limit of
    // five and the sixth in use, the advice still appears.
    const bool held = std::any_of(kept.begin(), kept.end(), [](const KeptSheet& sheet) {
        return sheet.why == platform::FileErrorKind::in_use;
    });
    if (held)
        text += "\n\n" + t("old_sheets_close_and_retry", lang, {{"button", t("clean_old_sheets", lang)}});
    return text;
}

int clean_old_sheets(const fs::path& folder, std::string_view lang, Dialogs& dialogs,
                     const DiscardFile& discard) {
    const std::vector<fs::path> paths = old_sheets(folder);
    if (paths.empty()) {
        dialogs.show_info(t("old_sheets_none", lang));
        return 0;
    }
    if (!dialogs.ask_yes_no(t("old_sheets_confirm", lang, {{"names", describe_old_sheets(paths, lang)}}))) {
        return 0;
    }
    int discarded = 0;
    std::vector<KeptSheet> kept;
    for (const fs::path& path : paths) {
        // Of four paths, two discarded, one already gone and one in use give discarded 2 and one
        // kept entry; the vanished file counts in neither.
        const std::optional<platform::FileErrorKind> why = discard(path);
        if (!why) {
            ++discarded;
        } else if (*why != platform::FileErrorKind::not_found) {
            // A file gone meanwhile (another window cleaned the folder) is no longer there to mention.
            kept.push_back({path, *why});
        }
    }
    dialogs.show_info(describe_cleanup(discarded, kept, lang));
    return discarded;
}

}  // namespace brenvik
