#include "platform/shell_open.h"

#include "platform/win32_text.h"

#include <shellapi.h>

namespace brenvik::platform {
namespace {

bool open_with_shell(const std::wstring& target) {
    HINSTANCE result = ::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success as a value above 32.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace

bool shell_open_path(const std::filesystem::path& path) {
    return open_with_shell(path.wstring());
}

bool shell_open_url(std::string_view url) {
    return open_with_shell(widen(url));
}

}  // namespace brenvik::platform
