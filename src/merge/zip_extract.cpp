#include "merge/zip_extract.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/utf8_path.h"

namespace fs = std::filesystem;

namespace brenvik {

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Windows cannot store these characters in a name, nor trailing dots and blanks.
std::string windows_safe_part(std::string part) {
    for (char& c : part) {
        if (std::string_view(":<>|\"?*").find(c) != std::string_view::npos) c = '_';
    }
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    return part;
}

std::string error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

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
    zip_error_t error;
    zip_error_init(&error);
#ifdef _WIN32
    zip_source_t* source = zip_source_win32w_create(zip_path.c_str(), 0, -1, &error);
#else
    zip_source_t* source = zip_source_file_create(zip_path.c_str(), 0, -1, &error);
#endif
    zip_t* za = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!za) {
        if (source) zip_source_free(source);
        std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw ZipError(message);
    }
    zip_error_fini(&error);
    return Archive(za);
}

File create_file(const fs::path& target) {
#ifdef _WIN32
    std::FILE* file = _wfopen(target.c_str(), L"wb");
#else
    std::FILE* file = std::fopen(target.c_str(), "wb");
#endif
    if (!file) {
        throw fs::filesystem_error("cannot create file", target,
                                   std::error_code(errno, std::generic_category()));
    }
    return File(file);
}

fs::path join_parts(const fs::path& root, const std::vector<std::string>& parts, std::size_t count) {
    fs::path result = root;
    for (std::size_t i = 0; i < count; ++i) result /= utf8_to_path(parts[i]);
    return result;
}

// Makes the folder of the first `count` parts. An earlier member's file standing where a folder
// belongs is replaced, as a later member replaces what an earlier one wrote.
void make_folders(const fs::path& root, const std::vector<std::string>& parts, std::size_t count) {
    if (fs::is_directory(fs::symlink_status(join_parts(root, parts, count)))) return;
    fs::path folder = root;
    for (std::size_t i = 0; i < count; ++i) {
        folder /= utf8_to_path(parts[i]);
        auto status = fs::symlink_status(folder);
        if (fs::is_directory(status)) continue;
        if (fs::exists(status)) fs::remove_all(folder);
        fs::create_directory(folder);
    }
}

void write_all(std::FILE* out, const char* data, std::size_t size, const fs::path& target) {
    if (std::fwrite(data, 1, size, out) != size) {
        throw fs::filesystem_error("cannot write file", target,
                                   std::error_code(errno, std::generic_category()));
    }
}

void close_file(File out, const fs::path& target) {
    if (std::fclose(out.release()) != 0) {
        throw fs::filesystem_error("cannot write file", target,
                                   std::error_code(errno, std::generic_category()));
    }
}

// Reads a member through, handing each piece to `sink`.
template <class Sink>
void read_member(zip_t* za, zip_uint64_t index, std::vector<char>& buffer, Sink&& sink) {
    Member member(zip_fopen_index(za, index, 0));
    if (!member) throw ZipError(zip_strerror(za));
    for (;;) {
        zip_int64_t n = zip_fread(member.get(), buffer.data(), buffer.size());
        if (n < 0) throw ZipError(zip_file_strerror(member.get()));
        if (n == 0) break;
        sink(buffer.data(), static_cast<std::size_t>(n));
    }
    if (int code = zip_fclose(member.release()); code != 0) throw ZipError(error_text(code));
}

// A folder made by an earlier member gives way to this file.
File replace_with_file(const fs::path& target) {
    if (fs::is_directory(fs::symlink_status(target))) fs::remove_all(target);
    return create_file(target);
}

void stream_member(zip_t* za, zip_uint64_t index, const fs::path& target, std::vector<char>& buffer) {
    File out = replace_with_file(target);
    read_member(za, index, buffer,
                [&](const char* data, std::size_t n) { write_all(out.get(), data, n, target); });
    close_file(std::move(out), target);
}

// Members at most this large are inflated ahead, in memory; larger ones are streamed to their file.
constexpr zip_uint64_t AHEAD_MEMBER_LIMIT = 16 << 20;
// How far the inflating threads may run ahead of the writer, in members and in bytes held.
constexpr std::size_t AHEAD_MEMBERS = 64;
constexpr std::size_t AHEAD_BYTES_LIMIT = 64 << 20;
// Inflating costs more than writing the files, so two threads inflate while the caller writes.
constexpr std::size_t INFLATING_THREADS = 2;

// Inflates the file members ahead of the caller, who writes them. Each thread takes every
// INFLATING_THREADS-th member on its own handle of the archive; the caller meets each member's
// data or failure in archive order, as a plain loop would.
class MemberReader {
public:
    struct Item {
        std::string data;
        bool streamed = false;  // too large to hold: the caller reads it itself
        std::exception_ptr error;
    };

    MemberReader(const fs::path& zip_path, std::vector<zip_uint64_t> indices)
        : zip_path_(zip_path), indices_(std::move(indices)), slots_(indices_.size()) {
        for (std::size_t first = 0; first < std::min(INFLATING_THREADS, indices_.size()); ++first)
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

    // The next member in order; called once for each index given.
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
            for (; position < indices_.size(); position += INFLATING_THREADS) {
                if (!wait_for_room(position)) return;
                Item item = read_item(archive.get(), indices_[position], buffer);
                const bool failed = item.error != nullptr;
                hand_over(position, std::move(item));
                if (failed) return;
            }
        } catch (...) {
            if (position < indices_.size()) hand_over(position, Item{{}, false, std::current_exception()});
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

    static Item read_item(zip_t* za, zip_uint64_t index, std::vector<char>& buffer) {
        Item item;
        try {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(za, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
                stat.size > AHEAD_MEMBER_LIMIT) {
                item.streamed = true;
                return item;
            }
            read_member(za, index, buffer,
                        [&](const char* data, std::size_t n) { item.data.append(data, n); });
        } catch (...) {
            item.data.clear();
            item.error = std::current_exception();
        }
        return item;
    }

    fs::path zip_path_;
    std::vector<zip_uint64_t> indices_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;  // the position the caller takes next
    std::size_t held_ = 0;  // bytes handed over and not yet taken
    bool stop_ = false;
    std::vector<std::thread> threads_;  // last: they start once everything above exists
};

void write_member(MemberReader& reader, zip_t* za, zip_uint64_t index, const fs::path& target,
                  std::vector<char>& buffer) {
    MemberReader::Item item = reader.next();
    if (item.error) std::rethrow_exception(item.error);
    if (item.streamed) return stream_member(za, index, target, buffer);
    File out = replace_with_file(target);
    write_all(out.get(), item.data.data(), item.data.size(), target);
    close_file(std::move(out), target);
}

struct Entry {
    zip_uint64_t index;
    std::vector<std::string> parts;
    bool is_folder;
};

std::vector<Entry> read_directory(zip_t* za) {
    std::vector<Entry> entries;
    zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(za, index, ZIP_FL_ENC_STRICT);
        if (!name) throw ZipError(zip_strerror(za));
        std::string_view member_name(name);
        entries.push_back({index, confined_member_parts(member_name),
                           !member_name.empty() && is_separator(member_name.back())});
    }
    return entries;
}

}  // namespace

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

void extract_zip(const fs::path& zip_path, const fs::path& dest) {
    Archive archive = open_archive(zip_path);
    const std::vector<Entry> entries = read_directory(archive.get());
    std::vector<zip_uint64_t> files;
    for (const Entry& entry : entries) {
        if (!entry.is_folder && !entry.parts.empty()) files.push_back(entry.index);
    }
    MemberReader reader(zip_path, std::move(files));
    std::vector<char> buffer(1 << 16);
    for (const Entry& entry : entries) {
        if (entry.is_folder) {
            make_folders(dest, entry.parts, entry.parts.size());
        } else if (!entry.parts.empty()) {
            make_folders(dest, entry.parts, entry.parts.size() - 1);
            write_member(reader, archive.get(), entry.index,
                         join_parts(dest, entry.parts, entry.parts.size()), buffer);
        }
    }
}

}  // namespace brenvik
