/*
 * Turns a folder choice into a known folder identifier and asks the shell for its path, so a
 * folder the user has moved is still found.
 */
#include "platform/special_folders.h"

#include "platform/win32_text.h"

#include <shlobj.h>

#include <stdexcept>

namespace brenvik::platform {

namespace {

std::filesystem::path known_folder(const KNOWNFOLDERID& id) {
    // The shell allocates this text; it is copied and freed before the check that may throw.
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
    switch (which) {
        case SpecialFolder::desktop:
            return known_folder(FOLDERID_Desktop);
        case SpecialFolder::programs:
            return known_folder(FOLDERID_Programs);
        case SpecialFolder::downloads:
            return known_folder(FOLDERID_Downloads);
    }
    // Reached only by a value cast from outside the enumeration.
    throw std::runtime_error("Unknown special folder.");
}

}  // namespace brenvik::platform
