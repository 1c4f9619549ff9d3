#include "merge/archive_job.h"

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include "common/unicode_text.h"
#include "merge/history.h"
#include "merge/job_failure.h"
#include "merge/job_progress.h"
#include "merge/merger.h"
#include "merge/output_names.h"
#include "merge/printed_area.h"
#include "merge/zip_extract.h"
#include "platform/file_access.h"
#include "platform/scratch_folder.h"
#include "platform/sha256.h"
#include "platform/utf8_path.h"

namespace fs = std::filesystem;

namespace brenvik {

namespace {

bool has_extension(const fs::path& path, std::string_view lower_ext) {
    return ascii_lower(path_to_utf8(path.extension())) == lower_ext;
}

bool is_supported(int nup) {
    return std::find(SUPPORTED_NUP.begin(), SUPPORTED_NUP.end(), nup) != SUPPORTED_NUP.end();
}

// Output files written so far; deleted again unless the job reaches its end.
class CreatedOutputs {
public:
    ~CreatedOutputs() {
        for (const auto& file : files_) {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    }

    void add(const fs::path& file) { files_.push_back(file); }
    void keep() { files_.clear(); }

private:
    std::vector<fs::path> files_;
};

// The waybills kept so far, by normalised name. A name's content hashes are taken only once a
// second waybill of that name comes, so an archive of distinct names is not read for them.
class KeptWaybills {
public:
    // True when a waybill kept under `name` has the content of `file`; otherwise `file` is kept.
    bool is_copy(const std::string& name, const fs::path& file) {
        auto [place, first] = kept_.try_emplace(name);
        Group& group = place->second;
        if (first) {
            group.unhashed = file;
            return false;
        }
        if (!group.unhashed.empty()) {
            group.hashes.insert(content_hash(group.unhashed));
            group.unhashed.clear();
        }
        return !group.hashes.insert(content_hash(file)).second;
    }

private:
    struct Group {
        fs::path unhashed;  // the only waybill of the name so far
        std::set<std::string> hashes;
    };

    static std::string content_hash(const fs::path& file) {
        return platform::sha256_hex(platform::read_whole_file(file));
    }

    std::map<std::string, Group> kept_;
};

struct Waybill {
    PdfMember pdf;
    std::string sort_key;
};

MergeFunction& merge_override() {
    static MergeFunction merge;
    return merge;
}

MergeOutcome merge_files(const std::vector<PdfMember>& pdfs, const fs::path& output, int nup,
                         JobProgress* progress, const SheetOptions& options) {
    const MergeFunction& merge = merge_override();
    const std::vector<fs::path> files = files_of(pdfs);
    return merge ? merge(files, output, nup)
                 : merge_selected(files, output, nup, names_of(pdfs), progress, options);
}

// The waybills, in their order, whose key for the layout is not in the history, and their pages.
std::vector<PdfMember> new_waybills(const std::vector<PdfMember>& pdfs, const std::vector<std::string>& keys,
                                    const WaybillHistory& history, const std::vector<int>& pages,
                                    int& new_pages) {
    std::vector<PdfMember> fresh;
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        if (history.contains(keys[i])) continue;
        fresh.push_back(pdfs[i]);
        new_pages += pages[i];
    }
    return fresh;
}

// A missing archive, also one whose name is too long to exist, one whose path is longer than the system
// allows, and one whose folder cannot be read.
void check_archive(const fs::path& zip_path) {
    const std::string name = path_to_utf8(zip_path);
    // Where the system refuses long paths such an archive looks missing: say what is wrong with it.
    if (platform::beyond_path_limit(zip_path)) {
        throw JobFailure(FailureKind::path_too_long, {name}, "the path is longer than the system allows");
    }
    std::error_code ec;
    const fs::file_status status = fs::status(zip_path, ec);
    if (fs::exists(status)) {
        if (has_extension(zip_path, ".zip")) return;
        throw JobFailure(FailureKind::not_a_zip_name, {name}, "not a .zip file name");
    }
    if (status.type() == fs::file_type::not_found || ec == std::errc::filename_too_long) {
        throw JobFailure(FailureKind::archive_missing, {name}, ec ? ec.message() : "no such file");
    }
    throw JobFailure(FailureKind::archive_unreadable, {name},
                     fs::filesystem_error("status", zip_path, ec).what());
}

MergeResult make_result(const fs::path& out_all, const std::optional<fs::path>& out_new, int files,
                        int new_files, MergeOutcome all, MergeOutcome news, int nup,
                        std::vector<std::string> not_taken) {
    MergeResult result;
    result.out_pdf_all = out_all;
    result.out_pdf_new = out_new;
    result.file_count_all = files;
    result.file_count_new = new_files;
    result.total_pages_all = all.pages;
    result.total_pages_new = news.pages;
    result.final_sheets_all = all.sheets;
    result.final_sheets_new = news.sheets;
    result.nup = nup;
    result.not_taken = std::move(not_taken);
    return result;
}

}  // namespace

void set_merge_for_testing(MergeFunction merge) {
    merge_override() = std::move(merge);
}

fs::path reserve_output_path(const fs::path& zip_path, int nup, bool new_only) {
    return platform::reserve_free_name(zip_path.parent_path() /
                                       output_file_name(zip_path.stem(), nup, new_only));
}

ArchiveContents extract_pdfs(const fs::path& zip_path, const fs::path& temp_dir) {
    ArchiveContents contents = extract_zip(zip_path, temp_dir);
    KeptWaybills kept;
    std::vector<Waybill> waybills;
    for (PdfMember& pdf : contents.pdfs) {
        const std::string_view file_name = member_file_name(pdf.name);
        if (kept.is_copy(normalize_waybill_name(file_name), pdf.file)) continue;
        std::string sort_key = casefold(file_name);
        waybills.push_back({std::move(pdf), std::move(sort_key)});
    }
    // Byte order of UTF-8 is code point order, and std::string compares bytes as unsigned.
    std::stable_sort(waybills.begin(), waybills.end(),
                     [](const Waybill& a, const Waybill& b) { return a.sort_key < b.sort_key; });

    contents.pdfs.clear();
    for (auto& w : waybills) contents.pdfs.push_back(std::move(w.pdf));
    return contents;
}

MergeResult process_zip(const fs::path& zip_path, int nup, JobProgress* progress,
                        const SheetOptions& options) {
    JobProgress unwatched;
    JobProgress& report = progress ? *progress : unwatched;
    if (!is_supported(nup)) nup = 1;
    check_archive(zip_path);

    // Taken at once: a second run of the same archive and layout (a double click on the menu) writes a
    // file of its own instead of replacing this one.
    CreatedOutputs created;
    const fs::path out_all = reserve_output_path(zip_path, nup, false);
    created.add(out_all);
    platform::ScratchFolder scratch;
    ArchiveContents contents = extract_pdfs(zip_path, scratch.path());
    const std::vector<PdfMember>& pdfs = contents.pdfs;
    if (pdfs.empty()) throw JobFailure(FailureKind::no_pdf, {}, std::string(NO_PDF_IN_ZIP));
    report.set_total(static_cast<int>(pdfs.size()));
    // Every waybill is read before anything is written, so all the bad ones are named at once.
    const std::vector<int> pages = check_waybills(files_of(pdfs), names_of(pdfs));

    const WaybillHistory history = load_waybill_history(&report);
    report.set_stage(JobStage::merging);
    // Reading every waybill for its key and the merge of all waybills are independent; they run
    // side by side. Should the merge fail, the keys' thread is waited for when `keys` goes.
    std::future<std::vector<std::string>> keys =
        std::async(std::launch::async, keys_for_files, std::cref(pdfs), nup);

    const MergeOutcome all = merge_files(pdfs, out_all, nup, &report, options);
    // Nothing is reported, and no waybill stamped, unless the output holds every page.
    check_merge_output(out_all, all, std::accumulate(pages.begin(), pages.end(), 0), nup);
    const std::vector<std::string> waybill_keys = keys.get();
    int new_pages = 0;
    const std::vector<PdfMember> fresh = new_waybills(pdfs, waybill_keys, history, pages, new_pages);

    std::optional<fs::path> out_new;
    MergeOutcome news;
    if (fresh.size() == pdfs.size()) {
        out_new = out_all;
        news = all;
    } else if (!fresh.empty()) {
        out_new = reserve_output_path(zip_path, nup, true);
        created.add(*out_new);
        // The count stays at every waybill: the new ones were counted in the first merge.
        news = merge_files(fresh, *out_new, nup, nullptr, options);
        check_merge_output(*out_new, news, new_pages, nup);
    }

    // How much of the cells the waybills fill, for a seller who has not trimmed the margins yet; measured on
    // a few waybills, so that the plain rule costs what it always did.
    const std::optional<double> fill =
        options.trim_margins ? std::nullopt : content_fill(files_of(pdfs), nup);

    record_waybill_keys(pdfs, waybill_keys, nup, &report);
    created.keep();

    MergeResult result =
        make_result(out_all, out_new, static_cast<int>(pdfs.size()), static_cast<int>(fresh.size()), all,
                    news, nup, std::move(contents.not_taken));
    result.margins_trimmed = options.trim_margins;
    result.content_fill = fill;
    return result;
}

}  // namespace brenvik
