#include "merge/zip_extract.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "common/unicode_text.h"
#include "merge/job_failure.h"
#include "merge/zip_file_source.h"
#include "merge/zip_layout.h"
#include "platform/file_access.h"
#include "platform/utf8_path.h"

namespace fs = std::filesystem;

namespace brenvik {

namespace {

// ---- Member names ----------------------------------------------------------------------------

// Whether a file name ends in the lower-case `suffix`, in any case, after at least one other character.
bool has_suffix(std::string_view file_name, std::string_view suffix) {
    return file_name.size() > suffix.size() &&
           ascii_lower(file_name.substr(file_name.size() - suffix.size())) == suffix;
}

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string ascii_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Windows opens a device instead of a file for these names, with any extension and in any case;
// blanks before the extension do not help. COM and LPT take a digit or a superscript 1, 2 or 3.
bool is_device_name(std::string_view base) {
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    const std::string upper = ascii_upper(base);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
        upper == "CONOUT$") {
        return true;
    }
    if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0))
        return false;
    const std::string_view number = std::string_view(upper).substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

// Windows cannot store control characters and :<>|"?* in a name, nor trailing dots and blanks, and
// a device name before the first dot is no file at all.
std::string windows_safe_part(std::string part) {
    for (char& c : part) {
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view(":<>|\"?*").find(c) != std::string_view::npos)
            c = '_';
    }
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    const std::size_t dot = part.find('.');
    const std::string_view base = std::string_view(part).substr(0, dot);
    if (is_device_name(base)) {
        std::size_t end = base.size();
        while (part[end - 1] == ' ') --end;
        part.insert(end, "_");
    }
    return part;
}

// ---- Failures --------------------------------------------------------------------------------

std::string error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

FailureKind kind_of(int code) {
    switch (code) {
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_TELL:
        case ZIP_ER_NOENT:
            return FailureKind::archive_unreadable;
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
        case ZIP_ER_ENCRNOTSUPP:
            return FailureKind::member_encrypted;
        case ZIP_ER_COMPNOTSUPP:
            return FailureKind::member_unsupported;
        case ZIP_ER_MEMORY:
            return FailureKind::out_of_memory;
        default:
            return FailureKind::archive_damaged;
    }
}

// Where a failure happened: the archive, and the member when one was being read.
struct Place {
    const fs::path& archive;
    const std::string* member = nullptr;
};

// A failure of one member names the member; every other failure names the archive.
JobFailure failure(FailureKind kind, const Place& place, std::string original) {
    if (kind == FailureKind::out_of_memory) return JobFailure(kind, {}, std::move(original));
    const bool about_member = kind == FailureKind::member_encrypted ||
                              kind == FailureKind::member_unsupported || kind == FailureKind::archive_damaged;
    std::string file = about_member && place.member ? *place.member : path_to_utf8(place.archive);
    return JobFailure(kind, {std::move(file)}, std::move(original));
}

JobFailure reader_failure(int code, const Place& place, std::string original) {
    return failure(kind_of(code), place, std::move(original));
}

JobFailure reader_failure(zip_error_t* error, const Place& place) {
    return reader_failure(zip_error_code_zip(error), place, zip_error_strerror(error));
}

// ---- libzip handles --------------------------------------------------------------------------

struct ArchiveCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct MemberCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Member = std::unique_ptr<zip_file_t, MemberCloser>;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

Archive open_archive(const fs::path& zip_path) {
    // The reader takes a folder for a damaged archive.
    if (std::error_code ignored; fs::is_directory(zip_path, ignored)) {
        throw failure(FailureKind::archive_unreadable, Place{zip_path},
                      std::make_error_code(std::errc::is_a_directory).message());
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = open_zip_file_source(zip_path, &error);
    zip_t* za = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!za) {
        if (source) zip_source_free(source);
        JobFailure reason = reader_failure(&error, Place{zip_path});
        zip_error_fini(&error);
        throw reason;
    }
    zip_error_fini(&error);
    return Archive(za);
}

// ---- The directory and the limits ------------------------------------------------------------

struct Entry {
    zip_uint64_t index = 0;
    std::string name;      // as the user sees it
    std::string confined;  // the parts that stay inside the folder, joined with "/"
    bool is_folder = false;
    bool is_pdf = false;      // a waybill: what is_pdf_name takes, and no link or Mac resource file
    bool is_archive = false;  // a ZIP archive inside the archive, by the same rule
    std::uint64_t size = 0;   // unpacked, as declared
    std::uint64_t compressed_size = 0;
};

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// The most that `compressed` bytes may unpack to.
std::uint64_t ratio_cap(const UnpackLimits& limits, std::uint64_t compressed) {
    return saturating_add(saturating_multiply(compressed, limits.max_ratio), limits.ratio_allowance);
}

// The member's name as UTF-8. The reader gives the stored bytes unchanged for a name it knows to be
// UTF-8 (flagged, or from a Unicode Path field) and as code page 437 otherwise; but writers leave the
// flag out, Info-ZIP on UTF-8 systems and Windows itself, which stores code page 866 on Russian and
// Kazakh systems.
std::string member_name(zip_t* za, zip_uint64_t index, const Place& place) {
    const char* raw = zip_get_name(za, index, ZIP_FL_ENC_RAW);
    const char* strict = raw ? zip_get_name(za, index, ZIP_FL_ENC_STRICT) : nullptr;
    if (!strict) throw reader_failure(zip_get_error(za), place);
    if (std::strcmp(raw, strict) == 0 || is_valid_utf8(raw)) return raw;
    return cp866_to_utf8(raw);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += '/';
        text += part;
    }
    return text;
}

// What macOS adds to an archive beside each file: its resource fork and Finder data, in an
// AppleDouble file "._<name>", which Finder's Compress puts under "__MACOSX/".
bool is_mac_resource(const std::vector<std::string>& parts) {
    return parts.front() == "__MACOSX" || parts.back().starts_with("._");
}

// A symbolic link stored by a Unix writer: its data is the path it points at, never a waybill.
bool is_link(zip_t* za, zip_uint64_t index, const Place& place) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) != 0)
        throw reader_failure(zip_get_error(za), place);
    constexpr zip_uint32_t FILE_TYPE = 0170000;
    constexpr zip_uint32_t LINK = 0120000;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & FILE_TYPE) == LINK;
}

Entry read_entry(zip_t* za, zip_uint64_t index, const Place& place, const UnpackLimits& limits) {
    Entry entry;
    entry.index = index;
    entry.name = member_name(za, index, place);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(za, index, 0, &stat) != 0) throw reader_failure(zip_get_error(za), place);
    const std::vector<std::string> parts = confined_member_parts(entry.name);
    if (parts.size() > MAX_NAME_PARTS) {
        throw failure(FailureKind::archive_damaged, place,
                      "a member's name has " + std::to_string(parts.size()) + " parts, more than " +
                          std::to_string(MAX_NAME_PARTS));
    }
    entry.confined = joined(parts);
    entry.is_folder = !entry.name.empty() && is_separator(entry.name.back());
    const bool plain_file =
        !entry.is_folder && !parts.empty() && !is_mac_resource(parts) && !is_link(za, index, place);
    entry.is_pdf = plain_file && is_pdf_name(parts.back());
    entry.is_archive = plain_file && has_suffix(parts.back(), ".zip");
    entry.compressed_size = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    entry.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : ratio_cap(limits, entry.compressed_size);
    return entry;
}

// What the archive of the run and the archives inside it use up together of the limits: an archive inside
// counts its members and bytes besides its own file, which the outer archive counted already. What the
// archives pass together is the outer archive's failure: it names that one.
struct Budget {
    const fs::path& outer;
    std::uint64_t members = 0;
    std::uint64_t bytes = 0;
    std::uint64_t bytes_cap = 0;  // what the outer archive alone may unpack to
};

std::vector<Entry> read_directory(zip_t* za, const fs::path& zip_path, const UnpackLimits& limits,
                                  Budget& budget) {
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0) throw reader_failure(zip_get_error(za), Place{zip_path});
    budget.members = saturating_add(budget.members, static_cast<std::uint64_t>(count));
    if (budget.members > limits.max_members) {
        const bool nested = budget.members != static_cast<std::uint64_t>(count);
        throw failure(
            FailureKind::archive_too_large, Place{nested ? budget.outer : zip_path},
            std::string(nested ? "with the archives inside, the archive holds " : "the archive holds ") +
                std::to_string(budget.members) + " members, more than " + std::to_string(limits.max_members));
    }
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        entries.push_back(read_entry(za, static_cast<zip_uint64_t>(i), Place{zip_path}, limits));
    }
    return entries;
}

// Refuses an archive whose members would unpack to more than the limits allow. The sizes are the
// declared ones; no member is ever inflated past its declared size.
void check_sizes(const std::vector<Entry>& entries, std::uint64_t archive_size, const fs::path& zip_path,
                 const UnpackLimits& limits, Budget& budget) {
    const std::uint64_t total_cap = std::min(limits.max_total_bytes, ratio_cap(limits, archive_size));
    std::uint64_t total = 0;
    for (const Entry& entry : entries) {
        if (entry.size > ratio_cap(limits, entry.compressed_size)) {
            throw failure(FailureKind::archive_too_large, Place{zip_path},
                          entry.name + " unpacks to " + std::to_string(entry.size) + " bytes from " +
                              std::to_string(entry.compressed_size));
        }
        total = saturating_add(total, entry.size);
    }
    if (total > total_cap) {
        throw failure(FailureKind::archive_too_large, Place{zip_path},
                      "the archive unpacks to " + std::to_string(total) + " bytes, more than " +
                          std::to_string(total_cap));
    }
    budget.bytes = saturating_add(budget.bytes, total);
    if (budget.bytes > budget.bytes_cap) {
        throw failure(FailureKind::archive_too_large, Place{budget.outer},
                      "with the archives inside, the archive unpacks to " + std::to_string(budget.bytes) +
                          " bytes, more than " + std::to_string(budget.bytes_cap));
    }
}

// Whether a directory read from the file lists the same members the reader lists.
bool same_members(zip_t* za, const std::vector<Entry>& entries, const MemberSpans& spans) {
    if (spans.size() != entries.size()) return false;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const char* raw = zip_get_name(za, entries[i].index, ZIP_FL_ENC_RAW);
        if (!raw || (spans[i].raw_name != raw && spans[i].unicode_name != raw) ||
            spans[i].compressed_size != entries[i].compressed_size)
            return false;
    }
    return true;
}

// Refuses members that share compressed data: the way a small archive is made to unpack to a
// multiple of its size.
void check_spans(zip_t* za, const std::vector<Entry>& entries, const fs::path& zip_path,
                 const UnpackLimits& limits) {
    std::ifstream in(zip_path, std::ios::binary);
    if (!in)
        throw failure(FailureKind::archive_unreadable, Place{zip_path},
                      "cannot open the archive for reading");
    const auto spans = find_central_directory(
        in, limits.max_members, [&](const MemberSpans& found) { return same_members(za, entries, found); });
    if (!spans) {
        throw failure(FailureKind::archive_damaged, Place{zip_path},
                      "the members' places in the archive cannot be read");
    }
    if (!spans_are_disjoint(*spans)) {
        throw failure(FailureKind::archive_too_large, Place{zip_path}, "members share each other's data");
    }
}

std::uint64_t archive_size(const fs::path& zip_path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(zip_path, error);
    return error ? 0 : size;
}

// ---- Reading members -------------------------------------------------------------------------

// Reads a member through, handing each piece to `sink`; more data than the member declares is a
// damaged archive, found before that data is kept anywhere.
template <class Sink>
void read_member(zip_t* za, const Entry& entry, const fs::path& zip_path, std::vector<char>& buffer,
                 Sink&& sink) {
    const Place place{zip_path, &entry.name};
    Member member(zip_fopen_index(za, entry.index, 0));
    if (!member) throw reader_failure(zip_get_error(za), place);
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(member.get(), buffer.data(), buffer.size());
        if (n < 0) throw reader_failure(zip_file_get_error(member.get()), place);
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > entry.size) {
            throw failure(
                FailureKind::archive_damaged, place,
                "the member holds more than the " + std::to_string(entry.size) + " bytes it declares");
        }
        sink(buffer.data(), static_cast<std::size_t>(n));
    }
    if (int code = zip_fclose(member.release()); code != 0)
        throw reader_failure(code, place, error_text(code));
}

// A failed file call as the platform file module reports it.
[[noreturn]] void file_failed(const char* what, const fs::path& target) {
    throw fs::filesystem_error(what, target,
                               std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
}

File create_file(const fs::path& target) {
    errno = 0;
    std::FILE* file = platform::create_file(target);
    if (!file) file_failed("cannot create the file", target);
    return File(file);
}

void write_all(std::FILE* out, const char* data, std::size_t size, const fs::path& target) {
    errno = 0;
    if (std::fwrite(data, 1, size, out) != size) file_failed("cannot write the file", target);
}

void close_file(File out, const fs::path& target) {
    errno = 0;
    if (std::fclose(out.release()) != 0) file_failed("cannot write the file", target);
}

// Members declared at most this large are inflated ahead, in memory; larger ones are streamed to
// their file.
constexpr std::uint64_t AHEAD_MEMBER_LIMIT = 16 << 20;
// How far the inflating threads may run ahead of the writer, in members and in bytes held.
constexpr std::size_t AHEAD_MEMBERS = 64;
constexpr std::size_t AHEAD_BYTES_LIMIT = 64 << 20;
// Inflating costs more than writing the files, so two threads inflate while the caller writes.
constexpr std::size_t INFLATING_THREADS = 2;

// Inflates the file members ahead of the caller, who writes them. Each thread takes every
// INFLATING_THREADS-th member on its own handle of the archive; the caller meets each member's
// data or failure in archive order, as a plain loop would. What is held ahead is data actually
// inflated, never more than a member declares, and never a member declared larger than
// AHEAD_MEMBER_LIMIT.
class MemberReader {
public:
    struct Item {
        std::string data;
        bool streamed = false;  // too large to hold: the caller reads it itself
        std::exception_ptr error;
    };

    MemberReader(const fs::path& zip_path, std::vector<const Entry*> members)
        : zip_path_(zip_path), members_(std::move(members)), slots_(members_.size()) {
        for (std::size_t first = 0; first < std::min(INFLATING_THREADS, members_.size()); ++first)
            threads_.emplace_back([this, first] { run(first); });
    }

    ~MemberReader() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    MemberReader(const MemberReader&) = delete;
    MemberReader& operator=(const MemberReader&) = delete;

    // The next member in order; called once for each member given.
    Item next() {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[next_];
        changed_.wait(lock, [&] { return slot.ready; });
        Item item = std::move(slot.item);
        held_ -= item.data.size();
        ++next_;
        changed_.notify_all();
        return item;
    }

private:
    struct Slot {
        Item item;
        bool ready = false;
    };

    void run(std::size_t first) {
        std::size_t position = first;
        try {
            Archive archive = open_archive(zip_path_);
            std::vector<char> buffer(1 << 16);
            for (; position < members_.size(); position += INFLATING_THREADS) {
                if (!wait_for_room(position)) return;
                Item item = read_item(archive.get(), *members_[position], buffer);
                const bool failed = item.error != nullptr;
                hand_over(position, std::move(item));
                if (failed) return;
            }
        } catch (...) {
            if (position < members_.size()) hand_over(position, Item{{}, false, std::current_exception()});
        }
    }

    // False when the caller has gone. The member the caller waits for always has room.
    bool wait_for_room(std::size_t position) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return stop_ || position == next_ ||
                   (position < next_ + AHEAD_MEMBERS && held_ < AHEAD_BYTES_LIMIT);
        });
        return !stop_;
    }

    void hand_over(std::size_t position, Item item) {
        std::lock_guard lock(mutex_);
        held_ += item.data.size();
        slots_[position] = Slot{std::move(item), true};
        changed_.notify_all();
    }

    Item read_item(zip_t* za, const Entry& entry, std::vector<char>& buffer) const {
        Item item;
        if (entry.size > AHEAD_MEMBER_LIMIT) {
            item.streamed = true;
            return item;
        }
        try {
            read_member(za, entry, zip_path_, buffer,
                        [&](const char* data, std::size_t n) { item.data.append(data, n); });
        } catch (const std::bad_alloc&) {
            item.data.clear();
            item.error = std::make_exception_ptr(
                failure(FailureKind::out_of_memory, Place{zip_path_, &entry.name}, "out of memory"));
        } catch (...) {
            item.data.clear();
            item.error = std::current_exception();
        }
        return item;
    }

    const fs::path& zip_path_;
    std::vector<const Entry*> members_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;  // the position the caller takes next
    std::size_t held_ = 0;  // bytes handed over and not yet taken
    bool stop_ = false;
    std::vector<std::thread> threads_;  // last: they start once everything above exists
};

// ---- Writing the PDF members ----------------------------------------------------------------

// The file of the member at `position` (0-based) among the PDF members.
fs::path numbered_file(const fs::path& dest, std::size_t position) {
    char name[32];
    std::snprintf(name, sizeof name, "%06zu.pdf", position + 1);
    return dest / name;
}

void stream_member(zip_t* za, const Entry& entry, const fs::path& zip_path, const fs::path& target,
                   std::vector<char>& buffer) {
    File out = create_file(target);
    read_member(za, entry, zip_path, buffer,
                [&](const char* data, std::size_t n) { write_all(out.get(), data, n, target); });
    close_file(std::move(out), target);
}

void write_member(MemberReader& reader, zip_t* za, const Entry& entry, const fs::path& zip_path,
                  const fs::path& target, std::vector<char>& buffer) {
    MemberReader::Item item = reader.next();
    if (item.error) std::rethrow_exception(item.error);
    if (item.streamed) return stream_member(za, entry, zip_path, target, buffer);
    platform::write_whole_file(target, item.data);
}

// An archive inside the archive is written here while it is unpacked, then removed.
constexpr const char* INNER_ARCHIVE = "inner.zip";

// A failure inside an archive within the archive, naming what it names as the outer archive knows it:
// the inner archive by its name there, its members inside it; the outer archive stays as it is.
JobFailure inside(const JobFailure& e, const fs::path& file, const std::string& name, const fs::path& outer) {
    const std::string file_name = path_to_utf8(file);
    const std::string outer_name = path_to_utf8(outer);
    std::vector<std::string> files;
    for (const std::string& f : e.files())
        files.push_back(f == file_name ? name : f == outer_name ? f : name + "/" + f);
    return JobFailure(e.kind(), std::move(files), e.original());
}

// Unpacks the archive of the run and the archives inside it, one level deep, into one folder and one
// list of contents, against one budget of the limits.
struct Unpacking {
    const fs::path& dest;
    const UnpackLimits& limits;
    Budget& budget;
    ArchiveContents& contents;

    // `outer`: the archive of the run, whose archives inside are unpacked; deeper ones are not taken.
    void archive(const fs::path& zip_path, std::uint64_t size, bool outer) {
        Archive archive = open_archive(zip_path);
        const std::vector<Entry> entries = read_directory(archive.get(), zip_path, limits, budget);
        check_sizes(entries, size, zip_path, limits, budget);
        check_spans(archive.get(), entries, zip_path, limits);

        std::vector<const Entry*> taken;
        // For each member taken, how many members not taken come before it.
        std::vector<std::size_t> places;
        const std::size_t first = contents.not_taken.size();
        for (const Entry& entry : entries) {
            if (entry.is_pdf || (outer && entry.is_archive)) {
                taken.push_back(&entry);
                places.push_back(contents.not_taken.size());
            } else if (!entry.is_folder) {
                contents.not_taken.push_back(entry.confined.empty() ? entry.name : entry.confined);
            }
        }
        const std::size_t own_not_taken = contents.not_taken.size() - first;
        MemberReader reader(zip_path, taken);
        std::vector<char> buffer(1 << 16);
        for (std::size_t i = 0; i < taken.size(); ++i) {
            const Entry& entry = *taken[i];
            if (entry.is_pdf) {
                const fs::path file = numbered_file(dest, contents.pdfs.size());
                write_member(reader, archive.get(), entry, zip_path, file, buffer);
                contents.pdfs.push_back({file, entry.confined});
            } else {
                const fs::path file = dest / INNER_ARCHIVE;
                write_member(reader, archive.get(), entry, zip_path, file, buffer);
                // The names the archives before it added stand before its own.
                const std::size_t added = contents.not_taken.size() - first - own_not_taken;
                inner(file, entry.confined, places[i] + added);
            }
        }
    }

    // The archive `name` inside the outer one, written to `file`: its members join the contents as if
    // they stood in a folder of that name, its members not taken at `place` among the names not taken.
    void inner(const fs::path& file, const std::string& name, std::size_t place) {
        const std::size_t first_pdf = contents.pdfs.size();
        const std::size_t first_not_taken = contents.not_taken.size();
        try {
            archive(file, archive_size(file), false);
        } catch (const JobFailure& e) {
            throw inside(e, file, name, budget.outer);
        }
        // Left behind, it goes with the temporary folder; the next archive inside replaces it.
        std::error_code ignored;
        fs::remove(file, ignored);
        for (std::size_t i = first_pdf; i < contents.pdfs.size(); ++i)
            contents.pdfs[i].name = name + "/" + contents.pdfs[i].name;
        for (std::size_t i = first_not_taken; i < contents.not_taken.size(); ++i)
            contents.not_taken[i] = name + "/" + contents.not_taken[i];
        auto names = contents.not_taken.begin();
        std::rotate(names + static_cast<std::ptrdiff_t>(place),
                    names + static_cast<std::ptrdiff_t>(first_not_taken), contents.not_taken.end());
    }
};

}  // namespace

NameRules native_name_rules() {
    return platform::windows_file_names() ? NameRules::windows : NameRules::posix;
}

std::vector<std::string> confined_member_parts(std::string_view member_name, NameRules rules) {
    std::string_view rest = member_name;
    if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':') rest.remove_prefix(2);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        std::string part(rest.substr(start, end - start));
        start = end + 1;
        if (part.empty() || part == "." || part == "..") continue;
        if (rules == NameRules::windows) part = windows_safe_part(std::move(part));
        if (!part.empty()) parts.push_back(std::move(part));
    }
    return parts;
}

bool is_pdf_name(std::string_view file_name) {
    return has_suffix(file_name, ".pdf");
}

ArchiveContents extract_zip(const fs::path& zip_path, const fs::path& dest, const UnpackLimits& limits) {
    const std::uint64_t size = archive_size(zip_path);
    Budget budget{zip_path, 0, 0, std::min(limits.max_total_bytes, ratio_cap(limits, size))};
    ArchiveContents contents;
    Unpacking{dest, limits, budget, contents}.archive(zip_path, size, true);
    return contents;
}

}  // namespace brenvik
