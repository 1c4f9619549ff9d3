#pragma once

#include <filesystem>
#include <string_view>

namespace brenvik::platform {

// Opens a file or folder, or a web address, with the program the system associates with it,
// without waiting for it. False when nothing could be started; callers usually ignore that.
bool shell_open_path(const std::filesystem::path& path);
bool shell_open_url(std::string_view url);

}  // namespace brenvik::platform
