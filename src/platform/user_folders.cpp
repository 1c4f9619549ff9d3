/*
 * Chooses the Windows local data folder from values handed in, without reading the environment
 * itself.
 */
#include "platform/user_folders.h"

#include "platform/utf8_path.h"

namespace brenvik::platform {

namespace {

std::string_view trim(std::string_view s) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // Both searches give positions, hence the + 1: in "  ab " they are 2 and 3, so the length is
    // 2.
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::filesystem::path windows_local_data_folder(std::string_view local_app_data,
                                                const std::function<std::filesystem::path()>& home) {
    std::string_view value = trim(local_app_data);
    if (!value.empty()) return utf8_to_path(value);
    return home() / "AppData" / "Local";
}

}  // namespace brenvik::platform
