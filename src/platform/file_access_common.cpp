#include "platform/file_access.h"

#include <cerrno>

namespace brenvik::platform {

namespace {

#ifdef _WIN32
// Windows system error codes (winerror.h) that file operations report.
FileErrorKind windows_error_kind(int code) {
    switch (code) {
        case 2:  // ERROR_FILE_NOT_FOUND
        case 3:  // ERROR_PATH_NOT_FOUND
            return FileErrorKind::not_found;
        case 5:  // ERROR_ACCESS_DENIED
            return FileErrorKind::access_denied;
        case 19:  // ERROR_WRITE_PROTECT
            return FileErrorKind::read_only;
        case 32:   // ERROR_SHARING_VIOLATION
        case 33:   // ERROR_LOCK_VIOLATION
        case 170:  // ERROR_BUSY
            return FileErrorKind::in_use;
        case 39:   // ERROR_HANDLE_DISK_FULL
        case 112:  // ERROR_DISK_FULL
            return FileErrorKind::disk_full;
        case 206:  // ERROR_FILENAME_EXCED_RANGE
            return FileErrorKind::name_too_long;
        default:
            return FileErrorKind::other;
    }
}
#endif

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

FileErrorKind file_error_kind(const std::error_code& error) {
    if (!error) return FileErrorKind::other;
#ifdef _WIN32
    if (error.category() == std::system_category()) return windows_error_kind(error.value());
#endif
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        return errno_kind(error.value());
    }
    const std::error_condition condition = error.default_error_condition();
    return condition.category() == std::generic_category() ? errno_kind(condition.value())
                                                           : FileErrorKind::other;
}

}  // namespace brenvik::platform
