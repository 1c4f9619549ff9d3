#include "ui/wx_dialogs.h"

#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/app_info.h"
#include "platform/utf8_path.h"
#include "ui/controls.h"

namespace brenvik {

namespace {

int message_box(std::string_view text, long style, wxWindow* owner) {
    return wxMessageBox(wx_text(text), wx_text(APP_TITLE), style, owner);
}

}  // namespace

void WxDialogs::show_info(std::string_view text) {
    message_box(text, wxOK | wxICON_INFORMATION, owner_);
}

void WxDialogs::show_error(std::string_view text) {
    message_box(text, wxOK | wxICON_ERROR, owner_);
}

bool WxDialogs::ask_yes_no(std::string_view text) {
    return message_box(text, wxYES_NO | wxICON_QUESTION, owner_) == wxYES;
}

std::optional<std::filesystem::path> WxDialogs::choose_file(std::string_view title,
                                                            std::string_view filter_label,
                                                            std::string_view filter_pattern) {
    wxFileDialog dialog(owner_, wx_text(title), wxEmptyString, wxEmptyString,
                        wx_text(filter_label) + "|" + wx_text(filter_pattern),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return utf8_to_path(dialog.GetPath().utf8_string());
}

// The launchers report their failures through wxWidgets' log, which would pop up a message; callers
// ignore failures, so the log stays quiet.
bool WxDialogs::open_path(const std::filesystem::path& path) {
    wxLogNull quiet;
    return wxLaunchDefaultApplication(wxString::FromUTF8(path_to_utf8(path)));
}

bool WxDialogs::open_url(std::string_view url) {
    wxLogNull quiet;
    return wxLaunchDefaultBrowser(wx_text(url));
}

}  // namespace brenvik
