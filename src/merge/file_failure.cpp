/*
 * Sorts file-system errors into the failures a user can act on; throw_if_known returns normally
 * for the rest, so its caller must still throw.
 */
#include "merge/file_failure.h"

#include "platform/file_access.h"
#include "platform/utf8_path.h"

namespace brenvik {

std::optional<FailureKind> failure_kind_of(const std::error_code& error) {
    switch (platform::file_error_kind(error)) {
        case platform::FileErrorKind::access_denied:
        // Both blame the folder, so save_waybill_history checks for access_denied on a failed
        // replace before it calls throw_if_known.
        case platform::FileErrorKind::read_only:
            return FailureKind::folder_not_writable;
        case platform::FileErrorKind::disk_full:
            return FailureKind::disk_full;
        case platform::FileErrorKind::name_too_long:
            return FailureKind::path_too_long;
        case platform::FileErrorKind::in_use:
            return FailureKind::file_in_use;
        // A kind added to FileErrorKind without a case lands here.
        default:
            return std::nullopt;
    }
}

void throw_if_known(const std::error_code& error, const std::filesystem::path& file,
                    const std::string& original) {
    if (std::optional<FailureKind> kind = failure_kind_of(error)) {
        throw JobFailure(*kind, {path_to_utf8(file)}, original);
    }
}

}  // namespace brenvik
