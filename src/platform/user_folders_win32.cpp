/*
 * Finds the home and local data folders through environment variables. local_data_folder passes
 * home_folder along as a function, so a missing profile does no harm while LOCALAPPDATA has a
 * value.
 */
#include "platform/user_folders.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/utf8_path.h"

namespace brenvik::platform {

namespace {

// An environment variable as a wide string; empty when unset.
std::wstring environment(const wchar_t* name) {
    const wchar_t* value = ::_wgetenv(name);
    return value ? std::wstring(value) : std::wstring();
}

}  // namespace

std::filesystem::path home_folder() {
    std::wstring profile = environment(L"USERPROFILE");
    if (!profile.empty()) return std::filesystem::path(profile);
    // Two halves of one path, such as C: and \Users\x, joined as plain text. An empty drive is
    // accepted, an empty HOMEPATH is not.
    std::wstring drive = environment(L"HOMEDRIVE");
    std::wstring path = environment(L"HOMEPATH");
    if (!path.empty()) return std::filesystem::path(drive + path);
    throw std::runtime_error("Could not determine home directory.");
}

std::filesystem::path local_data_folder() {
    std::string value = path_to_utf8(std::filesystem::path(environment(L"LOCALAPPDATA")));
    return windows_local_data_folder(value, home_folder);
}

}  // namespace brenvik::platform
