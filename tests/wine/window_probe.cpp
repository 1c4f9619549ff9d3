// Looks at and presses the Brenvik windows from outside, as a user would, for the tests that run the
// Windows program under Wine: Wine draws a window's controls inside its one X window, where the X tools
// cannot see them, so this small Windows program asks the window system itself.
//
//   window_probe.exe buttons [TITLE]
//                                 every shown window titled Brenvik, or TITLE: "window" and its inner
//                                 rectangle on the screen, then one "button" line per shown button with its
//                                 rectangle, the width of its text in the message font and the text (UTF-8);
//                                 rectangles as left top right bottom
//   window_probe.exe texts [TITLE]
//                                 the texts of the shown windows titled Brenvik, or TITLE: "text" on a line
//                                 of its own, then the text, for each label and read-only text box
//   window_probe.exe click TEXT [TITLE]
//                                 presses the shown button with exactly this text in a shown window titled
//                                 Brenvik, or TITLE; status 1 when none
//   window_probe.exe dismiss      answers the shown message box titled Brenvik with OK; status 1 when none
//   window_probe.exe owner        for the shown message box titled Brenvik: "owner none", "owner hidden"
//                                 or "owner shown", after the window it belongs to; status 1 when none
//   window_probe.exe fill TITLE TEXT
//                                 puts TEXT into the first shown edit field of the shown window with
//                                 exactly this title, as if typed (X's typing loses Cyrillic letters on
//                                 their way into Wine); status 1 when there is none
//   window_probe.exe places [TITLE]
//                                 the work area of the monitor of each shown window titled Brenvik, or TITLE
//                                 ("area"), then the window with its frame ("frame"), as left top right
//                                 bottom
//   window_probe.exe edits [TITLE]
//                                 one line per shown text box: "edit", whether it has a vertical scroll bar
//                                 (scroll or plain), its height in pixels and its text's first line
//   window_probe.exe focus [TITLE]
//                                 the control that has the keyboard in the window: "focus", its class, for a
//                                 text box "selected" or "unselected", then its text
//   window_probe.exe unmark-focus [TITLE]
//                                 the control that has the keyboard in the window draws itself without its
//                                 focus mark, as if the keyboard had left it (it stays where it is)
//   window_probe.exe picker TITLE
//                                 for the shown window with exactly this title (a file dialog): "window" and
//                                 its outer rectangle, "work" and the work area of its monitor, then one
//                                 "combo" line per shown combo box with the text it shows (the folder it is
//                                 in, the filter); status 1 when there is none
//   window_probe.exe button-texts SECONDS
//                                 waits up to a minute for a shown window titled Brenvik with buttons, then
//                                 for SECONDS looks at the buttons of the shown windows titled Brenvik every
//                                 millisecond and prints every text a button showed meanwhile, once each;
//                                 status 1 when no such window was shown
//   window_probe.exe dpi          the screen's resolution in dots per inch as Windows gives it to programs
//   window_probe.exe watch TITLE SECONDS
//                                 prints "watching", then "seen" once a window with exactly this title is
//                                 shown; looks every 10 ms, so a window shown for a moment is not missed;
//                                 status 1 when none is shown within SECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring text_of(HWND window) {
    wchar_t buffer[512] = {};
    GetWindowTextW(window, buffer, 512);
    return buffer;
}

std::wstring class_of(HWND window) {
    wchar_t buffer[256] = {};
    GetClassNameW(window, buffer, 256);
    return buffer;
}

std::vector<HWND> shown_windows_titled(const std::wstring& title) {
    struct Search {
        const std::wstring& title;
        std::vector<HWND> found;
    } search{title, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            if (IsWindowVisible(window) && text_of(window) == search->title) search->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> shown_program_windows() {
    return shown_windows_titled(L"Brenvik");
}

// The window's shown controls of one class ("Button", "Static").
std::vector<HWND> shown_controls(HWND window, const wchar_t* kind) {
    struct Search {
        const wchar_t* kind;
        std::vector<HWND> found;
    } search{kind, {}};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            if (IsWindowVisible(child) && _wcsicmp(class_of(child).c_str(), search->kind) == 0)
                search->found.push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> shown_buttons(HWND window) {
    return shown_controls(window, L"Button");
}

// How wide the button's text is in the font buttons show, in pixels. The button's own font handle
// (WM_GETFONT) belongs to the program's process and means nothing here, so the text is measured in the
// system's message font, the one wxWidgets gives its controls.
int text_width(HWND button) {
    const std::wstring text = text_of(button);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return -1;
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    HDC dc = GetDC(button);
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(button, dc);
    DeleteObject(font);
    return size.cx;
}

int list_buttons(const std::wstring& title) {
    for (HWND window : shown_windows_titled(title)) {
        RECT inner{};
        GetClientRect(window, &inner);
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&inner), 2);
        std::printf("window %ld %ld %ld %ld\n", inner.left, inner.top, inner.right, inner.bottom);
        for (HWND button : shown_buttons(window)) {
            RECT place{};
            GetWindowRect(button, &place);
            std::printf("button %ld %ld %ld %ld %d %s\n", place.left, place.top, place.right, place.bottom,
                        text_width(button), utf8(text_of(button)).c_str());
        }
    }
    return 0;
}

// The texts the windows show, each "text" line followed by its lines.
// Labels, and the read-only text boxes that hold what can be selected and copied, in the windows' order.
int list_texts(const std::wstring& title) {
    for (HWND window : shown_windows_titled(title)) {
        std::vector<HWND> texts;
        EnumChildWindows(
            window,
            [](HWND child, LPARAM data) -> BOOL {
                const std::wstring kind = class_of(child);
                if (IsWindowVisible(child) &&
                    (_wcsicmp(kind.c_str(), L"Static") == 0 || _wcsicmp(kind.c_str(), L"Edit") == 0 ||
                     _wcsnicmp(kind.c_str(), L"RichEdit", 8) == 0))
                    reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&texts));
        for (HWND text : texts) {
            // GetWindowText reads only captions of another process's windows; a text box is asked.
            const auto length = SendMessageW(text, WM_GETTEXTLENGTH, 0, 0);
            std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
            SendMessageW(text, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
            std::printf("text\n%s\n", utf8(buffer.data()).c_str());
        }
    }
    return 0;
}

// The button's owner hears of the click as it does from a mouse press.
// When there is none to press, says what there was instead.
int click(const std::wstring& text, const std::wstring& title) {
    const std::vector<HWND> windows = shown_windows_titled(title);
    for (HWND window : windows) {
        for (HWND button : shown_buttons(window)) {
            if (text_of(button) != text || !IsWindowEnabled(button)) continue;
            const WPARAM command = MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED);
            PostMessageW(GetParent(button), WM_COMMAND, command, reinterpret_cast<LPARAM>(button));
            return 0;
        }
    }
    std::printf("no enabled button \"%s\" in %zu shown window(s) titled \"%s\"\n", utf8(text).c_str(),
                windows.size(), utf8(title).c_str());
    for (HWND window : windows) {
        for (HWND button : shown_buttons(window))
            std::printf("  button \"%s\"%s\n", utf8(text_of(button)).c_str(),
                        IsWindowEnabled(button) ? "" : " (disabled)");
    }
    return 1;
}

// A message box is a system dialog with one of the standard answer buttons. wxWidgets' own dialogs use
// the same window class, but their buttons carry wxWidgets' identifiers.
HWND shown_message_box() {
    for (HWND window : shown_program_windows()) {
        if (class_of(window) != L"#32770") continue;
        for (int answer : {IDOK, IDCANCEL, IDYES, IDNO}) {
            if (HWND button = GetDlgItem(window, answer); button && class_of(button) == L"Button")
                return window;
        }
    }
    return nullptr;
}

int dismiss() {
    HWND box = shown_message_box();
    if (!box) return 1;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
}

int owner() {
    HWND box = shown_message_box();
    if (!box) return 1;
    HWND owner = GetWindow(box, GW_OWNER);
    std::printf("owner %s\n", !owner ? "none" : IsWindowVisible(owner) ? "shown" : "hidden");
    return 0;
}

int fill(const std::wstring& title, const std::wstring& text) {
    const std::vector<HWND> windows = shown_windows_titled(title);
    if (windows.empty()) return 1;
    const std::vector<HWND> fields = shown_controls(windows.front(), L"Edit");
    if (fields.empty()) return 1;
    SendMessageW(fields.front(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return 0;
}

void print_rect(const char* kind, const RECT& r) {
    std::printf("%s %ld %ld %ld %ld\n", kind, r.left, r.top, r.right, r.bottom);
}

int list_places(const std::wstring& title) {
    for (HWND window : shown_windows_titled(title)) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        print_rect("area", monitor.rcWork);
        RECT frame{};
        GetWindowRect(window, &frame);
        print_rect("frame", frame);
    }
    return 0;
}

bool is_text_box(HWND control) {
    const std::wstring kind = class_of(control);
    return _wcsicmp(kind.c_str(), L"Edit") == 0 || _wcsnicmp(kind.c_str(), L"RichEdit", 8) == 0;
}

std::string first_line(HWND control) {
    const auto length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    SendMessageW(control, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    std::wstring text(buffer.data());
    return utf8(text.substr(0, text.find_first_of(L"\r\n")));
}

int list_edits(const std::wstring& title) {
    for (HWND window : shown_windows_titled(title)) {
        for (HWND box : shown_controls(window, L"Edit")) {
            const bool scroll = (GetWindowLongW(box, GWL_STYLE) & WS_VSCROLL) != 0;
            RECT place{};
            GetWindowRect(box, &place);
            std::printf("edit %s %ld %s\n", scroll ? "scroll" : "plain", place.bottom - place.top,
                        first_line(box).c_str());
        }
    }
    return 0;
}

// The control of the window that has the keyboard, if any.
HWND focused_control(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) || !info.hwndFocus)
        return nullptr;
    return GetAncestor(info.hwndFocus, GA_ROOT) == window ? info.hwndFocus : nullptr;
}

int unmark_focus(const std::wstring& title) {
    for (HWND window : shown_windows_titled(title)) {
        if (HWND control = focused_control(window)) {
            SendMessageW(control, WM_KILLFOCUS, 0, 0);
            RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
    }
    return 0;
}

int focus(const std::wstring& title) {
    for (HWND window : shown_windows_titled(title)) {
        HWND control = focused_control(window);
        if (!control) continue;
        std::string state;
        if (is_text_box(control)) {
            DWORD start = 0, end = 0;
            SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
            state = end > start ? " selected" : " unselected";
        }
        std::printf("focus %s%s %s\n", utf8(class_of(control)).c_str(), state.c_str(),
                    first_line(control).c_str());
        return 0;
    }
    return 1;
}

int picker(const std::wstring& title) {
    const std::vector<HWND> windows = shown_windows_titled(title);
    if (windows.empty()) return 1;
    RECT outer{};
    GetWindowRect(windows.front(), &outer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(windows.front(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    std::printf("window %ld %ld %ld %ld\n", outer.left, outer.top, outer.right, outer.bottom);
    std::printf("work %ld %ld %ld %ld\n", work.left, work.top, work.right, work.bottom);
    for (HWND combo : shown_controls(windows.front(), L"ComboBox")) {
        // A drop-down list's text is its chosen item's, which another process must ask for.
        const auto length = SendMessageW(combo, WM_GETTEXTLENGTH, 0, 0);
        std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
        SendMessageW(combo, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        std::printf("combo %s\n", utf8(buffer.data()).c_str());
    }
    return 0;
}

int dpi() {
    HDC screen = GetDC(nullptr);
    std::printf("%d\n", GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    return 0;
}

int watch(const std::wstring& title, int seconds) {
    std::printf("watching\n");
    std::fflush(stdout);
    const ULONGLONG end = GetTickCount64() + ULONGLONG(seconds) * 1000;
    while (GetTickCount64() < end) {
        if (!shown_windows_titled(title).empty()) {
            std::printf("seen\n");
            return 0;
        }
        Sleep(10);
    }
    return 1;
}

// The texts the buttons of the shown windows titled Brenvik show at this moment.
std::set<std::wstring> button_texts_now() {
    std::set<std::wstring> texts;
    for (HWND window : shown_program_windows()) {
        for (HWND button : shown_buttons(window)) texts.insert(text_of(button));
    }
    return texts;
}

int button_texts(int seconds) {
    std::set<std::wstring> seen;
    const ULONGLONG shown_by = GetTickCount64() + 60000;
    while ((seen = button_texts_now()).empty()) {
        if (GetTickCount64() >= shown_by) return 1;
        Sleep(1);
    }
    const ULONGLONG end = GetTickCount64() + ULONGLONG(seconds) * 1000;
    while (GetTickCount64() < end) {
        seen.merge(button_texts_now());
        Sleep(1);
    }
    for (const std::wstring& text : seen) std::printf("%s\n", utf8(text).c_str());
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"buttons") return list_buttons(argc > 2 ? argv[2] : L"Brenvik");
    if (command == L"texts") return list_texts(argc > 2 ? argv[2] : L"Brenvik");
    if (command == L"click" && argc > 2) return click(argv[2], argc > 3 ? argv[3] : L"Brenvik");
    if (command == L"dismiss") return dismiss();
    if (command == L"owner") return owner();
    if (command == L"fill" && argc > 3) return fill(argv[2], argv[3]);
    if (command == L"picker" && argc > 2) return picker(argv[2]);
    if (command == L"places") return list_places(argc > 2 ? argv[2] : L"Brenvik");
    if (command == L"edits") return list_edits(argc > 2 ? argv[2] : L"Brenvik");
    if (command == L"focus") return focus(argc > 2 ? argv[2] : L"Brenvik");
    if (command == L"unmark-focus") return unmark_focus(argc > 2 ? argv[2] : L"Brenvik");
    if (command == L"dpi") return dpi();
    if (command == L"watch" && argc > 3) return watch(argv[2], _wtoi(argv[3]));
    if (command == L"button-texts" && argc > 2) return button_texts(_wtoi(argv[2]));
    std::fprintf(
        stderr,
        "usage: window_probe.exe buttons [TITLE] | texts [TITLE] | click TEXT [TITLE] | dismiss | owner | "
        "fill TITLE TEXT | picker TITLE | places [TITLE] | edits [TITLE] | focus [TITLE] | unmark-focus "
        "[TITLE] | "
        "dpi | watch TITLE SECONDS | button-texts SECONDS\n");
    return 2;
}
