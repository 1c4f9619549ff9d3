#include "ui/wx_dialogs.h"

#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/window.h>
#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

#include "foundation/app_info.h"
#include "foundation/settings.h"
#include "platform/shell_open.h"
#include "platform/system_dialog.h"
#include "platform/utf8_path.h"
#include "ui/controls.h"
#include "ui/question_window.h"

namespace brenvik {

namespace {

#ifdef __WXMSW__
// wxWidgets gives a modal box no owner when the window meant to own it is hidden. The system's own
// message box takes one, so the invisible main window of a step owns its boxes as it owns its windows.
int owned_box(std::string_view text, long style, wxWindow* owner) {
    UINT flags = MB_OK;
    if (style & wxICON_INFORMATION) flags |= MB_ICONINFORMATION;
    if (style & wxICON_ERROR) flags |= MB_ICONERROR;
    const int answer = ::MessageBoxW(static_cast<HWND>(owner->GetHWND()), wx_text(text).wc_str(),
                                     wx_text(APP_TITLE).wc_str(), flags);
    return answer == IDOK ? wxOK : wxCANCEL;
}
#endif

int message_box(std::string_view text, long style, wxWindow* owner) {
#ifdef __WXMSW__
    if (owner && !owner->IsShown()) return owned_box(text, style, owner);
#endif
    return wxMessageBox(wx_text(text), wx_text(APP_TITLE), style, owner);
}

}  // namespace

wxWindow* WxDialogs::owner() const {
    return owner_ ? owner_ : wxGetActiveWindow();
}

void WxDialogs::show_info(std::string_view text) {
    message_box(text, wxOK | wxICON_INFORMATION, owner());
}

void WxDialogs::show_error(std::string_view text) {
    message_box(text, wxOK | wxICON_ERROR, owner());
}

// The system's boxes answer in the system's language; the program's own window answers in the seller's.
bool WxDialogs::ask_yes_no(std::string_view text) {
    std::string lang = "ru";
    try {
        lang = current_language();
    } catch (...) {
    }
    return ask_yes_no_window(owner(), text, lang);
}

std::optional<std::filesystem::path> WxDialogs::choose_file(std::string_view title,
                                                            std::string_view filter_label,
                                                            std::string_view filter_pattern,
                                                            const std::filesystem::path& folder) {
    wxFileDialog dialog(owner_, wx_text(title), wxString::FromUTF8(path_to_utf8(folder)), wxEmptyString,
                        wx_text(filter_label) + "|" + wx_text(filter_pattern),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // The system's picker otherwise opens where it likes (the top-left corner on Windows).
    dialog.Centre();
    const platform::CentredSystemDialog centred;
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return utf8_to_path(dialog.GetPath().utf8_string());
}

// The launchers report their failures through wxWidgets' log, which would pop up a message; callers
// ignore failures, so the log stays quiet.
bool WxDialogs::open_path(const std::filesystem::path& path) {
    wxLogNull quiet;
    return wxLaunchDefaultApplication(wxString::FromUTF8(path_to_utf8(path)));
}

// Web addresses, and the file:// addresses of local pages, go to the default web browser.
bool WxDialogs::open_url(std::string_view url) {
    return platform::shell_open_url(url);
}

}  // namespace brenvik
