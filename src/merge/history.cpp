#include "merge/history.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "common/csv.h"
#include "common/unicode_text.h"
#include "merge/file_failure.h"
#include "merge/history_datetime.h"
#include "merge/job_progress.h"
#include "merge/layouts.h"
#include "platform/app_path.h"
#include "platform/file_access.h"
#include "platform/file_lock.h"
#include "platform/local_clock.h"
#include "platform/sha256.h"
#include "platform/utf8_path.h"

namespace fs = std::filesystem;

namespace brenvik {

namespace {

constexpr char SEPARATOR = ';';
constexpr std::string_view BOM = "\xEF\xBB\xBF";
const char* const TMP_NAME = "waybill_history.tmp";
const char* const LOCK_NAME = "waybill_history.lock";
// How long a history that another program holds open is waited for before the run gives up.
constexpr std::chrono::milliseconds REPLACE_PATIENCE{2000};

std::function<LocalDateTime()>& clock_override() {
    static std::function<LocalDateTime()> clock;
    return clock;
}

HistoryReader& history_reader() {
    static HistoryReader reader = platform::read_whole_file;
    return reader;
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

using platform::sha256_hex;

// The last component of a Windows or POSIX path given as text; a drive prefix such as C: is dropped.
std::string_view last_component(std::string_view name) {
    std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string_view::npos) return name.substr(slash + 1);
    bool drive = name.size() >= 2 && name[1] == ':' &&
                 ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return drive ? name.substr(2) : name;
}

bool is_header(std::string_view name) {
    std::string folded = casefold(name);
    return folded == "имя pdf" || folded == "file_name" || folded == "filename";
}

bool merge_record(const CsvRecord& record, WaybillHistory& history) {
    if (record.size() < 2) return false;
    std::string_view name = trim_space(record[0]);
    if (is_header(name)) return false;
    std::optional<LocalDateTime> time = parse_history_datetime(record[1]);
    if (name.empty() || !time) return false;
    std::string key(record.size() > 2 ? trim_space(record[2]) : std::string_view{});
    if (key.empty()) key = normalize_waybill_name(name);
    int nup = record.size() > 3 ? history_layout(record[3]) : 0;
    const HistoryEntry* existing = history.find(key);
    if (existing != nullptr && *time <= existing->processed_at) return false;
    history.set(key, HistoryEntry{std::string(last_component(name)), *time, nup});
    return true;
}

// Newest first; at equal times by case-folded name, descending; otherwise in map order.
std::vector<const WaybillHistory::value_type*> sorted_for_file(const WaybillHistory& history) {
    struct Row {
        const WaybillHistory::value_type* item;
        std::string folded;
    };
    std::vector<Row> rows;
    for (const auto& item : history) rows.push_back({&item, casefold(item.second.file_name)});
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        const auto& ta = a.item->second.processed_at;
        const auto& tb = b.item->second.processed_at;
        return ta != tb ? ta > tb : a.folded > b.folded;
    });
    std::vector<const WaybillHistory::value_type*> sorted;
    for (const Row& row : rows) sorted.push_back(row.item);
    return sorted;
}

std::string history_text(const WaybillHistory& history) {
    std::string text(BOM);
    text += format_csv_record({"Имя PDF", "Дата и время обработки", "Признак", "Раскладка"}, SEPARATOR);
    for (const auto* item : sorted_for_file(history)) {
        const HistoryEntry& entry = item->second;
        std::string nup = entry.nup != 0 ? std::to_string(entry.nup) : "";
        text += format_csv_record(
            {entry.file_name, format_history_datetime(entry.processed_at), item->first, nup}, SEPARATOR);
    }
    return text;
}

// Keeps a history file that could not be read beside it under a name of its own, so that the empty
// history saved in its place does not destroy it. Best effort: the load goes on either way.
void set_aside_unreadable(const fs::path& csv) {
    std::string stamp = format_history_datetime(history_now());  // dd.mm.yyyy hh:mm:ss
    std::string compact = stamp.substr(6, 4) + stamp.substr(3, 2) + stamp.substr(0, 2) + "-" +
                          stamp.substr(11, 2) + stamp.substr(14, 2) + stamp.substr(17, 2);
    const fs::path name = csv.parent_path() / ("waybill_history.unreadable-" + compact + ".csv");
    try {
        std::error_code ignored;
        fs::rename(csv, platform::free_name(name, {"-", "", 2}), ignored);
    } catch (const fs::filesystem_error&) {
        // The folder cannot be looked into: the file stays where it is.
    }
}

// A history that another program holds open is intact: it is never set aside as unreadable. The run
// stops instead, so that saving an empty history cannot replace it either.
void fail_if_in_use(const fs::filesystem_error& e, const fs::path& csv) {
    if (platform::file_error_kind(e.code()) == platform::FileErrorKind::in_use) {
        throw JobFailure(FailureKind::file_in_use, {path_to_utf8(csv)}, e.what());
    }
}

// Keeps a second process of the program out while this one reads, changes and replaces the history.
// Nested uses in one thread take the file lock once. Without a usable lock file (a folder that cannot be
// written) the history is used unguarded, as the saving will then fail on its own. While another run
// holds the lock, the job's progress says so.
class HistoryLock {
public:
    explicit HistoryLock(JobProgress* progress = nullptr) {
        if (depth_++ > 0) return;
        JobProgress unwatched;
        JobProgress& report = progress ? *progress : unwatched;
        const JobStage stage = report.stage();
        try {
            lock_ = std::make_unique<platform::FileLock>(platform::app_dir() / LOCK_NAME, [&report] {
                report.set_stage(JobStage::waiting_for_history);
            });
        } catch (const std::exception&) {
            lock_.reset();
        }
        report.set_stage(stage);
    }
    ~HistoryLock() { --depth_; }
    HistoryLock(const HistoryLock&) = delete;
    HistoryLock& operator=(const HistoryLock&) = delete;

private:
    static thread_local int depth_;
    std::unique_ptr<platform::FileLock> lock_;
};

thread_local int HistoryLock::depth_ = 0;

}  // namespace

const HistoryEntry* WaybillHistory::find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &items_[it->second].second;
}

void WaybillHistory::set(const std::string& key, HistoryEntry entry) {
    auto it = index_.find(key);
    if (it != index_.end()) {
        items_[it->second].second = std::move(entry);
        return;
    }
    index_.emplace(key, items_.size());
    items_.emplace_back(key, std::move(entry));
}

std::size_t WaybillHistory::erase_if(
    const std::function<bool(const std::string&, const HistoryEntry&)>& pred) {
    std::size_t before = items_.size();
    std::erase_if(items_, [&](const value_type& item) { return pred(item.first, item.second); });
    index_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].first, i);
    return before - items_.size();
}

LocalDateTime history_now() {
    const auto& clock = clock_override();
    return clock ? clock() : platform::local_clock_now();
}

void set_history_clock_for_testing(std::function<LocalDateTime()> clock) {
    clock_override() = std::move(clock);
}

void set_history_reader_for_testing(HistoryReader reader) {
    history_reader() = reader ? std::move(reader) : HistoryReader(platform::read_whole_file);
}

fs::path history_csv_path() {
    return platform::app_dir() / "waybill_history.csv";
}

std::string normalize_waybill_name(std::string_view file_name) {
    return casefold(nfkc(trim_space(last_component(file_name))));
}

std::string history_key(std::string_view file_name, std::string_view content, int nup) {
    return sha256_hex(normalize_waybill_name(file_name) + ":" + sha256_hex(content) + ":" +
                      std::to_string(nup));
}

std::string key_for_file(const PdfMember& pdf, int nup) {
    return history_key(member_file_name(pdf.name), platform::read_whole_file(pdf.file), nup);
}

bool _merge_history_csv(const fs::path& path, WaybillHistory& history) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        if (ec) throw fs::filesystem_error("cannot read the file", path, ec);
        return false;
    }
    std::string text = history_reader()(path);
    std::string_view body = text;
    if (body.starts_with(BOM)) body.remove_prefix(BOM.size());
    if (!is_valid_utf8(body)) throw std::runtime_error(path_to_utf8(path) + ": the file is not valid UTF-8");
    std::vector<CsvRecord> records = parse_csv(body, SEPARATOR);
    bool changed = false;
    for (const CsvRecord& record : records) changed = merge_record(record, history) || changed;
    return changed;
}

WaybillHistory load_waybill_history(JobProgress* progress) {
    HistoryLock lock(progress);
    fs::path csv = history_csv_path();
    remove_quietly(platform::app_dir() / TMP_NAME);
    WaybillHistory history;
    std::error_code ec;
    bool existed = fs::exists(fs::symlink_status(csv, ec));
    bool changed = false;
    if (existed) {
        try {
            _merge_history_csv(csv, history);
        } catch (const fs::filesystem_error& e) {
            fail_if_in_use(e, csv);
            history = WaybillHistory();
            changed = true;
            set_aside_unreadable(csv);
        } catch (const std::exception&) {
            history = WaybillHistory();
            changed = true;
            set_aside_unreadable(csv);
        }
    }
    LocalDateTime cutoff = history_now() - std::chrono::days{OLD_SHEET_DAYS};
    auto expired = [&](const std::string&, const HistoryEntry& entry) { return entry.processed_at < cutoff; };
    if (history.erase_if(expired) > 0) changed = true;
    if (changed || !existed) save_waybill_history(history);
    return history;
}

void save_waybill_history(const WaybillHistory& history) {
    HistoryLock lock;
    const fs::path csv = history_csv_path();
    try {
        platform::write_file_atomically(csv, platform::app_dir() / TMP_NAME, history_text(history),
                                        REPLACE_PATIENCE);
    } catch (const platform::FileNotReplaced& e) {
        // The temporary file was just written beside it, so the folder takes new files: a history that
        // still refuses to be replaced is held open by another program.
        const platform::FileErrorKind kind = platform::file_error_kind(e.code());
        if (kind == platform::FileErrorKind::access_denied || kind == platform::FileErrorKind::in_use) {
            throw JobFailure(FailureKind::file_in_use, {path_to_utf8(csv)}, e.what());
        }
        throw_if_known(e.code(), csv, e.what());
        throw;
    } catch (const fs::filesystem_error& e) {
        throw_if_known(e.code(), csv, e.what());
        throw;
    }
}

std::vector<std::string> keys_for_files(const std::vector<PdfMember>& pdfs, int nup) {
    std::vector<std::string> keys;
    keys.reserve(pdfs.size());
    for (const PdfMember& pdf : pdfs) keys.push_back(key_for_file(pdf, nup));
    return keys;
}

LocalDateTime record_waybill_keys(const std::vector<PdfMember>& pdfs, const std::vector<std::string>& keys,
                                  int nup, JobProgress* progress) {
    if (keys.size() != pdfs.size()) throw std::invalid_argument("one key per file is needed");
    HistoryLock lock(progress);
    WaybillHistory history = load_waybill_history();
    LocalDateTime now = history_now();
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        history.set(keys[i], HistoryEntry{std::string(member_file_name(pdfs[i].name)), now, nup});
    }
    save_waybill_history(history);
    return now;
}

}  // namespace brenvik
