#include "merge/zip_extract.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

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

void copy_member(zip_t* za, zip_uint64_t index, const fs::path& target, std::vector<char>& buffer) {
    Member member(zip_fopen_index(za, index, 0));
    if (!member) throw ZipError(zip_strerror(za));
    // A folder made by an earlier member gives way to this file.
    if (fs::is_directory(fs::symlink_status(target))) fs::remove_all(target);
    File out = create_file(target);
    for (;;) {
        zip_int64_t n = zip_fread(member.get(), buffer.data(), buffer.size());
        if (n < 0) throw ZipError(zip_file_strerror(member.get()));
        if (n == 0) break;
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out.get()) !=
            static_cast<std::size_t>(n)) {
            throw fs::filesystem_error("cannot write file", target,
                                       std::error_code(errno, std::generic_category()));
        }
    }
    if (std::fclose(out.release()) != 0) {
        throw fs::filesystem_error("cannot write file", target,
                                   std::error_code(errno, std::generic_category()));
    }
    if (int code = zip_fclose(member.release()); code != 0) throw ZipError(error_text(code));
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
    std::vector<char> buffer(1 << 16);
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive.get(), index, ZIP_FL_ENC_STRICT);
        if (!name) throw ZipError(zip_strerror(archive.get()));
        std::string_view member_name(name);
        std::vector<std::string> parts = confined_member_parts(member_name);
        bool is_folder = !member_name.empty() && is_separator(member_name.back());
        if (is_folder) {
            make_folders(dest, parts, parts.size());
        } else if (!parts.empty()) {
            make_folders(dest, parts, parts.size() - 1);
            copy_member(archive.get(), index, join_parts(dest, parts, parts.size()), buffer);
        }
    }
}

}  // namespace brenvik
