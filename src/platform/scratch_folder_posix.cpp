/*
 * Answers link and ownership questions from the path's own entry, not from what a link points to.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "platform/scratch_folder.h"

namespace fs = std::filesystem;

namespace brenvik::platform {

bool is_link(const fs::path& path) {
    std::error_code ignored;
    return fs::is_symlink(fs::symlink_status(path, ignored));
}

bool is_own_folder(const fs::path& path) {
    struct stat info;
    // lstat describes the link itself, so a link to a folder fails S_ISDIR.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

}  // namespace brenvik::platform
