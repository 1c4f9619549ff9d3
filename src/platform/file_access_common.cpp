/*
 * Builds the shared file operations on the per-system create_file, open_for_append,
 * create_new_file and replace_file. Plain writes end in write_and_close, which takes its error
 * from errno. Atomic writes fill the temporary file first and then move it over the target. Free
 * names are tried in numbered order, and error codes are sorted by their category.
 */
#include "platform/file_access.h"

#include <cerrno>

#include "platform/utf8_path.h"

namespace fs = std::filesystem;

namespace brenvik::platform {

namespace {

// A C library call may fail without setting errno; EIO then stands in, because a code of 0 would
// read as success.
std::error_code last_error() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// Writes the bytes to a file just opened (nullptr when opening failed) and closes it.
void write_and_close(std::FILE* file, const fs::path& path, std::string_view bytes) {
    if (file == nullptr) throw fs::filesystem_error("cannot create the file", path, last_error());
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It runs after a
    // short write too, so the file is closed before the throw.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) throw fs::filesystem_error("cannot write the file", path, last_error());
}

FileErrorKind errno_kind(int code) {
    switch (code) {
        case ENOENT:
        case ENOTDIR:
            return FileErrorKind::not_found;
        case EACCES:
        case EPERM:
            return FileErrorKind::access_denied;
        case EROFS:
            return FileErrorKind::read_only;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return FileErrorKind::disk_full;
        case ENAMETOOLONG:
            return FileErrorKind::name_too_long;
        case EBUSY:
        case ETXTBSY:
            return FileErrorKind::in_use;
        default:
            return FileErrorKind::other;
    }
}

}  // namespace

void write_whole_file(const fs::path& path, std::string_view bytes) {
    errno = 0;
    write_and_close(create_file(path), path, bytes);
}

void append_to_file(const fs::path& path, std::string_view bytes) {
    errno = 0;
    write_and_close(open_for_append(path), path, bytes);
}

void write_file_atomically(const fs::path& path, const fs::path& temporary,
                           const std::function<void(const fs::path&)>& write,
                           std::chrono::milliseconds patience) {
    try {
        write(temporary);
        replace_file(temporary, path, patience);
    } catch (...) {
        // The removal's own error is dropped so that the caller gets the exception that stopped
        // the write.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

void write_file_atomically(const fs::path& path, const fs::path& temporary, std::string_view bytes,
                           std::chrono::milliseconds patience) {
    write_file_atomically(
        path, temporary, [bytes](const fs::path& file) { write_whole_file(file, bytes); }, patience);
}

namespace {

fs::path numbered(const fs::path& path, const Numbering& numbering, unsigned long i) {
    // With the default numbering, "a/list.tar.gz" and i = 2 give "a/list.tar (2).gz": only the
    // last extension is split off.
    fs::path candidate = path.parent_path() / path.stem();
    candidate +=
        utf8_to_path(std::string(numbering.before) + std::to_string(i) + std::string(numbering.after));
    candidate += path.extension();
    return candidate;
}

bool taken(const fs::path& path) {
    return fs::exists(fs::symlink_status(path));
}

}  // namespace

// The name is free only at the moment of the check; reserve_free_name also claims it.
fs::path free_name(const fs::path& path, const Numbering& numbering) {
    if (!taken(path)) return path;
    for (unsigned long i = numbering.first;; ++i) {
        fs::path candidate = numbered(path, numbering, i);
        if (!taken(candidate)) return candidate;
    }
}

fs::path reserve_free_name(const fs::path& path, const Numbering& numbering) {
    fs::path candidate = path;
    for (unsigned long i = numbering.first;; ++i) {
        if (!taken(candidate)) {
            std::error_code error;
            // The creation decides, not the check above. False without an error means the name was
            // taken in between, so the loop goes on to the next number.
            if (create_new_file(candidate, error)) return candidate;
            if (error) throw fs::filesystem_error("cannot create the file", candidate, error);
        }
        candidate = numbered(path, numbering, i);
    }
}

FileErrorKind file_error_kind(const std::error_code& error) {
    if (!error) return FileErrorKind::other;
    // The category comes first because equal numbers differ in meaning: on Windows, 5 is "access
    // denied" as a system code but EIO as an errno value.
    if (error.category() == std::system_category()) return system_error_kind(error.value());
    // The POSIX system_error_kind calls back with this category, so passing it on there again
    // would never end.
    if (error.category() == std::generic_category()) return errno_kind(error.value());
    const std::error_condition condition = error.default_error_condition();
    return condition.category() == std::generic_category() ? errno_kind(condition.value())
                                                           : FileErrorKind::other;
}

}  // namespace brenvik::platform
