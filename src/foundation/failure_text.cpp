/*
 * Turns a caught exception into the two-part text of an error window. failure_words first picks
 * out the language and print failures, which have text keys of their own, and hands anything else
 * to as_job_failure, which reduces it to a kind, files and a message. The kind is looked up in
 * WORDINGS, and the failure's files or the run's archive fill in the names. When no row fits or a
 * needed name is missing, the original message is shown instead. report_failure joins this to the
 * log and the dialog.
 */
#include "foundation/failure_text.h"

#include <filesystem>
#include <new>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/dialogs.h"
#include "foundation/error_log.h"
#include "foundation/print_failure.h"
#include "foundation/settings.h"
#include "foundation/texts.h"
#include "merge/file_failure.h"
#include "merge/merger.h"
#include "platform/utf8_path.h"

namespace fs = std::filesystem;

namespace brenvik {

namespace {

// How many files a message names before it says "and N more".
constexpr std::size_t NAMES_SHOWN = 5;

// Which files a wording names.
enum class Names {
    // The text has no place for a name, so it can be used whether or not files are known.
    none,
    given,       // the failure's files; without any there are no words for it
    or_archive,  // the failure's files, else the archive of the run
};

// Ties a kind of failure to a text key. `names` decides two things: whether the row may be chosen
// without files, and whether the archive may stand in for them.
struct Wording {
    FailureKind kind;
    std::string_view key;
    Names names;
};

// Searched from the top, so where a kind has two rows the more demanding one must come first. Out
// of memory with a file takes the waybill row; without one that row is passed over and the plain
// row is used. If the two were swapped, the plain row would match in both cases. A kind with no
// row, such as unexpected, falls back to its original message.
constexpr Wording WORDINGS[] = {
    {FailureKind::archive_missing, "zip_not_found", Names::or_archive},
    {FailureKind::not_a_zip_name, "choose_zip", Names::none},
    {FailureKind::archive_unreadable, "failure_archive_unreadable", Names::or_archive},
    {FailureKind::archive_damaged, "failure_archive_damaged", Names::or_archive},
    {FailureKind::member_encrypted, "failure_member_encrypted", Names::or_archive},
    {FailureKind::member_unsupported, "failure_member_unsupported", Names::or_archive},
    {FailureKind::archive_too_large, "failure_archive_too_large", Names::or_archive},
    {FailureKind::no_pdf, "failure_no_pdf", Names::or_archive},
    {FailureKind::waybill_password, "failure_waybill_password", Names::given},
    {FailureKind::waybill_no_pages, "failure_waybill_no_pages", Names::given},
    {FailureKind::waybill_damaged, "failure_waybill_damaged", Names::given},
    {FailureKind::folder_not_writable, "failure_folder_not_writable", Names::or_archive},
    {FailureKind::disk_full, "failure_disk_full", Names::or_archive},
    {FailureKind::path_too_long, "failure_path_too_long", Names::or_archive},
    {FailureKind::file_in_use, "failure_file_in_use", Names::given},
    // Memory that ran out while a waybill was read names it; elsewhere (unpacking, saving) none.
    {FailureKind::out_of_memory, "failure_out_of_memory_waybill", Names::given},
    {FailureKind::out_of_memory, "failure_out_of_memory", Names::none},
    {FailureKind::output_check_failed, "failure_output_check_failed", Names::given},
};

std::string_view print_failure_key(PrintFailureKind kind) {
    switch (kind) {
        case PrintFailureKind::no_printer:
            return "failure_print_no_printer";
        case PrintFailureKind::printer_error:
            return "failure_print_error";
        case PrintFailureKind::file_unreadable:
            return "failure_print_unreadable";
    }
    // Reached only for a value outside the cases above; it gets the general printing text.
    return "failure_print_error";
}

// The first wording of the kind that can be said: one that names the failure's files only when it has some.
const Wording* wording_of(FailureKind kind, bool has_files) {
    for (const Wording& wording : WORDINGS) {
        // A `given` row is passed over when there are no files, so file_in_use without a file
        // finds nothing and returns null. An `or_archive` row is still returned then, and worded()
        // checks whether an archive name is there to fill it.
        if (wording.kind == kind && (has_files || wording.names != Names::given)) return &wording;
    }
    return nullptr;
}

JobFailure from_system_error(const std::error_code& code, const fs::path& file, const std::string& original) {
    // Empty when the code matches no known kind; the failure then counts as unexpected but keeps
    // its message.
    const std::optional<FailureKind> kind = failure_kind_of(code);
    std::vector<std::string> files;
    // An empty path is left out, so that the file list is truly empty and the archive can take its
    // place in the words.
    if (!file.empty()) files.push_back(path_to_utf8(file));
    return JobFailure(kind.value_or(FailureKind::unexpected), std::move(files), original);
}

// Words stored as "what happened", a blank line, then the advice.
FailureWords words_of(std::string_view key, std::string_view lang, const TextValues& values) {
    auto [what, advice] = t_parts(key, lang, values);
    return {std::move(what), std::move(advice)};
}

// The words for a failure that has them; nothing when it names no file where its words need one.
std::optional<FailureWords> worded(const JobFailure& failure, std::string_view lang,
                                   std::string_view archive) {
    const Wording* wording = wording_of(failure.kind(), !failure.files().empty());
    if (wording == nullptr) return std::nullopt;
    std::vector<std::string> names = failure.files();
    // The archive is used only when the failure names nothing itself; a file that is known is the
    // more exact answer.
    if (names.empty() && wording->names == Names::or_archive && !archive.empty()) names.emplace_back(archive);
    // For example, disk_full with no files and no archive stops here, so the user gets the
    // original message instead of a text with a blank where the name belongs.
    if (names.empty() && wording->names != Names::none) return std::nullopt;
    const std::string first = names.empty() ? std::string() : names.front();
    // Both values are passed whichever text was chosen: zip_not_found uses {path}, the first name
    // alone, while the failure texts that list files use {files}.
    return words_of(wording->key, lang, {{"files", list_names(names, lang, NAMES_SHOWN)}, {"path", first}});
}

}  // namespace

// Rethrows the exception to sort it by type, so `failure` must not be null. The first handler that
// matches wins, which makes their order matter: filesystem_error derives from system_error and has
// to come before it or its path would be lost, and std::exception has to come after the types
// derived from it.
JobFailure as_job_failure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const JobFailure& e) {
        return e;
    } catch (const fs::filesystem_error& e) {
        // Only the first path is kept; an operation on two files names just that one.
        return from_system_error(e.code(), e.path1(), e.what());
    } catch (const std::system_error& e) {
        return from_system_error(e.code(), {}, e.what());
    } catch (const std::bad_alloc& e) {
        return JobFailure(FailureKind::out_of_memory, {}, e.what());
    } catch (const PdfError& e) {
        // Running out of memory inside the PDF library gets the same kind as std::bad_alloc, and
        // so the same words.
        return JobFailure(e.out_of_memory() ? FailureKind::out_of_memory : FailureKind::unexpected, {},
                          e.what());
    } catch (const std::exception& e) {
        return JobFailure(FailureKind::unexpected, {}, e.what());
    } catch (...) {
        // Something thrown that is not a std::exception has no message to take over, so a fixed
        // one stands in.
        return JobFailure(FailureKind::unexpected, {}, "unknown failure");
    }
}

// `failure` must not be null here either. The two types caught by name are dealt with before
// as_job_failure, which has no handler for them and so would not pick their text keys. Any other
// type leaves the try block through the empty handler and is sorted below.
FailureWords failure_words(std::exception_ptr failure, std::string_view lang, std::string_view archive) {
    try {
        std::rethrow_exception(failure);
    } catch (const LanguageNotSaved& e) {
        return words_of("language_not_saved", lang, {{"path", e.settings_file()}});
    } catch (const PrintFailure& e) {
        return words_of(print_failure_key(e.kind()), lang, {{"path", e.file()}});
    } catch (...) {
    }
    const JobFailure job_failure = as_job_failure(failure);
    if (std::optional<FailureWords> words = worded(job_failure, lang, archive)) return *words;
    return {job_failure.what(), {}};
}

std::string failure_text(std::exception_ptr failure, std::string_view lang, std::string_view archive) {
    const FailureWords words = failure_words(failure, lang, archive);
    // Without advice the blank line is left out too, so a bare original message does not end in
    // empty lines.
    return words.advice.empty() ? words.what : words.what + "\n\n" + words.advice;
}

// Must be called inside a catch block, since outside one std::current_exception() is null and
// failure_text cannot take that. The log entry is written before the box is shown. Exceptions
// caught inside write_error_log do not disturb this: once they are handled, the current exception
// is the caller's again. No archive is passed, so a failure that needs a name and has none is
// shown by its original message.
void report_failure(std::string_view log_title, Dialogs& dialogs) {
    write_error_log(log_title, std::current_exception());
    dialogs.show_error(failure_text(std::current_exception(), current_language()));
}

}  // namespace brenvik
