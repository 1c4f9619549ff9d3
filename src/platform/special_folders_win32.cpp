#include "platform/special_folders.h"

#include "platform/win32_text.h"

#include <shlobj.h>

#include <stdexcept>

namespace brenvik::platform {

namespace {

std::filesystem::path known_folder(const KNOWNFOLDERID& id) {
    wchar_t* path = nullptr;
    HRESULT hr = ::SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::filesystem::path result =
        SUCCEEDED(hr) && path ? std::filesystem::path(path) : std::filesystem::path();
    ::CoTaskMemFree(path);
    if (result.empty()) throw std::runtime_error(system_message(static_cast<DWORD>(hr)));
    return result;
}

}  // namespace

std::filesystem::path special_folder(SpecialFolder which) {
    return known_folder(which == SpecialFolder::desktop ? FOLDERID_Desktop : FOLDERID_Programs);
}

}  // namespace brenvik::platform
