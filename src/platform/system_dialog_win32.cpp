#include "platform/system_dialog.h"

#include "platform/win32_text.h"

#include <algorithm>
#include <string_view>

namespace brenvik::platform {
namespace {

// One hook per thread: the one that shows the dialog, whose activation the hook hears of.
thread_local HHOOK centring_hook = nullptr;

void centre_in_work_area(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    RECT outer{};
    if (!::GetWindowRect(window, &outer)) return;
    const RECT& work = monitor.rcWork;
    const LONG width = outer.right - outer.left;
    const LONG height = outer.bottom - outer.top;
    // A dialog larger than the work area keeps its title bar on the screen.
    const LONG left = work.left + std::max(0L, (work.right - work.left - width) / 2);
    const LONG top = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
    ::SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool is_dialog(HWND window) {
    wchar_t name[16] = {};
    return ::GetClassNameW(window, name, 16) && std::wstring_view(name) == L"#32770";
}

// Activation comes when the dialog has its size and before it is drawn: centred then, it never shows
// in the corner.
LRESULT CALLBACK on_window_event(int code, WPARAM wparam, LPARAM lparam) {
    const HHOOK hook = centring_hook;
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wparam);
        if (is_dialog(window) && !::GetParent(window)) {
            centre_in_work_area(window);
            ::UnhookWindowsHookEx(hook);
            centring_hook = nullptr;
        }
    }
    return ::CallNextHookEx(hook, code, wparam, lparam);
}

}  // namespace

CentredSystemDialog::CentredSystemDialog() {
    if (!centring_hook)
        centring_hook = ::SetWindowsHookExW(WH_CBT, on_window_event, nullptr, ::GetCurrentThreadId());
}

CentredSystemDialog::~CentredSystemDialog() {
    if (centring_hook) ::UnhookWindowsHookEx(centring_hook);
    centring_hook = nullptr;
}

}  // namespace brenvik::platform
