#include "platform/shell_open.h"

#include "platform/win32_text.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <string>

namespace brenvik::platform {
namespace {

bool open_with_shell(const std::wstring& target) {
    HINSTANCE result = ::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success as a value above 32.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// The program that opens web addresses (the default web browser, as the user chose it), or nothing.
std::wstring web_browser() {
    DWORD size = MAX_PATH;
    std::wstring exe(size, L'\0');
    if (::AssocQueryStringW(ASSOCF_IS_PROTOCOL, ASSOCSTR_EXECUTABLE, L"http", L"open", exe.data(), &size) !=
        S_OK) {
        return {};
    }
    exe.resize(size > 0 ? size - 1 : 0);
    return exe;
}

}  // namespace

// Handed to the browser itself: the shell's own open of a file:// address of a local page would start
// whatever program owns ".html" instead.
bool shell_open_url(std::string_view url) {
    const std::wstring browser = web_browser();
    if (!browser.empty()) {
        const std::wstring argument = L"\"" + widen(url) + L"\"";
        HINSTANCE result =
            ::ShellExecuteW(nullptr, L"open", browser.c_str(), argument.c_str(), nullptr, SW_SHOWNORMAL);
        if (reinterpret_cast<INT_PTR>(result) > 32) return true;
    }
    return open_with_shell(widen(url));
}

}  // namespace brenvik::platform
