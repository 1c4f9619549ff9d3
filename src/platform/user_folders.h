#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace brenvik::platform {

// The user's home folder: USERPROFILE on Windows, HOME elsewhere, with the system's own record as
// the last resort. Throws std::runtime_error when none is known.
std::filesystem::path home_folder();

// The folder below which programs keep per-user data: %LOCALAPPDATA% on Windows, .local/share in
// the home folder elsewhere.
std::filesystem::path local_data_folder();

// The Windows choice of local_data_folder, kept free of the system so it can be checked anywhere:
// the value of LOCALAPPDATA (UTF-8, empty when unset) without surrounding white space, or, when
// that leaves nothing, AppData\Local in the home folder. `home` is asked only in that case.
std::filesystem::path windows_local_data_folder(std::string_view local_app_data,
                                                const std::function<std::filesystem::path()>& home);

}  // namespace brenvik::platform
