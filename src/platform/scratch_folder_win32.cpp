/*
 * Tells links from real folders by the path's file attributes.
 */
#include "platform/scratch_folder.h"

#include <windows.h>

#include <system_error>

namespace fs = std::filesystem;

namespace brenvik::platform {

bool is_link(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A path whose attributes cannot be read counts as no link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool is_own_folder(const fs::path& path) {
    std::error_code ignored;
    // is_link comes first because status follows links.
    return !is_link(path) && fs::is_directory(fs::status(path, ignored));
}

}  // namespace brenvik::platform
