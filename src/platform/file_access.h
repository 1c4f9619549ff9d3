#pragma once

// The program's file operations: whole-file reads and writes, giving a file new content in one step
// (also for data that other programs may hold open), the first free name beside a file, and what a
// system error says about the file.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace brenvik::platform {

// The whole file. On Windows it is opened sharing reading, writing and deleting with other
// programs, so it can be read whenever the other program's own sharing allows reading at all.
// Throws std::filesystem::filesystem_error with the system's error.
std::string read_whole_file(const std::filesystem::path& path);

// Creates or empties the file and writes `bytes` to it. Throws std::filesystem::filesystem_error naming
// the file ("cannot create the file", "cannot write the file") with the system's error.
void write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// Adds `bytes` at the end of the file, which is created when missing. Throws like write_whole_file.
void append_to_file(const std::filesystem::path& path, std::string_view bytes);

// Opens the file for writing bytes, created or emptied; nullptr with errno set when it cannot (ENAMETOOLONG
// for a path beyond the system's length limit).
std::FILE* create_file(const std::filesystem::path& path);

// The same for adding bytes at the end of the file, which is created when missing.
std::FILE* open_for_append(const std::filesystem::path& path);

// Whether the path is longer than the system lets this program use. On Windows that is 260 characters
// unless long paths are switched on for the machine (the program declares itself ready for them); there
// a path beyond the limit fails as if a folder on it were missing, so callers ask here to say why.
bool beyond_path_limit(const std::filesystem::path& path);

// A file that could not be moved over another: the system's error, naming both files.
class FileNotReplaced : public std::filesystem::filesystem_error {
public:
    using std::filesystem::filesystem_error::filesystem_error;
};

// Moves `from` over `to` in one step. While another program holds `to` open so that it cannot be
// replaced, tries again until `patience` has passed. Throws FileNotReplaced with the last error.
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::chrono::milliseconds patience);

// Gives `path` new content in one step: `write` fills `temporary`, a file beside `path` that nothing
// else uses, which then replaces `path` (replace_file with `patience`). So `path` keeps its old content
// or receives the whole new one. What `write` throws passes unchanged and a failed replace is
// FileNotReplaced; either way `temporary` is removed again.
void write_file_atomically(const std::filesystem::path& path, const std::filesystem::path& temporary,
                           const std::function<void(const std::filesystem::path& temporary)>& write,
                           std::chrono::milliseconds patience = {});

// The same with the new content given, written to `temporary` with write_whole_file.
void write_file_atomically(const std::filesystem::path& path, const std::filesystem::path& temporary,
                           std::string_view bytes, std::chrono::milliseconds patience = {});

// How free_name numbers a name that is taken: "<stem><before><i><after><ext>" for i = first, first + 1, ...
struct Numbering {
    std::string_view before = " (";
    std::string_view after = ")";
    unsigned long first = 1;
};

// `path` when nothing is there (a link to nowhere counts as something), else the first free numbered
// name beside it: by default "<stem> (1)<ext>", "<stem> (2)<ext>", ...
std::filesystem::path free_name(const std::filesystem::path& path, const Numbering& numbering = {});

// The same name, taken: an empty file is created there, only where nothing is, so a name that another
// program (or a second run of this one) takes meanwhile is never handed out twice. Failures to create
// it other than a name taken come as std::filesystem::filesystem_error.
std::filesystem::path reserve_free_name(const std::filesystem::path& path, const Numbering& numbering = {});

// Creates an empty file where nothing is yet, in one step of the file system. False when something
// is already there; other failures in `error`.
bool create_new_file(const std::filesystem::path& path, std::error_code& error);

// How text files end their lines here: CR LF on Windows, LF elsewhere.
std::string_view text_line_end();

// Whether file names here follow Windows' rules: no control characters and none of :<>|"?* in a
// name, no trailing dots and blanks, and device names such as CON or NUL reserved.
bool windows_file_names();

// What a system or file-system error says about the file concerned.
enum class FileErrorKind {
    other,
    not_found,      // the file or a folder on its path does not exist
    access_denied,  // no permission
    read_only,      // a read-only file system or write-protected medium
    disk_full,
    name_too_long,
    in_use,  // another program holds the file (sharing or lock violation, busy)
};
FileErrorKind file_error_kind(const std::error_code& error);

// Puts a file where the user can take it back from (the Recycle Bin on Windows); where there is no such
// place, or the file cannot go there (a path too long for it), deletes it. Nothing when the file went;
// otherwise why it stayed: in_use when another program holds it, access_denied or read_only without the
// permission to delete it, not_found when it was gone already, other for the rest.
std::optional<FileErrorKind> discard_file(const std::filesystem::path& path);

// Whether discard_file puts files in a recycle bin (Windows) or deletes them (elsewhere).
bool discards_to_recycle_bin();

// The same for a code of the system's own error category: errno values, on Windows its system error
// codes.
FileErrorKind system_error_kind(int code);

}  // namespace brenvik::platform
