#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "merge/pdf_member.h"

namespace brenvik {

class JobProgress;

// Entries of the history and output sheets older than this are dropped.
inline constexpr int OLD_SHEET_DAYS = 3;

// A local wall-clock time without a zone.
using LocalDateTime = std::chrono::local_time<std::chrono::microseconds>;

struct HistoryEntry {
    std::string file_name;
    LocalDateTime processed_at{};
    int nup = 0;

    bool operator==(const HistoryEntry&) const = default;
};

// Map from key to entry that remembers the order in which keys were first inserted.
class WaybillHistory {
public:
    using value_type = std::pair<std::string, HistoryEntry>;
    using const_iterator = std::vector<value_type>::const_iterator;

    bool contains(std::string_view key) const { return index_.find(key) != index_.end(); }
    const HistoryEntry* find(std::string_view key) const;
    // A new key goes last; replacing the entry of a known key keeps the key's place.
    void set(const std::string& key, HistoryEntry entry);
    // Removes every entry for which pred(key, entry) holds; returns how many went.
    std::size_t erase_if(const std::function<bool(const std::string&, const HistoryEntry&)>& pred);

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

private:
    std::vector<value_type> items_;
    std::map<std::string, std::size_t, std::less<>> index_;
};

// waybill_history.csv in the program folder.
std::filesystem::path history_csv_path();

// Last path component, trimmed, NFKC-normalised and case-folded.
std::string normalize_waybill_name(std::string_view file_name);

// SHA-256 (64 lowercase hex digits) of "<normalised name>:<sha256 of content>:<nup>".
std::string history_key(std::string_view file_name, std::string_view content, int nup);

// history_key of the waybill's name in the archive and its file's whole content; throws when the file
// cannot be read.
std::string key_for_file(const PdfMember& pdf, int nup);

// Reads the time forms the history file has used; nothing when the value is not one of them.
std::optional<LocalDateTime> parse_history_datetime(std::string_view value);

// Reads the file at path into history. True when an entry was added or replaced; false when nothing
// changed or no file exists. Throws when the file cannot be read, is not UTF-8 or not CSV; history
// is then left as it was.
bool _merge_history_csv(const std::filesystem::path& path, WaybillHistory& history);

// The history without expired entries; rewrites the file when it was missing, unreadable or had expired
// entries. An unreadable file is first kept as waybill_history.unreadable-YYYYMMDD-HHMMSS.csv.
// While another run of the program holds the history, `progress` (when given) is at waiting_for_history.
WaybillHistory load_waybill_history(JobProgress* progress = nullptr);

// Writes the whole history through waybill_history.tmp, replacing the file in one step.
void save_waybill_history(const WaybillHistory& history);

// key_for_file of each waybill, in their order.
std::vector<std::string> keys_for_files(const std::vector<PdfMember>& pdfs, int nup);

// Stamps the waybills in the history, under their file names in the archive, with one current time
// for layout nup and returns that time. keys[i] is key_for_file(pdfs[i], nup); a count of keys that
// differs from the waybills' throws std::invalid_argument before the history is touched. Waits for the
// history as load_waybill_history.
LocalDateTime record_waybill_keys(const std::vector<PdfMember>& pdfs, const std::vector<std::string>& keys,
                                  int nup, JobProgress* progress = nullptr);

// The current local time as the history sees it. Tests may replace the clock; an empty one restores it.
LocalDateTime history_now();
void set_history_clock_for_testing(std::function<LocalDateTime()> clock);

// Reads the whole history file (platform::read_whole_file). Tests may replace the reader, to make the
// read fail the way another program's hold on the file makes it fail; an empty one restores it.
using HistoryReader = std::function<std::string(const std::filesystem::path&)>;
void set_history_reader_for_testing(HistoryReader reader);

}  // namespace brenvik
