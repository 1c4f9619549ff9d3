#pragma once

// Whole-file reads and replacing a file for data that other programs may hold open, and what a
// system error says about the file.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace brenvik::platform {

// The whole file. On Windows it is opened sharing reading, writing and deleting with other
// programs, so it can be read whenever the other program's own sharing allows reading at all.
// Throws std::filesystem::filesystem_error with the system's error.
std::string read_whole_file(const std::filesystem::path& path);

// Opens the file for writing bytes, created or emptied; nullptr with errno set when it cannot (ENAMETOOLONG
// for a path beyond the system's length limit).
std::FILE* create_file(const std::filesystem::path& path);

// Whether the path is longer than the system lets this program use. On Windows that is 260 characters
// unless long paths are switched on for the machine (the program declares itself ready for them); there
// a path beyond the limit fails as if a folder on it were missing, so callers ask here to say why.
bool beyond_path_limit(const std::filesystem::path& path);

// Moves `from` over `to` in one step. While another program holds `to` open so that it cannot be
// replaced, tries again until `patience` has passed. Throws std::filesystem::filesystem_error with
// the last error.
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::chrono::milliseconds patience);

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

}  // namespace brenvik::platform
